// The Explorer thumbnail handler as Explorer uses it, on Windows (under wine in CI): the DLL is
// loaded, the handler made through DllGetClassObject and handed a stream over each sample and
// hostile file, and its bitmap compared pixel for pixel with the PNG vorlane-convert thumbnail
// writes of the same file. Streams of our own also misbehave as a file changing under Explorer
// might: fewer bytes than they say, failing reads, no name.
#include <windows.h>

#include <initguid.h>  // defines the interfaces' identifiers below in this unit

#include <objbase.h>
#include <propsys.h>
#include <thumbcache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/core/bitmap.h"
#include "image/kinds/kind.h"
#include "image/files/load_save.h"
#include "tests/support/run_program.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"
#include "thumbnail_clsid.h"

namespace {

using namespace vorlane;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A read-only stream over a file in memory, named as Explorer's streams name their file. Its
// bytes may run on past what is held, repeating it, so a long pack costs no memory; it may say
// another length than it has, fail its reads from an offset, or claim more than it read.
class MemoryStream final : public IStream {
public:
    MemoryStream(std::wstring name, Bytes bytes, std::uint64_t length)
        : statLength_(length), name_(std::move(name)), bytes_(std::move(bytes)), length_(length)
    {
    }
    MemoryStream(std::wstring name, Bytes bytes) : MemoryStream(std::move(name), bytes, bytes.size()) {}

