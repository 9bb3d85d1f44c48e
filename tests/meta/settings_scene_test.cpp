// The settings popup, opened from the menu's settings button as a player opens it: its boxes
// show and switch the stored settings, its sliders the volumes, and its reset asks over the menu.

#include "meta/settings_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;
using Lines = std::vector<std::string>;

// The looped track expected in the call log whenever music starts. It is a std::string so that the
// expected lines can be joined with + from plain literals.
const std::string kMusic = "sfx/bggame.mp3";

// Tests act through taps and drags sent to the director, then read the outcome from gameData, the
// store, the audio call list and the event log. The helpers look the menu and popup up again on
// each call, so they follow the screen as it changes.
class SettingsPopupTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    LogCapture logged;
    Lines left;  // screens the reset led to

    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        // A failed open ends SetUp here, and the test body is then skipped.
        ASSERT_TRUE(tempStore.open("nuvora-settings-"));
        Random::shared().seed(7);
        // Replaces the scene the exit dialog leads to with a named blank one and records each
        // request, so a test can tell both that the menu was left and how often.
        ExitLayer::links().themeScene = [this] {
            left.push_back("ThemeScene");
            return testing_support::namedScreenScene("ThemeScene");
        };
    }

    static gameData& data() { return *gameData::getData(); }
    static KeyValueStore& store() { return KeyValueStore::shared(); }
    static BingoMenu* menu() { return runningScreen<BingoMenu>(); }

    // The menu (the run's first entry, so nothing opens by chance), then its settings button.
    static SettingsScene* open() {
        // Set before the scene is built. If the tap or the popup fails, the result is null,
        // because an ASSERT in tapImage leaves only that helper.
        BingoMenu::isFirst = true;
        director().runWithScene(BingoMenu::scene());
        tapImage("setting_icon.png");
        return popup();
    }
    // The first SettingsScene among the menu's direct children, or null when the menu isn't
    // running or the popup is closed. Tests rely on the null to see that closing removed it.
    static SettingsScene* popup() {
        BingoMenu* m = menu();
        if (!m) return nullptr;
        for (const auto& child : m->getChildren())
            if (auto* s = dynamic_cast<SettingsScene*>(child.get())) return s;
        return nullptr;
    }
    // Raw pointers into the menu's children, valid only while the menu keeps those dialogs; fetch
    // the list again after a tap that may close one.
    static std::vector<ExitLayer*> dialogs() {
        std::vector<ExitLayer*> out;
        if (BingoMenu* m = menu())
            for (const auto& child : m->getChildren())
                if (auto* d = dynamic_cast<ExitLayer*>(child.get())) out.push_back(d);
        return out;
    }
    // `nth` counts from 0, so at least nth + 1 matches are needed. A failed ASSERT records the
    // failure and returns to the caller, which carries on.
    static void tapImage(const std::string& picture, size_t nth = 0) {
        auto found = findShown(Match::Picture, picture, true);
        ASSERT_GT(found.size(), nth) << picture;
        director().tap(hitPoint(found[nth]));
    }
    // Boxes are found by tag because several share the same two pictures. The tap still goes to
    // the box's place on screen, so a dialog lying above can take it.
    static void tapBox(int tag) {
        SettingsScene* s = popup();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->checkBox(tag), nullptr);
        director().tap(hitPoint(s->checkBox(tag)));
    }
    // The face a box shows now.
    static std::string face(int tag) {
        // Needs an open popup. A missing box gives an empty name, which fails the comparison
        // instead of crashing.
        auto* box = popup()->checkBox(tag);
        return box ? box->pictureName() : "";
    }
    // Turns each recorded call into one line, so that a test can compare kind, operation, file and
    // order at once. An end without a file reads "sound end", and a looped start reads "music play
    // sfx/bggame.mp3 loop".
    static std::vector<std::string> audio() {
        std::vector<std::string> out;
        for (const AudioCall& c : AudioEngine::shared().calls()) {
            std::string line = c.kind + " " + c.op;
            if (!c.file.empty()) line += " " + c.file;
            // Only music tells looping from playing once; a sound effect's line stops at its file.
            if (c.op == "play" && c.kind == "music") line += c.loop ? " loop" : " once";
            // Six decimals cut to four characters: 0.5 becomes "0.500000", then "0.50". Digits are
            // cut off, not rounded.
            if (c.op == "volume") line += " " + std::to_string(c.volume).substr(0, 4);
            out.push_back(line);
        }
        return out;
    }
    // Lists the arguments of each recorded call to `method`, one line per call. Field 0 holds the
    // method's name and the rest are joined with spaces. A call without arguments still adds an
    // empty line, so calls can be counted.
    static Lines javaCalls(const std::string& method) {
        Lines out;
        for (const Event& e : EventLog::shared().events()) {
            // The kind is tested first, so field 0 is read only for java events.
            if (e.kind != "java" || e.fields.at(0).second != method) continue;
            std::string line;
            for (size_t i = 1; i < e.fields.size(); ++i) line += (i > 1 ? " " : "") + e.fields[i].second;
            out.push_back(line);
        }
        return out;
    }
    // A drag along a slider from its left end to `fraction` of its width.
    static void slide(Slider* slider, float fraction) {
        const Rect box = slider->getWorldBoundingBox();
        // One unit inside the left edge, so that the touch lands on the slider and grabs it. The
        // grab alone already sets a value near 0, before the move brings it to the target.
        const Vec2 from(box.minX() + 1, box.midY());
        const Vec2 to(box.minX() + box.size.width * fraction, box.midY());
        // The same touch id in all three events makes them one drag.
        director().touchesBegan({Touch{1, from, from, from}});
        director().touchesMoved({Touch{1, to, from, from}});
        director().touchesEnded({Touch{1, to, to, from}});
    }
};

