#pragma once
// Framed picture cards: a filled rectangle with a frame and a short name in the middle. The
// programmer art is made of them, and so is the stand-in for a picture that is missing.

#include <cstdint>
#include <string>

#include <SDL.h>

namespace engine::sdl {

class FontSet;

enum class CardStyle {
    Art,      // a light colour of the name's own, dark frame and name
    Missing,  // dark grey, bright frame, the file name
};

struct CardColors {
    SDL_Color fill, frame, text;
};
CardColors cardColors(const std::string& name, CardStyle style);

// The name a card shows: the file's name without folders, and for art without the extension.
std::string cardLabel(const std::string& file, CardStyle style);

// An opaque w x h surface (32-bit, no alpha); null for a size below 1. The name is left out when
// the card is too small to read it. The caller frees the surface.
SDL_Surface* makeCard(int w, int h, const std::string& file, CardStyle style, FontSet& fonts);

}  // namespace engine::sdl