    std::uint64_t statLength_;
    std::uint64_t failReadsFrom_ = UINT64_MAX;
    bool overclaims_ = false;
    std::uint64_t bytesRead_ = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStream) || IsEqualIID(riid, IID_ISequentialStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references_); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references_); }  // lives on the test's stack
    LONG references() const { return references_; }

    HRESULT STDMETHODCALLTYPE Read(void* data, ULONG size, ULONG* read) override
    {
        if (position_ >= failReadsFrom_)
            return STG_E_READFAULT;
        // Up to where reads start failing, as a disk that fails part way.
        const std::uint64_t end = std::min(length_, failReadsFrom_);
        const std::uint64_t n = std::min<std::uint64_t>(size, end - std::min(end, position_));
        auto* out = static_cast<std::uint8_t*>(data);
        for (std::uint64_t i = 0; i < n; ++i)
            out[i] = bytes_.empty() ? 0 : bytes_[std::size_t((position_ + i) % bytes_.size())];
        position_ += n;
        bytesRead_ += n;
        if (read)
            *read = ULONG(overclaims_ ? n + 1 : n);
        return n < size ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override
    {
        const std::int64_t base = origin == STREAM_SEEK_SET ? 0
                                  : origin == STREAM_SEEK_CUR ? std::int64_t(position_)
                                                              : std::int64_t(length_);
        if (base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        position_ = std::uint64_t(base + move.QuadPart);
        if (at)
            at->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override
    {
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = statLength_;
        if (!(flags & STATFLAG_NONAME) && !name_.empty()) {
            const std::size_t bytes = (name_.size() + 1) * sizeof(wchar_t);
            stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
            std::memcpy(stat->pwcsName, name_.c_str(), bytes);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::wstring name_;
    Bytes bytes_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
    LONG references_ = 1;
};

// What the handler gave: its answer, and the bitmap's pixels as blue, green, red, alpha.
struct Answer {
    HRESULT result = E_FAIL;
    int width = 0;
    int height = 0;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    Bytes quads;
};

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();

class ThumbnailHandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        dll_ = LoadLibraryW(test::fromUtf8(VORLANE_THUMBNAILS_DLL).c_str());
        ASSERT_NE(dll_, nullptr) << "cannot load " << VORLANE_THUMBNAILS_DLL;
        // Through void*: a FARPROC is cast to the export's own type, as COM does.
        getClassObject_ = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(dll_, "DllGetClassObject")));
        canUnloadNow_ = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(dll_, "DllCanUnloadNow")));
        ASSERT_NE(getClassObject_, nullptr);
        ASSERT_NE(canUnloadNow_, nullptr);
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(dll_);
        CoUninitialize();
    }

    // A new handler, made as COM makes it.
    static IInitializeWithStream* newHandler()
    {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(getClassObject_(kThumbnailHandlerClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        if (!factory)
            return nullptr;
        IInitializeWithStream* handler = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IInitializeWithStream, reinterpret_cast<void**>(&handler)), S_OK);
        factory->Release();
        return handler;
    }

    // The handler's thumbnail of what the stream holds, as Explorer asks for it.
    static Answer thumbnailOf(MemoryStream& stream, UINT side)
    {
        Answer answer;
        IInitializeWithStream* handler = newHandler();
        if (!handler)
            return answer;
        EXPECT_EQ(handler->Initialize(&stream, STGM_READ), S_OK);
        IThumbnailProvider* provider = nullptr;
        EXPECT_EQ(handler->QueryInterface(IID_IThumbnailProvider, reinterpret_cast<void**>(&provider)), S_OK);
        handler->Release();
        if (!provider)
            return answer;
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        answer.result = provider->GetThumbnail(side, &bitmap, &answer.alpha);
        provider->Release();
        EXPECT_EQ(stream.references(), 1) << "the handler keeps the stream after it is released";
        if (FAILED(answer.result)) {
            EXPECT_EQ(bitmap, nullptr) << "a failure hands over a bitmap";
            return answer;
        }
        DIBSECTION dib{};
        EXPECT_EQ(GetObjectW(bitmap, sizeof dib, &dib), int(sizeof dib));
        EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
        // The rows are read top first, as the handler makes them; wine reports the height positive
        // either way, so the pixels' comparison is what tells the order.
        answer.width = dib.dsBm.bmWidth;
        answer.height = dib.dsBm.bmHeight;
        const auto* bits = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
        answer.quads.assign(bits, bits + std::size_t(answer.width) * std::size_t(answer.height) * 4);
        DeleteObject(bitmap);
        return answer;
    }

    test::ProgramRun convert(const std::vector<std::string>& args)
    {
        return test::runProgram(VORLANE_CONVERT_EXE, args, dir_.path());
    }

    // Runs vorlane-convert thumbnail on the file and the handler on a stream over it, and checks
    // that they agree: both draw the same pixels, or both refuse.
    void expectSameAsTheCommand(const std::string& name, const Bytes& file, int side)
    {
        SCOPED_TRACE(name + " at " + std::to_string(side));
        const fs::path input = dir_.at(name), output = dir_.at("thumb.png");
        fs::create_directories(input.parent_path());
        test::writeFile(input, file);
        fs::remove(output);
        const test::ProgramRun command =
            convert({"thumbnail", "-s", std::to_string(side), test::utf8(input), test::utf8(output)});
        MemoryStream stream(input.filename().wstring(), file);
        const Answer answer = thumbnailOf(stream, UINT(side));
        if (command.status != 0) {
            EXPECT_EQ(command.status, 1) << command.err;
            EXPECT_TRUE(FAILED(answer.result)) << "drawn, though the command refuses it: " << command.err;
            ++refused_;
            return;
        }
        ASSERT_EQ(answer.result, S_OK) << "refused, though the command draws it";
        ++drawn_;
        TBitmap png;
        decodeImage(ikPng, test::readFile(output), png);
        ASSERT_EQ(answer.width, png.Width());
        ASSERT_EQ(answer.height, png.Height());
        const bool alpha = png.BitsPerPixel() == 32;
        EXPECT_EQ(answer.alpha, alpha ? WTSAT_ARGB : WTSAT_RGB);
        std::size_t differ = 0;
        for (int y = 0; y < png.Height(); ++y) {
            const std::uint8_t* row = png.Pixels() + std::size_t(y) * png.Stride();
            for (int x = 0; x < png.Width(); ++x) {
                const std::uint8_t* got = answer.quads.data() + (std::size_t(y) * std::size_t(png.Width()) + x) * 4;
                const std::uint8_t* want = row + std::size_t(x) * (alpha ? 4 : 3);
                const bool same = got[0] == want[0] && got[1] == want[1] && got[2] == want[2] &&
                                  got[3] == (alpha ? want[3] : 255);
                differ += same ? 0 : 1;
            }
        }
        EXPECT_EQ(differ, 0u) << "pixels that differ from the command's PNG";
    }

    test::TemporaryFolder dir_{"vorlane-thumbnail-handler-"};
    int drawn_ = 0;
    int refused_ = 0;
    static inline HMODULE dll_ = nullptr;
    static inline GetClassObject getClassObject_ = nullptr;
    static inline CanUnloadNow canUnloadNow_ = nullptr;
};

} // namespace

TEST_F(ThumbnailHandlerTest, DrawsEverySampleAsTheCommandDoes)
{
    const Bytes logo = logoWithKeyRuns(31);
    const Bytes pak = test::decodeEncode(ikLogoRaw, logo, ikLogoPak);
    const Bytes sky = noise(kSkyPayloadBytes, 32);
    struct Sample {
        std::string name;
        Bytes file;
    };
    const std::vector<Sample> samples = {
        {"UKLOGO.PAK", pak},
        {"LOGO512.PAK", pak},
        {"LOAD04.STR", noise(3 * kScreenBytes, 33)},
        {"FONT.PC", noise(kFontPayloadBytes, 34)},
        {"logo.raw", logo},
        {"sky.raw", sky},
        {"sky.bmp", test::decodeEncode(ikSkyRaw, sky, ikBmp)},
        {"font.png", test::decodeEncode(ikFontPc, noise(kFontPayloadBytes, 35), ikPng)},
    };
    for (const Sample& s : samples)
        for (int side : {256, 96})
            expectSameAsTheCommand(s.name, s.file, side);
    EXPECT_EQ(drawn_, int(2 * samples.size()));
}

