#pragma once
// The start of a PNG file, signature and header chunk: all that the engine reads of a picture.
// The pixels are never read, so this stands in for a picture of any size.

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace testing_support {

inline void writePngHeader(const std::filesystem::path& file, uint32_t w, uint32_t h) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    unsigned char b[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 4; ++i) {
        b[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
        b[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b), sizeof b);
}

}  // namespace testing_support
