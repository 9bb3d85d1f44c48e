// The live round as a player plays it: the screen's set-up, the server's ticket, daubs, claims
// and their settling, the prize list, and the end of a game with its credit.

#include "app/network_error_layer.h"
#include "meta/exit_layer.h"
#include "live_fixture.h"

namespace {

using namespace live_testing;

class RoundTest : public LiveGameTest {
protected:
    callItem* entry(int kind) const {
        for (const auto& e : game->prizeLayer->prizeList)
            if (e->type == kind) return e.get();
        return nullptr;
    }
    static std::string claimConf(bool accepted, const std::string& code, const std::string& who) {
        return std::string(R"({"cmd":"claimconf","data":{"flag":)") + (accepted ? "true" : "false") +
               R"(,"claim_id":")" + code + R"(","name":"Bo","bingo_name":")" + code +
               R"(","pl_id":")" + who + R"("},"bingo":[]})";
    }
};

TEST_F(RoundTest, TheScreenAtAPublicTableBeforeAnyTicket) {
    player().strUuid = "me-1";
    startGame(1);
    EXPECT_EQ(status(), "Game: Disconnected");
    EXPECT_EQ(game->statusLabel->getColor(), engine::Color3B::red());
    EXPECT_EQ(shownPictures("showtables.png"), 1u);
    EXPECT_EQ(shownPictures("mainsetting.png"), 1u);
    // These booster pictures must all be missing from the live screen.
    for (const char* booster : {"powerbg.png", "powerbox.png", "addbutton.png", "poweruncharged.png"})
        EXPECT_EQ(shownPictures(booster), 0u) << booster;
    EXPECT_EQ(game->prizesLabel->displayText(), "158");
    EXPECT_EQ(game->playersLabel->displayText(), "0");
    // All 90 numbers are still to come, as none has been called.
    EXPECT_EQ(game->numbersLeftLabel->displayText(), "90");
    EXPECT_EQ(shownPictures("call.png"), 0u) << "no ticket until the server deals one";
    EXPECT_TRUE(player().bGameLive);
    // The live flag is kept in the store as well as in the player, and both must be set.
    EXPECT_TRUE(engine::KeyValueStore::shared().getBool("game_live"));
}

TEST_F(RoundTest, TheServersTicketWithBlanksAndNumbersThatAreNone) {
    player().strUuid = "me-1";
    startGame(1);
    connect();
    // Set by hand, as this test answers neither a registration nor a join before it delivers the
    // ticket.
    game->bInGame = true;
    // The first row holds ten values for nine cells, with 91, -3 and abc among them as values that
    // are no ticket number. The second is short and has a bare 5, and the object in third place is
    // keyed r9.
    deliver(R"({"cmd":"newticket","state":true,"ticket_id":"t-1","nums":[],"ticket":[)"
            R"({"r1":["3","","21","0","45","91","-3","abc","88","77"]},)"
            R"({"r2":["12",5,"34"]},{"r9":["1","2"]},{"r3":["60"]}],"bingo":[]})");
    const ticketDetails& t = *game->tickets.at(0);
    std::vector<int> row0;
    for (const auto& c : t.rows[0]) row0.push_back(c->number);
    // An unusable value keeps its place as 0 and does not move the later ones: 88 is the ninth
    // value and stays in the ninth cell.
    EXPECT_EQ(row0, (std::vector<int>{3, 0, 21, 0, 45, 0, 0, 0, 88})) << "the tenth value is ignored";
    EXPECT_EQ(t.cellAt(1, 0)->number, 12);
    EXPECT_EQ(t.cellAt(1, 1)->number, 0) << "a number that is not a text is a blank";
    EXPECT_EQ(t.cellAt(2, 0)->number, 0) << "the third row is read as \"r3\" only";
    EXPECT_TRUE(t.cellAt(0, 5)->bFree);
    // Three rows of nine cells make 27: blanks are drawn with the same open tile as numbers.
    EXPECT_EQ(shownPictures("tile2.png"), 27u);
    // A blank takes no daub.
    tap(t.cellAt(0, 1)->button.get());
    EXPECT_EQ(t.cellAt(0, 1)->button.get()->getTag(), 0);
}

