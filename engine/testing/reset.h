#pragma once
// The engine's singletons back to how a run starts: no scenes, frame 0, nothing observed,
// scheduled or cached (textures, bitmap fonts), an empty store with no file, the event and audio
// logs empty and recording (tests read them), real clock and random, headless text and sound,
// the log on standard error. For tests, between one and the next.

namespace engine::testing {

void resetEngine();

}  // namespace engine::testing