TEST_F(SettingsPopupTest, OpensOverTheMenuWithItsBoxesLabelsAndSliders) {
    // Set before opening, because the popup takes its faces and slider positions from these
    // values. Two boxes off and three on show both faces, and unequal volumes would reveal swapped
    // sliders.
    data().bSoundEffectOn = false;
    data().bShowChat = false;
    data().musicVolume = 0.25f;
    data().effectVolume = 0.75f;
    AudioEngine::shared().clearCalls();
    SettingsScene* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getName(), "SettingsScene");
    EXPECT_TRUE(menu()->bDialogOpen);
    EXPECT_EQ(s->nWidth, 1133);
    EXPECT_EQ(s->getPosition(), Vec2(74, 40)) << "centred on the menu";
    // The click is the only call from the menu's start to the open popup: showing the stored
    // volumes on the sliders must not send them to the audio engine.
    EXPECT_EQ(audio(), (std::vector<std::string>{"sound play sfx/click_btn.mp3"}));

    // x and y place the label; its box is derived from them. Mind the pictures: "chekboxnonfocus"
    // is the face of a setting that is on, "chekbox" of one that is off.
    const struct {
        int tag;
        const char* label;
        float x, y;
        const char* face;
    } boxes[] = {
        {SettingsScene::kSound, "Sound", 175, 220, "gui/chekboxnonfocus.png"},
        {SettingsScene::kNotification, "Notification", 675, 220, "gui/chekboxnonfocus.png"},
        {SettingsScene::kSoundEffect, "Sound Effect", 175, 310, "gui/chekbox.png"},
        {SettingsScene::kChat, "Chat Message", 675, 310, "gui/chekbox.png"},
        {SettingsScene::kMusic, "Music", 175, 400, "gui/chekboxnonfocus.png"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.label);
        MenuItemImage* box = s->checkBox(b.tag);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->pictureName(), b.face);
        // The box lies 200 right of its label's point and 55 above it in layout units: for Sound,
        // 175 and 220 give 375 and 165.
        EXPECT_EQ(box->getPosition(), s->layoutCentre(b.x + 200, b.y - 55, box->getContentSize()));
        auto labels = findShown(Match::Text, b.label, false);
        // The search for "Sound" must not count "Sound Effect", which is on screen too.
        ASSERT_EQ(labels.size(), 1u);
        auto* label = dynamic_cast<Label*>(labels[0]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getPosition(), s->layoutPoint(b.x, b.y));
        EXPECT_EQ(label->getDimensions(), Size(300, 70));
        EXPECT_EQ(label->getHorizontalAlignment(), TextHAlign::Right);
        EXPECT_FLOAT_EQ(label->getFontSize(), 42);  // 2/3 of a font unit
    }
    for (const char* text : {"Reset Game", "Music Vol", "Effect Vol"})
        EXPECT_EQ(findShown(Match::Text, text, false).size(), 1u) << text;
    for (const char* picture : {"popupbg.png", "settingtext.png", "closebutton.png",
                                "resetgame1.png", "gui/consent.png"})
        EXPECT_EQ(findShown(Match::Picture, picture, false).size(), 1u) << picture;

    ASSERT_NE(s->musicSlider, nullptr);
    EXPECT_FLOAT_EQ(s->musicSlider->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(s->effectSlider->getValue(), 0.75f);
    EXPECT_EQ(s->musicSlider->getMaximumValue(), 1);
    // Anchored at its top centre: x 425 and 925, its top 480 below the popup's top.
    EXPECT_EQ(s->musicSlider->getPosition(), s->layoutPoint(425, 480));
    EXPECT_EQ(s->effectSlider->getPosition(), s->layoutPoint(925, 480));
    EXPECT_EQ(s->musicSlider->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_TRUE(logged.contains("Music vol: 0.250000"));

    tapImage("gui/consent.png");
    // One call without arguments. The popup stays open after it, as the next tap needs its close
    // button.
    EXPECT_EQ(javaCalls("ShowConsent"), Lines{""});
    tapImage("closebutton.png");
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE(menu()->bDialogOpen);
}

// Each box switches its own setting and nothing else, stores it and shows it.
TEST_F(SettingsPopupTest, EachBoxSwitchesItsSettingAndStoresItAtOnce) {
    // `flag` is a pointer to member, so one loop can read whichever setting a case names. `mirror`
    // is the copy gameSound keeps, null for chat, which has none to compare.
    struct Case {
        int tag;
        const char* key;
        bool gameData::*flag;
        bool* mirror;
    };
    const Case cases[] = {
        {SettingsScene::kSound, "sound", &gameData::bSoundOn, &gameSound::bSound},
        {SettingsScene::kSoundEffect, "soundeffect", &gameData::bSoundEffectOn, &gameSound::bEffect},
        {SettingsScene::kMusic, "music", &gameData::bMusicOn, &gameSound::bMusic},
        {SettingsScene::kChat, "bshowchat", &gameData::bShowChat, nullptr},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // All four settings start on, so the first tap must give false and the second true,
        // leaving each case as it found things.
        for (bool expected : {false, true}) {
            // Taken before the tap, to show afterwards that the other three settings did not move.
            std::vector<bool> before;
            for (const Case& other : cases) before.push_back(data().*other.flag);
            tapBox(c.tag);
            EXPECT_EQ(data().*c.flag, expected);
            // The fallback is the opposite of the expected value, so a key that was never written
            // fails the check instead of passing by luck.
            EXPECT_EQ(store().getBool(c.key, !expected), expected);
            if (c.mirror) {
                EXPECT_EQ(*c.mirror, expected);
            }
            EXPECT_EQ(face(c.tag), expected ? "gui/chekboxnonfocus.png" : "gui/chekbox.png");
            for (size_t i = 0; i < std::size(cases); ++i) {
                if (cases[i].tag != c.tag) {
                    EXPECT_EQ(data().*cases[i].flag, before[i]) << cases[i].key;
                }
            }
        }
    }
    EXPECT_TRUE(menu()->bDialogOpen) << "the popup stays";
}

TEST_F(SettingsPopupTest, SoundOffEndsTheAudioAndOnRestartsTheMusicAtHalfVolume) {
    // Both differ from 0.5, so the half volume seen below can't have come from the sliders.
    data().musicVolume = 0.2f;
    data().effectVolume = 0.9f;
    open();
    auto& audioEngine = AudioEngine::shared();
    audioEngine.clearCalls();
    tapBox(SettingsScene::kSound);
    // Ending the engine is the only call; no separate music stop comes before it.
    EXPECT_EQ(audio(), (std::vector<std::string>{"sound end"}));
    EXPECT_FALSE(audioEngine.isBackgroundMusicPlaying());

    audioEngine.clearCalls();
    tapBox(SettingsScene::kSound);
    // Whatever the sliders say.
    EXPECT_EQ(audio(), (std::vector<std::string>{"music preload " + kMusic, "sound volume 0.50",
                                                 "music volume 0.50", "music stop",
                                                 "music play " + kMusic + " loop"}));
    EXPECT_TRUE(audioEngine.isBackgroundMusicPlaying());

    // With music off, sound on plays nothing.
    tapBox(SettingsScene::kMusic);
    // Sound goes off here and on again below. The log is cleared between the two taps, so only the
    // second one's calls are compared: preload and volumes remain, stop and play are gone.
    tapBox(SettingsScene::kSound);
    audioEngine.clearCalls();
    tapBox(SettingsScene::kSound);
    EXPECT_EQ(audio(), (std::vector<std::string>{"music preload " + kMusic, "sound volume 0.50",
                                                 "music volume 0.50"}));
}

TEST_F(SettingsPopupTest, MusicAndEffectsFollowTheirBoxesUnderTheSoundSwitch) {
    open();
    auto& audioEngine = AudioEngine::shared();
    // The order matters: each tap flips what earlier steps left, starting with everything on. Each
    // step's list must match in full, so an extra call fails as well.
    const struct {
        const char* name;
        int tag;
        std::vector<std::string> calls;
    } steps[] = {
        {"effects off", SettingsScene::kSoundEffect, {"sound pause-all"}},
        {"effects on", SettingsScene::kSoundEffect, {"sound resume-all"}},
        {"music off", SettingsScene::kMusic, {"music stop"}},
        {"music on", SettingsScene::kMusic, {"music stop", "music play " + kMusic + " loop"}},
        {"sound off", SettingsScene::kSound, {"sound end"}},
        // After the end: every call still goes through, and music waits for the sound.
        {"music off without sound", SettingsScene::kMusic, {"music stop"}},
        {"music on without sound", SettingsScene::kMusic, {"music stop"}},
        {"effects off without sound", SettingsScene::kSoundEffect, {"sound pause-all"}},
        {"effects on without sound", SettingsScene::kSoundEffect, {"sound resume-all"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        audioEngine.clearCalls();
        tapBox(step.tag);
        EXPECT_EQ(audio(), step.calls);
    }
    // Music was tapped four times and is on again, but sound was tapped once and stays off, so
    // nothing plays.
    EXPECT_FALSE(audioEngine.isBackgroundMusicPlaying());
    EXPECT_TRUE(data().bMusicOn);
    EXPECT_FALSE(data().bSoundOn);
}

TEST_F(SettingsPopupTest, NotificationBoxTurnsAnyStoredOnValueOff) {
    // The setting is an int, and anything but 0 counts as on. A stored 2 shows the on face, goes
    // to 0 at the first tap and to 1 at the second; the 2 does not come back.
    const struct {
        int stored;
        const char* face;
        std::vector<int> afterTaps;
    } cases[] = {
        {1, "gui/chekboxnonfocus.png", {0, 1}},
        {0, "gui/chekbox.png", {1, 0}},
        {2, "gui/chekboxnonfocus.png", {0, 1}},
        {-1, "gui/chekboxnonfocus.png", {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case needs a popup built from its own stored value, and an event log without the
        // calls of the case before.
        director().reset();
        EventLog::shared().clear();
        data().nBonusNoti = c.stored;
        open();
        EXPECT_EQ(face(SettingsScene::kNotification), c.face);
        Lines told;
        for (int value : c.afterTaps) {
            tapBox(SettingsScene::kNotification);
            EXPECT_EQ(data().nBonusNoti, value);
            // The fallback -7 is a value no tap writes, so a missing key can't pass.
            EXPECT_EQ(store().getInt("bonusnoti", -7), value) << "saved";
            EXPECT_EQ(face(SettingsScene::kNotification),
                      value ? "gui/chekboxnonfocus.png" : "gui/chekbox.png");
            told.push_back(std::to_string(value));
        }
        // Each tap reports its new value once and in order: a stored 1 gives "0", then "1".
        EXPECT_EQ(javaCalls("setBonusNotification"), told);
    }
}

TEST_F(SettingsPopupTest, SlidersStoreAndApplyTheirVolumeOnEveryChange) {
    SettingsScene* s = open();
    auto& audioEngine = AudioEngine::shared();
    slide(s->musicSlider.get(), 0.8f);
    EXPECT_NEAR(data().musicVolume, 0.8f, 0.01f);
    // Compared with the value in memory rather than with 0.8, because the drag lands only near its
    // target while the stored copy must agree closely.
    EXPECT_NEAR(store().getFloat("musicvol"), data().musicVolume, 1e-6);
    EXPECT_NEAR(audioEngine.getBackgroundMusicVolume(), data().musicVolume, 1e-6);
    EXPECT_FLOAT_EQ(data().effectVolume, 0.5f) << "the other volume stays";

    audioEngine.clearCalls();
    slide(s->effectSlider.get(), 0.3f);
    EXPECT_NEAR(data().effectVolume, 0.3f, 0.01f);
    EXPECT_NEAR(store().getFloat("effectvol"), data().effectVolume, 1e-6);
    EXPECT_NEAR(audioEngine.getEffectsVolume(), data().effectVolume, 1e-6);
    // Counts volume calls for the whole drag: one when the touch grabs the left end, one when it
    // moves to 0.3, none when it lifts.
    size_t changes = 0;
    for (const auto& c : audioEngine.calls()) changes += c.op == "volume" ? 1 : 0;
    EXPECT_EQ(changes, 2u) << "the grab and the move each write";

    // After the audio engine was ended the sliders still work.
    tapBox(SettingsScene::kSound);
    slide(s->musicSlider.get(), 0.5f);
    EXPECT_NEAR(store().getFloat("musicvol"), 0.5f, 0.01f);
}

// A new run reads what the popup stored, whether or not anything else saved.
TEST_F(SettingsPopupTest, ChangesSurviveARestart) {
    SettingsScene* s = open();
    // Each box is tapped once from its starting on state, so all five must come back off.
    for (int tag : {SettingsScene::kSound, SettingsScene::kSoundEffect, SettingsScene::kMusic,
                    SettingsScene::kNotification, SettingsScene::kChat})
        tapBox(tag);
    slide(s->musicSlider.get(), 0.9f);
    slide(s->effectSlider.get(), 0.1f);
    // Copied out before the instance is dropped, so that the exact value the drag reached can be
    // compared after the restart.
    const float music = data().musicVolume;
    // The scenes go first, then the data, then the store is reopened. Only after that does data()
    // run again, so what it returns has to come from what was stored.
    director().reset();
    gameData::resetInstance();
    ASSERT_TRUE(tempStore.reopen());

    const gameData& next = data();
    EXPECT_FALSE(next.bSoundOn);
    EXPECT_FALSE(next.bSoundEffectOn);
    EXPECT_FALSE(next.bMusicOn);
    EXPECT_EQ(next.nBonusNoti, 0);
    EXPECT_FALSE(next.bShowChat);
    EXPECT_FLOAT_EQ(next.musicVolume, music);
    EXPECT_NEAR(next.effectVolume, 0.1f, 0.01f);
    // Opening again also proves that the popup shows the loaded values, not only that they were
    // read.
    SettingsScene* again = open();
    for (int tag : {SettingsScene::kSound, SettingsScene::kNotification, SettingsScene::kChat})
        EXPECT_EQ(face(tag), "gui/chekbox.png");
    EXPECT_FLOAT_EQ(again->musicSlider->getValue(), music);
}

TEST_F(SettingsPopupTest, ResetAsksOverTheMenuAndItsNoLeavesTheSettingsUsable) {
    // Differs from the level 1 a reset gives, so an unchanged 9 proves that No reset nothing.
    data().nPlayerLevel = 9;
    SettingsScene* s = open();
    tapImage("resetgame1.png");
    // Must stop the test on failure, since the next line takes the first element.
    ASSERT_EQ(dialogs().size(), 1u);
    ExitLayer* reset = dialogs()[0];
    EXPECT_EQ(reset->ownerLayer.get(), menu()) << "the menu's dialog, not the popup's";
    EXPECT_GT(reset->getLocalZOrder(), s->getLocalZOrder()) << "above the settings";
    EXPECT_EQ(reset->getPosition(), Vec2(247, 150)) << "centred on the menu";
    EXPECT_EQ(findShown(Match::Text, "Do you Want to Reset Game ?", false).size(), 1u);

    // Under the dialog the settings wait: a tap there switches nothing.
    tapBox(SettingsScene::kSound);
    tapBox(SettingsScene::kMusic);
    EXPECT_TRUE(data().bSoundOn);
    EXPECT_EQ(face(SettingsScene::kSound), "gui/chekboxnonfocus.png");
    slide(s->musicSlider.get(), 0.9f);
    EXPECT_FLOAT_EQ(data().musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(s->musicSlider->getValue(), 0.5f);
    tapImage("resetgame1.png");
    EXPECT_EQ(dialogs().size(), 1u) << "one question at a time";

    tapImage("nonormal.png");
    EXPECT_TRUE(dialogs().empty());
    // The same object as before: the popup waited under the dialog and was not built anew.
    ASSERT_EQ(popup(), s);
    // No closes the question alone. The flag covers the settings popup too and clears only when
    // that closes, as checked at the end.
    EXPECT_TRUE(menu()->bDialogOpen) << "the settings are still open";
    EXPECT_EQ(data().nPlayerLevel, 9);
    tapBox(SettingsScene::kSound);
    EXPECT_FALSE(data().bSoundOn) << "usable again";
    tapImage("closebutton.png");
    EXPECT_FALSE(menu()->bDialogOpen);
    EXPECT_TRUE(left.empty());
}

TEST_F(SettingsPopupTest, AConfirmedResetLeavesTheMenuForTheThemes) {
    data().nPlayerLevel = 9;
    data().nTheme = 3;
    open();
    tapImage("resetgame1.png");
    tapImage("yesnormal.png");
    // The data is reset as soon as Yes is tapped, before the player confirms the message that
    // follows.
    EXPECT_EQ(data().nPlayerLevel, 1);
    EXPECT_EQ(data().nTheme, 1);
    // The result is shown in a single dialog; the question does not stay beside it.
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(findShown(Match::Text, "Reset Done Successfully", false).size(), 1u);
    tapImage("oknormal.png");
    // One frame is enough for the link to be asked for the scene, exactly once. The longer run
    // below lets the change finish before the running scene's name is read.
    frames(1);
    EXPECT_EQ(left, Lines{"ThemeScene"});
    run(1);
    EXPECT_EQ(runningName(), "ThemeScene");
}

}  // namespace