TEST_F(RoundTest, DaubsAnyNumberButNotWithoutTheServer) {
    seatAtTable();
    daub(45);
    EXPECT_TRUE(cellOf(45)->bMarked) << "a number not called yet takes a daub too";
    EXPECT_EQ(shownPictures("xp5.png"), 1u);
    // A second tap on a daubed cell takes the daub back.
    daub(45);
    EXPECT_FALSE(cellOf(45)->bMarked);

    server.drop(conn);
    ASSERT_TRUE(waitDisconnected());
    daub(21);
    // The tap is refused before the cell changes, so a daub is not shown while the connection is
    // down.
    EXPECT_FALSE(cellOf(21)->bMarked);
    EXPECT_EQ(shownTexts("Game server is not connected!"), 1u);
}

TEST_F(RoundTest, AValidClaimIsSentAndTheServerSettlesItOnce) {
    seatAtTable();
    player().strUuid = "stale-id";  // the server's id for the player is the one it gave now
    player().nCoin = 100;
    completeFirstLine();
    showClaims();
    EXPECT_EQ(shownPictures("cancel.png"), 1u);
    ASSERT_NE(claimButton(callItem::LINE1), nullptr);
    tap(claimButton(callItem::LINE1));
    const std::string claim = nextRequestOf("claim");
    EXPECT_NE(claim.find(R"("data":{"pl_id":"me-1","claim_id":"line1"})"), std::string::npos) << claim;
    EXPECT_FALSE(claimButton(callItem::LINE1)->isEnabled());
    EXPECT_EQ(entry(callItem::LINE1)->count, 1) << "the count waits for the server";

    deliver(R"({"cmd":"claim","data":{"claim_id":"line1","name":"Asha","bingo_name":"Line1",)"
            R"("pl_id":"me-1"}})");
    EXPECT_EQ(shownTexts("Your Line1 prize claim send"), 1u);
    director().advance(3.5);  // the claim's blink is over
    deliver(claimConf(true, "line1", "me-1"));
    EXPECT_EQ(player().nCoin, 175);
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("coin"), 175);
    EXPECT_EQ(shownTexts("You Got line1 prize 75 coins"), 1u);
    EXPECT_EQ(entry(callItem::LINE1)->state, PrizeLayer::kStateWon);
    EXPECT_EQ(timesPlayed("gotit.mp3"), 1u);
    // The same confirmation again credits nothing.
    deliver(claimConf(true, "line1", "me-1"));
    EXPECT_EQ(player().nCoin, 175);
    // Another player's win only says so, once the bubbles before it have had their time.
    deliver(claimConf(true, "line2", "p2"));
    director().advance(2 * GraphicsBase::kBubbleSeconds + 0.1);
    EXPECT_EQ(shownTexts("Bo Win line2 prize"), 1u);
    EXPECT_EQ(player().nCoin, 175);
}

TEST_F(RoundTest, ANegativeAmountCreditsNothing) {
    seatAtTable();
    player().nCoin = 100;
    deliver(R"({"cmd":"prize","bingo":[{"id":"line2","count":"1","amount":"-500"}]})");
    // The amount is brought up to 0 when the list is read, so no later step can subtract coins.
    EXPECT_EQ(entry(callItem::LINE2)->amount, 0);
    deliver(claimConf(true, "line2", "me-1"));
    EXPECT_EQ(player().nCoin, 100);
    // With an amount of 0 the message leaves out the coins part.
    EXPECT_EQ(shownTexts("You Got line2 prize"), 1u);
}

TEST_F(RoundTest, AnInvalidClaimLeavesTheButtonAndTheTicketOpen) {
    seatAtTable();
    // One number of the five in the row, so the screen's own check must turn the line claim down.
    call(3);
    daub(3);
    showClaims();
    tap(claimButton(callItem::LINE1));
    EXPECT_EQ(shownTexts("INVALID CALL!"), 1u);
    EXPECT_TRUE(claimButton(callItem::LINE1)->isEnabled());
    // The ticket's prizes are keyed by the kind's number written as text.
    EXPECT_EQ(game->tickets.at(0)->prizes.at(std::to_string(callItem::LINE1))->status, 3);
    director().advance(3);
    daub(21);
    EXPECT_TRUE(cellOf(21)->bMarked) << "a live ticket keeps taking daubs";
    game->newKeyRequest();
    EXPECT_EQ(cmdOf(nextRequestOf("newkey")), "newkey") << "no claim was sent";

    // The server refusing my claim marks the kind red.
    deliver(claimConf(false, "line1", "me-1"));
    EXPECT_EQ(shownTexts("Your line1 prize claim is Invalid OR No more Prizes!"), 1u);
    EXPECT_EQ(entry(callItem::LINE1)->state, PrizeLayer::kStateLost);
}

