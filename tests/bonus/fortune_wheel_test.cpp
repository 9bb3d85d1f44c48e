// The fortune wheel and its purchase dialog, over a plain screen as their owner.

#include "bonus/fortune_wheel_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_data.h"
#include "bonus/fortune_wheel_dialog.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "meta/achievement_layer.h"
#include "meta/reward_scene.h"
#include "support/notification_recorder.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;

class WheelTest : public testing_support::ScreenTest {
protected:
    testing_support::TempStore tempStore;
    Ref<testing_support::NotificationRecorder> recorder;
    Ref<FortuneWheelScene> wheel;

    void SetUp() override {
        ScreenTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-wheel-"));
        Random::shared().seed(7);
        recorder = engine::create<testing_support::NotificationRecorder>(
            std::vector<std::string>{"updateinventory"});
    }
    void TearDown() override {
        wheel.reset();
        recorder.reset();
        ScreenTest::TearDown();
    }

    static gameData& data() { return *gameData::getData(); }
    static int stored(const char* key) { return KeyValueStore::shared().getInt(key); }

    FortuneWheelScene* openWheel(int spins) {
        data().nWheelSpin = spins;
        wheel = FortuneWheelScene::create();
        wheel->getPopupLayer();
        screen->openPopupZoomed(wheel, FortuneWheelScene::kZoomFromMenu);
        run(0.4);
        return wheel.get();
    }
    // Seeds the random source so that the next draw lands on `segment`.
    static void drawNext(int segment) {
        for (uint64_t seed = 1;; ++seed) {
            Random::shared().seed(seed);
            if (static_cast<int>(engine::arc4random() & 0xF) != segment) continue;
            Random::shared().seed(seed);
            return;
        }
    }
    // A press that draws `segment`.
    void pressTo(int segment) {
        drawNext(segment);
        wheel->spinCallback(nullptr);
        ASSERT_TRUE(wheel->bSpinning);
        ASSERT_EQ(wheel->nSegment, segment);
    }
    // A whole spin that lands on `segment`.
    void spinTo(int segment) {
        pressTo(segment);
        run(FortuneWheelScene::kTurnSeconds + 0.1);
        ASSERT_FALSE(wheel->bSpinning);
    }
    static std::vector<std::string> starPictures(FortuneWheelScene* w) {
        std::vector<std::string> out;
        for (const auto& s : w->starSprites) out.push_back(s->pictureName());
        return out;
    }
    static std::string spinFace(FortuneWheelScene* w) {
        return w->spinButton->getNormalImage()->pictureName();
    }
    static std::vector<std::string> stars(int lit) {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(i < lit ? "bonus/wheel/starwof.png" : "bonus/wheel/starwof1.png");
        return out;
    }
    static int spinAchievement() {
        return AchievementLayer::decodeTarget(AchievementLayer::getTargetString(28, "{}"))->nScore;
    }
    template <class T>
    std::vector<T*> popupsOfScreen() {
        std::vector<T*> out;
        for (const auto& child : screen->getChildren())
            if (auto* p = dynamic_cast<T*>(child.get())) out.push_back(p);
        return out;
    }
};

// The painted wheel and the item list must agree: segment 0 gives the last item, segment s the
// item before it; the turn is (segment + 16) x 22.5 degrees, truncated.
TEST_F(WheelTest, EachSegmentGivesItsItemAfterItsTurn) {
    struct Row {
        const char* name;
        int amount;
        int kind;
        int degrees;
    };
    const Row rows[16] = {{"Spin again", 1, -1, 360}, {"Coins", 10, 1, 382}, {"Ticket", 1, 2, 405},
                          {"Empty", 0, 0, 427},       {"Coins", 2, 1, 450},  {"Key", 1, 3, 472},
                          {"Coins", 20, 1, 495},      {"Ticket", 1, 2, 517}, {"Star", 0, -1, 540},
                          {"Coins", 8, 1, 562},       {"Key", 1, 3, 585},    {"Coins", 15, 1, 607},
                          {"Ticket", 1, 2, 630},      {"Empty", 0, 0, 652},  {"Coins", 5, 1, 675},
                          {"Key", 1, 3, 697}};
    openWheel(1);
    for (int s = 0; s < 16; ++s) {
        SCOPED_TRACE(s);
        const wheelItem& item = wheel->itemFor(s);
        EXPECT_EQ(item.name, rows[s].name);
        EXPECT_EQ(item.amount, rows[s].amount);
        EXPECT_EQ(item.kind, rows[s].kind);
        EXPECT_EQ(FortuneWheelScene::turnDegrees(s), rows[s].degrees);
    }
}

