#include "image/codecs/deflate_pieces.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "image/system/memory.h"

namespace vorlane {

namespace {

// A block's bytes share one code: small enough that a picture's parts (sky, ground) each get a
// code of their own, large enough that the code's description costs little beside its data.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kMaxStored = 65535;

constexpr int kLitLenSymbols = 286;  // 0-255 bytes, 256 end of block, 257-285 match lengths
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxLengthCodeBits = 7;
// The order in which the lengths of the code-length code are sent.
constexpr int kLengthCodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Match lengths 3 to 258 as symbol, extra bits and their value.
struct LengthCode {
    std::uint16_t symbol;
    std::uint8_t extraBits;
    std::uint16_t extra;
};

constexpr std::array<LengthCode, kMaxMatch + 1> makeLengthCodes()
{
    constexpr int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr int extraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, kMaxMatch + 1> codes{};
    for (int s = 0; s < 29; ++s) {
        const int last = s == 28 ? 258 : (s == 27 ? 257 : base[s + 1] - 1);
        for (int length = base[s]; length <= last; ++length)
            codes[std::size_t(length)] = {std::uint16_t(257 + s), std::uint8_t(extraBits[s]), std::uint16_t(length - base[s])};
    }
    return codes;
}

constexpr std::array<LengthCode, kMaxMatch + 1> kLengthCodes = makeLengthCodes();

// Bits go out least significant first, as deflate packs them.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}

    // Up to 32 bits at a time.
    void put(std::uint32_t bits, int count)
    {
        buffer_ |= std::uint64_t(bits) << used_;
        used_ += count;
        emptyFullWord(buffer_, used_, out_);
    }

    // The bits still held, the last byte filled with zero bits.
    void alignToByte()
    {
        while (used_ > 0) {
            *out_++ = std::uint8_t(buffer_);
            buffer_ >>= 8;
            used_ = std::max(0, used_ - 8);
        }
        buffer_ = 0;
    }

    void putBytes(const std::uint8_t* bytes, std::size_t size)
    {
        std::memcpy(out_, bytes, size);
        out_ += size;
    }

    std::uint8_t* position() const { return out_; }

    // Bytes under a code of at most 15 bits each, `codes[b]` holding the bit-reversed code in its
    // low 16 bits and its length above them. The writer's state is kept in locals here: stores
    // through the byte pointer could otherwise touch it, as far as the compiler knows.
    void putCoded(const std::uint8_t* bytes, std::size_t size, const std::uint32_t* codes)
    {
        std::uint64_t buffer = buffer_;
        int used = used_;
        std::uint8_t* out = out_;
        std::size_t i = 0;
        // Two codes fit below 32 bits, so the buffer is emptied once for every two.
        for (; i + 2 <= size; i += 2) {
            const std::uint32_t a = codes[bytes[i]], b = codes[bytes[i + 1]];
            buffer |= std::uint64_t(a & 0xFFFF) << used;
            used += int(a >> 16);
            buffer |= std::uint64_t(b & 0xFFFF) << used;
            used += int(b >> 16);
            emptyFullWord(buffer, used, out);
        }
        buffer_ = buffer;
        used_ = used;
        out_ = out;
        for (; i < size; ++i)
            put(codes[bytes[i]] & 0xFFFF, int(codes[bytes[i]] >> 16));
    }

private:
    // Writes out the low 32 bits once that many are held.
    static void emptyFullWord(std::uint64_t& buffer, int& used, std::uint8_t*& out)
    {
        if (used < 32)
            return;
        for (int k = 0; k < 4; ++k)
            out[k] = std::uint8_t(buffer >> (8 * k));
        out += 4;
        buffer >>= 32;
        used -= 32;
    }

