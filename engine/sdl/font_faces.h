#pragma once
// Which font file draws each font name the game uses: the one place that chooses a face.
//
// No fonts ship with the program. The game lays its texts out for "Arial" and "Arial Bold", so they
// are drawn with Liberation Sans (Debian's fonts-liberation2), whose glyphs have Arial's widths;
// where it is missing DejaVu Sans stands in (wider: texts then shrink to their boxes). A name
// ending in ".ttf" that the assets hold is that file. Anything else gets the bold face.

#include <string>

namespace engine::sdl {

class FontFaces {
public:
    static constexpr const char* kLiberationBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
    static constexpr const char* kLiberationRegular =
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    static constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr const char* kDejaVuRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // The file for a font name.
    static std::string pathFor(const std::string& fontName);
    // The bold face: what a text falls back to when its own file cannot be read.
    static const std::string& boldPath();

private:
    static const std::string& regularPath();
    // The first of two files that exists, looked up once.
    static std::string firstPresent(const char* preferred, const char* fallback);
};

}  // namespace engine::sdl