TEST_F(RoundTest, ThePrizeListFollowsTheServer) {
    seatAtTable();
    // Kinds the server leaves out get no claim button; a negative count is not listed.
    game->bInGame = true;
    // A mixed list: house has a negative count, bogus is no known kind, and early five is missing.
    // In bingogot the flags are the integer 1, the text "2" and the integer 4.
    deliver(R"({"cmd":"newticket","state":true,"ticket_id":"t-2","nums":[],"ticket":)" +
            ticketJson() +
            R"(,"bingo":[{"id":"line1","count":"2","amount":"50"},{"id":"house","count":"-4"},)"
            R"({"id":"bogus","count":"7"},{"id":"corner","count":"1","amount":"40"},)"
            R"({"id":"line2","count":"1"},{"id":"line3","count":"1"}],)"
            R"("bingogot":[{"claim_id":"line2","flag":1},{"claim_id":"line3","flag":"2"},)"
            R"({"claim_id":"corner","flag":4}]})");
    // Left in the list are line1, corner, line2 and line3; house and bogus are dropped.
    ASSERT_EQ(game->prizeLayer->prizeList.size(), 4u);
    // The total is 2 for line1, 7 for bogus and 1 each for corner, line2 and line3, which makes
    // 12. The unknown kind counts here although it is not listed.
    EXPECT_EQ(game->nPrizesLeft, 12) << "counts below 0 add nothing";
    EXPECT_EQ(entry(callItem::LINE2)->state, PrizeLayer::kStateWon);
    EXPECT_EQ(entry(callItem::LINE3)->state, 3) << "a flag that is not an integer is no state";
    EXPECT_EQ(entry(callItem::CORNER)->state, PrizeLayer::kStateOpen);
    EXPECT_FALSE(claimButton(callItem::CORNER)->isEnabled()) << "every bingogot entry disables";
    // The order matters: corner was checked as disabled just above, and showing the claim buttons
    // is what enables it again.
    showClaims();
    EXPECT_TRUE(claimButton(callItem::LINE1)->isVisible());
    EXPECT_TRUE(claimButton(callItem::LINE1)->isEnabled());
    EXPECT_FALSE(claimButton(callItem::FULLHOUSE)->isVisible());
    EXPECT_FALSE(claimButton(callItem::EARLY5)->isVisible());
    EXPECT_TRUE(claimButton(callItem::LINE2)->isVisible());
    // Shown but disabled, because line2 is already won even though its count is 1.
    EXPECT_FALSE(claimButton(callItem::LINE2)->isEnabled());
    EXPECT_TRUE(claimButton(callItem::CORNER)->isEnabled()) << "open with prizes left: enabled again";

    // Updates change the counts but not the total; a kind that runs out is disabled.
    deliver(R"({"cmd":"prize","bingo":[{"id":"line1","count":"0","amount":"50"}]})");
    EXPECT_EQ(entry(callItem::LINE1)->count, 0);
    // Two line1 prizes are gone, yet the total stays at the 12 taken from the ticket message.
    EXPECT_EQ(game->nPrizesLeft, 12);
    EXPECT_FALSE(claimButton(callItem::LINE1)->isEnabled());
}

TEST_F(RoundTest, EveryPrizeOfATableCanBeSeenInThePanel) {
    seatAtTable();  // the server lists all ten kinds
    ASSERT_EQ(game->prizeLayer->prizeList.size(), 10u);
    const engine::TableView& table = *game->prizeLayer->tableView;
    const engine::Rect seen = table.clipRect();
    for (const auto& e : game->prizeLayer->prizeList) {
        SCOPED_TRACE(e->name);
        const auto shown = engine::testing::findShown(engine::testing::Match::Text, e->name + "  1", false);
        ASSERT_EQ(shown.size(), 1u) << "its row is not shown";
        // The whole row, text and all, inside the panel's view: no scrolling needed to find it.
        const engine::Rect row = shown[0]->getParent()->getWorldBoundingBox();
        const engine::Rect text = shown[0]->getWorldBoundingBox();
        for (const engine::Rect& r : {row, text}) {
            EXPECT_GE(r.minY(), seen.minY() - 0.5f);
            EXPECT_LE(r.maxY(), seen.maxY() + 0.5f);
            EXPECT_GE(r.minX(), seen.minX() - 0.5f);
        }
        EXPECT_EQ(shown[0]->getParent()->getParent(), table.getContainer()) << "a row of the panel's table";
    }
}

