// The ways into the live game's settings screen, and what it reaches.

#include "launch/subsystem_links.h"
#include "live/bingo_main1.h"
#include "live/user_info.h"
#include "meta/exit_layer.h"
#include "meta/help_scene.h"

namespace launch {

void linkFriends() {
    BingoMain1::links().settingsScene = [](int launch, bool privateGame) {
        return UserInfo::scene(launch, privateGame);
    };
    ExitLayer::links().liveSettingsScene = [](int launch) { return UserInfo::scene(launch); };
    UserInfo::links().friendsHelpPopup = &HelpScene::friendsHelpPopup;
}

}  // namespace launch
