// Claims and what the round tells of them, against the scripted game server on virtual time: the
// round's messages wait their turn, a claim tapped while another blinks still goes, the game's end
// closes the claims, a refused request gives its button back, and each claim button's picture is
// in the debug log.

#include "engine/event_log.h"
#include "live_fixture.h"

namespace {

using namespace live_testing;

class ClaimsTest : public LiveGameTest {
protected:
    // The bubbles the event log has seen, in order.
    static std::vector<std::string> bubblesShown() {
        std::vector<std::string> out;
        for (const engine::Event& e : engine::EventLog::shared().events())
            if (e.kind == "bubble") out.push_back(e.fields.at(0).second);
        return out;
    }
    // The "claim_id" of every claim the game sends until the marker request.
    std::vector<std::string> claimsUntilMarker() {
        game->newKeyRequest();
        std::vector<std::string> out;
        for (std::string r = nextRequest(); !r.empty() && cmdOf(r) != "newkey"; r = nextRequest())
            if (cmdOf(r) == "claim") {
                const size_t at = r.find(R"("claim_id":")");
                out.push_back(r.substr(at + 12, r.find('"', at + 12) - at - 12));
            }
        return out;
    }
};

TEST_F(ClaimsTest, TheRoundsMessagesWaitTheirTurnEachForItsTime) {
    seatAtTable();
    player().nCoin = 0;
    engine::EventLog::shared().clear();
    // Three words of the server within a frame: another's claim, my win, another's refusal.
    serverSends(R"({"cmd":"claim","data":{"claim_id":"line2","name":"Bo","bingo_name":"Line2",)"
                R"("pl_id":"p2"}})");
    serverSends(R"({"cmd":"claimconf","data":{"flag":true,"claim_id":"corner","name":"Asha",)"
                R"("bingo_name":"Corner","pl_id":"me-1"},"bingo":[]})");
    deliver(R"({"cmd":"claimconf","data":{"flag":false,"claim_id":"line2","name":"Bo",)"
            R"("bingo_name":"Line2","pl_id":"p2"},"bingo":[]})");
    EXPECT_EQ(player().nCoin, 75) << "credited at once";
    const std::vector<std::string> all = {"Bo Claimed Line2 prize", "You Got Corner prize 75 coins",
                                          "Bo Line2 prize claim is Invalid or no more prizes"};
    director().advance(0.1);
    for (size_t shown = 1; shown <= all.size(); ++shown) {
        SCOPED_TRACE(all[shown - 1]);
        EXPECT_EQ(shownTexts(all[shown - 1]), 1u) << "on screen in its turn";
        EXPECT_EQ(bubblesShown(), std::vector<std::string>(all.begin(), all.begin() + shown));
        director().advance(GraphicsBase::kBubbleSeconds - 0.3);
        EXPECT_EQ(shownTexts(all[shown - 1]), 1u) << "for its whole time";
        director().advance(0.3);
    }
    EXPECT_EQ(bubblesShown(), all);

    // The same text again while it waits or shows is one bubble.
    for (int i = 0; i < 3; ++i) game->showBubble("Game server is not connected!", {});
    director().advance(3 * GraphicsBase::kBubbleSeconds);
    EXPECT_EQ(bubblesShown().size(), all.size() + 1);
}

TEST_F(ClaimsTest, AClaimTappedWhileTheCellsOfTheOneBeforeBlinkGoesWhenTheyStop) {
    seatAtTable();
    completeFirstLine();
    showClaims();
    tap(claimButton(callItem::LINE1));
    ASSERT_FALSE(game->blinkingCells.empty());
    tap(claimButton(callItem::EARLY5));
    EXPECT_FALSE(claimButton(callItem::EARLY5)->isEnabled()) << "taken, not dropped";
    tap(claimButton(callItem::CORNER));  // one waits at a time; this one stays as it was
    EXPECT_TRUE(claimButton(callItem::CORNER)->isEnabled());
    EXPECT_EQ(claimsUntilMarker(), std::vector<std::string>{"line1"});

    director().advance(2.3);  // the blink's 2.25 s
    EXPECT_TRUE(game->blinkingCells.size() > 0) << "the waiting claim's own cells blink now";
    EXPECT_EQ(claimsUntilMarker(), std::vector<std::string>{"early5"});
    EXPECT_FALSE(claimButton(callItem::EARLY5)->isEnabled());

    // A waiting claim that does not hold is refused as a tap would be, its button open again.
    tap(claimButton(callItem::LINE2));
    EXPECT_FALSE(claimButton(callItem::LINE2)->isEnabled());
    director().advance(2.3);
    EXPECT_TRUE(claimButton(callItem::LINE2)->isEnabled());
    EXPECT_EQ(game->tickets.at(0)->prizes.at(std::to_string(callItem::LINE2))->status, 3);
    EXPECT_EQ(claimsUntilMarker(), std::vector<std::string>{});
}

TEST_F(ClaimsTest, TheGamesEndClosesTheClaimsUntilTheNextTicket) {
    struct Case {
        const char* how;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"its last number",
         [this] {
             for (int n = 1; n <= 90; ++n)
                 if (n != 3 && n != 21 && n != 45 && n != 67 && n != 88)
                     serverSends(R"({"cmd":"num","data":{"num":")" + std::to_string(n) + R"("}})");
             sync();
         }},
        {"the server's end",
         [this] { deliver(R"({"cmd":"pgend","state":false,"bingo":false,"time":0})"); }},
    };
    seatAtTable();
    int ticket = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        completeFirstLine();
        showClaims();
        ASSERT_TRUE(claimButton(callItem::LINE1)->isEnabled());
        c.end();
        for (int kind = callItem::LINE1; kind <= callItem::FULLHOUSE; ++kind) {
            auto* b = claimButton(kind);
            if (b) {
                EXPECT_FALSE(b->isEnabled()) << kind;
            }
        }
        tap(callButton());
        showClaims();  // shown again: still closed
        EXPECT_FALSE(claimButton(callItem::LINE1)->isEnabled());
        game->bingCallback(claimButton(callItem::LINE1));
        EXPECT_EQ(claimsUntilMarker(), std::vector<std::string>{});

