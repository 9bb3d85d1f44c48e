/*
 * Drives the way from choosing a ticket count to the start of the offline game, by taps and by
 * letting time run. A card tap in TicketSelectionLayer leaves the count in the static nTickets
 * and, after a short pause, brings up WaitScene; that screen draws the player number, counts down
 * and opens BingoMain, which spends the tickets. Part of the state is static or global (player
 * data, store, random generator, sound switches, WaitScene's links), so the fixture and the tests
 * set what they need before a screen is made. Screens are often watched through weak references,
 * because leaving one is expected to release it.
 */
#include "game/ticket_selection_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/network_error_layer.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "game/bingo_main.h"
#include "game/countdown_scene.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;

// The screen the chooser opens over (the menu, until there is one); it observes one name.
struct OpenerScreen : GraphicsBase {
    int heard = 0;
    bool init() override {
        if (!initBase()) return false;
        // The callback holds a bare this, so the destructor must take the observer away before the
        // object is gone.
        NotificationCenter::shared().addObserver(this, [this](Object*) { ++heard; }, "ping");
        return true;
    }
    ~OpenerScreen() override { NotificationCenter::shared().removeAllObservers(this); }
};

using testing_support::namedScreenScene;  // stands in for the menu the countdown returns to

class ChooserTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    Ref<Scene> scene;
    Ref<OpenerScreen> opener;

    // Time, random numbers and stored values are all put in a known state before the first scene
    // starts. The base class comes first, as the rest uses what it sets up.
    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        Clock::shared().setVirtual(1'700'000'000);
        ASSERT_TRUE(tempStore.open("nuvora_chooser_"));
        Random::shared().seed(1);
        // Static, so a value from an earlier test in the same process would still be there.
        BingoMain::onlinePlayers = 0;
        // The countdown goes to this scene when the network is lost. With the link empty it stays
        // where it is, which a later test relies on.
        WaitScene::links().menuScene = [] { return namedScreenScene("BingoMenu"); };
        scene = startScene();
        opener = engine::create<OpenerScreen>();
        scene->addChild(opener);
    }
    void TearDown() override {
        // The fixture's own references go first, so that the base class does not tear down while
        // they still hold the screens.
        opener.reset();
        scene.reset();
        EngineTest::TearDown();
    }

    static gameData& data() { return *gameData::getData(); }
    // Reads the store and not the player data in memory, so it tells whether a change was really
    // saved.
    static int stored(const char* key) { return KeyValueStore::shared().getInt(key); }

    // The chooser as the menu's play button opens it.
    Ref<TicketSelectionLayer> openChooser() {
        // The returned reference keeps the chooser alive after it has closed. Tests that check its
        // release must reset it first.
        auto chooser = TicketSelectionLayer::create();
        chooser->selectTicketScreenLayer(0);
        opener->openPopup(chooser);
        frames(1);
        return chooser;
    }
    static void tapImage(const std::string& image) {
        auto found = findShown(Match::Picture, image, true);
        // ASSERT leaves only this helper. The test itself goes on after the failure, without the
        // tap.
        ASSERT_FALSE(found.empty()) << image << " is not shown";
        director().tap(hitPoint(found.front()));
    }
    // A tap on the middle of card `index` of the strip as it is scrolled now.
    static void tapCard(TicketSelectionLayer& chooser, int index) {
        // Null when the card is scrolled out of view, so a test has to move the strip before
        // tapping such a card.
        TableViewCell* card = chooser.tableView->cellAtIndex(static_cast<size_t>(index));
        ASSERT_NE(card, nullptr) << "card " << index << " is not in view";
        const Rect box = card->getWorldBoundingBox();
        director().tap({box.minX() + TicketSelectionLayer::kCardSize.width / 2,
                        box.minY() + TicketSelectionLayer::kCardSize.height / 2});
    }
    // Lists the plays in order since the calls were last cleared, so a test with several rounds
    // clears them in between.
    static std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto& c : AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play") out.push_back(c.file);
        return out;
    }
    // Null while some other screen is running, which lets tests use it to ask where the player is.
    static BingoMain* game() { return runningScreen<BingoMain>(); }
    static WaitScene* countdown() { return runningScreen<WaitScene>(); }
    static std::string bubble(GraphicsBase& layer) {
        BitmapLabel* b = layer.messageBubble.get();
        return b ? b->getString() : "";
    }
};