    std::uint8_t* out_;
    std::uint64_t buffer_ = 0;
    int used_ = 0;
};

// Code lengths of at most `maxBits` for `count` symbols of the given frequencies (0 for a symbol
// not used), making a complete code: two symbols at least get a length, the used one and another
// when only one is used.
void codeLengths(const std::uint32_t* frequencies, int count, int maxBits, std::uint8_t* lengths)
{
    std::fill_n(lengths, count, std::uint8_t{0});
    std::array<int, kLitLenSymbols> used{};
    int n = 0;
    for (int s = 0; s < count; ++s)
        if (frequencies[s] > 0)
            used[std::size_t(n++)] = s;
    if (n == 0)
        return;
    if (n == 1) {
        lengths[used[0]] = 1;
        lengths[used[0] == 0 ? 1 : 0] = 1;
        return;
    }
    // Least frequent first, ties by symbol, so every build makes the same code.
    std::sort(used.begin(), used.begin() + n, [&](int a, int b) {
        return frequencies[a] != frequencies[b] ? frequencies[a] < frequencies[b] : a < b;
    });
    // A Huffman tree by the two-queue method: leaves in order, then the nodes made from them.
    std::array<std::uint64_t, 2 * kLitLenSymbols> weight{};
    std::array<int, 2 * kLitLenSymbols> parent{};
    for (int i = 0; i < n; ++i)
        weight[std::size_t(i)] = frequencies[used[std::size_t(i)]];
    int nextLeaf = 0, nextNode = n, made = n;
    const auto takeSmallest = [&]() {
        if (nextLeaf < n && (nextNode == made || weight[std::size_t(nextLeaf)] <= weight[std::size_t(nextNode)]))
            return nextLeaf++;
        return nextNode++;
    };
    for (int k = 0; k < n - 1; ++k) {
        const int a = takeSmallest();
        const int b = takeSmallest();
        weight[std::size_t(made)] = weight[std::size_t(a)] + weight[std::size_t(b)];
        parent[std::size_t(a)] = parent[std::size_t(b)] = made;
        ++made;
    }
    // Depth of every node from the root down; then how many leaves take each length, the longest
    // brought within maxBits and the code made whole again.
    std::array<int, 2 * kLitLenSymbols> depth{};
    depth[std::size_t(made - 1)] = 0;
    for (int node = made - 2; node >= 0; --node)
        depth[std::size_t(node)] = depth[std::size_t(parent[std::size_t(node)])] + 1;
    std::array<int, 64> perLength{};
    for (int i = 0; i < n; ++i)
        ++perLength[std::size_t(std::min(depth[std::size_t(i)], maxBits))];
    std::uint64_t kraft = 0;
    for (int bits = 1; bits <= maxBits; ++bits)
        kraft += std::uint64_t(perLength[std::size_t(bits)]) << (maxBits - bits);
    while (kraft > (std::uint64_t{1} << maxBits)) {
        // One code at the longest length goes; a shorter one splits into two a bit longer.
        --perLength[std::size_t(maxBits)];
        for (int bits = maxBits - 1; bits > 0; --bits)
            if (perLength[std::size_t(bits)] > 0) {
                --perLength[std::size_t(bits)];
                perLength[std::size_t(bits + 1)] += 2;
                break;
            }
        --kraft;
    }
    // The most frequent symbols take the shortest codes.
    int next = n - 1;
    for (int bits = 1; bits <= maxBits; ++bits)
        for (int k = 0; k < perLength[std::size_t(bits)]; ++k)
            lengths[used[std::size_t(next--)]] = std::uint8_t(bits);
}

// The canonical codes for the lengths, bit-reversed for the writer.
void canonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes)
{
    std::array<int, kMaxCodeBits + 2> perLength{};
    for (int s = 0; s < count; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    std::array<int, kMaxCodeBits + 2> next{};
    int code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + perLength[std::size_t(bits - 1)]) << 1;
        next[std::size_t(bits)] = code;
    }
    for (int s = 0; s < count; ++s) {
        const int bits = lengths[s];
        if (bits == 0) {
            codes[s] = 0;
            continue;
        }
        const int c = next[std::size_t(bits)]++;
        int reversed = 0;
        for (int i = 0; i < bits; ++i)
            reversed |= ((c >> i) & 1) << (bits - 1 - i);
        codes[s] = std::uint16_t(reversed);
    }
}

struct Run {
    std::size_t at;
    std::size_t length;
};

// One block's plan: its runs, the frequencies of its symbols and the code made for them.
class Block {
public:
    Block(const std::uint8_t* piece, std::size_t start, std::size_t end) : piece_(piece), start_(start), end_(end)
    {
        findRuns();
        literalLengths_.fill(0);
        codeLengths(frequencies_.data(), kLitLenSymbols, kMaxCodeBits, literalLengths_.data());
        canonicalCodes(literalLengths_.data(), kLitLenSymbols, literalCodes_.data());
        for (std::size_t b = 0; b < 256; ++b)
            byteCodes_[b] = literalCodes_[b] | (std::uint32_t(literalLengths_[b]) << 16);
        literalCount_ = kLitLenSymbols;
        while (literalCount_ > 257 && literalLengths_[std::size_t(literalCount_ - 1)] == 0)
            --literalCount_;
        describeLengths();
    }

    // Bits the block takes coded, its header included.
    std::uint64_t codedBits() const
    {
        std::uint64_t bits = headerBits_;
        for (int s = 0; s < literalCount_; ++s)
            bits += std::uint64_t(frequencies_[std::size_t(s)]) * literalLengths_[std::size_t(s)];
        for (const Run& run : runs_)
            bits += kLengthCodes[run.length].extraBits + 1;  // and the distance's one bit
        return bits;
    }

