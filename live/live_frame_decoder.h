#pragma once
// One text frame of the game server into the typed record of its "cmd" (live/live_event.h).
// Frames are outside input: a text that is not a JSON object, a missing or unknown "cmd", and
// members of the wrong type give their defaults, never a failure.

#include <string_view>

#include "live/live_event.h"

class LiveFrameDecoder {
public:
    static live::LiveEvent decode(std::string_view text);
};
