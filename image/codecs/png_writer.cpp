#include "image/codecs/png_writer.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <string>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/core/pixel_transfer.h"
#include "image/codecs/deflate_engine.h"
#include "image/codecs/deflate_pieces.h"
#include "image/codecs/png.h"
#include "image/codecs/png_chunks.h"
#include "image/codecs/png_samples.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint64_t kMaxChunkLength = 0x7FFFFFFF;
// Image data up to this is filtered and deflated whole, with a copy for each trial; above it,
// pieces keep what is held at a few pieces.
constexpr std::uint64_t kWholeLimit = std::uint64_t{16} << 20;
// Pictures at least this tall have their filters chosen in two halves side by side.
constexpr std::size_t kSplitFilterRows = 64;
// Pieces compressed at once, beside the one being filled: one for each core of the machines the
// program is made for.
constexpr std::size_t kPiecesInFlight = 3;

[[noreturn]] void cannotMake(const std::string& reason)
{
    throw EInvalidGraphic("The PNG image could not be made (" + reason + ").");
}

// A pixel as one word: blue, green, red and alpha from the low byte up; alpha is 255 where the
// rows carry none.
std::uint32_t pixelWord(const std::uint8_t* p, bool alpha)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(alpha ? p[3] : 255) << 24);
}

constexpr std::uint32_t kColourBits = 0x00FFFFFF;

// The distinct pixels of a picture in the order they first appear, up to 256 of them.
class ColourTable {
public:
    ColourTable() { slots_.fill(-1); }

    // The index of `pixel`, which is added when new; -1 when the table is full without it.
    int indexOf(std::uint32_t pixel)
    {
        if (pixel == lastPixel_ && lastIndex_ >= 0)
            return lastIndex_;
        std::size_t slot = (pixel * 2654435761u) >> 22;
        for (;;) {
            const int index = slots_[slot];
            if (index < 0) {
                if (colours_.size() == kMaxColours)
                    return -1;
                slots_[slot] = std::int16_t(colours_.size());
                colours_.push_back(pixel);
                break;
            }
            if (colours_[std::size_t(index)] == pixel)
                break;
            slot = (slot + 1) & (slots_.size() - 1);
        }
        lastPixel_ = pixel;
        lastIndex_ = slots_[slot];
        return lastIndex_;
    }

    const std::vector<std::uint32_t>& colours() const { return colours_; }

private:
    static constexpr std::size_t kMaxColours = 256;
    std::array<std::int16_t, 1024> slots_;
    std::vector<std::uint32_t> colours_;
    std::uint32_t lastPixel_ = 0;
    int lastIndex_ = -1;
};

// What one pass over the picture tells about the forms it fits.
struct Facts {
    bool alpha = false;               // the rows carry alpha
    bool opaque = true;               // alpha is 255 everywhere
    bool zeroOr255 = true;            // alpha is only ever 0 or 255
    bool grey = true;                 // red, green and blue are equal everywhere
    std::bitset<256> greys;           // the grey values, while the picture is grey
    bool transparentSeen = false;     // some pixel has alpha 0
    std::uint32_t transparent = 0;    // the colour of the first such pixel
    int transparentRow = 0;           // and its row
    bool oneTransparentColour = true; // every pixel of alpha 0 has that colour
    bool keyShownOpaque = false;      // an opaque pixel has that colour
    std::bitset<256> blacksBlue;      // the blues of pixels whose red and green are 0
    ColourTable table;
    bool manyColours = false;         // more than 256 distinct pixels

    // A single colour makes every transparent pixel, and no other pixel has it.
    bool keyed() const { return transparentSeen && zeroOr255 && oneTransparentColour && !keyShownOpaque; }
};

// What one pass over the picture tells; grey values and the table of colours only for the
// smallest forms, which alone can use them.
Facts studyPicture(const PngRowSource& rows, int width, int height, std::uint8_t* buffer, PngPurpose purpose)
{
    Facts f;
    const bool colours = purpose == PngPurpose::Thumbnail;
    f.grey = colours;
    f.manyColours = !colours;
    f.alpha = rows.alpha();
    const std::size_t step = f.alpha ? 4 : 3;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* p = rows.bgrRow(r, buffer);
        std::uint32_t last = 0;
        for (int x = 0; x < width; ++x, p += step) {
            const std::uint32_t w = pixelWord(p, f.alpha);
            // A run of one pixel tells nothing new.
            if (x > 0 && w == last)
                continue;
            last = w;
            const std::uint8_t blue = p[0], green = p[1], red = p[2];
            const std::uint8_t alpha = std::uint8_t(w >> 24);
            if (alpha != 255) {
                f.opaque = false;
                if (alpha != 0)
                    f.zeroOr255 = false;
            }
            if (f.grey) {
                if (blue == green && green == red)
                    f.greys.set(blue);
                else
                    f.grey = false;
            }
            if (red == 0 && green == 0)
                f.blacksBlue.set(blue);
            if (alpha == 0) {
                if (!f.transparentSeen) {
                    f.transparentSeen = true;
                    f.transparent = w & kColourBits;
                    f.transparentRow = r;
                } else if ((w & kColourBits) != f.transparent) {
                    f.oneTransparentColour = false;
                }
            } else if (f.transparentSeen && (w & kColourBits) == f.transparent) {
                f.keyShownOpaque = true;
            }
            if (!f.manyColours && f.table.indexOf(w) < 0)
                f.manyColours = true;
        }
    }
    // Pixels before the first transparent one were not compared with its colour yet.
    for (int r = 0; f.keyed() && r <= f.transparentRow; ++r) {
        const std::uint8_t* p = rows.bgrRow(r, buffer);
        for (int x = 0; x < width; ++x, p += step) {
            const std::uint32_t w = pixelWord(p, f.alpha);
            if ((w >> 24) != 0 && (w & kColourBits) == f.transparent) {
                f.keyShownOpaque = true;
                break;
            }
        }
    }
    return f;
}

