#pragma once
// Setting the engine up for the desktop back end. Call these before the application launches, so
// that the first labels are measured with the font they are drawn in.

#include <string>

namespace engine::sdl {

// Labels measure with the TrueType fonts the renderer draws with. False when no font can be read
// (labels then keep the headless measures, and text does not draw).
bool installTextMetrics();

// The audio engine plays through SDL_mixer (silent when there is no audio device).
void installAudio();

// The folder of generated programmer art in the build tree, or "" when it was not generated.
// It is laid out like an asset folder: use it as the asset root when no --assets is given.
std::string programmerArtFolder();

// The asset root to use: the given folder when there is one, else the programmer art.
std::string assetRootFor(const std::string& assetsOption);

}  // namespace engine::sdl
