#include "app/game_sound.h"

#include "engine/audio.h"

namespace {

struct Switches {
    bool bSound = true;
    bool bEffect = true;
    bool bMusic = true;
};
Switches switches;

}  // namespace

bool& gameSound::bSound = switches.bSound;
bool& gameSound::bEffect = switches.bEffect;
bool& gameSound::bMusic = switches.bMusic;
const std::string gameSound::pref = "sfx/";

void gameSound::resetStatics() { switches = {}; }

namespace {

struct Effect {
    const char* name;
    const char* file;
};

// First match wins.
const Effect kEffects[] = {
    {"click1", "click_btn.mp3"},   {"click2", "click_btn.mp3"},
    {"welcome", "welcomenuvora.mp3"}, {"go", "go.mp3"},
    {"bingo", "gotit.mp3"},        {"nobingo", "invalidcall.mp3"},
    {"wrong", "invalidcall.mp3"},  {"over", "GameOver.mp3"},
    {"okbingo", "bingonoti.mp3"},
};

}  // namespace

const char* gameSound::fileForEffect(const std::string& name) {
    // Several names may share a file: "nobingo" and "wrong" both give invalidcall.mp3.
    for (const auto& e : kEffects)
        if (name == e.name) return e.file;
    return "click_btn.mp3";
}

void gameSound::playEffect(const std::string& name) { playEffectFile(fileForEffect(name)); }

void gameSound::playEffectFile(const std::string& file) {
    if (!bEffect || !bSound) return;
    engine::AudioEngine::shared().playEffect(pref + file, false, 1.0f, 0.0f, 1.0f);
}

void gameSound::restartMusic() {
    auto& audio = engine::AudioEngine::shared();
    // Runs whatever the switches say, so calling this after clearing bMusic or bSound silences the
    // music.
    audio.stopBackgroundMusic();
    if (bMusic && bSound) audio.playBackgroundMusic(pref + kMusicFile, true);
}
