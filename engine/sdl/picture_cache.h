#pragma once
// The pictures of one SDL renderer, kept by file across screens: a file is read once and its
// texture drawn by every screen that shows it, while they fit the budget (the least recently drawn
// go first). Files asked for ahead of use (TextureCache::readAhead) are read between frames within
// a time budget, so that a screen finds its pictures ready when it first draws. A picture with no
// file is a card of its name at its size, kept the same way.

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include <SDL.h>

#include "engine/object.h"
#include "engine/texture.h"

namespace engine::sdl {

class FontSet;

struct DrawTexture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool alpha = false;
};

// A texture of a surface, which it frees; an empty one (logged) when it cannot be made.
DrawTexture makeDrawTexture(SDL_Renderer* renderer, SDL_Surface* surface);

class PictureCache {
public:
    static constexpr size_t kBudgetBytes = size_t{256} << 20;
    // Texture memory past which pictures not drawn for this many frames are let go.
    static constexpr uint64_t kIdleFrames = 120;

    PictureCache(SDL_Renderer* renderer, FontSet& fonts);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The texture that draws an engine texture in this frame; null when nothing can be drawn.
    const DrawTexture* forTexture(Texture* t, uint64_t frame);
    // The texture of a file named by its path (a bitmap font's page).
    const DrawTexture* forFile(const std::string& path, uint64_t frame);
    // Reads files asked for ahead until `budget` has passed (it may pass by one file); none
    // when it is not positive.
    void readAhead(std::chrono::steady_clock::duration budget, uint64_t frame);
    // Lets go of bindings to textures gone and, over the budget, of the least recently drawn.
    void trim(uint64_t frame);

    size_t files() const { return files_.size(); }
    size_t bytes() const { return bytes_; }

private:
    // A file's (or a card's) texture and what it was read from.
    struct Entry {
        DrawTexture tex;
        int64_t modified = 0, fileSize = -1;  // the file when read; -1 for a card
        size_t bytes = 0;
        uint64_t used = 0;
    };
    // An engine texture's entry, as of the texture's version.
    struct Binding {
        Weak<Texture> owner;
        unsigned version = 0;
        Entry* entry = nullptr;
    };

    Entry* load(const std::string& key, const Texture* t, bool reread);
    // stamp: the file's time and size (fileSize -1 for a card).
    Entry& store(const std::string& key, SDL_Surface* surface, std::pair<int64_t, int64_t> stamp);
    void drop(std::unordered_map<std::string, Entry>::iterator it);

    SDL_Renderer* r_;
    FontSet& fonts_;
    std::unordered_map<std::string, Entry> files_;  // by path, or by card
    std::unordered_map<const Texture*, Binding> bound_;
    size_t bytes_ = 0;
};

}  // namespace engine::sdl
