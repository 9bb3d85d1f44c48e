#pragma once
// The engine's simple audio engine: short effects by id and one background music.
//
// Headless (no backend) it plays nothing. While the event log records, every call is kept, in
// calls() (the newest kKeptCalls) and in EventLog::shared() (kind "sound" for effects, volumes of
// effects and end(), "music" for music).
// A window build sets a backend that makes the sound.
//
// Effects: pauseAllEffects() pauses the effects sounding now; effects started afterwards play
// normally; resumeAllEffects() resumes the paused ones. So going to the background (pause the
// music and all effects) and coming back (resume the music only) leaves those effects paused.
// Headless, nothing has a length: a looping effect sounds until stopped, one played once is over
// as soon as it starts, and the music plays until stopped.
//
// end() stops everything and shuts the backend down; any later call starts it again, with the
// volumes set before. Safe from any thread; the backend is called under the engine's lock.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/event_log.h"

namespace engine {

struct AudioCall {
    std::string kind;  // "sound" or "music"
    // Effects: "play", "pause-all", "resume-all", "stop-all", "volume", "end".
    // Music: "preload", "play", "pause", "resume", "stop", "volume".
    std::string op;
    std::string file{};
    unsigned id = 0;  // the effect played
    bool loop = false;
    float pitch = 1, pan = 0, gain = 1;
    float volume = 0;  // of "volume", as applied (clamped to 0..1)
};

// What a window build implements. Effect ids come from the engine; pause, resume and stop of
// effects act on all of them, with the meaning described above.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void start() {}
    virtual void shutdown() {}
    virtual void playEffect(unsigned id, const std::string& file, bool loop, float pitch, float pan,
                            float gain) = 0;
    virtual void pauseEffects() = 0;
    virtual void resumeEffects() = 0;
    virtual void stopEffects() = 0;
    virtual void preloadMusic(const std::string& file) = 0;
    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void stopMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

class AudioEngine {
public:
    enum class EffectState { Stopped, Playing, Paused };

    static AudioEngine& shared();

    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Returns the effect's id, never 0.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    EffectState effectState(unsigned id) const;

    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop = false);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;  // playing and not paused
    std::string backgroundMusicFile() const;  // the last one played

    // 0 to 1, clamped; NaN is ignored. Both start at 1.
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const;
    void setEffectsVolume(float volume);
    float getEffectsVolume() const;

    void end();

    // Null: headless. Replacing the backend stops what sounds and shuts the old one down.
    void setBackend(std::unique_ptr<AudioBackend> backend);

    static constexpr size_t kKeptCalls = EventLog::kTailSize;
    std::vector<AudioCall> calls() const;
    void clearCalls();

private:
    void record(AudioCall call);
    AudioBackend* running();  // starts the engine when needed; null when headless
    void stopAll();
    void setVolume(float& slot, const char* kind, float volume, void (AudioBackend::*apply)(float));

    enum class MusicState { Stopped, Playing, Paused };

    mutable std::mutex mutex_;
    std::unique_ptr<AudioBackend> backend_;
    bool started_ = false;
    unsigned nextId_ = 1;
    std::map<unsigned, bool> loops_;  // looping effects sounding: id -> paused
    MusicState music_ = MusicState::Stopped;
    std::string musicFile_;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    std::deque<AudioCall> calls_;
};

}  // namespace engine