    // Bits the same bytes take stored, from a byte boundary.
    std::uint64_t storedBits() const
    {
        const std::uint64_t bytes = end_ - start_;
        return 8 * (bytes + 5 * ((bytes + kMaxStored - 1) / kMaxStored)) + 7;
    }

    void writeCoded(BitWriter& out, bool final) const
    {
        out.put(final ? 1 : 0, 1);
        out.put(2, 2);  // dynamic codes
        out.put(std::uint32_t(literalCount_ - 257), 5);
        out.put(kDistanceCount - 1, 5);
        out.put(std::uint32_t(lengthCodeCount_ - 4), 4);
        for (int i = 0; i < lengthCodeCount_; ++i)
            out.put(lengthCodeLengths_[std::size_t(kLengthCodeOrder[i])], 3);
        for (const std::uint16_t item : described_) {
            const int symbol = item & 0x1F;
            out.put(lengthCodeCodes_[std::size_t(symbol)], lengthCodeLengths_[std::size_t(symbol)]);
            if (symbol == 16)
                out.put(item >> 5, 2);
            else if (symbol == 17)
                out.put(item >> 5, 3);
            else if (symbol == 18)
                out.put(item >> 5, 7);
        }
        std::size_t at = start_;
        for (const Run& run : runs_) {
            putLiterals(out, at, run.at);
            const LengthCode& code = kLengthCodes[run.length];
            out.put(literalCodes_[code.symbol], literalLengths_[code.symbol]);
            out.put(code.extra, code.extraBits);
            out.put(0, 1);  // distance 1: the first of the two one-bit distance codes
            at = run.at + run.length;
        }
        putLiterals(out, at, end_);
        out.put(literalCodes_[kEndOfBlock], literalLengths_[kEndOfBlock]);
    }

    void writeStored(BitWriter& out, bool final) const
    {
        for (std::size_t at = start_; at < end_;) {
            const std::size_t n = std::min(kMaxStored, end_ - at);
            const bool lastOne = at + n == end_;
            out.put(final && lastOne ? 1 : 0, 1);
            out.put(0, 2);
            out.alignToByte();
            const std::uint8_t lengths[4] = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n), std::uint8_t(~n >> 8)};
            out.putBytes(lengths, 4);
            out.putBytes(piece_ + at, n);
            at += n;
        }
    }