TEST_F(ChooserTest, OpeningShowsOneTicketAScreenWithoutWritingIt) {
    // Saved as 2 so that memory and store can be told apart: opening sets the value in memory to 1
    // and must leave the stored 2 alone.
    data().nTicketScreen = 2;
    data().save();
    auto chooser = openChooser();
    EXPECT_EQ(data().nTicketScreen, 1);
    EXPECT_EQ(KeyValueStore::shared().getInt("ticketscrn"), 2) << "not saved by opening";
    EXPECT_TRUE(opener->bDialogOpen);
    EXPECT_EQ(chooser->ownerLayer.get(), opener.get());
    EXPECT_EQ(chooser->toggleButton->pictureName(), "twoticket.png");
    EXPECT_EQ(findShown(Match::Text, "Tickets shown in game screen", false).size(), 1u);
    EXPECT_EQ(findShown(Match::Picture, "tilehaventext1.png", false).size(), 1u);

    tapImage("twoticket.png");
    EXPECT_EQ(data().nTicketScreen, 2);
    EXPECT_EQ(KeyValueStore::shared().getInt("ticketscrn"), 2);
    // The button shows the other choice, so its picture changes together with the setting.
    EXPECT_EQ(chooser->toggleButton->pictureName(), "threeticket.png");
    tapImage("threeticket.png");
    EXPECT_EQ(KeyValueStore::shared().getInt("ticketscrn"), 1) << "each toggle is saved";
    EXPECT_EQ(chooser->toggleButton->pictureName(), "twoticket.png");

    // The next opening starts from one ticket a screen again.
    tapImage("twoticket.png");
    tapImage("closebutton.png");
    EXPECT_FALSE(opener->bDialogOpen);
    // The chooser can still be asked for its parent because the local reference outlives the
    // closing.
    EXPECT_EQ(chooser->getParent(), nullptr);
    openChooser();
    EXPECT_EQ(data().nTicketScreen, 1);
}

TEST_F(ChooserTest, LocksFollowTheLevel) {
    struct Case {
        int level;
        bool lock3, lock4;
    };
    // Levels on both sides of each limit: card 2 opens at level 3 and card 3 at level 5, so level
    // 4 still has the last one locked.
    for (const Case& c : {Case{1, true, true}, Case{3, false, true}, Case{4, false, true},
                          Case{5, false, false}}) {
        data().nPlayerLevel = c.level;
        auto chooser = openChooser();
        // The cell is used without a null check, so the cards asked for must exist at the strip's
        // opening offset.
        auto locked = [&](int card) {
            for (const auto& part : chooser->tableView->cellAtIndex(card)->getChildren())
                if (part->pictureName() == "lock.png") return true;
            return false;
        };
        EXPECT_FALSE(locked(0));
        EXPECT_FALSE(locked(1));
        EXPECT_EQ(locked(2), c.lock3) << "level " << c.level;
        EXPECT_EQ(locked(3), c.lock4) << "level " << c.level;
        // Closes the popup so that the next round opens over an opener without a dialog.
        chooser->closeCallback(nullptr);
    }
}

