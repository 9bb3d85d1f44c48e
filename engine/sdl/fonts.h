#pragma once
// TrueType fonts by file and pixel size, opened once and kept for the run.
//
// No fonts ship with the program: Debian's DejaVu Sans Bold stands in for every font the game
// names (plain "Arial" gets the regular face), unless the name is a .ttf file found in the assets.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <SDL_ttf.h>

namespace engine::sdl {

inline constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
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
