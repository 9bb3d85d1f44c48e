// The chat: its list takes every incoming line, and the chat buttons, badges and dialogs of the
// menu and both game screens reach the popup and the chat server's connection.

#include "app/java_callbacks.h"
#include "app/links.h"
#include "app/settings.h"
#include "game/game_screen_common.h"
#include "launch/subsystem_links.h"
#include "live/chat_adapter.h"
#include "live/bingo_main1.h"
#include "live/chat_popup.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"

namespace launch {

namespace {

engine::Ref<GraphicsBase> chatPopup() {
    auto popup = MorvaChat::create();
    if (popup) popup->getBackGroundLayer();
    return popup;
}

void connectChat() { VxAdapter::connectServer(0); }
int unreadLines() { return MorvaChat::nMessages; }

}  // namespace

void linkChat() {
    VxAdapter::gameServer = AppSettings::shared().chatHost;
    appLinks().chatLine = &MorvaChat::addLine;
    javaCallbacks::chatIsPrivate = [] { return MorvaChat::bPrivateMsg != 0; };

    MenuLinks& menu = BingoMenu::links();
    menu.resetPublicChat = &MorvaChat::enterPublicChat;
    menu.unreadMessages = &unreadLines;
    menu.connectChat = &connectChat;
    menu.disconnectChat = &VxAdapter::disconnectServer;
    menu.chatPopup = &chatPopup;

    GameLinks& game = gameLinks();
    game.unreadChatLines = &unreadLines;
    game.connectChat = &connectChat;
    game.chatPopup = [] {
        MorvaChat::showAds = 0;
        return chatPopup();
    };

    // The live game's chat is its table's.
    BingoMain1::links().enterTableChat = &MorvaChat::enterTableChat;

    DialogLinks& dialogs = ExitLayer::links();
    dialogs.disconnectChat = &VxAdapter::disconnectServer;
    dialogs.dropChatObserver = &MorvaChat::removeObserver;
}

}  // namespace launch