TEST_F(ChooserTest, LevelAndTicketsDecideWhatCanBeChosen) {
    struct Case {
        int level, tickets, card;
        const char* bubble;  // "" when the card is taken
    };
    // Card n stands for n + 1 tickets. Two tickets are enough for card 1 but not for card 2, and
    // four are just enough for card 3.
    const Case cases[] = {
        {5, 2, 0, ""},
        {5, 2, 1, ""},
        {5, 2, 2, "Tickets are not sufficient!"},
        {5, 2, 3, "Tickets are not sufficient!"},
        {3, 10, 2, ""},
        {4, 10, 3, "Unlocks at Level 5"},
        {2, 10, 2, "Unlocks at Level 3"},
        {1, 0, 3, "Unlocks at Level 5"},  // the level is asked first
        {1, 0, 0, "Tickets are not sufficient!"},
        {5, 4, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", tickets " +
                     std::to_string(c.tickets) + ", card " + std::to_string(c.card));
        data().nPlayerLevel = c.level;
        data().nTicket = c.tickets;
        // Static, so it would carry over from the previous case. Starting from 1 shows that a
        // refused tap leaves the count alone.
        TicketSelectionLayer::nTickets = 1;
        auto chooser = openChooser();
        // One page to the left brings the fourth card into view, where tapCard can reach it.
        if (c.card == 3) chooser->tableView->setContentOffset({-287, 0});
        tapCard(*chooser, c.card);
        EXPECT_EQ(bubble(*chooser), c.bubble);
        const bool taken = *c.bubble == '\0';
        EXPECT_EQ(chooser->bChosen, taken);
        EXPECT_EQ(TicketSelectionLayer::nTickets, taken ? c.card + 1 : 1);
        EXPECT_EQ(data().nTicket, c.tickets) << "the game spends the tickets, not the chooser";
        // A chosen card has already scheduled the move to the countdown. That is cancelled, and
        // bChosen cleared because closing is ignored while it is set; otherwise the popup would
        // stay for the next case.
        chooser->unscheduleAllCallbacks();
        chooser->bChosen = false;
        chooser->closeCallback(nullptr);
    }
}

TEST_F(ChooserTest, AChosenCountLeavesTheMenuForTheCountdown) {
    data().nTicket = 5;
    auto chooser = openChooser();
    Weak<TicketSelectionLayer> alive(chooser.get());
    tapCard(*chooser, 1);
    EXPECT_EQ(TicketSelectionLayer::nTickets, 2);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sfx/bingonoti.mp3"});
    bool checked = false;
    for (const auto& part : chooser->tableView->cellAtIndex(1)->getChildren())
        checked = checked || part->pictureName() == "ticketcheck.png";
    EXPECT_TRUE(checked);

    // Further taps change nothing.
    tapCard(*chooser, 0);
    tapImage("closebutton.png");
    EXPECT_EQ(TicketSelectionLayer::nTickets, 2);
    EXPECT_TRUE(opener->bDialogOpen);

    // Drops the test's own reference, so that the weak one shows when the screen lets the chooser
    // go.
    chooser.reset();
    // The pause lasts about half a second: at 0.45 s the chooser is still there, at 0.55 s it has
    // gone.
    run(0.45);
    EXPECT_NE(alive.get(), nullptr) << "still showing its tick";
    NotificationCenter::shared().postNotification("ping");
    EXPECT_EQ(opener->heard, 1);
    run(0.1);
    EXPECT_EQ(alive.get(), nullptr);
    EXPECT_FALSE(opener->bDialogOpen);
    // The fixture still holds the opener, so the silence comes from removed observers and not from
    // the opener's destruction.
    NotificationCenter::shared().postNotification("ping");
    EXPECT_EQ(opener->heard, 1) << "the opener's observers went with it";
    frames(1);
    EXPECT_TRUE(director().isInTransition());
    EXPECT_EQ(director().transitionKind(), TransitionKind::SlideInRight);
    EXPECT_NE(countdown(), nullptr);
}

TEST_F(ChooserTest, ArrowsPageTheStripOneCardAtATime) {
    auto chooser = openChooser();
    auto offset = [&] { return chooser->tableView->getContentOffset().x; };
    // In place before the first tap, so that the offset logged by the arrow is captured.
    LogCapture log;

    tapImage("left.png");
    EXPECT_FALSE(chooser->bPaging) << "already at the start";
    EXPECT_TRUE(log.contains("fx: 0"));

    tapImage("right.png");
    EXPECT_TRUE(chooser->bPaging);
    // One page is 287 wide, and offsets become more negative as the strip moves on.
    EXPECT_FLOAT_EQ(chooser->pageTarget, -287);
    tapImage("right.png");
    // Had the second tap counted, the target would be -574.
    EXPECT_FLOAT_EQ(chooser->pageTarget, -287) << "ignored while paging";
    // Long enough for one page move to finish, after which bPaging is cleared and the arrows
    // answer again.
    run(0.25);
    EXPECT_FLOAT_EQ(offset(), -287);
    EXPECT_FALSE(chooser->bPaging);

    // Right goes on page by page to five pages; left comes back.
    for (float target : {-574.f, -861.f, -1148.f, -1435.f}) {
        tapImage("right.png");
        run(0.25);
        EXPECT_FLOAT_EQ(offset(), target);
    }
    // The strip stands at -1435 = -5 * 287, the furthest page an arrow will go to.
    tapImage("right.png");
    EXPECT_FALSE(chooser->bPaging) << "no paging beyond five pages";
    tapImage("left.png");
    run(0.25);
    EXPECT_FLOAT_EQ(offset(), -1148);

    // From an offset between pages each arrow goes to a whole page.
    chooser->tableView->setContentOffset({-100, 0});
    tapImage("left.png");
    run(0.25);
    EXPECT_FLOAT_EQ(offset(), 0);
    chooser->tableView->setContentOffset({-100, 0});
    tapImage("right.png");
    run(0.25);
    EXPECT_FLOAT_EQ(offset(), -287);
}