TEST_F(RoundTest, AGameEndedByItsLastNumberAndByTheServerEndsAndIsCreditedOnce) {
    seatAtTable();
    // The credit is measured against the total before the round, not against a fixed number.
    const int xp = player().nXpTotal;
    for (int n : {3, 21}) {
        call(n);
        daub(n);
    }
    daub(90);  // never called: no credit for it
    // Calls the other 87 numbers, which with 3 and 21 makes 89, one short of the end.
    for (int n = 1; n <= 90; ++n)
        if (n != 3 && n != 21 && n != 90) call(n);
    EXPECT_EQ(player().nXpTotal, xp) << "not over before the last number";
    // The ninetieth call ends the game. The daub on 90 was made before its call but counts now, so
    // 3, 21 and 90 at 5 points each give 15.
    call(90);
    EXPECT_EQ(player().nXpTotal, xp + 15) << "three called numbers were daubed";
    deliver(R"({"cmd":"pgend","state":false,"bingo":true,"time":0})");
    // The total stays at xp + 15: the server's pgend for a game already over adds nothing,
    // whichever end comes first being the one that counts.
    EXPECT_EQ(player().nXpTotal, xp + 15) << "the server's end credits the same game again";
    EXPECT_EQ(player().nDaubTotal, 3);
    director().advance(3.1);
    EXPECT_EQ(timesPlayed("GameOver.mp3"), 1u);
    // Five more seconds give a second end message time to sound, had pgend started one.
    director().advance(5);
    EXPECT_EQ(timesPlayed("GameOver.mp3"), 1u) << "one end message";
}

TEST_F(RoundTest, NumbersReplayedToTheEndShowTheEndWithoutCredit) {
    std::string nums = "[";
    // Builds the texts "1" to "90" with a comma before all but the first; the closing bracket is
    // added where the list is passed on.
    for (int n = 1; n <= 90; ++n) nums += (n > 1 ? ",\"" : "\"") + std::to_string(n) + "\"";
    seatAtTable(nums + "]");
    // Replayed numbers count as called: 90 less 90 leaves 0.
    EXPECT_EQ(game->numbersLeftLabel->displayText(), "0");
    EXPECT_EQ(game->numbersLeftLabel->getColor(), engine::Color3B::red());
    director().advance(3.1);
    EXPECT_EQ(shownTexts("No more balls to draw, Game over!"), 1u);
    EXPECT_EQ(player().nXpTotal, 0);
}

TEST_F(RoundTest, TheHostsPauseButton) {
    player().strUuid = "me-1";
    player().strHostPlId = "h-1";
    // Listening starts before the screen is set up, so that no command goes unheard.
    auto commands = hear("gamecommand");
    startGame(0);
    connect();
    registered("init_game", "me-1");
    // The picture shows what a tap would do: resume while the game is stopped, pause once the
    // server reports it running.
    EXPECT_EQ(shownPictures("resume_game.png"), 1u);
    deliver(R"({"cmd":"state","flag":true})");
    EXPECT_EQ(shownPictures("pause_game.png"), 1u);
    deliver(R"({"cmd":"state","flag":false})");
    EXPECT_EQ(shownPictures("resume_game.png"), 1u);

    // Connected but not playing: the state stays, the command goes all the same.
    player().nGameState = 0;
    tap(game->pauseButton);
    EXPECT_EQ(player().nGameState, 0);
    // The whole list is compared, so this also proves that the tap posted one command and no
    // other.
    EXPECT_EQ(payloads(*commands), std::vector<std::string>{"restart"}) << "no ticket yet";
    player().nGameState = 1;
    tap(game->pauseButton);
    // From state 1 the tap moves on to 2, where from state 0 it changed nothing.
    EXPECT_EQ(player().nGameState, 2);
}