private:
    // Two distance codes of one bit each, the second never used: a complete code every decoder takes.
    static constexpr int kDistanceCount = 2;

    // Counts the block's bytes and finds its runs, eight bytes at a time: a run is taken where eight
    // bytes repeat the one before them, so every run of 15 bytes or more is found (its first few
    // left as literals at worst). Shorter runs in grainy pictures are chance, and a match would
    // take more bits than the few bytes it stands for.
    void findRuns()
    {
        std::array<std::array<std::uint32_t, 256>, 4> counts{};
        const std::uint8_t* p = piece_;
        std::size_t i = start_;
        // A piece's first byte has nothing before it to repeat.
        if (i == 0 && i < end_)
            ++counts[0][p[i++]];
        while (i + 8 <= end_) {
            const std::uint8_t before = p[i - 1];
            if (p[i] == before && p[i + 7] == before && allEqual(p + i, before)) {
                std::size_t j = i + 8;
                while (j < end_ && p[j] == before)
                    ++j;
                for (std::size_t at = i; at < j;) {
                    const std::size_t length = std::min(kMaxMatch, j - at);
                    if (length < 3) {
                        // A tail too short for a match.
                        for (; at < j; ++at)
                            ++counts[0][p[at]];
                        break;
                    }
                    runs_.push_back({at, length});
                    ++frequencies_[kLengthCodes[length].symbol];
                    at += length;
                }
                i = j;
                continue;
            }
            ++counts[0][p[i]];
            ++counts[1][p[i + 1]];
            ++counts[2][p[i + 2]];
            ++counts[3][p[i + 3]];
            ++counts[0][p[i + 4]];
            ++counts[1][p[i + 5]];
            ++counts[2][p[i + 6]];
            ++counts[3][p[i + 7]];
            i += 8;
        }
        for (; i < end_; ++i)
            ++counts[0][p[i]];
        for (std::size_t b = 0; b < 256; ++b)
            frequencies_[b] += counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
        frequencies_[kEndOfBlock] = 1;
    }

    static bool allEqual(const std::uint8_t* p, std::uint8_t value)
    {
        for (int k = 0; k < 8; ++k)
            if (p[k] != value)
                return false;
        return true;
    }

    // The code lengths of both codes, run-length coded as the block header sends them.
    void describeLengths()
    {
        std::array<std::uint8_t, kLitLenSymbols + kDistanceCount> all{};
        std::copy_n(literalLengths_.begin(), literalCount_, all.begin());
        const std::size_t total = std::size_t(literalCount_) + kDistanceCount;
        all[std::size_t(literalCount_)] = 1;
        all[std::size_t(literalCount_) + 1] = 1;
        std::array<std::uint32_t, 19> counts{};
        const auto add = [&](int symbol, int extra) {
            described_.push_back(std::uint16_t(symbol | (extra << 5)));
            ++counts[std::size_t(symbol)];
        };
        for (std::size_t i = 0; i < total;) {
            const std::uint8_t length = all[i];
            std::size_t j = i + 1;
            while (j < total && all[j] == length)
                ++j;
            std::size_t repeat = j - i;
            if (length == 0) {
                while (repeat >= 11) {
                    const std::size_t n = std::min<std::size_t>(repeat, 138);
                    add(18, int(n - 11));
                    repeat -= n;
                }
                if (repeat >= 3) {
                    add(17, int(repeat - 3));
                    repeat = 0;
                }
                for (; repeat > 0; --repeat)
                    add(0, 0);
            } else {
                add(length, 0);
                --repeat;
                while (repeat >= 3) {
                    const std::size_t n = std::min<std::size_t>(repeat, 6);
                    add(16, int(n - 3));
                    repeat -= n;
                }
                for (; repeat > 0; --repeat)
                    add(length, 0);
            }
            i = j;
        }
        codeLengths(counts.data(), 19, kMaxLengthCodeBits, lengthCodeLengths_.data());
        canonicalCodes(lengthCodeLengths_.data(), 19, lengthCodeCodes_.data());
        lengthCodeCount_ = 19;
        while (lengthCodeCount_ > 4 && lengthCodeLengths_[std::size_t(kLengthCodeOrder[lengthCodeCount_ - 1])] == 0)
            --lengthCodeCount_;
        headerBits_ = 3 + 5 + 5 + 4 + 3 * std::uint64_t(lengthCodeCount_);
        for (const std::uint16_t item : described_) {
            const int symbol = item & 0x1F;
            headerBits_ += lengthCodeLengths_[std::size_t(symbol)] + (symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0);
        }
        headerBits_ += literalLengths_[kEndOfBlock];
    }

    void putLiterals(BitWriter& out, std::size_t from, std::size_t to) const
    {
        out.putCoded(piece_ + from, to - from, byteCodes_.data());
    }

    const std::uint8_t* piece_;
    std::size_t start_, end_;
    std::vector<Run> runs_;
    std::array<std::uint32_t, kLitLenSymbols> frequencies_{};
    std::array<std::uint8_t, kLitLenSymbols> literalLengths_{};
    std::array<std::uint16_t, kLitLenSymbols> literalCodes_{};
    std::array<std::uint32_t, 256> byteCodes_{};
    int literalCount_ = 257;
    std::vector<std::uint16_t> described_;
    std::array<std::uint8_t, 19> lengthCodeLengths_{};
    std::array<std::uint16_t, 19> lengthCodeCodes_{};
    int lengthCodeCount_ = 19;
    std::uint64_t headerBits_ = 0;
};

} // namespace

void deflatePiece(const std::uint8_t* data, std::size_t size, PieceEnd end, std::vector<std::uint8_t>& out)
{
    const std::size_t begin = out.size();
    // Every block is planned first, so the room the piece takes is known to the bit.
    std::vector<Block> blocks;
    std::uint64_t totalBits = 0;
    for (std::size_t at = 0; at < size; at += kBlockBytes) {
        blocks.emplace_back(data, at, std::min(size, at + kBlockBytes));
        totalBits += std::min(blocks.back().codedBits(), blocks.back().storedBits());
    }
    totalBits += 3 + 7 + 32;  // the closing empty stored block
    withMemory([&] { out.resize(begin + std::size_t(totalBits / 8) + 16); });
    BitWriter bits(out.data() + begin);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool final = end == PieceEnd::LastPiece && i + 1 == blocks.size();
        if (blocks[i].codedBits() < blocks[i].storedBits())
            blocks[i].writeCoded(bits, final);
        else
            blocks[i].writeStored(bits, final);
    }
    if (end == PieceEnd::StreamGoesOn) {
        bits.put(0, 3);  // not final, stored
        bits.alignToByte();
        bits.putBytes(kPieceEndMark, sizeof kPieceEndMark);
    } else {
        bits.alignToByte();
    }
    out.resize(std::size_t(bits.position() - out.data()));
}

} // namespace vorlane