TEST_F(ChooserTest, ADragDuringPagingLeavesTheArrowsWorking) {
    auto chooser = openChooser();
    tapImage("right.png");
    // Three frames are too few for the page move to end, so the drag comes in the middle of it.
    frames(3);
    ASSERT_TRUE(chooser->bPaging);
    const Vec2 from{600, 300};
    director().touchesBegan({Touch{1, from, from, from}});
    const Vec2 to{650, 300};
    director().touchesMoved({Touch{1, to, from, from}});
    director().touchesEnded({Touch{1, to, to, from}});
    run(0.5);
    // Arrows are ignored while bPaging is set, so a flag left behind by an interrupted move would
    // block them for good.
    EXPECT_FALSE(chooser->bPaging);
    tapImage("left.png");
    run(0.25);
    EXPECT_FLOAT_EQ(chooser->tableView->getContentOffset().x, 0);
}

// --- Countdown ----------------------------------------------------------------------------------

class CountdownTest : public ChooserTest {
protected:
    // The countdown's two draws for a seed, in the order it makes them.
    static std::pair<int, int> drawsFor(uint64_t seed) {
        // Has to make the same draws in the same order as the countdown, start first and players
        // second, or the tests would expect wrong values. The start maps 0, 1, 2, 3 to 1, 2, 3, 3,
        // so 3 comes up twice as often.
        Random::shared().seed(seed);
        const unsigned n = engine::arc4random() & 3;
        const int players = 50 + static_cast<int>(engine::arc4random() % 25);
        return {n == 3 ? 3 : static_cast<int>(n) + 1, players};
    }
    // A seed whose countdown starts at `start`.
    static uint64_t seedStartingAt(int start) {
        // Ends only for a start the draws can give, which is 1, 2 or 3. The generator has moved on
        // afterwards, so showCountdown seeds it again.
        for (uint64_t s = 1;; ++s)
            if (drawsFor(s).first == start) return s;
    }
    WaitScene* showCountdown(uint64_t seed) {
        // Seeded right before the scene is made, so that no other draw comes ahead of the
        // countdown's two.
        Random::shared().seed(seed);
        director().replaceScene(WaitScene::scene());
        frames(1);
        // A bare pointer to a screen the director owns. It is valid only while that scene lives,
        // so tests that let time pass guard it with a weak reference.
        return countdown();
    }
};

TEST_F(CountdownTest, AnnouncesPlayersAndPrizes) {
    data().nPlayerLevel = 1;
    const auto [start, players] = drawsFor(7);
    WaitScene* wait = showCountdown(7);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->nCountdown, start);
    EXPECT_EQ(wait->countdownLabel->getString(), std::to_string(start));
    EXPECT_EQ(wait->titleLabel->getString(), "Next game will start at");
    EXPECT_EQ(wait->playersLabel->getString(), "Players: " + std::to_string(players));
    EXPECT_EQ(BingoMain::onlinePlayers, players);
    // Three lines and the full house are open at level 1: 25 + 20 + 25 + 15 = 85.
    EXPECT_EQ(wait->prizesLabel->getString(), "Prizes: 85") << "the four kinds of level 1";
    EXPECT_EQ(wait->titleLabel->getColor(), Color3B::white());

    data().nPlayerLevel = 7;
    data().nTheme = 6;
    // The labels get their colour and text when the screen is made, so new player data calls for a
    // new countdown.
    wait = showCountdown(7);
    EXPECT_EQ(wait->prizesLabel->getString(), "Prizes: 158") << "every kind at level 7";
    for (Node* label : std::initializer_list<Node*>{wait->titleLabel.get(),
                                                    wait->playersLabel.get(),
                                                    wait->prizesLabel.get(),
                                                    wait->countdownLabel.get()})
        EXPECT_EQ(label->getColor(), Color3B::black()) << "theme 6 is light";
}

