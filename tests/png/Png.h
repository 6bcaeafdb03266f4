#pragma once

// PNG files put together chunk by chunk, for the tests, on every platform,
// and the benchmarks: whatever picture of a certain kind, or broken in a
// certain way, they need in a picture's place. Bytes are std::string.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace png {

// The eight bytes every PNG file begins with.
std::string signature();

std::string bigEndian(std::uint32_t value);
// One chunk: its length, type, data and checksum.
std::string chunk(const std::string& type, const std::string& data);
// The same with a checksum of one's choosing (a wrong one, say).
std::string chunkWithCrc(const std::string& type, const std::string& data, std::uint32_t crc);

// The header of a picture of 8 bits a sample, colour type 2 (RGB), not interlaced.
std::string header(std::uint32_t width, std::uint32_t height);
// The header of any picture: colour type 0 grey, 2 RGB, 3 palette, 4 grey
// and alpha, 6 RGBA.
std::string header(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool interlaced);

// A zlib stream of stored blocks holding raw, which every reader takes.
std::string storedZlib(const std::string& raw);
// A zlib stream of raw, compressed as far as zlib goes.
std::string deflated(const std::string& raw);
// A zlib stream of that many zero bytes (about a thousandth of that in size),
// made without holding them.
std::string deflatedZeros(std::int64_t bytes);

// A picture of width x height, every sample 0, of the bit depth and colour
// type given, with a tRNS chunk when transparency is asked for; its data
// deflated as stored blocks.
std::string picture(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool transparency);
// The fuzzer's seed 3 × 2 RGB picture (rows 0 to 8 and 100 to 108), with the
// extra chunks between its header and its data.
std::string rgb3x2(const std::vector<std::string>& extra = {});
// An RGBA picture of width × 1 whose pixel x has alpha x and colour channels
// that differ from it, for checking premultiplication.
std::string alphaRamp(int width);
// An RGB picture whose pixel (x, y) is (20 x, 20 y, 10 (x + y)), stored
// interlaced (Adam7, each pass its own small picture).
std::string interlacedRgb(int width, int height);
// A grey picture of the given size, all black, optionally interlaced.
std::string grey(int width, int height, bool interlaced = false);
// A picture of any size, bit depth and colour type whose every sample is 0,
// optionally interlaced, deflated without holding its rows: a picture at the
// bound on decoding in a file of a few hundred KB. A palette picture gets a
// palette of one black entry.
std::string zeros(int width, int height, int depth, int colourType, bool interlaced = false);
// A picture whose samples are given, row by row, left to right (one for an
// index or grey, three for RGB, and so on), each of depth bits, packed and
// stored as PNG stores them, in Adam7's passes when interlaced. The chunks
// come between the header and the data (a PLTE, a tRNS).
std::string samples(int width, int height, int depth, int colourType, bool interlaced,
                    const std::vector<std::uint16_t>& values, const std::string& chunks = {});

// Text chunks with the keyword "Description" (or another).
std::string tEXt(const std::string& latin1, const std::string& keyword = "Description");
std::string iTXt(const std::string& utf8, const std::string& keyword = "Description");
std::string compressedITXt(const std::string& zlibStream, const std::string& keyword = "Description");
std::string zTXt(const std::string& zlibStream, const std::string& keyword = "Description");
std::string iCCP(const std::string& zlibStream);
// An uncompressed iTXt chunk of the keyword "Description".
std::string descriptionChunk(const std::string& utf8);

// The file's bytes with the chunk put in just before its IEND.
std::string withChunkAtTheEnd(const std::string& file, const std::string& chunk);
// The file's bytes with the chunks put in just after its header.
std::string withChunksAfterTheHeader(const std::string& file, const std::string& chunks);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace png
