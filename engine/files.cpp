#include "engine/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {
namespace fs = std::filesystem;

FileUtils& FileUtils::shared() {
    static FileUtils f;
    return f;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    std::error_code ec;
    // An absolute name skips the search and is returned unchanged, not normalised.
    if (name.front() == '/') return fs::is_regular_file(name, ec) ? name : std::string();
    auto underRoot = [this](const std::string& dir) {
        // With root "/data", directory "img" and name "a.png" give "/data/img/a.png"; without a
        // root, paths are relative to the working directory.
        return root_.empty() ? fs::path(dir.empty() ? "." : dir) : fs::path(root_) / dir;
    };
    bool rootSearched = false;
    // The first match wins, so the order of paths_ is the priority. Through ec, a file system
    // error counts as not found instead of throwing.
    for (const auto& dir : paths_) {
        const bool absolute = !dir.empty() && dir.front() == '/';
        rootSearched = rootSearched || dir.empty();
        fs::path candidate = (absolute ? fs::path(dir) : underRoot(dir)) / name;
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    // The root is the last resort when the list did not already include it.
    if (!rootSearched) {
        fs::path candidate = underRoot("") / name;
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    return {};
}

std::string FileUtils::fullPathForAsset(const std::string& name) const {
    {
        std::lock_guard<std::mutex> lock(assetMutex_);
        if (auto it = assetPaths_.find(name); it != assetPaths_.end()) return it->second;
    }
    std::string path = fullPathForFilename(name);
    std::lock_guard<std::mutex> lock(assetMutex_);
    assetPaths_.emplace(name, path);
    return path;
}

void FileUtils::setAssetRoot(const std::string& dir) {
    root_ = dir;
    forgetAssetPaths();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    paths_ = paths;
    forgetAssetPaths();
}

void FileUtils::forgetAssetPaths() {
    std::lock_guard<std::mutex> lock(assetMutex_);
    assetPaths_.clear();
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    auto bytes = getDataFromFile(name);
    return std::string(bytes.begin(), bytes.end());
}

void FileUtils::reset() {
    root_.clear();
    paths_ = {""};
    writable_.clear();
    forgetAssetPaths();
}

namespace {
uint32_t be32(const uint8_t* p) {
    // Big-endian: bytes 00 00 02 80 give 640. The casts keep the top byte from shifting into the
    // sign bit of an int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
}  // namespace

bool readImageSize(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    uint8_t head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() >= 24 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
        // The 8-byte signature and the first chunk's length and type fill bytes 0 to 15; width and
        // height follow.
        width = static_cast<int>(be32(head + 16));
        height = static_cast<int>(be32(head + 20));
        return width > 0 && height > 0;
    }
    if (in.gcount() >= 4 && head[0] == 0xFF && head[1] == 0xD8) {
        // JPEG: walk the markers to the first start-of-frame.
        in.clear();
        // Continues after the two-byte start marker. The clear() is needed because a file under 24
        // bytes left the stream failed, and seeking would not work.
        in.seekg(2);
        for (;;) {
            int c = in.get();
            while (c == 0xFF) c = in.get();
            if (c == EOF) return false;
            uint8_t len[2];
            if (!in.read(reinterpret_cast<char*>(len), 2)) return false;
            int segment = (len[0] << 8) | len[1];
            // C4, C8 and CC lie in the range but are not frame headers.
            bool sof = (c >= 0xC0 && c <= 0xCF) && c != 0xC4 && c != 0xC8 && c != 0xCC;
            if (sof) {
                uint8_t f[5];
                if (!in.read(reinterpret_cast<char*>(f), 5)) return false;
                // f[0] is the sample precision; height comes before width.
                height = (f[1] << 8) | f[2];
                width = (f[3] << 8) | f[4];
                return width > 0 && height > 0;
            }
            // The length counts its own two bytes, already read: a segment of 16 skips 14 more.
            in.seekg(segment - 2, std::ios::cur);
        }
    }
    return false;
}

}  // namespace engine
