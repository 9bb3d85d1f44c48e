#pragma once
// Asset lookup and whole-file reads.
//
// Names are looked up in the search paths in order, the first match winning. A relative search
// path (and the empty one) is taken under the asset root (the `--assets` folder; the working
// folder by default); an absolute one is used as it is. Absolute file names are used as they are.
// The asset root itself is searched last when no search path names it: the game names its
// assets from there ("gui/chekbox.png", "config/nuvora.default.json"), whatever folder the Java
// side puts first.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils& shared();

    void setAssetRoot(const std::string& dir);
    const std::string& assetRoot() const { return root_; }
    // Replaces the list exactly (an empty entry is allowed and means the asset root, which is
    // otherwise searched after the list).
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return paths_; }

    // The full path of the first match, or "" when no search path holds the name.
    std::string fullPathForFilename(const std::string& name) const;
    // The same for a file that ships with the app (a font): looked up on disk the first time,
    // then remembered, found or not, until the search paths or the root change. Files the app
    // or its Java side write while it runs (a profile picture) go through fullPathForFilename.
    std::string fullPathForAsset(const std::string& name) const;
    bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
    // The whole file as bytes; no bytes when it is missing.
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;
    std::string getStringFromFile(const std::string& name) const;

    // The folder where the app may write (the data folder).
    void setWritablePath(const std::string& dir) { writable_ = dir; }
    const std::string& getWritablePath() const { return writable_; }

    void reset();

private:
    void forgetAssetPaths();

    std::string root_;
    std::vector<std::string> paths_{""};
    std::string writable_;
    mutable std::mutex assetMutex_;
    mutable std::unordered_map<std::string, std::string> assetPaths_;
};

// Pixel size of a PNG or JPEG file from its header; false when it is neither.
bool readImageSize(const std::string& path, int& width, int& height);

}  // namespace engine