TEST_F(RoundTest, TheTablesButtonOpensTheListAgain) {
    seatAtTable();
    // At a public table the pause button's place is taken by the tables button, so the same member
    // opens the list here.
    tap(game->pauseButton);
    EXPECT_TRUE(BingoMain1::nPGListShown);
    EXPECT_EQ(cmdOf(nextRequest()), "pg");
}

TEST_F(RoundTest, ChoosingATableFromTheList) {
    player().strUuid = "me-1";
    startGame(1);
    connect();
    // Start times are set against the engine's clock, one half a minute ahead and one half a
    // minute past, so the test does not depend on when it runs.
    const long long now = engine::Clock::shared().nowSeconds();
    deliver(R"({"cmd":"pg","list":[{"gm_id":"table1","name":"Ruby","s":false,"count":1,"time":)" +
            std::to_string(now + 30) + R"(,"balls":0},{"gm_id":"table2","name":"Opal","s":true,)"
            R"("count":2,"time":)" + std::to_string(now - 30) + R"(,"balls":7}]})");
    // The cast gives null both when no child has that name and when it is of another type.
    auto* list = dynamic_cast<PGLayer*>(game->getChildByName("PGLayer"));
    ASSERT_NE(list, nullptr);
    auto* waiting = list->tableView->cellAtIndex(0);
    auto* running = list->tableView->cellAtIndex(1);
    ASSERT_TRUE(waiting && running);
    tap(waiting);
    EXPECT_EQ(shownTexts("Game is not started yet!"), 1u);
    // A table that has not started leaves the list open for another choice.
    EXPECT_EQ(popups("PGLayer"), 1u);
    tap(running);
    EXPECT_EQ(player().strPublicGameId, "table2");
    EXPECT_EQ(cmdOf(nextRequest()), "init_game");
    EXPECT_EQ(shownPictures("ticketcheck.png"), 1u);
    // The list closes over a short time, so its absence can be checked only after this.
    director().advance(0.6);
    EXPECT_EQ(popups("PGLayer"), 0u);
    EXPECT_FALSE(game->bDialogOpen);
}

TEST_F(RoundTest, ThePagesOfTheList) {
    player().strUuid = "me-1";
    startGame(1);
    connect();
    std::string list = R"({"cmd":"pg","list":[)";
    for (int i = 0; i < 8; ++i)
        list += std::string(i ? "," : "") + R"({"gm_id":"t)" + std::to_string(i) +
                R"(","name":"T","s":true,"count":0,"time":0,"balls":0})";
    deliver(list + "]}");
    auto* pg = dynamic_cast<PGLayer*>(game->getChildByName("PGLayer"));
    ASSERT_NE(pg, nullptr);
    // Reads the offset anew at each call, as it changes while a page turns.
    auto offset = [&] { return pg->tableView->getContentOffset().x; };
    pg->leftCallback(nullptr);
    EXPECT_EQ(offset(), 0) << "nothing left of the first page";
    pg->rightCallback(nullptr);
    pg->rightCallback(nullptr);  // while the first page turns: nothing
    director().advance(0.3);
    // Two calls in a row move the list by one page of 287, because the second came during the
    // turn.
    EXPECT_EQ(offset(), -287);
    for (int i = 0; i < 6; ++i) {
        pg->rightCallback(nullptr);
        director().advance(0.3);
    }
    // Of the six calls only two move the list, from -287 to -574 and then -861, which is three
    // page widths; the rest do nothing.
    EXPECT_EQ(offset(), -861) << "three pages at most, whatever the number of tables";
    pg->leftCallback(nullptr);
    director().advance(0.3);
    EXPECT_EQ(offset(), -574);
}

