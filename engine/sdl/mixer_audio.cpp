/*
 * Plays effects and music through SDL_mixer. start opens the device and shutdown releases it;
 * between them, play calls load files through loadOnce, which caches them by name. An effect
 * leaves its id and gain under its channel number, where the volume and lookup methods find them.
 * While no device is open, volumes are still stored but nothing plays.
 */
#include "engine/sdl/mixer_audio.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/files.h"
#include "engine/log.h"

namespace engine::sdl {
namespace {
int toMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

// shutdown checks open_, so an earlier explicit call does no harm here.
MixerAudioBackend::~MixerAudioBackend() { shutdown(); }

void MixerAudioBackend::start() {
    // triedOpen_ keeps a failed open from being repeated and logged at each call; shutdown clears
    // it.
    if (open_ || triedOpen_) return;
    triedOpen_ = true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log("sound: no audio (%s); playing silently", SDL_GetError());
            return;
        }
        // Audio that was already initialised elsewhere is left running by shutdown.
        ownsSubsystem_ = true;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("sound: cannot open the audio device (%s); playing silently", Mix_GetError());
        Mix_Quit();
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
        return;
    }
    // gains_ and ids_ have kChannels entries, so the mixer's channel numbers must stay within that
    // count.
    Mix_AllocateChannels(kChannels);
    open_ = true;
    // A volume set before the device opened was only stored and takes effect here.
    Mix_VolumeMusic(toMixVolume(musicVolume_));
}

void MixerAudioBackend::shutdown() {
    if (open_) {
        // Playback stops before the sounds are freed, and they are freed while the device is still
        // open.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [f, c] : chunks_)
            if (c) Mix_FreeChunk(c);
        for (auto& [f, m] : musics_)
            if (m) Mix_FreeMusic(m);
        Mix_CloseAudio();
        Mix_Quit();
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Forgetting the null entries too lets unreadable files be tried again after a restart.
    chunks_.clear();
    musics_.clear();
    std::fill(ids_.begin(), ids_.end(), 0u);
    open_ = false;
    ownsSubsystem_ = false;
    triedOpen_ = false;  // a later call starts again
}

namespace {
// A sound file read once; an unreadable one is remembered as null and reported once.
template <class T, class Load>
T* loadOnce(std::map<std::string, T*>& cache, const std::string& file, const char* what, Load load) {
    if (auto it = cache.find(file); it != cache.end()) return it->second;
    std::string path = FileUtils::shared().fullPathForFilename(file);
    T* sound = path.empty() ? nullptr : load(path.c_str());
    if (!sound)
        log("sound: cannot play the %s %s: %s", what, file.c_str(), path.empty() ? "no such file" : Mix_GetError());
    cache[file] = sound;
    return sound;
}
}  // namespace

Mix_Chunk* MixerAudioBackend::chunk(const std::string& file) {
    return loadOnce(chunks_, file, "effect", [](const char* p) { return Mix_LoadWAV(p); });
}

Mix_Music* MixerAudioBackend::music(const std::string& file) {
    return loadOnce(musics_, file, "music", [](const char* p) { return Mix_LoadMUS(p); });
}

void MixerAudioBackend::applyChannelVolume(int channel) {
    // Keeping gain and overall volume apart lets either change alone: 0.5 * 0.5 gives 32 of the
    // mixer's 128.
    Mix_Volume(channel, toMixVolume(effectsVolume_ * gains_[static_cast<size_t>(channel)]));
}

void MixerAudioBackend::playEffect(unsigned id, const std::string& file, bool loop, float, float pan, float gain) {
    if (!open_) return;
    Mix_Chunk* c = chunk(file);
    if (!c) return;
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return;  // every channel busy: this one is dropped
    // The id stays after the effect ends, until the channel is used again, so channelOf also asks
    // whether the channel is playing.
    ids_[static_cast<size_t>(ch)] = id;
    // std::clamp would let a NaN through, hence the finite test first.
    gains_[static_cast<size_t>(ch)] = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
    applyChannelVolume(ch);
    float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // Panning only lowers the far side: pan 0.5 gives left 128 and right 255, and 0 leaves both at
    // 255.
    Mix_SetPanning(ch, static_cast<uint8_t>(std::lround(255 * std::min(1.0f, 1 - p))),
                   static_cast<uint8_t>(std::lround(255 * std::min(1.0f, 1 + p))));
}

// The mixer's pause acts on the channels sounding now, and new effects take free channels, so
// effects started while others are paused play, and resume wakes only the paused ones.
void MixerAudioBackend::pauseEffects() {
    if (!open_) return;
    // The mixer marks a pause with the time in milliseconds, so a pause in the first millisecond
    // of SDL's clock would not count.
    while (SDL_GetTicks64() == 0) SDL_Delay(1);
    Mix_Pause(-1);
}

void MixerAudioBackend::resumeEffects() {
    if (open_) Mix_Resume(-1);
}

void MixerAudioBackend::stopEffects() {
    if (open_) Mix_HaltChannel(-1);
    std::fill(ids_.begin(), ids_.end(), 0u);
}

void MixerAudioBackend::preloadMusic(const std::string& file) {
    if (open_) music(file);
}

void MixerAudioBackend::playMusic(const std::string& file, bool loop) {
    if (!open_) return;
    // An unreadable file silences the previous track instead of letting it run on.
    if (Mix_Music* m = music(file)) Mix_PlayMusic(m, loop ? -1 : 1);
    else Mix_HaltMusic();
}

void MixerAudioBackend::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void MixerAudioBackend::resumeMusic() {
    // A stopped music stays stopped.
    if (open_ && Mix_PausedMusic()) Mix_ResumeMusic();
}

void MixerAudioBackend::stopMusic() {
    if (open_) Mix_HaltMusic();
}

void MixerAudioBackend::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) Mix_VolumeMusic(toMixVolume(musicVolume_));
}

void MixerAudioBackend::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    // Channels already sounding follow the new volume at once, each with its own gain.
    if (open_)
        for (int ch = 0; ch < kChannels; ++ch) applyChannelVolume(ch);
}

int MixerAudioBackend::channelOf(unsigned id) const {
    // 0 marks a channel without an effect, so it cannot be looked up.
    if (!open_ || id == 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch)
        if (ids_[static_cast<size_t>(ch)] == id && Mix_Playing(ch)) return ch;
    return -1;
}

}  // namespace engine::sdl