// The form a picture is written in.
struct Form {
    std::uint8_t colourType = kPngRgb;
    int depth = 8;
    std::vector<std::uint32_t> palette;        // palette order, as pixel words
    std::vector<std::uint8_t> paletteIndex;    // colour table index -> palette index
    std::vector<std::uint8_t> transparency;    // the tRNS chunk's data, if any

    int channels() const { return pngChannels(colourType); }
    // Bytes a filter looks back: one pixel, or one byte when pixels are smaller.
    int filterStep() const { return std::max(1, channels() * depth / 8); }
    std::size_t rowBytes(int width) const
    {
        return (std::size_t(width) * std::size_t(channels()) * std::size_t(depth) + 7) / 8;
    }
};

// A sample of `depth` bits is widened by the reader to v * 255 / (2^depth - 1); the step between
// the 8-bit values that come back exactly.
int greyStep(int depth)
{
    return 255 / ((1 << depth) - 1);
}

// The fewest bits that hold every grey value exactly.
int greyDepth(const std::bitset<256>& greys)
{
    for (const int depth : {1, 2, 4}) {
        bool fits = true;
        for (int v = 0; v < 256 && fits; ++v)
            fits = !greys[std::size_t(v)] || v % greyStep(depth) == 0;
        if (fits)
            return depth;
    }
    return 8;
}

