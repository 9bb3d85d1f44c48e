// The ways into and out of the live game that the launch fills: the menu's live and friends
// buttons, and the dialogs that act on the live screen.

#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"
#include "live_fixture.h"

namespace {

using namespace live_testing;

class LiveLinksTest : public LiveGameTest {
protected:
    // The menu, then one of its live buttons.
    void fromTheMenu(void (BingoMenu::*button)(engine::Object*)) {
        player().strUuid = "me-1";
        auto scene = BingoMenu::scene();
        director().runWithScene(scene);
        director().stepFrame();
        auto* menu = runningScreen<BingoMenu>();
        ASSERT_NE(menu, nullptr);
        (menu->*button)(nullptr);
        director().advance(1);
        game = Ref<BingoMain1>(runningScreen<BingoMain1>());
        ASSERT_TRUE(game) << runningName();
    }
};

TEST_F(LiveLinksTest, TheLiveButtonOpensThePublicTables) {
    fromTheMenu(&BingoMenu::playLiveCallback);
    EXPECT_EQ(BingoMain1::liveGamePG, 1);
    EXPECT_EQ(ticketDetails::localTicket, 0);
    EXPECT_FALSE(game->bPrivateGame);
    EXPECT_EQ(cmdOf(connect()), "pg");
}

TEST_F(LiveLinksTest, TheFriendsButtonOpensAGameWithFriends) {
    fromTheMenu(&BingoMenu::playFriendsCallback);
    EXPECT_EQ(BingoMain1::liveGamePG, 0);
    EXPECT_TRUE(game->bPrivateGame);
    EXPECT_EQ(cmdOf(connect()), "init_game");
}

TEST_F(LiveLinksTest, TheNewGameNoticeAsksForTheNextTicket) {
    seatAtTable();
    player().strHostPlId = "p1";
    deliver(R"({"cmd":"new_game","game_id":"table1-2","host_pl_id":"p1"})");
    EXPECT_TRUE(player().bNewGame);
    EXPECT_TRUE(engine::KeyValueStore::shared().getBool("newgame"));
    auto* notice = dynamic_cast<ExitLayer*>(game->getChildByName("ExitLayer"));
    ASSERT_NE(notice, nullptr);
    notice->newGameStart(nullptr);
    EXPECT_EQ(cmdOf(nextRequest()), "newticket");
    EXPECT_FALSE(game->bDialogOpen);
}

}  // namespace