TEST_F(RoundTest, AfterALossThePlayerIsBackAtTheTableWithTheSameTicketAndDaubs) {
    seatAtTable();
    for (int n : {3, 21}) {
        call(n);
        daub(n);
    }
    // Daubed but never called, so the server cannot know of it; it tests that daubs come back from
    // the screen's own memory.
    daub(45);
    server.drop(conn);
    ASSERT_TRUE(waitDisconnected());
    auto* popup = dynamic_cast<NetworkErrorLayer*>(game->getChildByName("NetworkErrorLayer"));
    ASSERT_NE(popup, nullptr);
    popup->menuCloseCallback(nullptr);
    // Closing the popup starts the way back, but the new connection opens only after some seconds.
    director().advance(5.1);

    // Not the list again: registration, then the table the ticket is at.
    EXPECT_EQ(cmdOf(connect()), "init_game");
    registered("init_game", "me-1");
    const std::string join = nextRequest();
    EXPECT_EQ(cmdOf(join), "join");
    EXPECT_NE(join.find(R"("code":"table1")"), std::string::npos) << join;
    // The number 60 was called while the player was away. The message holds the ticket and the
    // numbers but no daubs.
    deliver(R"({"cmd":"join","status":"ok","game_id":"table1","pl_id":"me-1","state":true,)"
            R"("pls":[],"nums":["3","21","60"],"ticket":)" + ticketJson() +
            R"(,"bingo":)" + prizesJson() + "}");
    // Still the count from after seating: the ticket was paid for once and returning to it is
    // free.
    EXPECT_EQ(player().nTicket, 9);
    for (int n : {3, 21, 45}) EXPECT_TRUE(cellOf(n)->bMarked) << n;
    EXPECT_FALSE(cellOf(88)->bMarked);
    // The server's list replaces the old one; appended, 3 and 21 would stand in it twice.
    EXPECT_EQ(game->calledNumbers, (std::vector<std::string>{"3", "21", "60"}));
}

TEST_F(RoundTest, AServerThatForgotTheTicketDealsItAgain) {
    seatAtTable();
    call(3);
    daub(3);
    // Closes from this side and reconnects directly, without going through the popup.
    game->CloseSocket();
    game->reconnectServerCallback(nullptr);
    connect();
    registered("init_game", "me-1");
    ASSERT_EQ(cmdOf(nextRequest()), "join");
    // The join succeeds with an empty ticket array although the game runs, which makes the screen
    // ask for a ticket itself.
    const std::string join = R"({"cmd":"join","status":"ok","game_id":"table1","pl_id":"me-1",)"
                             R"("state":true,"pls":[],"nums":["3"],"ticket":[],"bingo":[]})";
    deliver(join);
    EXPECT_EQ(cmdOf(nextRequestOf("newticket")), "newticket");
    // Left open inside the ticket id, so that each delivery below adds its own id and the rest
    // stays equal. Only the id can then tell the same ticket from another.
    const std::string ticket = R"({"cmd":"newticket","state":true,"nums":["3"],"ticket":)" +
                               ticketJson() + R"(,"ticket_id":")";
    // Dealt the same ticket again: not paid twice, daubs kept.
    deliver(ticket + R"(t-1"})");
    EXPECT_EQ(player().nTicket, 9);
    EXPECT_TRUE(cellOf(3)->bMarked);
    // Another ticket is another: paid, and no daubs.
    deliver(ticket + R"(t-7"})");
    // A new id costs a ticket, 9 to 8, even though its numbers are the same as before.
    EXPECT_EQ(player().nTicket, 8);
    EXPECT_FALSE(cellOf(3)->bMarked);
}

TEST_F(RoundTest, LeavingByTheDialogClosesTheConnectionAndReturnsToTheMenu) {
    ticketDetails::localTicket = 0;  // as the menu's live button leaves it
    seatAtTable();
    game->homeCallback(nullptr);
    auto* dialog = dynamic_cast<ExitLayer*>(game->getChildByName("ExitLayer"));
    ASSERT_NE(dialog, nullptr);
    dialog->yesCallback(nullptr);
    EXPECT_FALSE(game->webSocket);
    // The table has to be told before the socket closes, or the leave request would never go out.
    EXPECT_TRUE(lastRequestBeforeClosing("game_disconnect"));
    // A connection closed on purpose must not be reported as a loss.
    EXPECT_EQ(popups("NetworkErrorLayer"), 0u);
    // Checked before any time passes: the screen must stop observing as it leaves, not when it is
    // finally destroyed.
    auto& centre = engine::NotificationCenter::shared();
    for (const char* name : {"gamecommand", "reconnectserer", "updatemessage"})
        EXPECT_FALSE(centre.isObserving(game.get(), name)) << name;
    director().advance(1);
    EXPECT_EQ(runningName(), "BingoMenu");
}

}  // namespace
