#pragma once
// The pictures the main screens show (the menu, the game screens, the live tables and the bonus
// games), with those of the player's theme: what the loading screen asks the window to read
// ahead, so that none of these screens waits for its pictures when it first shows.

#include <string>
#include <vector>

std::vector<std::string> sharedArt(int theme);
