#pragma once

// PNG files put together chunk by chunk, for the expectations that need a
// picture of a certain kind in a picture's place.

#include <cstdint>
#include <filesystem>
#include <string>

namespace png {

// The eight bytes every PNG file begins with.
std::string signature();

std::string bigEndian(std::uint32_t value);
// One chunk: its length, type, data and checksum.
std::string chunk(const std::string& type, const std::string& data);
// The header of a picture of 8 bits a sample, colour type 2 (RGB), not interlaced.
std::string header(std::uint32_t width, std::uint32_t height);
// A zlib stream of stored blocks holding raw, which every reader takes.
std::string storedZlib(const std::string& raw);
// A picture of width x height, every sample 0, of the bit depth and colour
// type given (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA), with a
// tRNS chunk when transparency is asked for; its data deflated as stored
// blocks, which every reader takes.
std::string picture(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool transparency);
// The file's bytes with the chunk put in just before its IEND.
std::string withChunkAtTheEnd(const std::string& file, const std::string& chunk);
// An uncompressed iTXt chunk of the keyword "Description".
std::string descriptionChunk(const std::string& utf8);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace png
