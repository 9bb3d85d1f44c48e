#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio.h"
#include "engine/event_log.h"
#include "support/engine_fixture.h"

namespace {

using engine::AudioEngine;
using State = AudioEngine::EffectState;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Shortens each record to its kind and operation, in the order of the calls, so a whole run can be
// compared at once.
std::vector<std::string> ops(const AudioEngine& audio) {
    std::vector<std::string> out;
    for (const auto& c : audio.calls()) out.push_back(c.kind + " " + c.op);
    return out;
}

// Writes what it is asked into a list the test keeps.
struct FakeBackend : engine::AudioBackend {
    // The list is shared because the engine owns the backend and may destroy it; the test can
    // still read what was written during the shutdown.
    explicit FakeBackend(std::shared_ptr<std::vector<std::string>> into) : log(std::move(into)) {}
    void start() override { log->push_back("start"); }
    void shutdown() override { log->push_back("shutdown"); }
    // The two unnamed numbers are left out of the text. The gain is written by std::to_string, so
    // 1 appears as 1.000000.
    void playEffect(unsigned id, const std::string& file, bool loop, float, float, float gain) override {
        log->push_back("effect " + std::to_string(id) + " " + file + (loop ? " loop" : "") + " gain " +
                       std::to_string(gain));
    }
    void pauseEffects() override { log->push_back("pause effects"); }
    void resumeEffects() override { log->push_back("resume effects"); }
    void stopEffects() override { log->push_back("stop effects"); }
    void preloadMusic(const std::string& file) override { log->push_back("preload " + file); }
    void playMusic(const std::string& file, bool loop) override {
        log->push_back("music " + file + (loop ? " loop" : ""));
    }
    void pauseMusic() override { log->push_back("pause music"); }
    void resumeMusic() override { log->push_back("resume music"); }
    void stopMusic() override { log->push_back("stop music"); }
    void setMusicVolume(float v) override { log->push_back("music volume " + std::to_string(v)); }
    void setEffectsVolume(float v) override { log->push_back("effects volume " + std::to_string(v)); }

    std::shared_ptr<std::vector<std::string>> log;
};

class AudioTest : public testing_support::EngineTest {
protected:
    AudioEngine audio;
};

// Music and effects are paused and resumed separately. Resuming the music must leave a looping
// effect paused, and starting a new effect must not wake it either.
TEST_F(AudioTest, BackgroundPausesAllAndForegroundResumesOnlyTheMusic) {
    audio.playBackgroundMusic("sfx/bggame.mp3", true);
    unsigned looping = audio.playEffect("sfx/tick.mp3", true);
    audio.playEffect("sfx/click_btn.mp3");
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.effectState(looping), State::Playing);

    // To the background.
    audio.pauseBackgroundMusic();
    audio.pauseAllEffects();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.effectState(looping), State::Paused);

    // Back: the music only.
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.effectState(looping), State::Paused);

    // A later effect plays normally; the paused one waits for resumeAllEffects.
    unsigned later = audio.playEffect("sfx/go.mp3", true);
    EXPECT_NE(later, looping);
    EXPECT_EQ(audio.effectState(later), State::Playing);
    EXPECT_EQ(audio.effectState(looping), State::Paused);
    audio.resumeAllEffects();
    EXPECT_EQ(audio.effectState(looping), State::Playing);
    audio.stopAllEffects();
    EXPECT_EQ(audio.effectState(looping), State::Stopped);
    EXPECT_EQ(audio.effectState(later), State::Stopped);

    // Pausing, resuming or stopping all effects is one record, however many effects there are.
    EXPECT_EQ(ops(audio), (std::vector<std::string>{"music play", "sound play", "sound play", "music pause",
                                                    "sound pause-all", "music resume", "sound play",
                                                    "sound resume-all", "sound stop-all"}));
}

