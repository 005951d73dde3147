/*
 * Tests the deflate layer against zlib, which acts as the independent reference. DeflateBuffer
 * must write zlib streams that zlib inflates. InflateToBuffer and inflateBounded must report
 * damage through the exact exception class: a bare EZlibError when the stream is cut or the room
 * is short, and EDecompressionError when the data is corrupt or expands past the 16 MiB cap. The
 * lower pieces are also covered: raw deflatePiece streams that join into one, WholeDeflater with
 * inflateWhole, and the chained and joined checksum helpers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <typeinfo>
#include <vector>

#include <zlib.h>

#include "image/system/errors.h"
#include "image/codecs/deflate.h"
#include "image/codecs/deflate_engine.h"
#include "image/codecs/deflate_pieces.h"
#include "tests/support/test_bytes.h"

using namespace vorlane;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A payload that compresses but not to nothing: a gradient with a little noise.
Bytes payload(std::size_t size, std::uint32_t seed = 1)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // A linear congruential step: i / 7 climbs by one every 7 bytes, and bits 16 and 17 of the
        // seed add noise of 0 to 3.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>(i / 7 + ((seed >> 16) & 3));
    }
    return bytes;
}

enum class Outcome { Ok, TooSmall, Corrupt };

// The exact class matters: EDecompressionError is also an EZlibError.
Outcome inflateOutcome(const Bytes& stream, Bytes& output, std::size_t* produced = nullptr)
{
    // The derived EDecompressionError must be caught before its base EZlibError, or corrupt data
    // would be counted as too small.
    try {
        std::size_t n = InflateToBuffer(stream.data(), stream.size(), output.data(), output.size());
        if (produced)
            *produced = n;
        return Outcome::Ok;
    } catch (const EDecompressionError& e) {
        EXPECT_STREQ(e.what(), "Error");
        return Outcome::Corrupt;
    } catch (const EZlibError& e) {
        // The typeid check rejects any subclass, so only a plain EZlibError counts as too small.
        EXPECT_EQ(typeid(e), typeid(EZlibError));
        EXPECT_STREQ(e.what(), "ZLib error: target buffer may be too small");
        return Outcome::TooSmall;
    }
}

} // namespace

TEST(DeflateBuffer, WritesOneLevel9StreamThatZlibInflates)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{393216}}) {
        Bytes data = payload(size);
        Bytes stream = DeflateBuffer(data.data(), data.size());
        ASSERT_GE(stream.size(), 2u);
        // 0x78 0xDA is the zlib header for deflate with a 32 KiB window and the
        // maximum-compression level flag.
        EXPECT_EQ(stream[0], 0x78) << size;
        EXPECT_EQ(stream[1], 0xDA) << size;
        EXPECT_EQ(test::zlibInflated(stream, size), data) << size;
    }
}

TEST(DeflateBuffer, IncompressibleInputStillFits)
{
    Bytes data(100000);
    std::uint32_t seed = 7;
    for (auto& b : data) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    Bytes stream = DeflateBuffer(data.data(), data.size());
    // Random bytes do not compress, so the stream is longer than the input; it must still inflate
    // to the input exactly.
    EXPECT_GT(stream.size(), data.size());
    EXPECT_EQ(test::zlibInflated(stream, data.size()), data);
}

TEST(InflateToBuffer, StreamThatFitsFillsTheFrontAndLeavesTheRest)
{
    Bytes data = payload(5000);
    Bytes stream = test::zlibStream(data, 6);

    Bytes exact(5000);
    std::size_t produced = 0;
    ASSERT_EQ(inflateOutcome(stream, exact, &produced), Outcome::Ok);
    EXPECT_EQ(produced, 5000u);
    EXPECT_EQ(exact, data);

    // 1000 spare bytes filled with 0xAB show that nothing is written past the 5000 produced.
    Bytes roomy(6000, 0xAB);
    ASSERT_EQ(inflateOutcome(stream, roomy, &produced), Outcome::Ok);
    EXPECT_EQ(produced, 5000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), roomy.begin()));
    EXPECT_EQ(Bytes(roomy.begin() + 5000, roomy.end()), Bytes(1000, 0xAB));
}

TEST(InflateToBuffer, OutcomesOfDamagedStreams)
{
    Bytes data = payload(5000);
    Bytes good = test::zlibStream(data, 6);
    ASSERT_GT(good.size(), 40u);

    Bytes badHeader = good;
    // The low nibble of the first byte names the method; 9 is not deflate's 8.
    badHeader[0] = 0x79;  // not deflate
    Bytes badCheck = good;
    // The last four bytes of a zlib stream are its Adler-32 value.
    badCheck[good.size() - 4] ^= 0x01;  // in the Adler-32 check value
    Bytes badData = good;
    for (std::size_t i = 2; i < 40; ++i)
        badData[i] = 0xFF;
    // Dropping the two header bytes leaves raw deflate plus a trailer, which must fail as corrupt,
    // not as too small.
    Bytes rawDeflate(good.begin() + 2, good.end());

    // A stream asking for a preset dictionary cannot be satisfied.
    Bytes withDictionary(200);
    {
        z_stream s{};
        ASSERT_EQ(deflateInit(&s, 9), Z_OK);
        const Bytef dictionary[] = "dictionary";
        // Setting a dictionary marks the header as needing one; sizeof includes the terminating
        // zero, so 11 bytes.
        ASSERT_EQ(deflateSetDictionary(&s, dictionary, sizeof dictionary), Z_OK);
        s.next_in = data.data();
        s.avail_in = 100;
        s.next_out = withDictionary.data();
        s.avail_out = static_cast<uInt>(withDictionary.size());
        ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
        withDictionary.resize(s.total_out);
        deflateEnd(&s);
    }

    struct Case {
        const char* name;
        Bytes stream;
        std::size_t room;
        Outcome expected;
    };
    // Streams that stop early are reported as too small, like a short buffer, whereas damaged
    // headers, check values and data, and an empty stream, are corrupt.
    const Case cases[] = {
        {"room one byte short", good, 4999, Outcome::TooSmall},
        {"no room at all", good, 0, Outcome::TooSmall},
        {"cut after the header", Bytes(good.begin(), good.begin() + 2), 5000, Outcome::TooSmall},
        {"cut in the middle", Bytes(good.begin(), good.begin() + good.size() / 2), 5000, Outcome::TooSmall},
        {"cut inside the check value", Bytes(good.begin(), good.end() - 1), 5000, Outcome::TooSmall},
        {"one byte", Bytes{0x78}, 5000, Outcome::TooSmall},
        {"no bytes", Bytes{}, 5000, Outcome::Corrupt},
        {"bad header", badHeader, 5000, Outcome::Corrupt},
        {"bad header, no room", badHeader, 0, Outcome::Corrupt},
        {"bad check value", badCheck, 5000, Outcome::Corrupt},
        {"bad deflate data", badData, 5000, Outcome::Corrupt},
        {"deflate without the zlib wrapper", rawDeflate, 5000, Outcome::Corrupt},
        {"preset dictionary", withDictionary, 5000, Outcome::Corrupt},
    };
    for (const Case& c : cases) {
        Bytes output(c.room);
        EXPECT_EQ(inflateOutcome(c.stream, output), c.expected) << c.name;
    }
}

TEST(InflateToBuffer, BytesAfterTheStreamAreIgnored)
{
    Bytes data = payload(300);
    Bytes stream = test::zlibStream(data, 6);
    // Four bytes after the trailer must not turn a complete stream into an error.
    stream.insert(stream.end(), {1, 2, 3, 4});
    Bytes output(300);
    ASSERT_EQ(inflateOutcome(stream, output), Outcome::Ok);
    EXPECT_EQ(output, data);
}

TEST(InflateBounded, CountsPastTheBufferUpToTheLimit)
{
    Bytes data = payload(200000);
    Bytes stream = test::zlibStream(data, 9);

    struct Case {
        std::size_t room;
        std::uint64_t limit;
        bool fits;
    };
    // The stream inflates to 200000 bytes. Any limit of at least that passes even with 0 or 1000
    // bytes of room, and the full length is returned. A limit of 500 is raised to the room of 1000
    // and still fails.
    const Case cases[] = {
        {1000, 200000, true},
        {1000, 4294967295u, true},
        {0, 200000, true},
        {1000, 199999, false},
        {1000, 500, false},  // a limit below the room is the room
    };
    for (const Case& c : cases) {
        // 16 guard bytes of 0xAB past the room detect any write beyond it.
        Bytes output(c.room + 16, 0xAB);
        if (c.fits) {
            EXPECT_EQ(inflateBounded(stream.data(), stream.size(), output.data(), c.room, c.limit), 200000u);
            EXPECT_TRUE(std::equal(output.begin(), output.begin() + c.room, data.begin()));
            EXPECT_EQ(Bytes(output.begin() + c.room, output.end()), Bytes(16, 0xAB)) << "nothing past the room";
        } else {
            EXPECT_THROW(inflateBounded(stream.data(), stream.size(), output.data(), c.room, c.limit), EZlibError)
                << c.limit;
        }
    }
    // A cut stream is still cut when the limit is generous.
    Bytes cut(stream.begin(), stream.begin() + stream.size() / 2);
    Bytes output(1000);
    try {
        // A cut stream must fail as a plain EZlibError even with the largest limit, and never as
        // corruption.
        inflateBounded(cut.data(), cut.size(), output.data(), output.size(), 4294967295u);
        ADD_FAILURE() << "a cut stream inflated";
    } catch (const EZlibError& e) {
        EXPECT_EQ(typeid(e), typeid(EZlibError));
    }
}

TEST(InflateBounded, StreamThatGoesOnPastTheCountingCapIsRefusedAsABomb)
{
    constexpr std::size_t kCap = 16u << 20;
    // Exactly 16 MiB inflates; one byte more is refused. The level-9 stream of 20 MiB of zeros
    // shows a small input that expands past the cap.
    const Bytes atCap = test::zlibStream(Bytes(kCap, 0), 1);
    const Bytes pastCap = test::zlibStream(Bytes(kCap + 1, 0), 1);
    const Bytes bomb = test::zlibStream(Bytes(kCap + (4u << 20), 0), 9);  // 20 MiB of zeros in ~20 KB
    Bytes logo(393216, 0xAB);

    EXPECT_EQ(inflateBounded(atCap.data(), atCap.size(), logo.data(), logo.size(), 4294967295u), kCap);
    for (const Bytes* stream : {&pastCap, &bomb}) {
        try {
            inflateBounded(stream->data(), stream->size(), logo.data(), logo.size(), 4294967295u);
            ADD_FAILURE() << "a stream past the cap inflated";
        } catch (const EDecompressionError& e) {
            EXPECT_STREQ(e.what(), "The compressed data expands without bound: it goes on past 16 MiB, far "
                                   "more than any image it can hold.");
        }
    }
    // Inflation starts filling the buffer before the cap is reached, so the front of the output is
    // written even when the stream is refused.
    EXPECT_EQ(logo[0], 0) << "the buffer still receives the front of the stream";

    // Below the cap, a limit the stream passes keeps its own error.
    EXPECT_THROW(
        {
            try {
                // With a limit of kCap - 1 the bomb fails as too long: any EDecompressionError is
                // flagged, and only a plain EZlibError satisfies EXPECT_THROW.
                inflateBounded(bomb.data(), bomb.size(), logo.data(), logo.size(), kCap - 1);
            } catch (const EDecompressionError&) {
                ADD_FAILURE() << "refused as a bomb";
            }
        },
        EZlibError);

    // The cap bounds only what is counted: a caller's buffer larger than it is filled whole.
    Bytes large(kCap + 1, 0xAB);
    // A buffer of kCap + 1 bytes is filled whole, so the cap applies to counting past the buffer,
    // not to the buffer itself.
    EXPECT_EQ(InflateToBuffer(pastCap.data(), pastCap.size(), large.data(), large.size()), kCap + 1);
    EXPECT_EQ(large.back(), 0);
}

// ---- The deflate engine of PNG image data, and our own pieces

namespace {

using Bytes = std::vector<std::uint8_t>;

// Inflates a raw deflate stream with zlib: the reader every other program uses.
Bytes zlibInflated(const Bytes& stream, std::size_t expected)
{
    Bytes out(expected + 64);
    z_stream z{};
    // A window-bits value of -15 makes zlib read raw deflate with no header or trailer. The 64
    // spare output bytes let output longer than expected show up as a mismatch.
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

// Inputs that take each of a piece's paths: coded literals, long runs (past one match, past one
// block), stored blocks for bytes that do not compress, and a single byte.
std::vector<std::pair<const char*, Bytes>> pieceInputs()
{
    // Runs of 7 broken every 1000 bytes, so runs are long but not endless.
    Bytes runs(200000, 7);
    for (std::size_t i = 0; i < runs.size(); i += 1000)
        runs[i] = std::uint8_t(i / 1000);
    Bytes residuals = noise(150000, 3);
    for (std::uint8_t& b : residuals)
        b = std::uint8_t(b % 9 - 4);  // small residuals, as filtered rows give
    return {{"small residuals", residuals}, {"runs", runs}, {"noise", noise(100000, 4)}, {"one byte", Bytes{42}}};
}

} // namespace

TEST(DeflatePieces, EachPieceAndThePiecesJoinedInflateToTheirBytes)
{
    for (const auto& [name, input] : pieceInputs()) {
        SCOPED_TRACE(name);
        Bytes whole;
        deflatePiece(input.data(), input.size(), PieceEnd::LastPiece, whole);
        EXPECT_TRUE(zlibInflated(whole, input.size()) == input);
        // A one-byte input cannot be cut into three pieces, so it is only checked whole.
        if (input.size() < 3)
            continue;
        // Three pieces one after the other are one stream; each but the last ends with an empty
        // stored block, and inflates alone once given an empty final block.
        const std::size_t cuts[4] = {0, input.size() / 3, 2 * input.size() / 3, input.size()};
        Bytes joined;
        for (int p = 0; p < 3; ++p) {
            const bool last = p == 2;
            Bytes piece;
            deflatePiece(input.data() + cuts[p], cuts[p + 1] - cuts[p], last ? PieceEnd::LastPiece : PieceEnd::StreamGoesOn, piece);
            if (!last) {
                EXPECT_TRUE(Bytes(piece.end() - 4, piece.end()) == Bytes(kPieceEndMark, kPieceEndMark + 4));
                Bytes alone = piece;
                // 0x03 0x00 is an empty final block with fixed codes (BFINAL 1, type 01, then the
                // 7-bit end code), enough to close a piece on its own.
                alone.insert(alone.end(), {0x03, 0x00});
                EXPECT_TRUE(zlibInflated(alone, cuts[p + 1] - cuts[p]) ==
                            Bytes(input.begin() + std::ptrdiff_t(cuts[p]), input.begin() + std::ptrdiff_t(cuts[p + 1])));
            }
            joined.insert(joined.end(), piece.begin(), piece.end());
        }
        // Concatenating the pieces must give a single raw stream of the whole input.
        EXPECT_TRUE(zlibInflated(joined, input.size()) == input);
    }
    // Runs and small residuals compress; noise is stored with little more than its own bytes.
    Bytes runs, stored;
    deflatePiece(pieceInputs()[1].second.data(), 200000, PieceEnd::LastPiece, runs);
    deflatePiece(pieceInputs()[2].second.data(), 100000, PieceEnd::LastPiece, stored);
    EXPECT_LT(runs.size(), 4000u);
    // Stored blocks hold at most 65535 bytes with a 5-byte header each. 100000 bytes therefore
    // need two headers, 10 bytes, and the bound allows 8 more.
    EXPECT_LE(stored.size(), 100000u + 5 * 2 + 8);
}

TEST(DeflateEngine, InflateWholeTakesOnlyAStreamOfExactlyItsSize)
{
    const Bytes input = pieceInputs()[0].second;
    for (const int level : {1, 6, deflateEngineMaxLevel()}) {
        SCOPED_TRACE(level);
        WholeDeflater deflater(level);
        Bytes stream(deflater.bound(input.size()));
        stream.resize(deflater.compress(input.data(), input.size(), stream.data(), stream.size()));
        EXPECT_TRUE(zlibInflated(stream, input.size()) == input);
        // Bytes after the stream are left alone, and its length is what it used.
        Bytes followed = stream;
        followed.insert(followed.end(), {1, 2, 3});
        Bytes out(input.size());
        // inflateWhole returns the number of stream bytes used, which excludes the three trailing
        // bytes.
        EXPECT_EQ(inflateWhole(followed.data(), followed.size(), out.data(), out.size()), stream.size());
        EXPECT_TRUE(out == input);
        Bytes more(input.size() + 1), fewer(input.size() - 1);
        // A buffer one byte larger or smaller than the output is refused, as are half a stream and
        // a damaged one.
        EXPECT_FALSE(inflateWhole(stream.data(), stream.size(), more.data(), more.size()));
        EXPECT_FALSE(inflateWhole(stream.data(), stream.size(), fewer.data(), fewer.size()));
        EXPECT_FALSE(inflateWhole(stream.data(), stream.size() / 2, out.data(), out.size()));
        Bytes damaged = stream;
        // Setting both type bits gives block type 11, which deflate reserves.
        damaged[0] |= 0x06;  // the block type that does not exist
        EXPECT_FALSE(inflateWhole(damaged.data(), damaged.size(), out.data(), out.size()));
    }
}

TEST(DeflateEngine, ChecksumsCarryOnAndJoin)
{
    // Both lengths pass 65521, the Adler-32 modulus, so the sums must be reduced along the way.
    const Bytes a = noise(70001, 5), b = noise(200003, 6);  // runs past the modulus of 65521
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    const std::uint32_t whole = std::uint32_t(adler32(1, both.data(), uInt(both.size())));
    EXPECT_EQ(adler32Of(adler32Of(1, a.data(), a.size()), b.data(), b.size()), whole);
    // adler32Joined combines two separate checksums, given the length of the second part, into the
    // checksum of the joined bytes.
    EXPECT_EQ(adler32Joined(adler32Of(1, a.data(), a.size()), adler32Of(1, b.data(), b.size()), b.size()), whole);
    EXPECT_EQ(crc32Of(crc32Of(0, a.data(), a.size()), b.data(), b.size()),
              std::uint32_t(crc32(0, both.data(), uInt(both.size()))));
    // Nothing to add leaves a checksum as it was, where both libraries would start afresh.
    EXPECT_EQ(crc32Of(0x12345678, nullptr, 0), 0x12345678u);
    EXPECT_EQ(adler32Of(0x12345678, nullptr, 0), 0x12345678u);
}
