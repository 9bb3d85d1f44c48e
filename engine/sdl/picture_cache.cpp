#include "engine/sdl/picture_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL_image.h>

#include "engine/log.h"
#include "engine/sdl/card.h"

namespace engine::sdl {
namespace {

// When the file was last written and its size; -1 when it cannot be read.
std::pair<int64_t, int64_t> fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {0, -1};
    return {static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_size)};
}

// The card that stands for a picture without a file (or one that cannot be read), at its size.
SDL_Surface* cardFor(const Texture* t, FontSet& fonts) {
    const Size size = t->size();
    return makeCard(std::max(1, static_cast<int>(std::lround(size.width))),
                    std::max(1, static_cast<int>(std::lround(size.height))), t->name(), CardStyle::Missing, fonts);
}

SDL_Surface* readFile(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) log("draw: cannot read %s: %s", path.c_str(), IMG_GetError());
    return s;
}

}  // namespace

DrawTexture makeDrawTexture(SDL_Renderer* renderer, SDL_Surface* s) {
    DrawTexture t;
    if (!s) return t;
    t.w = s->w;
    t.h = s->h;
    t.alpha = s->format->Amask != 0 || SDL_HasColorKey(s);
    t.tex = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (!t.tex) log("draw: cannot make a texture: %s", SDL_GetError());
    return t;
}

PictureCache::PictureCache(SDL_Renderer* renderer, FontSet& fonts) : r_(renderer), fonts_(fonts) {
    TextureCache::shared().startReadingAhead();
}

PictureCache::~PictureCache() {
    TextureCache::shared().stopReadingAhead();
    for (auto& [key, e] : files_) SDL_DestroyTexture(e.tex.tex);
}

const DrawTexture* PictureCache::forTexture(Texture* t, uint64_t frame) {
    if (!t) return nullptr;
    auto it = bound_.find(t);
    const bool same = it != bound_.end() && it->second.owner.get() == t;
    Entry* e = same && it->second.version == t->version() ? it->second.entry : nullptr;
    if (!e) {
        // A texture read again (its file changed) reads the file again too.
        const bool reread = same;
        std::string key = t->path();
        if (t->isPlaceholder()) {
            const Size size = t->size();
            key = '\x1f' + t->name() + '\x1f' + std::to_string(std::lround(size.width)) + 'x' +
                  std::to_string(std::lround(size.height));
        }
        e = load(key, t, reread);
        Binding& b = bound_[t];
        b.owner.reset(t);
        b.version = t->version();
        b.entry = e;
    }
    e->used = frame;
    return e->tex.tex ? &e->tex : nullptr;
}

const DrawTexture* PictureCache::forFile(const std::string& path, uint64_t frame) {
    auto it = files_.find(path);
    Entry& e = it != files_.end() ? it->second : store(path, readFile(path), fileStamp(path));
    e.used = frame;
    return e.tex.tex ? &e.tex : nullptr;
}

PictureCache::Entry* PictureCache::load(const std::string& key, const Texture* t, bool reread) {
    auto it = files_.find(key);
    if (t->isPlaceholder()) {
        return it != files_.end() ? &it->second : &store(key, cardFor(t, fonts_), {0, -1});
    }
    // Kept from another screen: still the file on disk?
    const auto stamp = fileStamp(key);
    if (it != files_.end() && !reread && std::pair(it->second.modified, it->second.fileSize) == stamp)
        return &it->second;
    if (it != files_.end()) drop(it);
    SDL_Surface* s = readFile(key);
    return &store(key, s ? s : cardFor(t, fonts_), stamp);
}

PictureCache::Entry& PictureCache::store(const std::string& key, SDL_Surface* surface,
                                         std::pair<int64_t, int64_t> stamp) {
    Entry& e = files_[key];
    e.tex = makeDrawTexture(r_, surface);
    e.modified = stamp.first;
    e.fileSize = stamp.second;
    e.bytes = static_cast<size_t>(e.tex.w) * static_cast<size_t>(e.tex.h) * 4;
    bytes_ += e.bytes;
    return e;
}

void PictureCache::drop(std::unordered_map<std::string, Entry>::iterator it) {
    Entry* gone = &it->second;
    std::erase_if(bound_, [gone](const auto& kv) { return kv.second.entry == gone; });
    bytes_ -= gone->bytes;
    SDL_DestroyTexture(gone->tex.tex);
    files_.erase(it);
}

void PictureCache::readAhead(std::chrono::steady_clock::duration budget, uint64_t frame) {
    const auto until = std::chrono::steady_clock::now() + budget;
    std::string path;
    while (std::chrono::steady_clock::now() < until && TextureCache::shared().nextToReadAhead(path))
        if (!files_.contains(path)) store(path, readFile(path), fileStamp(path)).used = frame;
}

void PictureCache::trim(uint64_t frame) {
    if (frame % 60 == 0) std::erase_if(bound_, [](const auto& kv) { return !kv.second.owner.get(); });
    if (bytes_ <= kBudgetBytes) return;
    std::vector<std::pair<uint64_t, std::string>> byUse;
    for (const auto& [key, e] : files_)
        if (e.used + kIdleFrames < frame) byUse.emplace_back(e.used, key);
    std::sort(byUse.begin(), byUse.end());
    for (const auto& [used, key] : byUse) {
        if (bytes_ <= kBudgetBytes) break;
        drop(files_.find(key));
    }
}

}  // namespace engine::sdl
