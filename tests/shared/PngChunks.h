#pragma once

// PNG files put together chunk by chunk, for every suite and benchmark that
// needs a picture of a certain kind, sound or damaged (fuzz/make_corpus.py
// writes the fuzzer's small seeds the same way). Bytes are std::string.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace png {

// The eight bytes every PNG file begins with.
std::string signature();

std::string bigEndian(std::uint32_t value);
// One chunk: its length, type, data and checksum (a wrong one when crc is given).
std::string chunk(const std::string& type, const std::string& data);
std::string chunkWithCrc(const std::string& type, const std::string& data, std::uint32_t crc);
// The CRC-32 that a chunk's type and data are checked by.
std::uint32_t crc(const std::string& bytes);
// The header of a picture of 8 bits a sample, colour type 2 (RGB), not interlaced.
std::string header(std::uint32_t width, std::uint32_t height);
// The header of any picture: bit depth, colour type (0 grey, 2 RGB, 3
// palette, 4 grey and alpha, 6 RGBA), interlacing.
std::string header(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool interlaced);
// A zlib stream of stored blocks holding raw, which every reader takes.
std::string storedZlib(const std::string& raw);
// A picture of width x height, every sample 0, of the bit depth and colour
// type given, with a tRNS chunk when transparency is asked for; its data in
// stored blocks.
std::string picture(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool transparency);
// The 3 × 2 RGB picture of the fuzzer's seed rgb_3x2.png (rows 0 to 8 and
// 100 to 108), with the extra chunks between its header and its data.
std::string rgb3x2(const std::vector<std::string>& extra = {});
// The file's bytes with the chunk put in just before its IEND.
std::string withChunkAtTheEnd(const std::string& file, const std::string& chunk);
// An uncompressed iTXt chunk of the keyword "Description".
std::string descriptionChunk(const std::string& utf8);

// Text chunks with the keyword "Description" (or another).
std::string tEXt(const std::string& latin1, const std::string& keyword = "Description");
std::string iTXt(const std::string& utf8, const std::string& keyword = "Description");
std::string compressedITXt(const std::string& zlibStream, const std::string& keyword = "Description");
std::string zTXt(const std::string& zlibStream, const std::string& keyword = "Description");
std::string iCCP(const std::string& zlibStream);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Compressed by zlib (PngDeflated.cpp): built where zlib is, the host's
// suites and benchmarks; the Windows programs do without them.

// raw as a zlib stream, at the best compression.
std::string deflated(const std::string& raw);
// A zlib stream of that many zero bytes (about a thousandth of that in size).
std::string deflatedZeros(std::int64_t bytes);
// An RGBA picture of width × 1 whose pixel x has alpha x and colour channels
// that differ from it, for checking premultiplication.
std::string alphaRamp(int width);
// An RGB picture whose pixel (x, y) is (20 x, 20 y, 10 (x + y)), stored
// interlaced (Adam7, each pass its own small picture).
std::string interlacedRgb(int width, int height);
// A grey picture of the given size, all black, optionally interlaced.
std::string grey(int width, int height, bool interlaced = false);

} // namespace png
