#include "engine/testing/reset.h"

#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/texture.h"

namespace engine::testing {

void resetEngine() {
    // The scenes go first: their nodes may still use what follows as they leave.
    Director::shared().reset();
    // Before the event log is cleared: the audio engine records into it.
    auto& audio = AudioEngine::shared();
    audio.setBackend(nullptr);
    audio.setBackgroundMusicVolume(1);
    audio.setEffectsVolume(1);
    audio.clearCalls();
    NotificationCenter::shared().reset();
    TextureCache::shared().removeAllTextures();
    BitmapFont::purgeCache();
    FileUtils::shared().reset();
    KeyValueStore::shared().reset();
    EventLog::shared().setTailSize(EventLog::kTailSize);
    EventLog::shared().startRecording();  // tests read it
    Random::shared().unseed();
    Clock::shared().setReal();
    setTextMetrics(nullptr);
    setLogToStderr(true);
}

}  // namespace engine::testing