int paletteDepth(std::size_t colours)
{
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

void put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// A picture whose alpha is 255 everywhere still reads back with alpha, exactly as it was given,
// when its file has a transparency table that no pixel matches: a font, say, whose mask says
// "draw every pixel" would otherwise come back without a mask, and get one from its colours.
// These give such a table for each form, or nothing when the form has no value to spare.
bool spareGrey(const Facts& f, int depth, Form& form)
{
    for (int k = 0; k < (1 << depth); ++k)
        if (!f.greys[std::size_t(k * greyStep(depth))]) {
            put16(form.transparency, unsigned(k));
            return true;
        }
    return false;
}

bool spareColour(const Facts& f, Form& form)
{
    for (int blue = 0; blue < 256; ++blue)
        if (!f.blacksBlue[std::size_t(blue)]) {
            put16(form.transparency, 0);
            put16(form.transparency, 0);
            put16(form.transparency, unsigned(blue));
            return true;
        }
    return false;
}

void keyColour(std::uint32_t colour, Form& form)
{
    put16(form.transparency, (colour >> 16) & 0xFF);  // red
    put16(form.transparency, (colour >> 8) & 0xFF);   // green
    put16(form.transparency, colour & 0xFF);          // blue
}

Form paletteForm(const Facts& f, bool marked)
{
    Form form;
    form.colourType = kPngPalette;
    const std::vector<std::uint32_t>& colours = f.table.colours();
    form.depth = paletteDepth(colours.size());
    // Entries with transparency first, so the table of their alphas stops early.
    form.paletteIndex.resize(colours.size());
    for (const bool seeThrough : {true, false})
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (((colours[i] >> 24) != 255) == seeThrough) {
                form.paletteIndex[i] = std::uint8_t(form.palette.size());
                form.palette.push_back(colours[i]);
            }
    for (const std::uint32_t c : form.palette)
        if ((c >> 24) != 255)
            form.transparency.push_back(std::uint8_t(c >> 24));
    if (marked)
        form.transparency.push_back(255);
    return form;
}

// The smallest lossless form: grey at the fewest bits that hold it, else a palette of up to 256
// entries, else colour; transparency as a single transparent colour where one colour alone is
// transparent and no other pixel has it, as a palette's alphas, or else as an alpha channel.
Form chooseForm(const Facts& f)
{
    const bool seeThrough = f.alpha && !f.opaque;
    const bool marked = f.alpha && f.opaque;
    const bool keyed = seeThrough && f.keyed();
    if (f.grey && (!seeThrough || keyed)) {
        const int depth = greyDepth(f.greys);
        // A palette of few entries can take fewer bits than grey levels spread out.
        if (f.manyColours || depth <= paletteDepth(f.table.colours().size())) {
            Form form;
            form.colourType = kPngGrey;
            form.depth = depth;
            if (keyed)
                put16(form.transparency, unsigned((f.transparent & 0xFF) / greyStep(depth)));
            if (!marked || spareGrey(f, depth, form))
                return form;
        }
    }
    if (!f.manyColours)
        return paletteForm(f, marked);
    Form form;
    if (!seeThrough) {
        if (!marked || spareColour(f, form))
            return form;
        form.transparency.clear();
        form.colourType = kPngRgba;
        return form;
    }
    if (keyed) {
        keyColour(f.transparent, form);
        return form;
    }
    form.colourType = f.grey ? kPngGreyAlpha : kPngRgba;
    return form;
}

// The form for editing: colour, with the key colour marked transparent where one colour alone is
// transparent and nothing opaque has it, or with an alpha channel (as a font's mask always is).
// Opaque 32-bit pictures are colour with a transparency table no pixel matches, so they read back
// 32-bit as they were given.
Form chooseEditingForm(const Facts& f)
{
    Form form;
    if (!f.alpha)
        return form;
    if (f.opaque) {
        if (spareColour(f, form))
            return form;
        form.transparency.clear();
    } else if (f.keyed()) {
        keyColour(f.transparent, form);
        return form;
    }
    form.colourType = kPngRgba;
    return form;
}

// ---- Rows in the form's samples

void packBits(const std::uint8_t* values, std::size_t count, int depth, std::uint8_t* out)
{
    const int perByte = 8 / depth;
    for (std::size_t i = 0; i < count; i += std::size_t(perByte)) {
        unsigned byte = 0;
        for (int k = 0; k < perByte; ++k) {
            const unsigned v = i + std::size_t(k) < count ? values[i + std::size_t(k)] : 0;
            byte |= v << (8 - depth * (k + 1));
        }
        *out++ = std::uint8_t(byte);
    }
}

class RowMaker {
public:
    RowMaker(const Form& form, const Facts& facts, int width)
        : form_(form), facts_(facts), width_(std::size_t(width)),
          values_(form.depth < 8 ? allocateZeroed(std::uint64_t(width)) : std::vector<std::uint8_t>())
    {
    }

    // Row `source` (blue, green, red and, with `alpha`, alpha) in the form's samples into `out`.
    void make(const std::uint8_t* source, bool alpha, std::uint8_t* out)
    {
        const std::size_t step = alpha ? 4 : 3;
        switch (form_.colourType) {
        case kPngRgb:
            if (!alpha) {
                copySwappingRedBlue(source, out, width_);
                return;
            }
            for (std::size_t x = 0; x < width_; ++x, source += 4, out += 3) {
                out[0] = source[2];
                out[1] = source[1];
                out[2] = source[0];
            }
            return;
        case kPngRgba:
            for (std::size_t x = 0; x < width_; ++x, source += step, out += 4) {
                out[0] = source[2];
                out[1] = source[1];
                out[2] = source[0];
                out[3] = alpha ? source[3] : 255;
            }
            return;
        case kPngGreyAlpha:
            for (std::size_t x = 0; x < width_; ++x, source += 4, out += 2) {
                out[0] = source[0];
                out[1] = source[3];
            }
            return;
        case kPngGrey:
            if (form_.depth == 8) {
                for (std::size_t x = 0; x < width_; ++x, source += step)
                    out[x] = source[0];
                return;
            }
            for (std::size_t x = 0; x < width_; ++x, source += step)
                values_[x] = std::uint8_t(source[0] / greyStep(form_.depth));
            packBits(values_.data(), width_, form_.depth, out);
            return;
        default: {
            std::uint8_t* indexes = form_.depth == 8 ? out : values_.data();
            for (std::size_t x = 0; x < width_; ++x, source += step) {
                // The study put every pixel in the table; a picture that changed since is refused.
                const int index = table_.indexOf(pixelWord(source, alpha));
                if (index < 0)
                    cannotMake("the picture changed while it was written");
                indexes[x] = form_.paletteIndex[std::size_t(index)];
            }
            if (form_.depth < 8)
                packBits(values_.data(), width_, form_.depth, out);
            return;
        }
        }
    }

private:
    const Form& form_;
    const Facts& facts_;
    std::size_t width_;
    std::vector<std::uint8_t> values_;
    // The study's table, copied: looking pixels up again finds the same indexes.
    ColourTable table_ = facts_.table;
};

// ---- Filters

// The Paeth predictor without branches, so the loops below vectorise: the encoder's inputs are
// the picture's own bytes, never bytes it has just made.
inline std::uint8_t paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return std::uint8_t(pa <= pb && pa <= pc ? a : bc);
}

