#include "engine/texture.h"

#include "engine/files.h"

namespace engine {
namespace {
// The file behind a name and its size; no path and the placeholder size when unreadable.
std::pair<std::string, Size> probe(const std::string& name) {
    std::string path = FileUtils::shared().fullPathForFilename(name);
    int w = 0, h = 0;
    if (!path.empty() && readImageSize(path, w, h))
        return {path, Size(static_cast<float>(w), static_cast<float>(h))};
    return {std::string(), kPlaceholderSize};
}
}  // namespace

TextureCache& TextureCache::shared() {
    static TextureCache c;
    return c;
}

Ref<Texture> TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    auto [path, size] = probe(name);
    auto tex = create<Texture>(name, path, size);
    cache_[name] = tex;
    return tex;
}

Texture* TextureCache::find(const std::string& name) const {
    auto it = cache_.find(name);
    return it == cache_.end() ? nullptr : it->second.get();
}

void TextureCache::reloadTexture(const std::string& name) {
    auto it = cache_.find(name);
    if (it == cache_.end()) {
        addImage(name);
        return;
    }
    auto [path, size] = probe(name);
    // Changes the texture in place, so whoever holds it sees the new size and version.
    it->second->reload(path, size);
}

void TextureCache::readAhead(const std::vector<std::string>& names) {
    if (readers_ == 0) return;
    for (const std::string& name : names)
        if (askedAhead_.insert(name).second) ahead_.push_back(name);
}

void TextureCache::stopReadingAhead() {
    if (readers_ > 0 && --readers_ > 0) return;
    ahead_.clear();
    askedAhead_.clear();
}

bool TextureCache::nextToReadAhead(std::string& path) {
    // Looked up as they are taken: the search paths are read a frame at a time, not all at once.
    while (!ahead_.empty()) {
        path = FileUtils::shared().fullPathForAsset(ahead_.front());
        ahead_.pop_front();
        if (!path.empty()) return true;
    }
    return false;
}

void TextureCache::removeUnusedTextures() {
    // A count of one is the cache's own reference.
    std::erase_if(cache_, [](const auto& kv) { return kv.second->referenceCount() == 1; });
}

}  // namespace engine
