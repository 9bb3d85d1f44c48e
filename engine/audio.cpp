#include "engine/audio.h"

#include <charconv>
#include <cmath>

#include "engine/event_log.h"

namespace engine {
namespace {

std::string number(float value) {
    // Whole values below 10000 print as their digits, which is also their shortest form: the
    // common pitch, pan and gain (1, 0, 1) skip the general conversion's tables.
    if (value == std::trunc(value) && std::fabs(value) < 10000 && !(value == 0 && std::signbit(value)))
        return std::to_string(static_cast<int>(value));
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

AudioEngine& AudioEngine::shared() {
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() {
    if (started_ && backend_) backend_->shutdown();
}

void AudioEngine::record(AudioCall call) {
    // Kept only for a reader of the run's events, like the event log itself.
    if (!EventLog::shared().isRecording()) return;
    std::vector<std::pair<std::string, std::string>> fields;
    fields.reserve(7);
    fields.emplace_back("op", call.op);
    if (!call.file.empty()) fields.emplace_back("file", call.file);
    if (call.op == "play") {
        fields.emplace_back("loop", call.loop ? "true" : "false");
        if (call.kind == "sound") {
            fields.emplace_back("id", std::to_string(call.id));
            fields.emplace_back("pitch", number(call.pitch));
            fields.emplace_back("pan", number(call.pan));
            fields.emplace_back("gain", number(call.gain));
        }
    }
    if (call.op == "volume") fields.emplace_back("volume", number(call.volume));
    EventLog::shared().record(call.kind, std::move(fields));
    calls_.push_back(std::move(call));
    if (calls_.size() > kKeptCalls) calls_.pop_front();
}

// Call with mutex_ held. started_ is set even without a backend; setBackend clears it again
// through stopAll, so a backend installed later still gets its start() on the next call. The
// stored volumes follow at once, as a fresh backend does not know them.
AudioBackend* AudioEngine::running() {
    if (!started_) {
        started_ = true;
        if (backend_) {
            backend_->start();
            backend_->setMusicVolume(musicVolume_);
            backend_->setEffectsVolume(effectsVolume_);
        }
    }
    return backend_.get();
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    unsigned id = nextId_++;
    // Unsigned ids wrap from the largest value to 0, which is skipped so that 0 is never handed
    // out.
    if (nextId_ == 0) nextId_ = 1;
    // Only loops are entered, as not paused, even after an earlier pauseAllEffects. For an effect
    // played once, effectState answers Stopped.
    if (loop) loops_[id] = false;
    record({.kind = "sound", .op = "play", .file = file, .id = id, .loop = loop, .pitch = pitch, .pan = pan,
            .gain = gain});
    if (auto* b = running()) b->playEffect(id, file, loop, pitch, pan, gain);
    return id;
}

void AudioEngine::pauseAllEffects() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, paused] : loops_) paused = true;
    record({.kind = "sound", .op = "pause-all"});
    if (auto* b = running()) b->pauseEffects();
}

void AudioEngine::resumeAllEffects() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, paused] : loops_) paused = false;
    record({.kind = "sound", .op = "resume-all"});
    if (auto* b = running()) b->resumeEffects();
}

void AudioEngine::stopAllEffects() {
    std::lock_guard<std::mutex> lock(mutex_);
    loops_.clear();
    record({.kind = "sound", .op = "stop-all"});
    if (auto* b = running()) b->stopEffects();
}

AudioEngine::EffectState AudioEngine::effectState(unsigned id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = loops_.find(id);
    if (it == loops_.end()) return EffectState::Stopped;
    return it->second ? EffectState::Paused : EffectState::Playing;
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    record({.kind = "music", .op = "preload", .file = file});
    if (auto* b = running()) b->preloadMusic(file);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    music_ = MusicState::Playing;
    musicFile_ = file;
    record({.kind = "music", .op = "play", .file = file, .loop = loop});
    if (auto* b = running()) b->playMusic(file, loop);
}

void AudioEngine::stopBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    music_ = MusicState::Stopped;
    record({.kind = "music", .op = "stop"});
    if (auto* b = running()) b->stopMusic();
}

void AudioEngine::pauseBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A stopped music stays Stopped here. Marking it Paused would let a later resume report it as
    // playing.
    if (music_ == MusicState::Playing) music_ = MusicState::Paused;
    record({.kind = "music", .op = "pause"});
    if (auto* b = running()) b->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Resuming never starts a music that was stopped.
    if (music_ == MusicState::Paused) music_ = MusicState::Playing;
    record({.kind = "music", .op = "resume"});
    if (auto* b = running()) b->resumeMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return music_ == MusicState::Playing;
}

std::string AudioEngine::backgroundMusicFile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock. The name survives a stop, since only playBackgroundMusic
    // sets it.
    return musicFile_;
}

void AudioEngine::setVolume(float& slot, const char* kind, float volume,
                            void (AudioBackend::*apply)(float)) {
    std::lock_guard<std::mutex> lock(mutex_);
    // std::fmax returns the other operand when one is NaN, so without this check NaN would become
    // 0 and mute the sound.
    if (std::isnan(volume)) return;
    AudioBackend* b = running();  // a start applies the volumes so far, then this one
    // 1.7 becomes 1 and -0.2 becomes 0; the log and the backend both get the clamped value.
    slot = std::fmin(std::fmax(volume, 0.0f), 1.0f);
    record({.kind = kind, .op = "volume", .volume = slot});
    if (b) (b->*apply)(slot);
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    setVolume(musicVolume_, "music", volume, &AudioBackend::setMusicVolume);
}

void AudioEngine::setEffectsVolume(float volume) {
    setVolume(effectsVolume_, "sound", volume, &AudioBackend::setEffectsVolume);
}

float AudioEngine::getBackgroundMusicVolume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return musicVolume_;
}

float AudioEngine::getEffectsVolume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return effectsVolume_;
}

// The caller must hold mutex_. Volumes, the id counter and the last music file are kept, so a
// restart has the old volumes and goes on with new ids.
void AudioEngine::stopAll() {
    loops_.clear();
    music_ = MusicState::Stopped;
    // A backend that was never started, or was already shut down by end(), is not shut down again.
    if (started_ && backend_) {
        backend_->stopEffects();
        backend_->stopMusic();
        backend_->shutdown();
    }
    started_ = false;
}

void AudioEngine::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    record({.kind = "sound", .op = "end"});
    stopAll();
}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must come before the assignment: the stop and shutdown calls have to reach the old backend,
    // which the assignment destroys.
    stopAll();
    backend_ = std::move(backend);
}

std::vector<AudioCall> AudioEngine::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {calls_.begin(), calls_.end()};
}

void AudioEngine::clearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

}  // namespace engine
