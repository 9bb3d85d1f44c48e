#include "engine/sdl/font_faces.h"

#include <filesystem>

#include "engine/files.h"

namespace engine::sdl {

std::string FontFaces::pathFor(const std::string& fontName) {
    if (fontName.size() > 4 && fontName.compare(fontName.size() - 4, 4, ".ttf") == 0) {
        std::string path = FileUtils::shared().fullPathForFilename(fontName);
        if (!path.empty()) return path;
    }
    return fontName == "Arial" ? regularPath() : boldPath();
}

const std::string& FontFaces::boldPath() {
    static const std::string path = firstPresent(kLiberationBold, kDejaVuBold);
    return path;
}

const std::string& FontFaces::regularPath() {
    static const std::string path = firstPresent(kLiberationRegular, kDejaVuRegular);
    return path;
}

std::string FontFaces::firstPresent(const char* preferred, const char* fallback) {
    std::error_code ec;
    return std::filesystem::is_regular_file(preferred, ec) ? preferred : fallback;
}

}  // namespace engine::sdl