// The log writes a value in its shortest form that reads back the same, whole values too.
TEST_F(AudioTest, ALoggedValueIsItsShortestText) {
    const std::pair<float, const char*> cases[] = {
        {1, "1"},          {0, "0"},         {-0.0f, "-0"},     {-3, "-3"},
        {9999, "9999"},    {-9999, "-9999"}, {10000, "10000"},  {100000, "1e+05"},
        {0.1f, "0.1"},     {2.5f, "2.5"},    {1e-7f, "1e-07"},
    };
    for (const auto& [value, text] : cases) {
        engine::EventLog::shared().clear();
        audio.playEffect("sfx/click_btn.mp3", false, value);
        const auto events = engine::EventLog::shared().events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].fields.at(4), (std::pair<std::string, std::string>{"pitch", text})) << value;
    }
}

// Fields are compared as a list of pairs, so their order counts too. Numbers are written in short
// form, "1" and "0.5", and each new effect takes the next id.
TEST_F(AudioTest, EveryCallIsRecordedInTheEventLog) {
    unsigned id = audio.playEffect("sfx/click_btn.mp3");
    audio.playEffect("sfx/s7.mp3", false, 1.5f, -0.25f, 0.5f);
    audio.playBackgroundMusic("sfx/bggame.mp3", true);
    audio.setEffectsVolume(0.5f);
    audio.stopBackgroundMusic();

    auto events = engine::EventLog::shared().events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, "sound");
    EXPECT_EQ(events[0].fields, (Fields{{"op", "play"}, {"file", "sfx/click_btn.mp3"}, {"loop", "false"},
                                        {"id", std::to_string(id)}, {"pitch", "1"}, {"pan", "0"}, {"gain", "1"}}));
    EXPECT_EQ(events[1].fields, (Fields{{"op", "play"}, {"file", "sfx/s7.mp3"}, {"loop", "false"},
                                        {"id", std::to_string(id + 1)}, {"pitch", "1.5"}, {"pan", "-0.25"},
                                        {"gain", "0.5"}}));
    EXPECT_EQ(events[2].kind, "music");
    EXPECT_EQ(events[2].fields, (Fields{{"op", "play"}, {"file", "sfx/bggame.mp3"}, {"loop", "true"}}));
    EXPECT_EQ(events[3].kind, "sound");
    EXPECT_EQ(events[3].fields, (Fields{{"op", "volume"}, {"volume", "0.5"}}));
    EXPECT_EQ(events[4].kind, "music");
    EXPECT_EQ(events[4].fields, (Fields{{"op", "stop"}}));

    auto calls = audio.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].file, "sfx/s7.mp3");
    // 1.5, -0.25 and 0.5 are exact in binary, so the stored values can be compared without a
    // tolerance.
    EXPECT_EQ(calls[1].pitch, 1.5f);
    EXPECT_EQ(calls[1].pan, -0.25f);
    EXPECT_EQ(calls[1].gain, 0.5f);
    EXPECT_TRUE(calls[2].loop);
    audio.clearCalls();
    EXPECT_TRUE(audio.calls().empty());
}

