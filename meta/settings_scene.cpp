#include "meta/settings_scene.h"

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "engine/audio.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/store.h"
#include "meta/exit_layer.h"

using engine::Object;
using engine::Ref;

namespace {

constexpr const char* kBoxOff = "gui/chekbox.png";
constexpr const char* kBoxOn = "gui/chekboxnonfocus.png";

// Sets the face explicitly instead of flipping it, so repeated calls with the same value are
// harmless.
void showState(engine::MenuItem* box, bool on) {
    if (!box) return;
    if (on)
        box->selected();
    else
        box->unselected();
}

}  // namespace

Ref<SettingsScene> SettingsScene::popup() {
    auto settings = create();
    if (settings) settings->getBackGroundLayer();
    return settings;
}

// init() sets nothing up, so a created popup stays empty until its opener calls this.
SettingsScene* SettingsScene::getBackGroundLayer() {
    showSettingsScreen();
    return this;
}

void SettingsScene::showSettingsScreen() {
    // Comes first: the controls below are placed on the base layer, and the consent button's
    // position is computed from nWidth.
    initBase(kWidth, kHeight);
    const gameData& d = *gameData::getData();
    addGraphics(0, 0, "popupbg.png");
    addButton(1087, -23, "closebutton.png", "closebutton.png", "closebutton.png", this,
              &SettingsScene::menuCloseCallback);
    addGraphics(478, 75, "settingtext.png");

    addCheckBox(175, 220, "Sound", kSound);
    addCheckBox(675, 220, "Notification", kNotification);
    addCheckBox(175, 310, "Sound Effect", kSoundEffect);
    addCheckBox(675, 310, "Chat Message", kChat);
    addCheckBox(175, 400, "Music", kMusic);

    addLabel(695, 405, "Reset Game", fontname, static_cast<float>(fontUnit(2.0 / 3)))
        ->setColor(engine::Color3B::white());
    addButton(860, 355, "resetgame1.png", "resetgame2.png", "resetgame2.png", this,
              &SettingsScene::resetGame);

    addSettingLabel(175, 510, "Music Vol");
    musicSlider = addSlider(425, kMusicVolume, d.musicVolume);
    engine::log("Music vol: %f", static_cast<double>(d.musicVolume));
    addSettingLabel(675, 510, "Effect Vol");
    effectSlider = addSlider(925, kEffectVolume, d.effectVolume);

    addButton(static_cast<float>(nWidth / 2 - 75), 595, "gui/consent.png", "gui/consent.png",
              "gui/consent.png", this, &SettingsScene::showConsent);
}

// All labels share one 300 x 70 right-aligned box, so texts of different length end at the same
// distance from the control beside them.
void SettingsScene::addSettingLabel(float x, float y, const std::string& text) {
    auto label = engine::Label::create(text, fontname, static_cast<float>(fontUnit(2.0 / 3)),
                                       engine::Size(300, 70), engine::TextHAlign::Right,
                                       engine::TextVAlign::Top);
    label->setPosition(layoutPoint(x, y));
    label->setColor(engine::Color3B::white());
    addNode(label, nullptr);
}

// The box goes 200 to the right of the label's x and 55 less in y: "Sound" at (175, 220) gets its
// box at (375, 165). Keeping the box in boxes_ is what lets checkBox() find it by tag.
void SettingsScene::addCheckBox(float x, float y, const std::string& label, int tag) {
    addSettingLabel(x, y, label);
    auto box = addButton(x + 200, y - 55, kBoxOff, kBoxOn, kBoxOn, this,
                         &SettingsScene::selectedStateEvent);
    box->setTag(tag);
    showState(box.get(), isOn(tag));
    boxes_.push_back(box);
}

Ref<engine::Slider> SettingsScene::addSlider(float x, int tag, float value) {
    auto slider = engine::Slider::create("gui/Trackslider.png", "gui/Progressslider.png",
                                         "gui/Thumbslider.png");
    slider->setMinimumValue(0);
    slider->setMaximumValue(1);
    // Set after the range, and before the callback is attached, so that showing the stored volume
    // can't run slidervalueChanged() and store it again.
    slider->setValue(value);
    slider->setAnchorPoint({0.5f, 1});
    slider->setPosition(layoutPoint(x, 480));
    slider->setTag(tag);
    slider->setCallback(engine::weakCall(this, &SettingsScene::slidervalueChanged));
    addNode(slider, nullptr);
    return slider;
}

// Searches check boxes only; slider tags reuse the numbers 1 and 2, so a tag alone doesn't tell
// the two kinds of control apart.
engine::MenuItemImage* SettingsScene::checkBox(int tag) const {
    for (const auto& box : boxes_)
        if (box->getTag() == tag) return box.get();
    return nullptr;
}

