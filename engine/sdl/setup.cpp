#include "engine/sdl/setup.h"

#include <filesystem>
#include <memory>

#include "engine/audio.h"
#include "engine/label.h"
#include "engine/sdl/font_faces.h"
#include "engine/sdl/mixer_audio.h"
#include "engine/sdl/text.h"

#ifndef NUVORA_ART_DIR
#define NUVORA_ART_DIR ""
#endif

namespace engine::sdl {

bool installTextMetrics() {
    auto fonts = FontSet::shared();
    if (!fonts->ready() || !fonts->font(FontFaces::boldPath(), 12)) return false;
    setTextMetrics(std::make_unique<TtfTextMetrics>(fonts));
    return true;
}

void installAudio() { AudioEngine::shared().setBackend(std::make_unique<MixerAudioBackend>()); }

std::string programmerArtFolder() {
    std::error_code ec;
    std::string dir = NUVORA_ART_DIR;
    return !dir.empty() && std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

std::string assetRootFor(const std::string& assetsOption) {
    return assetsOption.empty() ? programmerArtFolder() : assetsOption;
}

}  // namespace engine::sdl