// Only music that was playing when it was paused can be resumed. A preload, or a pause with
// nothing playing, leaves nothing to resume.
TEST_F(AudioTest, MusicStates) {
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.preloadBackgroundMusic("sfx/bggame.mp3");
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();  // nothing paused: nothing starts
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    audio.playBackgroundMusic("sfx/a.mp3", false);  // headless: plays until stopped
    // Replaces the first piece without a stop in between.
    audio.playBackgroundMusic("sfx/b.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.backgroundMusicFile(), "sfx/b.mp3");
    audio.stopBackgroundMusic();
    // Stopping is final: unlike a pause, it leaves nothing for resume to bring back.
    audio.resumeBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

// Values are held between 0 and 1, infinity included, while NaN is ignored and the last volume
// stays.
TEST_F(AudioTest, VolumesAreClampedAndKept) {
    EXPECT_EQ(audio.getBackgroundMusicVolume(), 1.0f);
    EXPECT_EQ(audio.getEffectsVolume(), 1.0f);
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {2.0f, 1.0f},
                                             {INFINITY, 1.0f}, {0.25f, 0.25f}};
    for (auto [set, want] : cases) {
        audio.setBackgroundMusicVolume(set);
        // Gives the effects the opposite value, so that a mix-up of the two volumes shows. It is
        // set second, so the last record is the one for the effects.
        audio.setEffectsVolume(1 - want);
        EXPECT_EQ(audio.getBackgroundMusicVolume(), want) << set;
        EXPECT_EQ(audio.calls().back().volume, 1 - want);
    }
    audio.setBackgroundMusicVolume(NAN);
    audio.setEffectsVolume(NAN);
    // These are left from the last row of the table: 0.25, and 1 - 0.25 = 0.75.
    EXPECT_EQ(audio.getBackgroundMusicVolume(), 0.25f);
    EXPECT_EQ(audio.getEffectsVolume(), 0.75f);
}

TEST_F(AudioTest, EndStopsEverythingAndTheNextCallStartsAgain) {
    auto log = std::make_shared<std::vector<std::string>>();
    audio.setBackend(std::make_unique<FakeBackend>(log));
    audio.setBackgroundMusicVolume(0.5f);
    audio.setEffectsVolume(0.25f);
    audio.playBackgroundMusic("sfx/bggame.mp3", true);
    unsigned first = audio.playEffect("sfx/tick.mp3", true);
    // Stops the effects and then the music before it shuts the backend down. The volumes outlive
    // this, and the next start sends them to the backend again.
    audio.end();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.effectState(first), State::Stopped);
    EXPECT_EQ(audio.getEffectsVolume(), 0.25f);

    // No explicit restart is needed: this call starts the backend, which must have its volumes
    // before the effect is played.
    unsigned second = audio.playEffect("sfx/go.mp3");
    EXPECT_GT(second, first) << "ids are not reused after end";
    EXPECT_EQ(*log, (std::vector<std::string>{
                        "start", "music volume 1.000000", "effects volume 1.000000",  // started by the first call
                        "music volume 0.500000", "effects volume 0.250000", "music sfx/bggame.mp3 loop",
                        "effect " + std::to_string(first) + " sfx/tick.mp3 loop gain 1.000000",
                        "stop effects", "stop music", "shutdown",
                        // started again, with the volumes set before
                        "start", "music volume 0.500000", "effects volume 0.250000",
                        "effect " + std::to_string(second) + " sfx/go.mp3 gain 1.000000"}));
    EXPECT_EQ(ops(audio).back(), "sound play");
    // The end itself is recorded just before the play that follows it.
    EXPECT_EQ(ops(audio)[ops(audio).size() - 2], "sound end");

    // Every operation reaches the backend.
    log->clear();
    audio.preloadBackgroundMusic("sfx/bggame.mp3");
    audio.playBackgroundMusic("sfx/bggame.mp3", false);
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    audio.stopBackgroundMusic();
    audio.pauseAllEffects();
    audio.resumeAllEffects();
    audio.stopAllEffects();
    audio.setBackend(nullptr);  // the old one is shut down
    // The first "stop effects" comes from stopAllEffects. The second, with "stop music" and
    // "shutdown", comes from taking the backend away, although nothing is playing any more.
    EXPECT_EQ(*log, (std::vector<std::string>{"preload sfx/bggame.mp3", "music sfx/bggame.mp3", "pause music",
                                              "resume music", "stop music", "pause effects", "resume effects",
                                              "stop effects", "stop effects", "stop music", "shutdown"}));
    // Headless again: still recorded.
    audio.playEffect("sfx/go.mp3");
    EXPECT_EQ(ops(audio).back(), "sound play");
}

// Compares addresses, since two separate engines in the same state would look alike by their
// values.
TEST(AudioShared, IsOneInstance) { EXPECT_EQ(&AudioEngine::shared(), &AudioEngine::shared()); }

}  // namespace