// Filters `row` (n bytes, `prior` the row above) with filter `type` into out[1..n], out[0] = type.
void filterRow(int type, const std::uint8_t* __restrict row, const std::uint8_t* __restrict prior, std::size_t n,
               std::size_t bpp, std::uint8_t* __restrict out)
{
    out[0] = std::uint8_t(type);
    std::uint8_t* __restrict o = out + 1;
    const std::size_t lead = std::min(bpp, n);
    switch (type) {
    case 0:
        std::memcpy(o, row, n);
        return;
    case 1:
        std::memcpy(o, row, lead);
        for (std::size_t i = bpp; i < n; ++i)
            o[i] = std::uint8_t(row[i] - row[i - bpp]);
        return;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            o[i] = std::uint8_t(row[i] - prior[i]);
        return;
    case 3:
        for (std::size_t i = 0; i < lead; ++i)
            o[i] = std::uint8_t(row[i] - (prior[i] >> 1));
        for (std::size_t i = bpp; i < n; ++i)
            o[i] = std::uint8_t(row[i] - ((row[i - bpp] + prior[i]) >> 1));
        return;
    default:
        for (std::size_t i = 0; i < lead; ++i)
            o[i] = std::uint8_t(row[i] - prior[i]);
        for (std::size_t i = bpp; i < n; ++i)
            o[i] = std::uint8_t(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
        return;
    }
}

// The estimate of how well a filtered row compresses: the sum of its bytes' magnitudes as signed
// values. Small residuals make short codes.
std::uint64_t magnitude(const std::uint8_t* filtered, std::size_t n)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int v = filtered[i];
        sum += std::uint64_t(v < 128 ? v : 256 - v);
    }
    return sum;
}

// log2(x) for x >= 1, in 1/65536ths, by integer steps alone (squaring the mantissa gives one bit
// of the fraction a step), so every build weighs rows alike and writes the same bytes.
std::uint64_t fixedLog2(std::uint64_t x)
{
    int whole = 0;
    while ((x >> whole) > 1)
        ++whole;
    std::uint64_t m = (x << 31) >> whole;  // x / 2^whole in [1, 2), 31 fraction bits
    std::uint64_t result = std::uint64_t(whole) << 16;
    for (int bit = 15; bit >= 0; --bit) {
        m = (m * m) >> 31;
        if (m >= (std::uint64_t{2} << 31)) {
            m >>= 1;
            result |= std::uint64_t{1} << bit;
        }
    }
    return result;
}

// n log2 n for the counts a row can have, worked out once for the whole picture.
class CountWeights {
public:
    explicit CountWeights(std::size_t rowBytes)
    {
        withMemory([&] { weights_.resize(std::min(rowBytes, kTabled) + 1); });
        for (std::size_t c = 1; c < weights_.size(); ++c)
            weights_[c] = c * fixedLog2(c);
    }
    std::uint64_t operator()(std::uint64_t c) const { return c < weights_.size() ? weights_[c] : c * fixedLog2(c); }

private:
    static constexpr std::size_t kTabled = 1 << 16;
    std::vector<std::uint64_t> weights_;
};

// The filter choice for one row at a time.
class RowFilter {
public:
    RowFilter(PngFilters filters, const Form& form, std::size_t rowBytes)
        : rowBytes_(rowBytes), bpp_(std::size_t(form.filterStep())),
          entropy_(filters == PngFilters::LeastEntropyAllFive || filters == PngFilters::LeastEntropyCheapThree ||
                   filters == PngFilters::SteadyEntropyAllFive),
          steady_(filters == PngFilters::SteadyEntropyAllFive), weights_(entropy_ ? rowBytes : 0)
    {
        // Indexes and packed samples are not predicted by their neighbours.
        if (form.colourType == kPngPalette || form.depth < 8)
            filters = PngFilters::None;
        switch (filters) {
        case PngFilters::None: candidates_ = {0}; break;
        case PngFilters::Sub: candidates_ = {1}; break;
        case PngFilters::Up: candidates_ = {2}; break;
        case PngFilters::Paeth: candidates_ = {4}; break;
        case PngFilters::LeastSumAllFive:
        case PngFilters::LeastEntropyAllFive:
        case PngFilters::SteadyEntropyAllFive: candidates_ = {0, 1, 2, 3, 4}; break;
        case PngFilters::LeastEntropyCheapThree: candidates_ = {0, 1, 2}; break;
        }
        if (entropy_)
            rowWeight_ = weights_(rowBytes_);
        if (candidates_.size() > 1)
            for (std::vector<std::uint8_t>& output : outputs_)
                output = allocateZeroed(rowBytes_ + 1);
    }

    // Whether every row is left as it is (None), the filter byte 0 before it.
    bool keepsRows() const { return candidates_.size() == 1 && candidates_[0] == 0; }

