// The ways into the live game's settings screen, and what it reaches.

#include "launch/subsystem_links.h"
#include "live/bingo_main1.h"
#include "live/user_info.h"
#include "meta/exit_layer.h"

namespace launch {

namespace {

engine::Ref<engine::Scene> settingsScene(int launch) {
    UserInfo::nLaunch = launch;
    return UserInfo::scene();
}

}  // namespace

void linkFriends() {
    BingoMain1::links().settingsScene = [](int launch, bool privateGame) {
        UserInfo::bPrivate = privateGame;
        return settingsScene(launch);
    };
    ExitLayer::links().liveSettingsScene = &settingsScene;
    // The same help page as the options panel's; linkMeta has filled it by now.
    UserInfo::links().friendsHelpPopup = ExitLayer::links().friendsHelpPopup;
}

}  // namespace launch
