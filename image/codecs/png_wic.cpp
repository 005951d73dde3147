// PNG reading through the Windows Imaging Component, for Windows builds without libspng (writing
// is png_writer.cpp's, the same in every build). Parses untrusted input: the chunk layer is checked by our own reader first, the codec is handed only the header,
// palette and image data, and every sample rule (transparency, 16-bit narrowing, grey widening) is
// ours, so this build reads every file to the same pixels as the libspng build and refuses the
// same damaged files.
#include "image/codecs/png.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/codecs/png_chunks.h"
#include "image/codecs/png_samples.h"

namespace vorlane {

namespace {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (p_)
            p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() { return &p_; }

private:
    T* p_ = nullptr;
};

// COM for the calling thread, for as long as the codec works. A thread that already chose the
// other apartment model (a GUI thread) keeps it: the imaging factory works in both.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result_))
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

std::string hresultText(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

[[noreturn]] void readFailed(HRESULT hr)
{
    if (hr == E_OUTOFMEMORY)
        throw EOutOfMemory(kMsgOutOfMemory);
    throw EInvalidGraphic("The PNG image is damaged (the codec's error " + hresultText(hr) + ").");
}

void checkRead(HRESULT hr)
{
    if (FAILED(hr))
        readFailed(hr);
}

void createFactory(ComPtr<IWICImagingFactory>& factory)
{
    checkRead(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                             reinterpret_cast<void**>(factory.out())));
}

// How the codec lays out one row: the bits of one pixel, the samples' order and the bits of one
// sample (the bits of a pixel for grey and palette indexes).
struct SampleLayout {
    WICPixelFormatGUID format;
    int bitsPerPixel;
    PngSampleOrder order;
    int sampleBits;
};

const SampleLayout kLayouts[] = {
    {GUID_WICPixelFormatBlackWhite, 1, PngSampleOrder::Grey, 1},
    {GUID_WICPixelFormat2bppGray, 2, PngSampleOrder::Grey, 2},
    {GUID_WICPixelFormat4bppGray, 4, PngSampleOrder::Grey, 4},
    {GUID_WICPixelFormat8bppGray, 8, PngSampleOrder::Grey, 8},
    {GUID_WICPixelFormat16bppGray, 16, PngSampleOrder::Grey, 16},
    {GUID_WICPixelFormat1bppIndexed, 1, PngSampleOrder::Index, 1},
    {GUID_WICPixelFormat2bppIndexed, 2, PngSampleOrder::Index, 2},
    {GUID_WICPixelFormat4bppIndexed, 4, PngSampleOrder::Index, 4},
    {GUID_WICPixelFormat8bppIndexed, 8, PngSampleOrder::Index, 8},
    {GUID_WICPixelFormat24bppRGB, 24, PngSampleOrder::Rgb, 8},
    {GUID_WICPixelFormat24bppBGR, 24, PngSampleOrder::Bgr, 8},
    {GUID_WICPixelFormat48bppRGB, 48, PngSampleOrder::Rgb, 16},
    {GUID_WICPixelFormat48bppBGR, 48, PngSampleOrder::Bgr, 16},
    {GUID_WICPixelFormat32bppRGBA, 32, PngSampleOrder::Rgba, 8},
    {GUID_WICPixelFormat32bppBGRA, 32, PngSampleOrder::Bgra, 8},
    {GUID_WICPixelFormat64bppRGBA, 64, PngSampleOrder::Rgba, 16},
    {GUID_WICPixelFormat64bppBGRA, 64, PngSampleOrder::Bgra, 16},
};

const SampleLayout* layoutOf(const WICPixelFormatGUID& format)
{
    for (const SampleLayout& l : kLayouts)
        if (IsEqualGUID(l.format, format))
            return &l;
    return nullptr;
}

// The codec's samples are in the machine's order; PNG's own are big-endian.
constexpr bool kLittleEndianSamples = true;

} // namespace

void readPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap)
{
    if (readEmptyPng(bytes, bitmap))
        return;
    const PngDecoding decoding(bytes);
    const PngLayout& png = decoding.layout();
    const PngPixelRules& rules = decoding.rules();
    const int width = decoding.width();
    const int height = decoding.height();
    const std::size_t stride = decoding.stride();
    const std::size_t storeBytes = decoding.storeBytes();
    std::vector<std::uint8_t> plain = decoding.plainFile();

    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    createFactory(factory);
    ComPtr<IWICStream> stream;
    checkRead(factory->CreateStream(stream.out()));
    if (plain.size() > MAXDWORD)
        throw EInvalidGraphic("The image is too large: the PNG file's image data is over 4 GiB.");
    checkRead(stream->InitializeFromMemory(plain.data(), DWORD(plain.size())));
    ComPtr<IWICBitmapDecoder> decoder;
    checkRead(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out()));
    checkRead(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand));
    ComPtr<IWICBitmapFrameDecode> frame;
    checkRead(decoder->GetFrame(0, frame.out()));
    UINT frameWidth = 0, frameHeight = 0;
    checkRead(frame->GetSize(&frameWidth, &frameHeight));
    if (frameWidth != png.width || frameHeight != png.height)
        readFailed(WINCODEC_ERR_BADIMAGE);

    // Formats we do not know are converted to the widest one we do, at the file's precision.
    WICPixelFormatGUID native{};
    checkRead(frame->GetPixelFormat(&native));
    const SampleLayout* layout = layoutOf(native);
    ComPtr<IWICFormatConverter> converter;
    IWICBitmapSource* source = frame.get();
    if (!layout) {
        const WICPixelFormatGUID wide = png.bitDepth == 16 ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppBGRA;
        checkRead(factory->CreateFormatConverter(converter.out()));
        checkRead(converter->Initialize(frame.get(), wide, WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom));
        source = converter.get();
        layout = layoutOf(wide);
    }
    const int sampleBits = layout->sampleBits;
    if (!rules.accepts(layout->order, sampleBits))
        readFailed(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);

    // Rows are copied from the codec in bands, so its output never needs a second whole image.
    const std::size_t sourceStride = ((std::size_t(width) * std::size_t(layout->bitsPerPixel) + 31) / 32) * 4;
    const int bandRows = int(std::clamp<std::size_t>((std::size_t{4} << 20) / sourceStride, 1, std::size_t(height)));
    std::vector<std::uint8_t> band = allocateZeroed(std::uint64_t(sourceStride) * std::size_t(bandRows));
    std::vector<std::uint8_t> pixels;
    reserveReachable(pixels, storeBytes, bytes.size());
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        const WICRect rect{0, top, width, rows};
        checkRead(source->CopyPixels(&rect, UINT(sourceStride), UINT(sourceStride * std::size_t(rows)), band.data()));
        growZeroed(pixels, std::size_t(top + rows) * stride);
        for (int r = 0; r < rows; ++r)
            rules.storeRow(layout->order, sampleBits, kLittleEndianSamples, band.data() + std::size_t(r) * sourceStride,
                           pixels.data() + std::size_t(top + r) * stride);
    }

    decoding.finish(std::move(pixels), bitmap);
}

bool pngSupported()
{
    return true;
}

} // namespace vorlane