TEST_F(CountdownTest, PlayersStayInTheirRange) {
    // Looks at the draws alone for 40 seeds. The remainder of 25 is at most 24, hence 50 + 24 = 74
    // at the top.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        const auto [start, players] = drawsFor(seed);
        EXPECT_GE(players, 50);
        EXPECT_LE(players, 74);
        EXPECT_GE(start, 1);
        EXPECT_LE(start, 3);
    }
}

TEST_F(CountdownTest, CountsDownWithVoicesAndStartsTheGame) {
    struct Case {
        int start;
        double seconds;  // until the game's scene comes
        std::vector<std::string> voices;
    };
    // Each count takes 1.7 s, so a start of 3 needs 3 * 1.7 = 5.1 s. The number a countdown starts
    // with is spoken only when it is 3; from 2 the first voice is "one".
    const Case cases[] = {
        {1, 1.7, {"sfx/go.mp3"}},
        {2, 3.4, {"sfx/one.mp3", "sfx/go.mp3"}},
        {3, 5.1, {"sfx/three.mp3", "sfx/two.mp3", "sfx/one.mp3", "sfx/go.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start));
        // Calls pile up across the cases, and the comparison below expects those of a single
        // countdown.
        AudioEngine::shared().clearCalls();
        WaitScene* wait = showCountdown(seedStartingAt(c.start));
        ASSERT_NE(wait, nullptr);
        std::vector<std::string> shown{wait->countdownLabel->getString()};
        Weak<WaitScene> alive(wait);
        // The label grows from 0.2 to 1 over 0.6 s.
        EXPECT_LT(wait->countdownLabel->getScale(), 0.3f);
        run(0.7);
        EXPECT_FLOAT_EQ(wait->countdownLabel->getScale(), 1);
        // Stops 0.05 s before the end, and the next run goes 0.05 s past it. From 1 that means
        // 1.65 s and then 1.75 s.
        run(c.seconds - 0.7 - 0.05);
        EXPECT_EQ(runningName(), "WaitScene") << "still counting";
        run(0.1);
        // The bare pointer is used again below, so the screen must still exist while it slides
        // away.
        ASSERT_NE(alive.get(), nullptr);
        EXPECT_EQ(wait->countdownLabel->getString(), "GO");
        EXPECT_EQ(sounds(), c.voices);
        EXPECT_EQ(NotificationCenter::shared().isObserving(wait, "networkconnection"), false);
        // Gives the slide time to finish, after which the game is the running screen.
        run(0.6);
        EXPECT_NE(game(), nullptr);
    }
}

TEST_F(CountdownTest, VoicesFollowTheSoundSwitchOnly) {
    data();  // loads the switches from the store first
    gameSound::bEffect = false;
    showCountdown(seedStartingAt(3));
    // A little more than the 5.1 s of a full countdown, so the last sound is due as well.
    run(5.2);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"sfx/three.mp3", "sfx/two.mp3", "sfx/one.mp3"}))
        << "the go effect follows the effects switch, the voices do not";
    gameSound::bSound = false;
    AudioEngine::shared().clearCalls();
    showCountdown(seedStartingAt(3));
    run(5.2);
    EXPECT_TRUE(sounds().empty());
}