// The press: the button goes grey, achievement 28 rises, the segment is the draw's low four
// bits, the spin is debited and stored at once, and the wheel turns by the segment's angle in 2 s.
TEST_F(WheelTest, APressDrawsDebitsAndStoresThenTurns) {
    Random::shared().seed(11);
    const int expected = static_cast<int>(engine::arc4random() & 0xF);
    Random::shared().seed(11);
    openWheel(3);
    auto spins = findShown(Match::Picture, "bonus/wheel/new-spin-nor.png", true);
    ASSERT_EQ(spins.size(), 1u);
    director().tap(hitPoint(spins.front()));
    EXPECT_EQ(wheel->nSegment, expected);
    EXPECT_FALSE(wheel->spinButton->isEnabled());
    EXPECT_EQ(spinAchievement(), 1);
    EXPECT_EQ(data().nWheelSpin, 2);
    EXPECT_EQ(stored("wheelspin"), 2) << "the spin is spent and stored with the press";
    EXPECT_EQ(wheel->countLabel->displayText(), "2");

    // Pressing again, or closing, while it turns does nothing.
    wheel->spinCallback(nullptr);
    wheel->closeCallback(nullptr);
    EXPECT_EQ(data().nWheelSpin, 2);
    EXPECT_EQ(spinAchievement(), 1);
    EXPECT_EQ(wheel->getParent(), screen.get());

    run(1.0);
    EXPECT_TRUE(wheel->bSpinning);
    run(1.05);
    EXPECT_FALSE(wheel->bSpinning);
    EXPECT_TRUE(wheel->spinButton->isEnabled());
    EXPECT_FLOAT_EQ(wheel->wheelSprite->getRotation(),
                    static_cast<float>(FortuneWheelScene::turnDegrees(expected)));
}

struct Outcome {
    int segment;
    int coins, tickets, keys, spins;  // changes
    const char* win;                  // what "WIN PAID" shows
    size_t posts;                     // "updateinventory"
};
void PrintTo(const Outcome& o, std::ostream* os) { *os << "segment " << o.segment; }

class WheelOutcomes : public WheelTest, public ::testing::WithParamInterface<Outcome> {};

// What each kind of segment pays: paid and stored with the press, so that a kill while the wheel
// turns loses nothing; the labels and the counters' notice follow when it stops.
TEST_P(WheelOutcomes, PayAndStoreAtThePressAndShowAtTheStop) {
    const Outcome& o = GetParam();
    data().nCoin = 100;
    data().nTicket = 10;
    data().nKey = 1;
    openWheel(2);
    pressTo(o.segment);
    run(0.5);  // the press's frame has committed; the wheel still turns
    ASSERT_TRUE(wheel->bSpinning);
    EXPECT_EQ(data().nCoin, 100 + o.coins);
    EXPECT_EQ(data().nTicket, 10 + o.tickets);
    EXPECT_EQ(data().nKey, 1 + o.keys);
    EXPECT_EQ(data().nWheelSpin, 1 + o.spins);
    EXPECT_EQ(wheel->winLabel->displayText(), "0");
    EXPECT_EQ(wheel->countLabel->displayText(), "1") << "the spin spent, not yet what it won";
    EXPECT_TRUE(recorder->heard().empty());
    {
        KeyValueStore killed;  // the file as a run after a kill now would find it
        ASSERT_TRUE(killed.open((tempStore.dir() / "store.db").string()));
        EXPECT_EQ(killed.getInt("coin"), 100 + o.coins);
        EXPECT_EQ(killed.getInt("ticket"), 10 + o.tickets);
        EXPECT_EQ(killed.getInt("key"), 1 + o.keys);
        EXPECT_EQ(killed.getInt("wheelspin"), 1 + o.spins);
    }

    run(FortuneWheelScene::kTurnSeconds);
    ASSERT_FALSE(wheel->bSpinning);
    EXPECT_EQ(wheel->winLabel->displayText(), o.win);
    EXPECT_EQ(wheel->countLabel->displayText(), std::to_string(1 + o.spins));
    EXPECT_EQ(recorder->heard().size(), o.posts);
    EXPECT_EQ(data().nCoin, 100 + o.coins) << "nothing more at the stop";
    EXPECT_EQ(data().nWheelSpin, 1 + o.spins);
}

