// Deflate blocks written by the program itself, for image data that a general deflater gains
// little on: the game's 15-bit screens, whose grain leaves few repeated strings, compress as well
// under a Huffman code of their filtered bytes as under a search for matches, at a fraction of the
// time. Each byte takes the code made for its block; a run of one byte becomes a match at distance
// 1. Because the blocks are ours, one stream can be made of pieces compressed apart, on several
// threads, and joined: a piece refers to nothing before it, and every piece but the last ends
// with an empty stored block, on a byte boundary, so the next one simply follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlane {

enum class PieceEnd { StreamGoesOn, LastPiece };

// Appends the deflate blocks of `size` bytes (at least 1) to `out`. With LastPiece, the last block
// is the stream's final one, its last byte filled with zero bits; with StreamGoesOn, an empty
// stored block follows it. A block whose bytes would take more room coded than as they are is
// stored as it is. Fails with EOutOfMemory.
void deflatePiece(const std::uint8_t* data, std::size_t size, PieceEnd end, std::vector<std::uint8_t>& out);

// The four bytes an empty stored block ends with: every piece but the last ends with them.
inline constexpr std::uint8_t kPieceEndMark[4] = {0x00, 0x00, 0xFF, 0xFF};

} // namespace vorlane
