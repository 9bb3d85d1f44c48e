#pragma once
// The settings popup of the menu: five on/off settings (sound, sound effects, music, the
// daily-bonus notification, chat messages), the music and effects volumes, the reset of progress
// and the Java side's consent form. Every change takes effect and is stored at once.
//
// A check box is a button whose selected face ("gui/chekboxnonfocus.png") shows "on"; its tag
// names its setting. The reset dialog opens over the menu, above this popup; while it (or any
// other popup of the menu) is open, this popup's controls do nothing.

#include <string>
#include <vector>

#include "app/graphics_base.h"
#include "engine/progress.h"

class SettingsScene : public GraphicsBase {
public:
    static constexpr float kWidth = 1133;
    static constexpr float kHeight = 720;
    static constexpr float kStartVolume = 0.5f;  // music and effects when sound comes back on

    // Check-box tags.
    static constexpr int kSound = 1;
    static constexpr int kSoundEffect = 2;
    static constexpr int kMusic = 3;
    static constexpr int kNotification = 4;
    static constexpr int kChat = 5;
    // Slider tags.
    static constexpr int kMusicVolume = 1;
    static constexpr int kEffectVolume = 2;

    static engine::Ref<SettingsScene> create() { return engine::create<SettingsScene>(); }
    bool init() override { return true; }

    // Fills the popup and returns it, for its opener to show.
    SettingsScene* getBackGroundLayer();
    // A new popup, filled, for its opener to show.
    static engine::Ref<SettingsScene> popup();
    void showSettingsScreen();
    // A check box and its label, showing the setting of its tag.
    void addCheckBox(float x, float y, const std::string& label, int tag);

    void selectedStateEvent(engine::Object* sender);
    void slidervalueChanged(engine::Slider* slider, float value);
    void menuCloseCallback(engine::Object* sender);
    void resetGame(engine::Object* sender);
    void showConsent(engine::Object* sender);

    // The check box of a tag, or null.
    engine::MenuItemImage* checkBox(int tag) const;

    engine::Ref<engine::Slider> musicSlider;
    engine::Ref<engine::Slider> effectSlider;

private:
    // Another popup of the menu (the reset dialog) lies over this one.
    bool covered() const;
    void addSettingLabel(float x, float y, const std::string& text);
    engine::Ref<engine::Slider> addSlider(float x, int tag, float value);
    // The setting of a check box's tag.
    static bool isOn(int tag);
    std::vector<engine::Ref<engine::MenuItemImage>> boxes_;
};
