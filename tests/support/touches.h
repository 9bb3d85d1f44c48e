#pragma once
// A finger on the screen, in engine space: down at one point, moved in even steps, up at another.

#include "engine/director.h"
#include "engine/scene.h"

namespace testing_support {

// One touch from `from` to `to` with `steps` moves between; a frame after each move when
// `framePerMove` (as a finger's moves arrive).
inline void dragTouch(engine::Vec2 from, engine::Vec2 to, int steps = 4, bool framePerMove = false) {
    auto& d = engine::Director::shared();
    d.touchesBegan({engine::Touch{1, from, from, from}});
    engine::Vec2 prev = from;
    for (int i = 1; i <= steps; ++i) {
        engine::Vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
        d.touchesMoved({engine::Touch{1, p, prev, from}});
        prev = p;
        if (framePerMove) d.stepFrame();
    }
    d.touchesEnded({engine::Touch{1, to, prev, from}});
}

}  // namespace testing_support