INSTANTIATE_TEST_SUITE_P(Segments, WheelOutcomes,
                         ::testing::Values(Outcome{0, 0, 0, 0, 1, "0", 0},
                                           Outcome{1, 10, 0, 0, 0, "10 Coins", 1},
                                           Outcome{2, 0, 1, 0, 0, "1 Ticket", 1},
                                           Outcome{3, 0, 0, 0, 0, "0", 1},
                                           Outcome{5, 0, 0, 1, 0, "1 Key", 1},
                                           Outcome{14, 5, 0, 0, 0, "5 Coins", 1},
                                           Outcome{8, 50, 0, 0, 1, "50 Coins", 1}),
                         [](const auto& test) { return "Segment" + std::to_string(test.param.segment); });

// Three stars with a free spin between pay 50, 250 and 850 coins and two free spins; the next
// spin clears the stars. Any other prize ends a streak.
TEST_F(WheelTest, AStreakOfStarsPaysItsRunningWinAndTheNextSpinClearsIt) {
    data().nCoin = 0;
    openWheel(1);
    spinTo(8);
    EXPECT_EQ(data().nCoin, 50);
    EXPECT_EQ(data().nWheelSpin, 1);
    EXPECT_EQ(stored("wheelspin"), 1) << "a star's free spin is stored at once";
    EXPECT_EQ(starPictures(wheel.get()), stars(1));
    EXPECT_EQ(spinFace(wheel.get()), "bonus/wheel/spinagain-nor.png");

    spinTo(0);  // "Spin again" keeps the streak
    EXPECT_EQ(wheel->nStars, 1);
    EXPECT_EQ(data().nWheelSpin, 1);
    EXPECT_EQ(stored("wheelspin"), 1);

    spinTo(8);
    EXPECT_EQ(data().nCoin, 50 + 250);
    EXPECT_EQ(wheel->winLabel->displayText(), "250 Coins");
    EXPECT_EQ(starPictures(wheel.get()), stars(2));
    EXPECT_EQ(data().nWheelSpin, 1);

    spinTo(8);
    EXPECT_EQ(data().nCoin, 50 + 250 + 850);
    EXPECT_EQ(wheel->winLabel->displayText(), "850 Coins");
    EXPECT_EQ(starPictures(wheel.get()), stars(3));
    EXPECT_EQ(data().nWheelSpin, 0) << "the third star gives no spin";
    EXPECT_EQ(spinFace(wheel.get()), "bonus/wheel/new-spin-nor.png");
    EXPECT_EQ(wheel->nRunningWin, 0);

    data().nWheelSpin = 2;
    pressTo(8);
    EXPECT_EQ(starPictures(wheel.get()), stars(0)) << "cleared at the next press";
    run(2.1);
    EXPECT_EQ(wheel->nStars, 1) << "a new streak";
    EXPECT_EQ(data().nCoin, 1150 + 50);

    // A coin segment after a star: the streak's win shown with the coins, only the coins paid.
    spinTo(11);  // Coins 15
    EXPECT_EQ(data().nCoin, 1200 + 15);
    EXPECT_EQ(wheel->winLabel->displayText(), "65 Coins");
    EXPECT_EQ(wheel->nStars, 0);
    EXPECT_EQ(starPictures(wheel.get()), stars(0));
}

// Each spin raises achievement 28 once; the win label pulses from the turn's end until the next
// press.
TEST_F(WheelTest, EverySpinRaisesItsAchievementOnceAndTheWinPulsesTillTheNext) {
    openWheel(3);
    spinTo(1);
    EXPECT_EQ(spinAchievement(), 1);
    run(0.15);
    EXPECT_NE(wheel->winLabel->getScale(), 1.0f);
    spinTo(3);
    EXPECT_EQ(spinAchievement(), 2);
    wheel->spinCallback(nullptr);
    EXPECT_EQ(spinAchievement(), 3);
    EXPECT_FLOAT_EQ(wheel->winLabel->getScale(), 1.0f);
    EXPECT_EQ(wheel->winLabel->getNumberOfRunningActions(), 0u);
}

