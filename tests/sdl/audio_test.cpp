// Sound through SDL_mixer on SDL's dummy audio driver: effects pause and resume as the audio
// engine means, the music pauses, resumes and stays stopped; no device or no file is silence.

#include <cstdlib>
#include <fstream>

#include <SDL_mixer.h>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/sdl/mixer_audio.h"
#include "sdl_fixture.h"

namespace {

using engine::sdl::MixerAudioBackend;

// Every test gets a tone file in its own folder, and the shared audio engine is left without a
// backend afterwards.
class MixerTest : public sdl_testing::SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        writeTone("tone.wav");
    }
    // Half a second of a quiet tone, 16-bit mono.
    void writeTone(const std::string& name) {
        // 22050 / 2 gives 11025 samples, and two bytes each make 22050 bytes of data.
        const uint32_t rate = 22050, samples = rate / 2, bytes = samples * 2;
        std::ofstream f(dir_ / name, std::ios::binary);
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4);
        // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the format
        // chunk with its header and 8 for the data header, 36 in all, plus the samples.
        u32(36 + bytes);
        f.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        // Bytes per second: one channel of two-byte samples. The block size of 2 that follows has
        // to agree with it.
        u32(rate * 2);
        u16(2);
        u16(16);
        f.write("data", 4);
        u32(bytes);
        // A square wave that changes sign every 25 samples: 22050 / 50 is 441 Hz. The level of 800
        // out of 32767 keeps it quiet.
        for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 25) % 2 ? 800 : -800));
    }
    void TearDown() override {
        // The engine outlives the test, so its backend has to go before the base fixture takes SDL
        // down.
        engine::AudioEngine::shared().setBackend(nullptr);
        SdlTest::TearDown();
    }
};

TEST_F(MixerTest, PausedEffectsStayPausedWhileNewOnesPlayUntilResumed) {
    MixerAudioBackend b;
    b.start();
    if (!b.isOpen()) GTEST_SKIP() << "no audio driver";
    // The effect loops, so that a half-second tone cannot run out and free its channel before the
    // checks.
    b.playEffect(1, "tone.wav", true, 1, 0, 1);
    int first = b.channelOf(1);
    ASSERT_GE(first, 0);
    b.pauseEffects();
    EXPECT_TRUE(Mix_Paused(first));
    // Pausing applies to the effects playing at that moment; one started afterwards must be heard
    // although the first is still held.
    b.playEffect(2, "tone.wav", true, 1, -0.5f, 0.5f);
    int second = b.channelOf(2);
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_FALSE(Mix_Paused(second));
    b.setEffectsVolume(0.5f);
    // The effect's own gain of 0.5 times the effects volume of 0.5 is a quarter of the maximum.
    // Passing -1 asks for the volume without changing it.
    EXPECT_EQ(Mix_Volume(second, -1), MIX_MAX_VOLUME / 4);  // gain times the effects volume
    b.resumeEffects();
    EXPECT_FALSE(Mix_Paused(first));
    b.stopEffects();
    EXPECT_EQ(b.channelOf(1), -1);
    EXPECT_EQ(b.channelOf(2), -1);
}

TEST_F(MixerTest, MusicPausesResumesAndAStoppedOneStaysStopped) {
    MixerAudioBackend b;
    b.start();
    if (!b.isOpen()) GTEST_SKIP() << "no audio driver";
    b.playMusic("tone.wav", true);
    EXPECT_TRUE(Mix_PlayingMusic());
    b.pauseMusic();
    EXPECT_TRUE(Mix_PausedMusic());
    b.resumeMusic();
    EXPECT_FALSE(Mix_PausedMusic());
    EXPECT_TRUE(Mix_PlayingMusic());
    b.stopMusic();
    // Resuming after a stop must do nothing: a stopped track is not a paused one.
    b.resumeMusic();
    EXPECT_FALSE(Mix_PlayingMusic());
    b.setMusicVolume(0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
}

TEST_F(MixerTest, MissingFilesAreSilentAndToldOnce) {
    MixerAudioBackend b;
    b.start();
    if (!b.isOpen()) GTEST_SKIP() << "no audio driver";
    engine::LogCapture logs;
    b.playEffect(1, "none.wav", false, 1, 0, 1);
    b.playEffect(2, "none.wav", false, 1, 0, 1);
    b.playMusic("none.mp3", true);
    EXPECT_EQ(b.channelOf(1), -1);
    EXPECT_FALSE(Mix_PlayingMusic());
    int told = 0;
    // Each match adds one, so this counts the log lines naming the file. Two effects asked for it,
    // but only one line may appear.
    for (const auto& l : logs.lines()) told += l.text.find("none.wav") != std::string::npos;
    EXPECT_EQ(told, 1);
}

// The settings' sound switch ends the audio engine; the other boxes and the sliders go on calling
// it, and switching sound on plays the music again.
TEST_F(MixerTest, CallsAfterTheEndStartTheDeviceAgainAndPlay) {
    auto backend = std::make_unique<MixerAudioBackend>();
    // The engine takes ownership below; this pointer stays usable until TearDown clears the
    // backend.
    MixerAudioBackend* b = backend.get();
    auto& audio = engine::AudioEngine::shared();
    audio.setBackend(std::move(backend));
    audio.playBackgroundMusic("tone.wav", true);
    // Checked only after the first play, because no call to start() is made here and the engine
    // has to open the device when it is used.
    if (!b->isOpen()) GTEST_SKIP() << "no audio driver";
    audio.playEffect("tone.wav", true);
    audio.end();
    EXPECT_FALSE(b->isOpen());
    EXPECT_FALSE(Mix_PlayingMusic());

    // These calls reach an engine whose device is closed. They must neither fail nor stop the
    // music from starting again below.
    audio.pauseAllEffects();
    audio.resumeAllEffects();
    audio.stopBackgroundMusic();
    audio.setBackgroundMusicVolume(0.3f);
    audio.setEffectsVolume(0.7f);
    audio.preloadBackgroundMusic("tone.wav");
    audio.playBackgroundMusic("tone.wav", true);
    EXPECT_TRUE(b->isOpen());
    EXPECT_TRUE(Mix_PlayingMusic());
    const unsigned id = audio.playEffect("tone.wav", true);
    EXPECT_GE(b->channelOf(id), 0);
    audio.end();
}

TEST_F(MixerTest, WithoutADeviceTheEngineRunsSilently) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the text getenv returned. The old pointer is used
    // afterwards only to tell a variable that was unset from one that was empty.
    std::string saved = before ? before : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto backend = std::make_unique<MixerAudioBackend>();
    MixerAudioBackend* b = backend.get();
    auto& audio = engine::AudioEngine::shared();
    audio.setBackend(std::move(backend));
    unsigned id = audio.playEffect("tone.wav", true);
    EXPECT_FALSE(b->isOpen());
    audio.pauseAllEffects();
    // The engine keeps the state of its effects itself, so pausing is visible even though no
    // device holds a channel. The music check below rests on the same thing.
    EXPECT_EQ(audio.effectState(id), engine::AudioEngine::EffectState::Paused);
    audio.resumeAllEffects();
    audio.playBackgroundMusic("tone.wav", true);
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.end();
    // The backend goes while the made-up driver name is still set; the variable is then restored
    // for the tests that follow.
    audio.setBackend(nullptr);
    if (before) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