    // Filters `row` (`prior` the row above) into `out`, the filter byte first (rowBytes + 1 bytes).
    void filter(const std::uint8_t* row, const std::uint8_t* prior, std::uint8_t* out)
    {
        if (candidates_.size() == 1) {
            filterRow(candidates_[0], row, prior, rowBytes_, bpp_, out);
            return;
        }
        std::size_t best = 0;
        std::uint64_t bestScore = 0;
        bool first = true;
        int bestType = 0;
        for (const int type : candidates_) {
            // Two buffers: the best so far and the one being tried.
            std::vector<std::uint8_t>& trial = outputs_[1 - best];
            filterRow(type, row, prior, rowBytes_, bpp_, trial.data());
            std::uint64_t score = entropy_ ? entropyBits(trial.data() + 1) : magnitude(trial.data() + 1, rowBytes_);
            if (steady_ && type == lastType_)
                score -= score / 50;
            if (first || score < bestScore) {
                bestScore = score;
                best = 1 - best;
                bestType = type;
                first = false;
            }
            // Nothing beats a row of one byte value (a plain background), so the rest are not tried.
            if (entropy_ && bestScore == 0)
                break;
        }
        lastType_ = bestType;
        std::memcpy(out, outputs_[best].data(), rowBytes_ + 1);
    }

private:
    // The bits a code made for the row's own byte counts would take: its length times log2 of
    // it, less the sum of n log2 n over the counts, in integers so that every build picks alike.
    std::uint64_t entropyBits(const std::uint8_t* filtered) const
    {
        // Four tables of counts, so that runs of one byte do not wait on one counter; 16-bit
        // counts where a row is short enough, so the tables are quick to clear and to add up.
        return rowBytes_ <= 0xFFFF ? countedBits<std::uint16_t>(filtered) : countedBits<std::uint32_t>(filtered);
    }

    template <typename Count>
    std::uint64_t countedBits(const std::uint8_t* filtered) const
    {
        std::array<std::array<Count, 256>, 4> counts{};
        const std::size_t n = rowBytes_;
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            ++counts[0][filtered[i]];
            ++counts[1][filtered[i + 1]];
            ++counts[2][filtered[i + 2]];
            ++counts[3][filtered[i + 3]];
        }
        for (; i < n; ++i)
            ++counts[0][filtered[i]];
        std::uint64_t sum = 0;
        for (std::size_t b = 0; b < 256; b += 8) {
            // Most rows use few values: eight unused ones at a time are passed over.
            bool used = false;
            for (std::size_t k = b; k < b + 8; ++k)
                used |= (counts[0][k] | counts[1][k] | counts[2][k] | counts[3][k]) != 0;
            if (!used)
                continue;
            for (std::size_t k = b; k < b + 8; ++k)
                sum += weights_(std::uint64_t(counts[0][k]) + counts[1][k] + counts[2][k] + counts[3][k]);
        }
        return rowWeight_ - sum;
    }

    std::size_t rowBytes_;
    std::size_t bpp_;
    bool entropy_;
    bool steady_;
    CountWeights weights_;
    std::uint64_t rowWeight_ = 0;
    std::vector<int> candidates_;
    std::array<std::vector<std::uint8_t>, 2> outputs_;
    int lastType_ = -1;
};

// ---- The file

void put32(std::uint8_t* at, std::uint64_t v)
{
    at[0] = std::uint8_t(v >> 24);
    at[1] = std::uint8_t(v >> 16);
    at[2] = std::uint8_t(v >> 8);
    at[3] = std::uint8_t(v);
}

// Appends a whole chunk: length, type, data and CRC.
void appendChunk(std::vector<std::uint8_t>& file, const char* type, const std::uint8_t* data, std::size_t length)
{
    const std::size_t at = file.size();
    withMemory([&] { file.resize(at + 12 + length); });
    std::uint8_t* chunk = file.data() + at;
    put32(chunk, length);
    std::memcpy(chunk + 4, type, 4);
    if (length > 0)
        std::memcpy(chunk + 8, data, length);
    put32(chunk + 8 + length, crc32Of(0, chunk + 4, length + 4));
}

// The signature and every chunk before the image data.
std::vector<std::uint8_t> fileStart(int width, int height, const Form& form, std::uint32_t rowsPerPiece)
{
    std::vector<std::uint8_t> file = allocateZeroed(sizeof kSignature);
    std::memcpy(file.data(), kSignature, sizeof kSignature);
    std::uint8_t header[13] = {};
    put32(header, std::uint64_t(width));                 // width
    put32(header + 4, std::uint64_t(height));            // height
    header[8] = std::uint8_t(form.depth);               // bit depth
    header[9] = form.colourType;                        // colour type
    header[10] = 0;                                     // compression: deflate
    header[11] = 0;                                     // filter method: adaptive
    header[12] = 0;                                     // no interlace
    appendChunk(file, "IHDR", header, sizeof header);
    if (!form.palette.empty()) {
        std::vector<std::uint8_t> entries = allocateZeroed(form.palette.size() * 3);
        for (std::size_t i = 0; i < form.palette.size(); ++i) {
            entries[3 * i] = std::uint8_t(form.palette[i] >> 16);     // red
            entries[3 * i + 1] = std::uint8_t(form.palette[i] >> 8);  // green
            entries[3 * i + 2] = std::uint8_t(form.palette[i]);       // blue
        }
        appendChunk(file, "PLTE", entries.data(), entries.size());
    }
    if (!form.transparency.empty())
        appendChunk(file, "tRNS", form.transparency.data(), form.transparency.size());
    if (rowsPerPiece > 0) {
        std::uint8_t pieces[kPngPiecesChunkLength] = {};
        put32(pieces, rowsPerPiece);   // rows in each image data chunk, the last one's fewer
        pieces[4] = kPngPiecesMethod;  // independent pieces, each ending on a byte boundary
        appendChunk(file, kPngPiecesChunk, pieces, sizeof pieces);
    }
    return file;
}