// --- The purchase dialog ------------------------------------------------------------------------

TEST_F(WheelTest, WithNoSpinsThePressOpensTheDialogOverTheOwnerAndItsPurchaseReachesTheWheel) {
    data().nGems = 40;
    openWheel(1);
    spinTo(1);
    EXPECT_EQ(data().nWheelSpin, 0);
    recorder->clear();
    const int achieved = spinAchievement();

    wheel->spinCallback(nullptr);
    EXPECT_FALSE(wheel->bSpinning);
    EXPECT_EQ(spinAchievement(), achieved) << "no spin";
    EXPECT_TRUE(FortuneWheelScene::buyDialogShown);
    auto dialogs = popupsOfScreen<FortuneWheelDialog>();
    ASSERT_EQ(dialogs.size(), 1u);
    FortuneWheelDialog* dialog = dialogs.front();
    EXPECT_EQ(dialog->nType, FortuneWheelDialog::kSpins);
    EXPECT_EQ(dialog->ownerLayer.get(), screen.get());
    run(0.4);
    EXPECT_FLOAT_EQ(dialog->getScale(), FortuneWheelDialog::kZoomTo);
    EXPECT_FALSE(findShown(Match::Text, "50 wheel spins cost 20 Gems", false).empty());

    // While it shows, a second press opens nothing more.
    wheel->spinCallback(nullptr);
    EXPECT_EQ(popupsOfScreen<FortuneWheelDialog>().size(), 1u);

    dialog->yesCallback(nullptr);
    EXPECT_EQ(data().nGems, 20);
    EXPECT_EQ(data().nWheelSpin, 50);
    EXPECT_EQ(stored("wheelspin"), 50);
    EXPECT_EQ(wheel->countLabel->displayText(), "50") << "the wheel's counter follows";
    EXPECT_EQ(dialog->messageBubble.get()->displayText(), "50 Spins purchased successfully");
    EXPECT_EQ(recorder->lines(), std::vector<std::string>{"updateinventory="});

    dialog->yesCallback(nullptr);  // it stays open: a second purchase
    EXPECT_EQ(data().nGems, 0);
    EXPECT_EQ(data().nWheelSpin, 100);
    dialog->yesCallback(nullptr);
    EXPECT_EQ(data().nGems, 0);
    EXPECT_EQ(data().nWheelSpin, 100);
    EXPECT_EQ(dialog->messageBubble.get()->displayText(), "Insufficient Gems, Buy Gems to proceed");
    EXPECT_EQ(recorder->heard().size(), 2u) << "a refused purchase posts nothing";

    // Closed while the wheel is still open: the owner still waits on the wheel.
    Ref<GraphicsBase> keep(dialog);
    dialog->noCallback(nullptr);
    EXPECT_FALSE(FortuneWheelScene::buyDialogShown);
    EXPECT_TRUE(screen->bDialogOpen) << "the wheel is still open over its owner";
    run(0.4);
    EXPECT_EQ(dialog->getParent(), nullptr);
    spinTo(1);  // the wheel spins again

    wheel->closeCallback(nullptr);
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_FALSE(NotificationCenter::shared().isObserving(wheel.get(), "updateinventory"));
    EXPECT_FALSE(NotificationCenter::shared().isObserving(wheel.get(), "earnedReward_wheel"));
}

// A dialog that goes with its owner's screen, not by its close button, leaves the bonus games
// working; an old dialog going late does not free the games while a newer one shows.
TEST_F(WheelTest, TheDialogGoingAnyWayLetsTheGamesTakeInputAgain) {
    openWheel(0);
    wheel->spinCallback(nullptr);
    ASSERT_TRUE(FortuneWheelScene::buyDialogShown);
    Ref<FortuneWheelDialog> first(popupsOfScreen<FortuneWheelDialog>().front());
    first->noCallback(nullptr);
    wheel->spinCallback(nullptr);  // within the first one's shrink
    ASSERT_EQ(popupsOfScreen<FortuneWheelDialog>().size(), 2u);
    run(0.4);  // the first one is removed
    first.reset();
    EXPECT_TRUE(FortuneWheelScene::buyDialogShown) << "the second dialog still shows";

    director().replaceScene(testing_support::namedScreenScene("BingoMenu"));
    frames(2);
    EXPECT_FALSE(FortuneWheelScene::buyDialogShown);
}