TEST_F(CountdownTest, LostNetworkReturnsToTheMenuAndNeverStartsTheGame) {
    WaitScene* wait = showCountdown(seedStartingAt(2));
    Weak<WaitScene> alive(wait);
    // "1" reports a working network: the state is noted and the countdown goes on.
    NotificationCenter::shared().postNotification("networkconnection", "1");
    EXPECT_TRUE(data().bNetworkUp);
    // Still inside the first count of 1.7 s, so the label shows 2 when the network is lost.
    run(1.5);
    LogCapture log;
    NotificationCenter::shared().postNotification("networkconnection", "0");
    EXPECT_TRUE(log.contains("NETWORK: 0"));
    EXPECT_FALSE(data().bNetworkUp);
    EXPECT_TRUE(wait->bDialogOpen);
    EXPECT_EQ(findShown(Match::Text, "Unable to connect Game Server!", false).size(), 1u);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sfx/noconnection.mp3"});
    // Reported again: no second popup.
    NotificationCenter::shared().postNotification("networkconnection", "-1");
    EXPECT_EQ(findShown(Match::Text, "Unable to connect Game Server!", false).size(), 1u);

    // Now 2.4 s after the start, past the point where the label would have changed to 1.
    run(0.9);
    EXPECT_EQ(wait->countdownLabel->getString(), "2") << "the countdown stopped";
    EXPECT_EQ(runningName(), "WaitScene");
    // The move to the menu starts about a second after the loss: not yet at 0.9 s, under way at
    // 1.1 s, where the observer is already gone.
    run(0.2);
    EXPECT_FALSE(NotificationCenter::shared().isObserving(wait, "networkconnection"));
    run(0.6);
    EXPECT_EQ(runningName(), "BingoMenu");
    // Longer than what was left of the countdown, to show that no pending step opens the game from
    // the menu.
    run(5);
    EXPECT_EQ(runningName(), "BingoMenu");
    EXPECT_EQ(alive.get(), nullptr);
}

TEST_F(CountdownTest, ObserverGoesWithTheScreen) {
    WaitScene* wait = showCountdown(seedStartingAt(3));
    Weak<WaitScene> alive(wait);
    EXPECT_TRUE(NotificationCenter::shared().isObserving(wait, "networkconnection"));
    director().replaceScene(namedScreenScene("Elsewhere"));
    frames(2);
    ASSERT_EQ(alive.get(), nullptr);
    EXPECT_EQ(NotificationCenter::shared().observerCount("networkconnection"), 1u)
        << "only the player state's";
    // An observer left behind would now be called on a released screen.
    NotificationCenter::shared().postNotification("networkconnection", "0");
}

TEST_F(CountdownTest, WithoutTheMenuALostNetworkStaysOnThePopup) {
    // Clears the links that SetUp filled; the next test gets them back from its own SetUp.
    WaitScene::links() = {};
    WaitScene* wait = showCountdown(seedStartingAt(1));
    LogCapture log;
    NotificationCenter::shared().postNotification("networkconnection", "0");
    // Longer than both the second before the menu and the 1.7 s count, so either would have shown
    // by now.
    run(2);
    EXPECT_EQ(countdown(), wait);
    EXPECT_EQ(wait->countdownLabel->getString(), "1");
    EXPECT_TRUE(log.contains("no main menu"));
}

// The player's way: the menu's play button, a count, the countdown, the game.
TEST_F(CountdownTest, FromTheChooserIntoTheGame) {
    data().nTicket = 10;
    data().nPlayerLevel = 3;
    // Puts 10 tickets in the store, so the 7 read from it at the end must have been written by the
    // game.
    data().save();
    // Card 2 stands for three tickets and opens at level 3, the level set above.
    auto chooser = openChooser();
    tapCard(*chooser, 2);
    chooser.reset();
    run(0.5 + 0.6);  // the tick shows, then the slide
    WaitScene* wait = countdown();
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(director().isInTransition());
    const int players = BingoMain::onlinePlayers;
    EXPECT_GE(players, 50);
    EXPECT_LE(players, 74);
    EXPECT_EQ(data().nTicket, 10) << "nothing spent before the game";
    // The start is not known here, so the longest countdown is allowed for, and then the slide
    // into the game.
    run(5.2 + 0.6);
    BingoMain* offline = game();
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(offline->nPlayerTickets, 3);
    EXPECT_EQ(offline->tickets.size(), 3u);
    // One ticket for each of the players announced by the countdown, which hands the number over
    // in the static onlinePlayers.
    EXPECT_EQ(offline->otherTickets.size(), static_cast<size_t>(players));
    EXPECT_EQ(stored("ticket"), 7) << "the game spends the three tickets";
}

}  // namespace