// This popup is itself one of the owner's open popups, so a count of 1 means nothing lies above it
// and 2 or more means it is covered. Without an owner it counts as uncovered.
bool SettingsScene::covered() const {
    const GraphicsBase* owner = ownerLayer.get();
    return owner && owner->openPopupCount() > 1;
}

bool SettingsScene::isOn(int tag) {
    const gameData& d = *gameData::getData();
    switch (tag) {
        case kSound: return d.bSoundOn;
        case kSoundEffect: return d.bSoundEffectOn;
        case kMusic: return d.bMusicOn;
        case kNotification: return d.nBonusNoti != 0;  // any stored value but 0
        case kChat: return d.bShowChat;
        default: return false;
    }
}

// Flips the setting named by the sender's tag, applies it, then redraws the box and saves. An
// unknown tag leaves early, without a redraw or a save.
void SettingsScene::selectedStateEvent(Object* sender) {
    auto* box = dynamic_cast<engine::MenuItem*>(sender);
    if (!box) return;
    const int tag = box->getTag();
    if (covered()) {
        // The tap was meant for the dialog above: the box keeps showing its setting.
        showState(box, isOn(tag));
        return;
    }
    gameData& d = *gameData::getData();
    auto& store = engine::KeyValueStore::shared();
    auto& audio = engine::AudioEngine::shared();
    switch (tag) {
        case kSound:
            d.bSoundOn = !d.bSoundOn;
            store.setBool("sound", d.bSoundOn);
            // gameSound keeps its own copy of the flag, which has to follow gameData on each
            // change.
            gameSound::bSound = d.bSoundOn;
            if (d.bSoundOn) {
                audio.preloadBackgroundMusic(gameSound::pref + gameSound::kMusicFile);
                audio.setEffectsVolume(kStartVolume);
                audio.setBackgroundMusicVolume(kStartVolume);
                // Sound and music are separate settings: turning sound on must not start music the
                // player has switched off.
                if (d.bMusicOn) gameSound::restartMusic();
            } else {
                audio.end();
            }
            break;
        case kSoundEffect:
            d.bSoundEffectOn = !d.bSoundEffectOn;
            store.setBool("soundeffect", d.bSoundEffectOn);
            gameSound::bEffect = d.bSoundEffectOn;
            if (d.bSoundEffectOn)
                audio.resumeAllEffects();
            else
                audio.pauseAllEffects();
            break;
        case kMusic:
            d.bMusicOn = !d.bMusicOn;
            store.setBool("music", d.bMusicOn);
            gameSound::bMusic = d.bMusicOn;
            // Called for both directions, after gameSound::bMusic already holds the new value.
            gameSound::restartMusic();
            break;
        // A stored 3 becomes 0 and the next tap gives 1, so the earlier value doesn't come back.
        case kNotification:
            // Whatever non-zero value was stored showed on, so it turns off.
            d.nBonusNoti = d.nBonusNoti != 0 ? 0 : 1;
            javaInvoke::updateNotification(d.nBonusNoti);
            break;
        case kChat:
            // Has no key of its own and nothing to notify; the d.save() below is what stores it.
            d.bShowChat = !d.bShowChat;
            break;
        default:
            return;
    }
    // Reads the setting back after the change, so the face shows what was really set, whatever the
    // tap itself did to it.
    showState(box, isOn(tag));
    d.save();
}

// Serves both sliders and tells them apart by tag; a tag that is neither changes nothing.
void SettingsScene::slidervalueChanged(engine::Slider* slider, float value) {
    if (!slider) return;
    gameData& d = *gameData::getData();
    const bool music = slider->getTag() == kMusicVolume;
    if (covered()) {
        // Puts the thumb back to the volume still in force, since the drag has already moved it.
        slider->setValue(music ? d.musicVolume : d.effectVolume);
        return;
    }
    auto& store = engine::KeyValueStore::shared();
    auto& audio = engine::AudioEngine::shared();
    if (music) {
        d.musicVolume = value;
        store.setFloat("musicvol", value);
        audio.setBackgroundMusicVolume(value);
    } else if (slider->getTag() == kEffectVolume) {
        d.effectVolume = value;
        store.setFloat("effectvol", value);
        audio.setEffectsVolume(value);
    }
}

void SettingsScene::menuCloseCallback(Object*) {
    if (covered()) return;
    closePopup();
}

// Needs the owner, unlike the other handlers: the dialog is opened by the menu and not by this
// popup. Once it is open, covered() turns true and blocks a second one.
void SettingsScene::resetGame(Object*) {
    GraphicsBase* menu = ownerLayer.get();
    if (!menu || covered()) return;
    // Over the menu, above this popup; the outcome is the dialog's.
    auto dialog = ExitLayer::create();
    // The dialog is filled before it is shown, and is given the menu as the screen it acts for.
    dialog->getResetScreenLayer(menu, 1);
    menu->openPopup(dialog);
}

void SettingsScene::showConsent(Object*) {
    if (covered()) return;
    javaInvoke::ShowConsent();
}
