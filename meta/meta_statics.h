#pragma once
// The values of the meta-game that live for the whole run: what the theme chooser and the menu
// keep between their screens (the player state they stored, whether they are the run's first,
// the menu's entry count and the day's free play), the loaded collection, the shovel armed by
// the hidden-item dialog and the mode of the more-games screen. Each is a static of its class
// that names a member of one struct in meta_statics.cpp, where it gets its start value once.

// Every one of them back to its start value, and the meta-game's link tables empty (filled
// again by launch::linkScreens), as when the run began.
void resetMetaStatics();