TEST_F(ThumbnailHandlerTest, RefusesOrDrawsEveryHostileFileAsTheCommandDoes)
{
    const Bytes logo = noise(kLogoPayloadBytes, 41);
    const Bytes stream = test::zlibStream(logo);
    std::vector<std::pair<std::string, Bytes>> files = {
        {"empty.pak", {}},
        {"header-only.pak", test::pakFile(kLogoPayloadBytes, {})},
        {"cut.pak", test::pakFile(kLogoPayloadBytes, test::head(stream, stream.size() / 2))},
        {"corrupt.pak", test::pakFile(kLogoPayloadBytes, noise(5000, 42))},
        {"bomb.pak", test::pakFile(kLogoPayloadBytes, test::zlibStream(Bytes(20 << 20, 0)))},
        {"size-0.pak", test::pakFile(0, stream)},
        {"size-max.pak", test::pakFile(0xFFFFFFFFu, stream)},
        {"empty.str", {}},
        {"row-short.str", noise(kScreenRowBytes - 1, 43)},
        {"rows.str", noise(100 * kScreenRowBytes + 7, 44)},
        {"empty.pc", {}},
        {"short.pc", noise(1000, 45)},
        {"short.raw", noise(kLogoPayloadBytes - 1, 46)},
    };
    for (const auto& [name, file] : files)
        expectSameAsTheCommand(name, file, 128);
    // Every PAK that does not unpack, the empty and row-short files and the short RAW.
    EXPECT_GE(refused_, 9);
}

TEST_F(ThumbnailHandlerTest, RefusesOrDrawsTheConformanceSuitesBadFilesAsTheCommandDoes)
{
    std::vector<std::pair<std::string, Bytes>> files;
    const fs::path shared = VORLANE_SHARED_DIR;
    for (const char* folder : {"bmpsuite/b", "bmpsuite/x"})
        if (fs::is_directory(shared / folder))
            for (const fs::directory_entry& entry : fs::directory_iterator(shared / folder))
                files.emplace_back(test::utf8(entry.path().filename()), test::readFile(entry.path()));
    if (fs::is_directory(shared / "pngsuite/png"))
        for (const fs::directory_entry& entry : fs::directory_iterator(shared / "pngsuite/png"))
            if (test::utf8(entry.path().filename()).starts_with("x"))
                files.emplace_back(test::utf8(entry.path().filename()), test::readFile(entry.path()));
    if (files.empty())
        GTEST_SKIP() << "no conformance suite in " << test::utf8(shared);
    for (const auto& [name, file] : files)
        expectSameAsTheCommand(name, file, 128);
    EXPECT_GT(refused_, 10);
}

TEST_F(ThumbnailHandlerTest, ReadsOnlyThePartItNeedsOfAStreamThatMayMisbehave)
{
    // A 100-screen pack: only its first screen is read.
    const Bytes screen = noise(kScreenBytes, 51);
    MemoryStream pack(L"LOAD04.STR", screen, 100 * kScreenBytes);
    Answer answer = thumbnailOf(pack, 256);
    EXPECT_EQ(answer.result, S_OK);
    EXPECT_EQ(answer.width, 256);
    EXPECT_EQ(pack.bytesRead_, kScreenBytes);

    const Bytes font = noise(kFontPayloadBytes, 52);
    MemoryStream intact(L"FONT.PC", font);
    const Answer expected = thumbnailOf(intact, 64);
    ASSERT_EQ(expected.result, S_OK);

    // A stream that says it is longer than it is, or shorter: only what the length says is read.
    MemoryStream longer(L"FONT.PC", Bytes(font.begin(), font.begin() + 1000), 1000);
    longer.statLength_ = kFontPayloadBytes;
    EXPECT_TRUE(FAILED(thumbnailOf(longer, 64).result));
    MemoryStream shorter(L"FONT.PC", font);
    shorter.statLength_ = 1000;
    const Answer cut = thumbnailOf(shorter, 64);
    EXPECT_EQ(cut.result, S_OK);
    EXPECT_EQ(shorter.bytesRead_, 1000u);
    EXPECT_NE(cut.quads, expected.quads);

    // Reads that fail, a stream that claims more than it read, a stream that names no file.
    MemoryStream failing(L"FONT.PC", font);
    failing.failReadsFrom_ = 4096;
    EXPECT_TRUE(FAILED(thumbnailOf(failing, 64).result));
    MemoryStream overclaiming(L"FONT.PC", font);
    overclaiming.overclaims_ = true;
    EXPECT_TRUE(FAILED(thumbnailOf(overclaiming, 64).result));
    MemoryStream nameless(L"", font);
    EXPECT_TRUE(FAILED(thumbnailOf(nameless, 64).result));
    MemoryStream otherKind(L"notes.txt", font);
    EXPECT_TRUE(FAILED(thumbnailOf(otherKind, 64).result));
}