TEST_F(WheelTest, NineteenGemsBuyNoScratchCards) {
    data().nGems = 19;
    data().nScratchCard = 0;
    auto dialog = FortuneWheelDialog::create();
    dialog->getDialog(FortuneWheelDialog::kScratchCards);
    screen->openPopup(dialog);
    EXPECT_FALSE(findShown(Match::Text, "40 Scratch Cards cost 20 Gems", false).empty());
    auto buy = findShown(Match::Picture, "bonus/wheel/wofbuybuy-nor.png", true);
    ASSERT_EQ(buy.size(), 1u);
    director().tap(hitPoint(buy.front()));
    EXPECT_EQ(dialog->messageBubble.get()->displayText(), "Insufficient Gems, Buy Gems to proceed");
    EXPECT_EQ(data().nGems, 19);
    EXPECT_EQ(data().nScratchCard, 0);
    data().nGems = 20;
    director().tap(hitPoint(buy.front()));
    EXPECT_EQ(data().nGems, 0);
    EXPECT_EQ(data().nScratchCard, 40);
    EXPECT_EQ(stored("scratchcard"), 40);
    EXPECT_EQ(dialog->messageBubble.get()->displayText(), "40 scratch cards purchased successfully");
}

// --- Video rewards ------------------------------------------------------------------------------

// The spins a video grants come from the Java side: a negative amount grants none, a huge one
// no more than the cap; the credit is stored at once.
TEST_F(WheelTest, VideoSpinsAreKeptWithinBoundsAndStored) {
    struct Case {
        int rewardSpin;
        int granted;
    };
    for (const Case c : {Case{2, 2}, Case{-5, 0}, Case{1000, FortuneWheelScene::kMaxVideoSpins}}) {
        SCOPED_TRACE(c.rewardSpin);
        data().nRewardSpin = c.rewardSpin;
        openWheel(1);
        EXPECT_EQ(wheel->videoLabel->displayText(),
                  "+" + std::to_string(c.granted) + " Spins, watch video ad");
        EXPECT_FALSE(wheel->videoButton->isVisible()) << "no video without a Java side";
        NotificationCenter::shared().postNotification("earnedReward_wheel", std::to_string(c.rewardSpin));
        EXPECT_EQ(data().nWheelSpin, 1 + c.granted);
        EXPECT_EQ(stored("wheelspin"), 1 + c.granted);
        EXPECT_EQ(wheel->countLabel->displayText(), std::to_string(1 + c.granted));
        wheel->closeCallback(nullptr);
        run(0.4);
    }
    // A closed wheel hears no more rewards.
    const int before = data().nWheelSpin;
    NotificationCenter::shared().postNotification("earnedReward_wheel", "2");
    EXPECT_EQ(data().nWheelSpin, before);
}

// --- From the reward screen ---------------------------------------------------------------------

TEST_F(WheelTest, TheRewardScreensIconOpensTheWheelWithTheGamesFound) {
    data().nWheelSpin = 0;
    director().replaceScene(RewardScene::scene({.nTrunks = 0, .nGames = 2, .nBonusGame = 3}));
    frames(2);
    auto* reward = runningScreen<RewardScene>();
    ASSERT_NE(reward, nullptr);
    auto icon = findShown(Match::Picture, "bonus/wheelicon.png", true);
    ASSERT_EQ(icon.size(), 1u);
    director().tap(hitPoint(icon.front()));
    run(0.4);
    FortuneWheelScene* opened = nullptr;
    for (const auto& child : reward->getChildren())
        if (auto* w = dynamic_cast<FortuneWheelScene*>(child.get())) opened = w;
    ASSERT_NE(opened, nullptr);
    EXPECT_FLOAT_EQ(opened->getScale(), 1.1f);
    EXPECT_EQ(data().nWheelSpin, 2);
    EXPECT_EQ(opened->countLabel->displayText(), "2");
    EXPECT_TRUE(reward->bDialogOpen);
}

}  // namespace
