#pragma once
// Textures and the texture cache.
//
// No assets ship with the program, so a picture may be missing: it then gets a placeholder
// texture of kPlaceholderSize (100 x 100), flagged as such, so that layout by top-left corners
// still works and the window can draw a labelled placeholder. A texture's size is the image's
// real pixel size read from its file header; the pixels themselves are the drawing back end's.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/object.h"

namespace engine {

constexpr Size kPlaceholderSize{100, 100};

class Texture : public Object {
public:
    bool init(std::string name, std::string path, Size size) {
        name_ = std::move(name);
        path_ = std::move(path);
        size_ = size;
        return true;
    }
    const std::string& name() const { return name_; }
    // The file it came from; "" for a placeholder.
    const std::string& path() const { return path_; }
    bool isPlaceholder() const { return path_.empty(); }
    Size size() const { return size_; }
    // Bumped when the file is reloaded, so a back end knows to read the pixels again.
    unsigned version() const { return version_; }
    void reload(std::string path, Size size) {
        path_ = std::move(path);
        size_ = size;
        ++version_;
    }

private:
    std::string name_, path_;
    Size size_;
    unsigned version_ = 0;
};

class TextureCache {
public:
    static TextureCache& shared();
    // The texture of a picture name (looked up through the search paths); a placeholder when
    // the file is missing. Never null for a non-empty name.
    Ref<Texture> addImage(const std::string& name);
    Texture* find(const std::string& name) const;
    // Reads the file again (it changed on disk, e.g. a new profile picture).
    void reloadTexture(const std::string& name);
    // Drops every texture that no node uses any more.
    void removeUnusedTextures();
    void removeAllTextures() { cache_.clear(); }
    size_t size() const { return cache_.size(); }

    // Pictures that screens still to come will show, for a drawing back end to read ahead of
    // use (a window reads them between its frames). Only while one reads ahead: headless, asking
    // costs nothing. Each name is asked for once a run; a missing file is skipped.
    void readAhead(const std::vector<std::string>& names);
    // A back end that reads ahead starts and stops once each; asking is on while any reads.
    void startReadingAhead() { ++readers_; }
    void stopReadingAhead();
    bool isReadingAhead() const { return readers_ > 0; }
    // The next file asked for (its full path); false when none waits.
    bool nextToReadAhead(std::string& path);

private:
    std::map<std::string, Ref<Texture>> cache_;
    int readers_ = 0;
    std::deque<std::string> ahead_;
    std::set<std::string> askedAhead_;  // names
};

}  // namespace engine