// The zlib stream's first two bytes: deflate with a 32 KiB window, no dictionary.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};

// One image data chunk around `data`, with `before` and `after` (the stream's header and
// checksum) inside it too.
void writeImageChunk(const PngRowEncoder::Write& write, std::span<const std::uint8_t> before,
                     std::span<const std::uint8_t> data, std::span<const std::uint8_t> after)
{
    const std::uint64_t length = before.size() + data.size() + after.size();
    if (length > kMaxChunkLength)
        cannotMake("its image data is over 2 GiB");
    std::uint8_t head[8];
    put32(head, length);
    std::memcpy(head + 4, "IDAT", 4);
    std::uint32_t crc = crc32Of(0, head + 4, 4);
    crc = crc32Of(crc, before.data(), before.size());
    crc = crc32Of(crc, data.data(), data.size());
    crc = crc32Of(crc, after.data(), after.size());
    std::uint8_t tail[4];
    put32(tail, crc);
    write(head);
    if (!before.empty())
        write(before);
    write(data);
    if (!after.empty())
        write(after);
    write(tail);
}

void writeEnd(const PngRowEncoder::Write& write)
{
    static constexpr std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    write(kEnd);
}

struct CompressedPiece {
    std::vector<std::uint8_t> stream;
    std::uint32_t adler = 1;
    std::uint64_t rawBytes = 0;
};

CompressedPiece compressPiece(std::vector<std::uint8_t> raw, PieceEnd end)
{
    CompressedPiece piece;
    piece.rawBytes = raw.size();
    piece.adler = adler32Of(1, raw.data(), raw.size());
    withMemory([&] { piece.stream.reserve(raw.size() / 3 + 64); });
    deflatePiece(raw.data(), raw.size(), end, piece.stream);
    return piece;
}

struct WholeStream {
    UninitialisedBytes stream;
    std::size_t length = 0;
    std::uint32_t adler = 1;
};

// The picture's rows in the form's samples, each after a byte for its filter type, so that the
// rows filtered by None are these bytes as they are.
struct HeldRows {
    UninitialisedBytes bytes;
    std::size_t rowBytes = 0;
    std::size_t height = 0;

    std::uint8_t* row(std::size_t r) { return bytes.data() + r * (rowBytes + 1) + 1; }
    const std::uint8_t* row(std::size_t r) const { return bytes.data() + r * (rowBytes + 1) + 1; }
};

// The rows filtered as `filters` says and deflated by the engine.
WholeStream deflateWhole(const HeldRows& rows, const Form& form, PngFilters filters, int level)
{
    const std::size_t rowBytes = rows.rowBytes;
    const std::size_t size = (rowBytes + 1) * rows.height;
    UninitialisedBytes filtered;
    const std::uint8_t* data = rows.bytes.data();
    if (!RowFilter(filters, form, rowBytes).keepsRows()) {
        filtered = UninitialisedBytes(size);
        const std::vector<std::uint8_t> zeros = allocateZeroed(rowBytes);
        const auto filterRows = [&](std::size_t from, std::size_t to) {
            RowFilter filter(filters, form, rowBytes);
            for (std::size_t r = from; r < to; ++r)
                filter.filter(rows.row(r), r == 0 ? zeros.data() : rows.row(r - 1), filtered.data() + r * (rowBytes + 1));
        };
        // Choosing among filters is the costly part: the lower half of a tall picture is chosen on
        // another core, starting afresh, so every run splits and chooses alike.
        const std::size_t half = rows.height >= kSplitFilterRows ? rows.height / 2 : rows.height;
        std::future<void> lower;
        if (half < rows.height)
            lower = std::async(std::launch::async, filterRows, half, rows.height);
        filterRows(0, half);
        if (lower.valid())
            lower.get();
        data = filtered.data();
    }
    WholeStream out;
    out.adler = adler32Of(1, data, size);
    WholeDeflater deflater(level);
    // Room for the worst case, of which only what the stream takes is ever touched.
    out.stream = UninitialisedBytes(deflater.bound(size));
    out.length = deflater.compress(data, size, out.stream.data(), out.stream.size());
    return out;
}

void putAdler(std::uint8_t* at, std::uint32_t adler)
{
    put32(at, adler);
}

} // namespace

