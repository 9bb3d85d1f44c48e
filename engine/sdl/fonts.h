#pragma once
// TrueType fonts by file and pixel size, opened once and kept for the run. Which file draws a
// font name is FontFaces' choice (font_faces.h).

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <SDL_ttf.h>

namespace engine::sdl {

// Sizes above this are drawn at this size and scaled up.
inline constexpr int kMaxFontPixels = 512;

class FontSet {
public:
    // One set for the process; TTF is initialised while any holder keeps it.
    static std::shared_ptr<FontSet> shared();
    FontSet();
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    bool ready() const { return ready_; }
    // The font at a whole pixel size (clamped to 1..kMaxFontPixels); null when unreadable.
    TTF_Font* font(const std::string& path, int pixels);

private:
    bool ready_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

}  // namespace engine::sdl
