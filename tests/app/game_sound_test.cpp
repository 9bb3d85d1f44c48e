/*
 * Plays sounds through gameSound by logical name or by file name, then reads the calls recorded by
 * AudioEngine to see which file was started and whether the switches let it through.
 */
#include "app/game_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio.h"
#include "support/engine_fixture.h"

namespace {

class SoundTest : public testing_support::EngineTest {
protected:
    // The recorder holds other calls too, such as music, so only the starts of sound effects are
    // kept, in call order.
    static std::vector<engine::AudioCall> played() {
        std::vector<engine::AudioCall> out;
        for (const auto& c : engine::AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play") out.push_back(c);
        return out;
    }
};

TEST_F(SoundTest, LogicalNamesPlayTheirFilesOnceFromSfx) {
    // Names must match exactly. "Bingo" with a capital and "bingo " with a trailing space are
    // unknown, and an unknown or empty name plays the click instead of staying silent.
    const std::pair<const char*, const char*> cases[] = {
        {"click1", "click_btn.mp3"},    {"click2", "click_btn.mp3"},
        {"welcome", "welcomenuvora.mp3"}, {"go", "go.mp3"},
        {"bingo", "gotit.mp3"},         {"nobingo", "invalidcall.mp3"},
        {"wrong", "invalidcall.mp3"},   {"over", "GameOver.mp3"},
        {"okbingo", "bingonoti.mp3"},   {"click", "click_btn.mp3"},
        {"unknown", "click_btn.mp3"},   {"", "click_btn.mp3"},
        {"Bingo", "click_btn.mp3"},     {"bingo ", "click_btn.mp3"},
    };
    for (const auto& [name, file] : cases) {
        // Cleared for each name, so the count of one covers this call alone.
        engine::AudioEngine::shared().clearCalls();
        gameSound::playEffect(name);
        const auto calls = played();
        ASSERT_EQ(calls.size(), 1u) << name;
        EXPECT_EQ(calls[0].file, std::string("sfx/") + file) << name;
        EXPECT_FALSE(calls[0].loop);
        EXPECT_EQ(calls[0].pitch, 1.0f);
        EXPECT_EQ(calls[0].pan, 0.0f);
        EXPECT_EQ(calls[0].gain, 1.0f);
    }
}

TEST_F(SoundTest, EffectsNeedBothSwitches) {
    struct Case {
        bool sound, effect, music;
        bool plays;
    };
    // The music switch is set against the expected result in each row: effects play with music
    // off, and music being on does not help when sound or effect is off.
    const Case cases[] = {
        {true, true, false, true},
        {true, false, true, false},
        {false, true, true, false},
        {false, false, true, false},
    };
    for (const auto& c : cases) {
        engine::AudioEngine::shared().clearCalls();
        gameSound::bSound = c.sound;
        gameSound::bEffect = c.effect;
        gameSound::bMusic = c.music;
        gameSound::playEffect("go");
        gameSound::playEffectFile("line1.mp3");
        const auto calls = played();
        // A silent case has no calls to index, so it ends here.
        if (!c.plays) {
            EXPECT_TRUE(calls.empty()) << c.sound << c.effect;
            continue;
        }
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].file, "sfx/go.mp3");
        EXPECT_EQ(calls[1].file, "sfx/line1.mp3");
    }
}

}  // namespace
