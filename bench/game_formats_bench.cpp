// Decode and encode of every game kind beside a memcpy of the same bytes; PAK beside bare zlib.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <zlib.h>

#include "image/files/load_save.h"

using namespace vorlane;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Something like a picture: smooth gradients with a little noise, so zlib has real work to do.
Bytes picture(std::size_t size)
{
    Bytes bytes(size);
    // A linear congruential step seeds the noise; only its top two bits (0 to 3) reach each byte,
    // so the gradient stays smooth. For i = 0 the seed becomes 1013904223, below 2^30, so byte 0
    // gets 0.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The (i % 3) * 60 term sets each channel of a pixel apart, and the other terms climb
        // slowly with i; the cast keeps the sum modulo 256.
        bytes[i] = static_cast<std::uint8_t>((i % 3) * 60 + (i / 3) % 512 / 4 + (i / 1536) / 3 + (seed >> 30));
    }
    return bytes;
}

std::size_t fileBytes(TImageKind kind)
{
    // The screen kind is given a fixed file size instead of its payloadBytes.
    return kind == ikScreenStr ? std::size_t{614400} : imageKindInfo(kind).payloadBytes;
}

void BM_Memcpy(benchmark::State& state)
{
    const Bytes source = picture(std::size_t(state.range(0)));
    Bytes target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        // DoNotOptimize and ClobberMemory keep the copy from being dropped as a store nobody
        // reads.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void BM_Decode(benchmark::State& state)
{
    const auto kind = static_cast<TImageKind>(state.range(0));
    const Bytes file = picture(fileBytes(kind));
    // The bitmap is reused across iterations, so the timing includes decoding into a bitmap
    // already allocated once.
    TBitmap bitmap;
    for (auto _ : state) {
        decodeImage(kind, file, bitmap);
        benchmark::DoNotOptimize(bitmap.Pixels());
    }
    // Throughput is counted in file bytes read, so it compares directly with BM_Memcpy at the same
    // size.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
    state.SetLabel(imageKindInfo(kind).name);
}

void BM_Encode(benchmark::State& state)
{
    const auto kind = static_cast<TImageKind>(state.range(0));
    TBitmap bitmap;
    // The bitmap to encode comes from decoding the synthetic bytes, so encoding starts from what
    // that kind's decoder produces.
    decodeImage(kind, picture(fileBytes(kind)), bitmap);
    std::size_t bytes = 0;
    for (auto _ : state) {
        Bytes file = encodeImage(kind, bitmap);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // Only the last iteration's output size is counted, since every iteration encodes the same
    // bitmap.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.SetLabel(imageKindInfo(kind).name);
}

Bytes pakOf(const Bytes& payload)
{
    TBitmap bitmap;
    // The PAK input is made by encoding a raw-logo decode, so every PAK benchmark works on the
    // same stream.
    decodeImage(ikLogoRaw, payload, bitmap);
    return encodeImage(ikLogoPak, bitmap);
}

void BM_DecodePak(benchmark::State& state)
{
    const Bytes pak = pakOf(picture(kLogoPayloadBytes));
    TBitmap bitmap;
    for (auto _ : state) {
        decodeImage(ikLogoPak, pak, bitmap);
        benchmark::DoNotOptimize(bitmap.Pixels());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kLogoPayloadBytes);
}

// What zlib alone costs for the same stream: one inflate into a ready buffer.
void BM_BareInflate(benchmark::State& state)
{
    const Bytes pak = pakOf(picture(kLogoPayloadBytes));
    Bytes payload(kLogoPayloadBytes);
    for (auto _ : state) {
        // The size is reset each pass because uncompress overwrites it with the length written.
        uLongf size = payload.size();
        // The stream passed skips the file's first 4 bytes, which are not part of what uncompress
        // reads.
        if (uncompress(payload.data(), &size, pak.data() + 4, pak.size() - 4) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kLogoPayloadBytes);
}

void BM_EncodePak(benchmark::State& state)
{
    TBitmap bitmap;
    decodeImage(ikLogoRaw, picture(kLogoPayloadBytes), bitmap);
    for (auto _ : state) {
        Bytes file = encodeImage(ikLogoPak, bitmap);
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kLogoPayloadBytes);
}

// The same deflate settings, straight into a buffer of zlib's own bound.
void BM_BareDeflate(benchmark::State& state)
{
    const Bytes payload = picture(kLogoPayloadBytes);
    // With an output buffer of compressBound size, one deflate call with Z_FINISH can finish the
    // stream.
    Bytes stream(compressBound(payload.size()));
    for (auto _ : state) {
        z_stream s{};
        // Level 9, window bits 15 and memory level 8; the stream is set up and freed each
        // iteration, so that cost is timed too.
        deflateInit2(&s, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        s.next_in = const_cast<Bytef*>(payload.data());
        s.avail_in = static_cast<uInt>(payload.size());
        s.next_out = stream.data();
        s.avail_out = static_cast<uInt>(stream.size());
        if (deflate(&s, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("deflate failed");
        deflateEnd(&s);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kLogoPayloadBytes);
}

} // namespace

// The memcpy sizes match the file sizes BM_Decode and BM_Encode use, so their rates line up.
BENCHMARK(BM_Memcpy)->Arg(kLogoPayloadBytes)->Arg(kSkyPayloadBytes)->Arg(614400)->Arg(kFontPayloadBytes);
// Each argument is a TImageKind, cast back inside the benchmark.
BENCHMARK(BM_Decode)->Arg(ikLogoRaw)->Arg(ikSkyRaw)->Arg(ikScreenStr)->Arg(ikFontPc);
BENCHMARK(BM_Encode)->Arg(ikLogoRaw)->Arg(ikSkyRaw)->Arg(ikScreenStr)->Arg(ikFontPc);
BENCHMARK(BM_DecodePak);
BENCHMARK(BM_BareInflate);
BENCHMARK(BM_EncodePak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDeflate)->Unit(benchmark::kMillisecond);
