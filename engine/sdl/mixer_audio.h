#pragma once
// The audio engine's sound through SDL_mixer: effects on mixing channels, one music stream.
//
// Files are found through the asset search paths and read once. Without an audio device (or
// with a file that cannot be read) it stays silent and says so once in the log; it never fails
// the game. Pitch is not supported by the mixer and is ignored; pan and gain are applied.

#include <map>
#include <string>
#include <vector>

#include "engine/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::sdl {

class MixerAudioBackend : public AudioBackend {
public:
    static constexpr int kChannels = 32;

    ~MixerAudioBackend() override;
    void start() override;
    void shutdown() override;
    void playEffect(unsigned id, const std::string& file, bool loop, float pitch, float pan,
                    float gain) override;
    void pauseEffects() override;
    void resumeEffects() override;
    void stopEffects() override;
    void preloadMusic(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;
    void setEffectsVolume(float volume) override;

    // Whether a device is open (false: silent).
    bool isOpen() const { return open_; }
    // The mixing channel an effect id sounds on, or -1 when it is not sounding.
    int channelOf(unsigned id) const;

private:
    Mix_Chunk* chunk(const std::string& file);
    Mix_Music* music(const std::string& file);
    void applyChannelVolume(int channel);

    bool open_ = false;
    bool triedOpen_ = false;
    bool ownsSubsystem_ = false;
    float effectsVolume_ = 1, musicVolume_ = 1;
    std::map<std::string, Mix_Chunk*> chunks_;  // null: unreadable
    std::map<std::string, Mix_Music*> musics_;
    std::vector<float> gains_ = std::vector<float>(kChannels, 1.0f);
    std::vector<unsigned> ids_ = std::vector<unsigned>(kChannels, 0u);
};

}  // namespace engine::sdl