        // The next game's ticket opens them.
        deliver(R"({"cmd":"newticket","game_id":"table1","state":true,"ticket_id":"t-)" +
                std::to_string(++ticket) + R"(","nums":[],"ticket":)" + ticketJson() +
                R"(,"bingo":)" + prizesJson() + "}");
        showClaims();
        EXPECT_TRUE(claimButton(callItem::LINE1)->isEnabled());
    }
}

TEST_F(ClaimsTest, AClaimTheServerRefusesAsARequestGetsItsButtonBack) {
    seatAtTable();
    completeFirstLine();
    showClaims();
    tap(claimButton(callItem::LINE1));
    ASSERT_EQ(cmdOf(nextRequestOf("claim")), "claim");
    ASSERT_FALSE(claimButton(callItem::LINE1)->isEnabled());
    director().advance(2.3);
    deliver(R"({"cmd":"error","req":"claim","msg":"join a game first"})");
    EXPECT_EQ(shownTexts("join a game first"), 1u);
    EXPECT_TRUE(claimButton(callItem::LINE1)->isEnabled());
    EXPECT_EQ(game->tickets.at(0)->prizes.at(std::to_string(callItem::LINE1))->status, 0);
    // And it can be claimed again.
    tap(claimButton(callItem::LINE1));
    EXPECT_EQ(cmdOf(nextRequestOf("claim")), "claim");
}

TEST_F(ClaimsTest, EachClaimButtonsPictureIsInTheDebugLog) {
    engine::LogCapture log;
    seatAtTable();
    ASSERT_EQ(game->tickets.at(0)->buttons.size(), 11u);
    for (int kind = callItem::LINE1; kind <= callItem::FULLHOUSE; ++kind) {
        const std::string picture = callItem::createForKind(kind, 1, 1)->image;
        EXPECT_TRUE(log.contains("file " + picture)) << picture;
    }
}

}  // namespace