// Everything between the rows a caller hands over and the file's bytes: the form's samples, the
// filters, the coder and the chunks.
class PngRowEncoder::Impl {
public:
    Impl(int width, int height, Form form, const Facts* facts, PngCoder coder, const PngWriteSettings& settings,
         Write write)
        : width_(width), height_(height), form_(std::move(form)), coder_(coder), settings_(settings),
          write_(std::move(write)), rowBytes_(form_.rowBytes(width)), maker_(form_, facts ? *facts : noFacts_, width)
    {
        if (coder_ == PngCoder::Pieces) {
            const std::size_t perPiece = std::max<std::size_t>(1, settings_.pieceBytes / (rowBytes_ + 1));
            rowsPerPiece_ = std::uint32_t(std::min<std::size_t>(perPiece, std::size_t(height_)));
            filter_ = std::make_unique<RowFilter>(settings_.pieceFilters, form_, rowBytes_);
            prior_ = allocateZeroed(rowBytes_);
            current_ = allocateZeroed(rowBytes_);
        }
        const std::vector<std::uint8_t> start = fileStart(width_, height_, form_, rowsPerPiece_);
        write_(start);
        if (coder_ == PngCoder::Whole) {
            rows_.rowBytes = rowBytes_;
            rows_.height = std::size_t(height_);
            rows_.bytes = withMemory([&] { return UninitialisedBytes((rowBytes_ + 1) * std::size_t(height_)); });
        }
    }

    void addRow(const std::uint8_t* source, bool alpha)
    {
        if (done_ >= height_)
            cannotMake("more rows than the picture has");
        if (coder_ == PngCoder::Whole) {
            std::uint8_t* row = rows_.row(std::size_t(done_));
            row[-1] = 0;  // the filter byte of None
            maker_.make(source, alpha, row);
            ++done_;
            return;
        }
        maker_.make(source, alpha, current_.data());
        if (piece_.empty())
            piece_ = allocateZeroed(std::uint64_t(rowsIn(pieceIndex_)) * (rowBytes_ + 1));
        filter_->filter(current_.data(), prior_.data(), piece_.data() + std::size_t(rowInPiece_) * (rowBytes_ + 1));
        prior_.swap(current_);
        ++done_;
        if (++rowInPiece_ == rowsIn(pieceIndex_))
            sendPiece();
    }

    void finish()
    {
        if (done_ != height_)
            cannotMake("fewer rows than the picture has");
        if (coder_ == PngCoder::Whole)
            finishWhole();
        else
            finishPieces();
        writeEnd(write_);
    }

private:
    std::uint32_t rowsIn(std::uint32_t piece) const
    {
        return std::min<std::uint32_t>(rowsPerPiece_, std::uint32_t(height_) - piece * rowsPerPiece_);
    }

    void sendPiece()
    {
        const bool last = done_ == height_;
        // The oldest piece is written before a new one starts, so at most a few are held.
        if (inFlight_.size() >= kPiecesInFlight)
            writePiece();
        inFlight_.push_back(std::async(std::launch::async, compressPiece, std::move(piece_),
                                       last ? PieceEnd::LastPiece : PieceEnd::StreamGoesOn));
        piece_.clear();
        rowInPiece_ = 0;
        ++pieceIndex_;
    }

    void writePiece()
    {
        const CompressedPiece piece = inFlight_.front().get();
        inFlight_.pop_front();
        const bool first = written_ == 0;
        adler_ = first ? piece.adler : adler32Joined(adler_, piece.adler, piece.rawBytes);
        ++written_;
        std::uint8_t adler[4];
        putAdler(adler, adler_);
        const bool last = written_ * std::uint64_t(rowsPerPiece_) >= std::uint64_t(height_);
        writeImageChunk(write_, first ? std::span<const std::uint8_t>(kZlibHeader) : std::span<const std::uint8_t>(),
                        piece.stream, last ? std::span<const std::uint8_t>(adler) : std::span<const std::uint8_t>());
    }

    void finishPieces()
    {
        while (!inFlight_.empty())
            writePiece();
    }

    void finishWhole()
    {
        // The trials run side by side; the first on this thread.
        const bool alpha = form_.colourType == kPngRgba;
        const std::vector<PngFilters>& trials = alpha ? settings_.alphaTrials : settings_.trials;
        const int level = alpha ? settings_.alphaLevel : settings_.level;
        std::vector<std::future<WholeStream>> others;
        for (std::size_t i = 1; i < trials.size(); ++i)
            others.push_back(
                std::async(std::launch::async, deflateWhole, std::cref(rows_), std::cref(form_), trials[i], level));
        WholeStream best = deflateWhole(rows_, form_, trials.empty() ? PngFilters::None : trials[0], level);
        for (std::future<WholeStream>& other : others) {
            WholeStream stream = other.get();
            if (stream.length < best.length)
                best = std::move(stream);
        }
        std::uint8_t adler[4];
        putAdler(adler, best.adler);
        writeImageChunk(write_, kZlibHeader, std::span<const std::uint8_t>(best.stream.data(), best.length), adler);
    }

