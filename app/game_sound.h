#pragma once
// The three sound switches and short effects played by logical name or by file name.
// Screens that play a file themselves build gameSound::pref + file and test only bSound (and
// bMusic for music).

#include <string>

class gameSound {
public:
    // One record in game_sound.cpp, which resetStatics puts back: all on.
    static bool& bSound;   // master switch ("sound")
    static bool& bEffect;  // effects ("soundeffect")
    static bool& bMusic;   // music ("music")
    static void resetStatics();
    static const std::string pref;  // "sfx/", the folder of every sound file

    // The file of a logical effect name; unknown names give the click.
    static const char* fileForEffect(const std::string& name);
    // Plays pref + the effect's file once, when effects and sound are both on.
    static void playEffect(const std::string& name);
    // Plays pref + file once, when effects and sound are both on.
    static void playEffectFile(const std::string& file);

    static constexpr const char* kMusicFile = "bggame.mp3";  // the one background music
    // Stops the background music, then plays pref + kMusicFile looping when music and sound are
    // both on.
    static void restartMusic();
};