TEST_F(ThumbnailHandlerTest, BehavesAsACOMServer)
{
    IUnknown* unknown = nullptr;
    const CLSID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(getClassObject_(other, IID_IClassFactory, reinterpret_cast<void**>(&unknown)), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(unknown, nullptr);

    IInitializeWithStream* handler = newHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(canUnloadNow_(), S_FALSE) << "a handler is alive";
    IThumbnailProvider* provider = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IThumbnailProvider, reinterpret_cast<void**>(&provider)), S_OK);
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha{};
    EXPECT_EQ(provider->GetThumbnail(256, &bitmap, &alpha), E_UNEXPECTED) << "asked before it has a stream";
    EXPECT_EQ(handler->Initialize(nullptr, STGM_READ), E_INVALIDARG);
    MemoryStream stream(L"FONT.PC", noise(kFontPayloadBytes, 61));
    EXPECT_EQ(handler->Initialize(&stream, STGM_READ), S_OK);
    EXPECT_TRUE(FAILED(handler->Initialize(&stream, STGM_READ))) << "initialised twice";
    EXPECT_EQ(provider->GetThumbnail(0, &bitmap, &alpha), E_INVALIDARG);
    EXPECT_EQ(provider->GetThumbnail(256, nullptr, &alpha), E_POINTER);
    provider->Release();
    handler->Release();
    EXPECT_EQ(stream.references(), 1);
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

// With Vorlane installed for everyone (packaging/windows/test-installer.sh runs this after the
// installer and after the uninstaller, naming the state in VORLANE_THUMBNAIL_REGISTERED), the
// handler is found
// as Explorer finds it: from the extension's thumbnail key to the class, and COM loads the DLL
// the class names. Once removed, none of it is left, and another program's handler of .str, which
// the registration set aside, is back.
TEST_F(ThumbnailHandlerTest, FoundThroughTheRegistryAsExplorerFindsIt)
{
    const char* state = std::getenv("VORLANE_THUMBNAIL_REGISTERED");
    if (!state)
        GTEST_SKIP() << "run by packaging/windows/test-installer.sh around the installer";
    const bool registered = std::string(state) == "registered";
    const auto value = [](const std::wstring& key, const wchar_t* name) {
        wchar_t text[260] = {};
        DWORD bytes = sizeof text;
        const LSTATUS status = RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes);
        return status == ERROR_SUCCESS ? test::utf8(fs::path(std::wstring(text))) : std::string();
    };
    const std::wstring thumbnailKey = L"\\ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}";
    const std::string clsid = kThumbnailHandlerClsidText;
    const std::wstring classKey = L"CLSID\\" + fs::path(test::fromUtf8(clsid)).wstring();
    for (const wchar_t* extension : {L".pak", L".pc"})
        EXPECT_EQ(value(extension + thumbnailKey, nullptr), registered ? clsid : "") << fs::path(extension).string();
    EXPECT_EQ(value(L".str" + thumbnailKey, nullptr), registered ? clsid : "{5E5E5E5E-0000-4000-8000-000000000001}");
    EXPECT_EQ(value(L".raw" + thumbnailKey, nullptr), "") << ".raw keeps the camera format's handler";
    EXPECT_EQ(value(classKey + L"\\InprocServer32", L"ThreadingModel"), registered ? "Apartment" : "");

    IInitializeWithStream* handler = nullptr;
    const HRESULT created = CoCreateInstance(kThumbnailHandlerClsid, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IInitializeWithStream, reinterpret_cast<void**>(&handler));
    if (!registered) {
        EXPECT_TRUE(FAILED(created));
        return;
    }
    ASSERT_EQ(created, S_OK);
    MemoryStream stream(L"FONT.PC", noise(kFontPayloadBytes, 71));
    EXPECT_EQ(handler->Initialize(&stream, STGM_READ), S_OK);
    IThumbnailProvider* provider = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IThumbnailProvider, reinterpret_cast<void**>(&provider)), S_OK);
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha{};
    EXPECT_EQ(provider->GetThumbnail(96, &bitmap, &alpha), S_OK);
    EXPECT_EQ(alpha, WTSAT_ARGB);
    DeleteObject(bitmap);
    provider->Release();
    handler->Release();
}