    int width_, height_;
    Form form_;
    PngCoder coder_;
    PngWriteSettings settings_;
    Write write_;
    std::size_t rowBytes_;
    Facts noFacts_;
    RowMaker maker_;
    int done_ = 0;
    // Whole: the picture's rows in the form's samples.
    HeldRows rows_;
    // Pieces: the rows of the piece being filled, filtered, and the pieces being compressed.
    std::uint32_t rowsPerPiece_ = 0;
    std::unique_ptr<RowFilter> filter_;
    std::vector<std::uint8_t> prior_, current_, piece_;
    std::uint32_t rowInPiece_ = 0;
    std::uint32_t pieceIndex_ = 0;
    std::deque<std::future<CompressedPiece>> inFlight_;
    std::uint64_t written_ = 0;
    std::uint32_t adler_ = 1;
};

PngWriteSettings defaultPngWriteSettings()
{
    PngWriteSettings chosen;
    // zlib (the build without libdeflate) needs its highest level to be as small as the peers.
    if (deflateEngineMaxLevel() < 12)
        chosen.level = chosen.alphaLevel = deflateEngineMaxLevel();
    return chosen;
}

namespace {

bool fromWords(const TBitmap& bitmap)
{
    const TBitDepth depth = bitmap.BitDepth();
    return depth == bd15Bit || depth == bd16Bit;
}

PngCoder coderFor(std::uint64_t imageBytes, bool words, PngPurpose purpose, const PngWriteSettings& settings)
{
    if (settings.coder)
        return *settings.coder;
    if (purpose == PngPurpose::Thumbnail)
        return PngCoder::Whole;
    return words || imageBytes > kWholeLimit ? PngCoder::Pieces : PngCoder::Whole;
}

} // namespace

std::vector<std::uint8_t> writePngWith(const TBitmap& bitmap, PngPurpose purpose, const PngWriteSettings& settings)
{
    if (bitmap.Empty())
        return {};
    const PngRowSource rows(bitmap);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const bool alpha = rows.alpha();
    std::vector<std::uint8_t> buffer = allocateZeroed(std::uint64_t(width) * 3);

    // A picture without alpha is colour for editing; anything else is looked at first.
    Facts facts;
    Form form;
    const bool mask = alpha && bitmap.Format().maskAlpha;
    if (purpose == PngPurpose::Editing && mask) {
        form.colourType = kPngRgba;
    } else if (purpose == PngPurpose::Thumbnail || alpha) {
        facts = studyPicture(rows, width, height, buffer.data(), purpose);
        form = purpose == PngPurpose::Thumbnail ? chooseForm(facts) : chooseEditingForm(facts);
    }
    PngWriteSettings chosen = settings;
    if (purpose == PngPurpose::Thumbnail && (form.colourType == kPngPalette || form.depth < 8))
        chosen.trials = chosen.alphaTrials = {PngFilters::None};
    const PngCoder coder =
        coderFor(std::uint64_t(form.rowBytes(width) + 1) * std::uint64_t(height), fromWords(bitmap), purpose, chosen);

    std::vector<std::uint8_t> file;
    // Room for a fair guess at the file; only what is written is touched.
    withMemory([&] { file.reserve(std::size_t(std::uint64_t(form.rowBytes(width) + 1) * std::uint64_t(height) / 2 + 4096)); });
    PngRowEncoder::Impl encoder(width, height, std::move(form), &facts, coder, chosen,
                                [&file](std::span<const std::uint8_t> bytes) {
                                    withMemory([&] { file.insert(file.end(), bytes.begin(), bytes.end()); });
                                });
    for (int r = 0; r < height; ++r)
        encoder.addRow(rows.bgrRow(r, buffer.data()), alpha);
    encoder.finish();
    return file;
}

std::vector<std::uint8_t> writePng(const TBitmap& bitmap)
{
    return writePngWith(bitmap, PngPurpose::Editing, defaultPngWriteSettings());
}

std::vector<std::uint8_t> writeThumbnailPng(const TBitmap& bitmap)
{
    return writePngWith(bitmap, PngPurpose::Thumbnail, defaultPngWriteSettings());
}

PngRowEncoder::PngRowEncoder(int width, int height, PngRowLayout layout, bool fromWords, Write write)
{
    Form form;
    if (layout == PngRowLayout::Bgra)
        form.colourType = kPngRgba;
    const PngWriteSettings settings = defaultPngWriteSettings();
    const PngCoder coder =
        coderFor(std::uint64_t(form.rowBytes(width) + 1) * std::uint64_t(height), fromWords, PngPurpose::Editing, settings);
    impl_ = std::make_unique<Impl>(width, height, std::move(form), nullptr, coder, settings, std::move(write));
    alpha_ = layout == PngRowLayout::Bgra;
}

PngRowEncoder::~PngRowEncoder() = default;

void PngRowEncoder::addRows(const std::uint8_t* rows, std::size_t stride, int count)
{
    for (int r = 0; r < count; ++r)
        impl_->addRow(rows + std::size_t(r) * stride, alpha_);
}

void PngRowEncoder::finish()
{
    impl_->finish();
}

} // namespace vorlane
