// Reads untrusted input: the stream of a file Explorer wants a thumbnail of.
//
// Vorlane's Explorer thumbnail handler: an in-process COM server with one class, which Explorer
// initialises with the stream of a file (never its path) and asks for a picture. The picture is the
// image layer's thumbnail, the same vorlane-convert thumbnail writes. Only as much of the stream as
// the file's kind uses is read (a screen pack's first screen), and every failure becomes an error
// code: the handler runs in Explorer's thumbnail process, where a crash shows on the user's desktop.
#include <windows.h>

#include <initguid.h>  // defines the interfaces' identifiers below in this unit

#include <objbase.h>
#include <propsys.h>
#include <thumbcache.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/system/platform.h"
#include "image/kinds/rules.h"
#include "image/files/conversion.h"
#include "image/files/thumbnail.h"
#include "thumbnail_clsid.h"

namespace {

using namespace vorlane;

// Objects alive and locks on the class factory: the DLL may unload only when both are none.
LONG gObjects = 0;
LONG gLocks = 0;

// The largest piece asked of the stream at once.
constexpr ULONG kReadPiece = ULONG{1} << 20;

// The file's name (for its kind and a logo's key) and length, as the stream describes its file.
struct StreamFile {
    std::string name;  // UTF-8; empty when the stream names no file
    std::uint64_t length = 0;
};

bool describe(IStream& stream, StreamFile& file)
{
    STATSTG stat{};
    if (FAILED(stream.Stat(&stat, STATFLAG_DEFAULT)))
        return false;
    if (stat.pwcsName) {
        file.name = pathToUtf8(std::filesystem::path(std::wstring(stat.pwcsName)));
        CoTaskMemFree(stat.pwcsName);
    }
    file.length = stat.cbSize.QuadPart;
    return true;
}

// The first `size` bytes of the stream, or nothing when it cannot give them all. A stream that
// claims to have read more than it was asked for is not believed.
bool readStart(IStream& stream, std::uint64_t size, std::vector<std::uint8_t>& bytes)
{
    if (size > SIZE_MAX)
        return false;
    bytes = allocateZeroed(size);
    LARGE_INTEGER start{};
    if (FAILED(stream.Seek(start, STREAM_SEEK_SET, nullptr)))
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ULONG asked = ULONG(std::min<std::size_t>(kReadPiece, bytes.size() - done));
        ULONG got = 0;
        const HRESULT result = stream.Read(bytes.data() + done, asked, &got);
        if (FAILED(result) || got > asked)
            return false;
        if (got == 0)
            break;
        done += got;
    }
    return done == bytes.size();
}

// A top-down 32-bit DIB section of the picture: blue, green, red and alpha, opaque where the
// picture has no alpha.
HBITMAP dibOf(const TBitmap& picture)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.Width();
    info.bmiHeader.biHeight = -picture.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            DeleteObject(dib);
        return nullptr;
    }
    const bool alpha = picture.BitsPerPixel() == 32;
    const std::size_t width = std::size_t(picture.Width());
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* in = picture.Pixels() + std::size_t(y) * picture.Stride();
        if (alpha) {
            std::memcpy(out, in, width * 4);
            out += width * 4;
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
    return dib;
}

// What every object of the DLL keeps: its reference count, and its place among the objects alive.
class ComObject {
protected:
    ComObject() { InterlockedIncrement(&gObjects); }
    virtual ~ComObject() { InterlockedDecrement(&gObjects); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG addReference() { return ULONG(InterlockedIncrement(&references_)); }
    ULONG release()
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

private:
    LONG references_ = 1;
};

class ThumbnailHandler final : public ComObject, public IInitializeWithStream, public IThumbnailProvider {
public:
    ThumbnailHandler() = default;
    ~ThumbnailHandler() override
    {
        if (stream_)
            stream_->Release();
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInitializeWithStream))
            *object = static_cast<IInitializeWithStream*>(this);
        else if (IsEqualIID(riid, IID_IThumbnailProvider))
            *object = static_cast<IThumbnailProvider*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

    // IInitializeWithStream: the stream is kept, and read only when the picture is asked for.
    HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, DWORD) override
    {
        if (!stream)
            return E_INVALIDARG;
        if (stream_)
            return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
        stream_ = stream;
        stream_->AddRef();
        return S_OK;
    }

    // IThumbnailProvider
    HRESULT STDMETHODCALLTYPE GetThumbnail(UINT side, HBITMAP* bitmap, WTS_ALPHATYPE* alphaType) override
    {
        if (!bitmap || !alphaType)
            return E_POINTER;
        *bitmap = nullptr;
        *alphaType = WTSAT_UNKNOWN;
        if (!stream_)
            return E_UNEXPECTED;
        if (side == 0)
            return E_INVALIDARG;
        // No exception may leave for Explorer: each becomes an error code.
        try {
            return draw(std::min<UINT>(side, INT_MAX), *bitmap, *alphaType);
        } catch (const EOutOfMemory&) {
            return E_OUTOFMEMORY;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    HRESULT draw(UINT side, HBITMAP& bitmap, WTS_ALPHATYPE& alphaType)
    {
        StreamFile file;
        if (!describe(*stream_, file))
            return E_FAIL;
        // The kind by the file's name, as opening it chooses; a stream that names no file of a kind
        // this build reads gets no picture.
        const OpenDecision decided = decideOpen(file.name, [&] { return file.length; });
        if (!decided.kind)
            return E_FAIL;
        std::vector<std::uint8_t> head;
        if (!readStart(*stream_, thumbnailBytes(*decided.kind, file.length), head))
            return E_FAIL;
        const TBitmap picture = drawThumbnail(*decided.kind, std::move(head), file.length, file.name, int(side));
        bitmap = dibOf(picture);
        if (!bitmap)
            return E_OUTOFMEMORY;
        alphaType = picture.BitsPerPixel() == 32 ? WTSAT_ARGB : WTSAT_RGB;
        return S_OK;
    }

    IStream* stream_ = nullptr;
};

class ClassFactory final : public ComObject, public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* handler = new (std::nothrow) ThumbnailHandler();
        if (!handler)
            return E_OUTOFMEMORY;
        const HRESULT result = handler->QueryInterface(riid, object);
        handler->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&gLocks);
        else
            InterlockedDecrement(&gLocks);
        return S_OK;
    }
};

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, vorlane::kThumbnailHandlerClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory();
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(riid, object);
    factory->Release();
    return result;
}

STDAPI DllCanUnloadNow()
{
    return gObjects == 0 && gLocks == 0 ? S_OK : S_FALSE;
}
