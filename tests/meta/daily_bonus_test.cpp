// The menu's daily ticket bonus with its countdown, the bonus-game icon with its free play, and
// the video reward's credit, on a clock the tests set.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "engine/clock.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "meta/achievement_layer.h"
#include "meta/bingo_menu.h"
#include "support/java_calls.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;
using Lines = std::vector<std::string>;
using testing_support::javaCalls;

// A whole number that a double holds exactly, so times stored as doubles can be compared for
// equality.
constexpr int64_t kNow = 1'800'000'000;
constexpr double kDay = 86400;

// A bare popup that takes the place of the bonus games, so a test can watch the opening and its
// scale without running a real game.
struct Stand : GraphicsBase {
    bool init() override { return initBase(600, 400); }
};

// Puts the menu on a temporary store, a settable clock and stub links. The order matters: stored
// values, market and achievements are prepared first and openMenu comes after, because the set-up
// of the menu reads them.
class DailyBonus : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    // Names of the links that were called, in calling order; the popups and the roulette share
    // this list.
    Lines calls;
    // Holds the popup opened last, so a test can still reach it through this reference after
    // handing control back to the menu.
    Ref<GraphicsBase> lastGame;

    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-daily-"));
        Clock::shared().setVirtual(kNow);
        // The choice of the bonus game is random; a fixed seed makes each run repeat the same
        // draw.
        Random::shared().seed(5);
        MenuLinks& l = BingoMenu::links();
        l.rouletteScene = [this] {
            calls.push_back("roulette");
            return testing_support::namedScreenScene("NewGamescene");
        };
        // Builds one link per game. The inner function copies the name, because the outer
        // parameter is gone by the time the menu calls the link.
        auto game = [this](std::string name) {
            return [this, name]() -> Ref<GraphicsBase> {
                calls.push_back(name);
                lastGame = engine::create<Stand>();
                return lastGame;
            };
        };
        l.scratchCardPopup = game("scratch card");
        l.fortuneWheelPopup = game("fortune wheel");
    }
    void TearDown() override {
        // Releases the popup while the engine is still up, before the base class takes it down.
        lastGame.reset();
        EngineTest::TearDown();
    }

    // Asks for the instance on every use and does not keep it, since some tests reset it halfway
    // through.
    static gameData& data() { return *gameData::getData(); }
    static KeyValueStore& store() { return KeyValueStore::shared(); }
    // The stored state a menu set-up reads, as an earlier run left it.
    static void stored(double bonusTime, double wheelShow, int dailyGame = 1) {
        store().setDouble("bonustime", bonusTime);
        store().setDouble("wheelshow", wheelShow);
        store().setInt("dailywheelbonus", dailyGame);
    }
    // Opens a menu as a running scene, replacing one that is there already, so a test can call it
    // again to stand for a later visit. The frame stepped afterwards lets the scene change take
    // effect before the running screen is looked up. The pointer returned does not own the menu.
    static BingoMenu* openMenu() {
        BingoMenu::isFirst = true;
        if (director().getRunningScene())
            director().replaceScene(BingoMenu::scene());
        else
            director().runWithScene(BingoMenu::scene());
        director().stepFrame();
        return runningScreen<BingoMenu>();
    }
    static std::string bubble(GraphicsBase* layer) {
        BitmapLabel* b = layer->messageBubble.get();
        return b ? b->getString() : "";
    }
    // The bonus-game icon of a menu: the one button showing one of the three pictures.
    static MenuItem* gameIcon(std::string* picture = nullptr) {
        MenuItem* found = nullptr;
        int count = 0;
        for (const char* p : {"bonus/roulleteicon.png", "bonus/wheelicon.png",
                              "bonus/scratchcardicon.png"})
            for (Node* n : findShown(Match::Picture, p, true))
                if (auto* item = dynamic_cast<MenuItem*>(n)) {
                    // Pictures that are not on a menu item are passed over, since only a button
                    // can be tapped.
                    found = item;
                    ++count;
                    if (picture) *picture = p;
                }
        // Null when there is no such button and also when there are several, so a non-null result
        // also proves that the menu shows a single game. The picture's name is meaningful only in
        // that case.
        return count == 1 ? found : nullptr;
    }
    // Stores finished collection achievements directly, without playing through them. Flag and
    // score are both set, so the stored state is consistent, and this must happen before the menu
    // is opened, since the size of the bonus depends on it.
    static void completeCollectionsOfThemes(int from, int to) {
        for (int theme = from; theme <= to; ++theme) {
            const int id = AchievementLayer::collectionAchievementId(theme);
            for (auto& t : AchievementLayer::getDefaultTargets())
                if (t->nId == id) {
                    t->bAchieved = true;
                    t->nScore = t->nTarget;
                    AchievementLayer::setTargetString(AchievementLayer::encodeTarget(*t), id);
                }
        }
    }
};

// --- Daily ticket bonus -------------------------------------------------------------------------

TEST_F(DailyBonus, FirstRunCreditsNothingAndCountsDownAWholeDay) {
    // With no stored time the menu takes the present as the last credit, so a new player waits the
    // full 86400 seconds. The Java side is told the wait as hours and minutes: 24 and 0.
    BingoMenu* m = openMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(data().nTicket, 100);
    EXPECT_EQ(store().getDouble("bonustime"), static_cast<double>(kNow));
    EXPECT_EQ(m->nBonusSeconds, 86400);
    EXPECT_EQ(m->nBonusCredited, 0);
    EXPECT_EQ(javaCalls("scheduledNotification1"), (std::vector<Lines>{{"24", "0"}}));
    EXPECT_EQ(m->bonusCountdownLabel->getString(), "");
    run(1);  // the first tick comes a second after the set-up
    EXPECT_EQ(m->bonusCountdownLabel->getString(), "+40 in 23:59:59");
    // 62 seconds have passed in all: 86400 - 62 = 86338, which is 23 hours, 58 minutes and 58
    // seconds.
    run(61);
    EXPECT_EQ(m->bonusCountdownLabel->getString(), "+40 in 23:58:58");
    EXPECT_EQ(bubble(m), "");
}

struct CreditCase {
    const char* name;
    double sinceLast;  // seconds from the stored "bonustime" to now
    int market;
    int completedThemes;  // themes 1 to this have a complete collection
    int credited;         // tickets added at the set-up
    int secondsLeft;
};
// The test framework finds this overload and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const CreditCase& c, std::ostream* os) { *os << c.name; }

class Credits : public DailyBonus, public ::testing::WithParamInterface<CreditCase> {};

// Checks a credit in each place it shows: the player data, the label, the store and the bubble.
// Without a credit the same places must keep their old values.
TEST_P(Credits, OneBonusOfItsSizeOnlyPastADay) {
    const CreditCase& c = GetParam();
    gameData::inAppMarket = c.market;
    completeCollectionsOfThemes(1, c.completedThemes);
    // A negative distance puts the stored time after the present, which is how the cases with a
    // clock set back are made.
    const double last = static_cast<double>(kNow) - c.sinceLast;
    // The bonus game counts as used just now, so its free play stays out of these cases.
    stored(last, static_cast<double>(kNow));
    store().setInt("ticket", 30);
    BingoMenu* m = openMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(data().nTicket, 30 + c.credited);
    EXPECT_EQ(m->ticketsLabel->getString(), std::to_string(30 + c.credited));
    EXPECT_EQ(m->nBonusSeconds, c.secondsLeft);
    // The day starts again at the moment of the credit. When nothing is credited the old time has
    // to stay, or opening the menu often would push the bonus further and further away.
    EXPECT_EQ(store().getDouble("bonustime"), c.credited ? static_cast<double>(kNow) : last);
    EXPECT_EQ(store().getInt("ticket"), 30 + c.credited);
    run(0.5);  // the entering transition is over
    EXPECT_EQ(bubble(m), c.credited ? "+" + std::to_string(c.credited) + " Bonus Tickets Credited"
                                    : "");
    // The bubble has used up the amount by now, so it cannot be announced a second time.
    EXPECT_EQ(m->nBonusCredited, 0);
}

// The seconds left are 86400 minus the time passed: 3600 gives 82800, and -3600 gives 90000. The
// tickets are 40, or 10 for market 4, plus 4 for each complete collection: 40 + 4 * 3 = 52 and 10
// + 4 * 14 = 66. Ten missed days still give a single bonus.
const CreditCase kCredits[] = {
    {"LessThanADay", 3600, 1, 0, 0, 82800},
    {"ExactlyADayIsNotYet", kDay, 1, 0, 0, 0},
    {"ASecondPastADay", kDay + 1, 1, 0, 40, 86400},
    {"TenDaysGiveOneBonus", 10 * kDay, 1, 0, 40, 86400},
    {"EditionFour", kDay + 1, 4, 0, 10, 86400},
    {"FourMoreForEachCompleteCollection", kDay + 1, 1, 3, 52, 86400},
    {"AllFourteenCollections", kDay + 1, 1, 14, 96, 86400},
    {"AllFourteenInEditionFour", kDay + 1, 4, 14, 66, 86400},
    // The clock set back before the last credit: no bonus until a day after it.
    {"ClockSetBackAnHour", -3600, 1, 0, 0, 86400 + 3600},
    // So far back that 86400 - diff is beyond an int: the count stops at the largest int.
    {"ClockSetBackBeyondAnInt", -1e12, 1, 0, 0, INT_MAX},
};
// The case names become part of the test names, so they have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(DailyBonus, Credits, ::testing::ValuesIn(kCredits),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DailyBonus, CountdownLabelHasNoLeadingZeros) {
    const int due = 23 * 3600 + 5 * 60 + 10;
    // Sets the last credit back by the part of the day already gone, so that exactly 23:05:10
    // remain when the menu opens.
    stored(static_cast<double>(kNow) - (kDay - due), static_cast<double>(kNow));
    BingoMenu* m = openMenu();
    EXPECT_EQ(javaCalls("scheduledNotification1"), (std::vector<Lines>{{"23", "5"}}));
    run(1);
    EXPECT_EQ(m->bonusCountdownLabel->getString(), "+40 in 23:5:9");
}

// A credit needs more than a day, not a full day. The countdown therefore reaches zero one second
// before the bonus is due and has to ask again on the next tick.
TEST_F(DailyBonus, CountdownCreditsTheSecondPastADayWithoutABubble) {
    stored(static_cast<double>(kNow) - (kDay - 2), static_cast<double>(kNow));
    BingoMenu* m = openMenu();
    ASSERT_EQ(m->nBonusSeconds, 2);
    run(0.5);
    run(0.5);  // tick 1: 2 -> 1, still counting
    EXPECT_EQ(m->bonusCountdownLabel->getString(), "+40 in 0:0:1");
    run(1);  // tick 2: from 1 it asks for the bonus; exactly a day has passed, not more
    EXPECT_EQ(data().nTicket, 100);
    EXPECT_EQ(m->nBonusSeconds, 0);
    run(1);  // and again a second later, now past the day
    EXPECT_EQ(data().nTicket, 140);
    EXPECT_EQ(m->ticketsLabel->getString(), "140");
    EXPECT_EQ(m->nBonusSeconds, 86400);
    // The running countdown credits at the third second, and the new day is counted from there,
    // not from the opening of the menu.
    EXPECT_EQ(store().getDouble("bonustime"), static_cast<double>(kNow + 3));
    EXPECT_EQ(bubble(m), "");  // the credit bubble belongs to the menu's entering only
    run(1);
    EXPECT_EQ(m->bonusCountdownLabel->getString(), "+40 in 23:59:59");
    // Five more seconds without a change show that one credit ends the asking.
    run(5);
    EXPECT_EQ(data().nTicket, 140);
    // Only the set-up tells the Java side.
    EXPECT_EQ(javaCalls("scheduledNotification1").size(), 1u);
}

TEST_F(DailyBonus, ClockSetBackFarStillCreditsADayAfterTheStoredTime) {
    const double future = 1e12;
    stored(future, static_cast<double>(kNow));
    BingoMenu* m = openMenu();
    EXPECT_EQ(m->nBonusSeconds, INT_MAX);
    // INT_MAX seconds are 596523 whole hours and 847 seconds, so the minutes sent are 14. The
    // limit is applied before the split, which keeps both numbers positive.
    EXPECT_EQ(javaCalls("scheduledNotification1"),
              (std::vector<Lines>{{std::to_string(INT_MAX / 3600),
                                   std::to_string(INT_MAX % 3600 / 60)}}));
    run(1);
    EXPECT_EQ(m->nBonusSeconds, INT_MAX - 1);
    EXPECT_EQ(data().nTicket, 100);

    // The clock put right again, a day and a second past the stored time.
    Clock::shared().setVirtual(static_cast<int64_t>(future + kDay + 1));
    // A new set-up works from the stored time and not from the capped counter, so the bonus comes
    // due as soon as the clock has passed that time by more than a day.
    m = openMenu();
    EXPECT_EQ(data().nTicket, 140);
}

// --- Bonus-game icon ----------------------------------------------------------------------------

struct IconCase {
    const char* name;
    double lastUse;  // seconds before now of the stored "wheelshow"; < 0: none stored
    int dailyGame;   // stored "dailywheelbonus"
    const char* icon;
    int tag;
    bool freePlay;
    bool redrawn;  // "dailywheelbonus" drawn again
};
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class Icons : public DailyBonus, public ::testing::WithParamInterface<IconCase> {};

// The time since the last use picks one of three stages: the stored game without a free play, the
// roulette, then a new draw with a free play. The threshold is tried from both sides, at 518 and
// 519 seconds, and a full day still belongs to the roulette.
TEST_P(Icons, FollowTheTimeSinceTheFreeIconWasUsed) {
    const IconCase& c = GetParam();
    // A stored 0 stands for an icon that was never used.
    const double before = c.lastUse < 0 ? 0 : static_cast<double>(kNow) - c.lastUse;
    // The ticket bonus was credited just now, so it plays no part in these cases.
    stored(static_cast<double>(kNow), before, c.dailyGame);
    openMenu();
    std::string picture;
    MenuItem* icon = gameIcon(&picture);
    ASSERT_NE(icon, nullptr);
    const int game = store().getInt("dailywheelbonus");
    if (c.redrawn) {
        // The draw may give either game, so only the agreement between the stored number and the
        // picture can be checked.
        EXPECT_TRUE(game == 0 || game == 1);
        EXPECT_EQ(picture, game == 1 ? "bonus/scratchcardicon.png" : "bonus/wheelicon.png");
    } else {
        EXPECT_EQ(game, c.dailyGame);
        EXPECT_EQ(picture, c.icon);
        EXPECT_EQ(icon->getTag(), c.tag);
    }
    EXPECT_EQ(BingoMenu::bAddSpins, c.freePlay);
    // Opening the menu writes this time on a first run only. Otherwise it stays, even when a free
    // play is on offer, because only using that play starts a new day.
    EXPECT_EQ(store().getDouble("wheelshow"), c.lastUse < 0 ? static_cast<double>(kNow) : before);
}

// The roulette from 0.006 of a day (518.4 s) to a day after the free icon was used.
const IconCase kIcons[] = {
    {"FirstRunScratchCardFree", -1, 1, "bonus/scratchcardicon.png", 0, true, false},
    {"FirstRunWheelFree", -1, 0, "bonus/wheelicon.png", -1, true, false},
    {"JustUsedNoFreePlay", 100, 1, "bonus/scratchcardicon.png", 0, false, false},
    {"JustBeforeTheRoulette", 518, 0, "bonus/wheelicon.png", -1, false, false},
    {"RouletteFromAbout9Minutes", 519, 1, "bonus/roulleteicon.png", 1, false, false},
    {"RouletteTenMinutesOn", 600, 0, "bonus/roulleteicon.png", 1, false, false},
    {"RouletteUpToADay", kDay, 1, "bonus/roulleteicon.png", 1, false, false},
    {"PastADayFreeAndDrawnAgain", kDay + 1, 1, "", 0, true, true},
};
INSTANTIATE_TEST_SUITE_P(DailyBonus, Icons, ::testing::ValuesIn(kIcons),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DailyBonus, ClockSetBackBeforeTheLastUseShowsTheGameWithoutFreePlay) {
    // The time since the last use is -5000 seconds, which is below the roulette's threshold and so
    // behaves like an icon used a moment ago.
    stored(static_cast<double>(kNow), static_cast<double>(kNow) + 5000, 0);
    openMenu();
    std::string picture;
    ASSERT_NE(gameIcon(&picture), nullptr);
    EXPECT_EQ(picture, "bonus/wheelicon.png");
    EXPECT_FALSE(BingoMenu::bAddSpins);
    EXPECT_EQ(store().getInt("dailywheelbonus"), 0);
}

TEST_F(DailyBonus, PastADayTheGameIsDrawnAgainEachTime) {
    int seen[2] = {0, 0};
    for (int seed = 1; seed <= 16; ++seed) {
        Random::shared().seed(static_cast<uint64_t>(seed));
        // The stored 5 is not a game the draw can give, so finding 0 or 1 afterwards proves that a
        // new value was written. Sixteen seeds are tried so that both games turn up.
        stored(static_cast<double>(kNow), static_cast<double>(kNow) - 2 * kDay, 5);
        openMenu();
        const int game = store().getInt("dailywheelbonus");
        ASSERT_TRUE(game == 0 || game == 1) << game;
        ++seen[game];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

// Covers the free play in three situations: offered and not used, used after a new start, and
// asked for again on the same day. The claimed flag is static and outlives a menu, which is what
// limits the offer to one menu per run.
TEST_F(DailyBonus, FreePlayIsStoredWithTheTimeAndOfferedOnceARun) {
    stored(static_cast<double>(kNow), static_cast<double>(kNow) - 2 * kDay, 1);
    openMenu();
    ASSERT_TRUE(BingoMenu::bAddSpins);
    // Left without tapping: the next menu of the run offers no free play.
    openMenu();
    EXPECT_FALSE(BingoMenu::bAddSpins);
    EXPECT_TRUE(BingoMenu::bAddSpinClaimed);

    // A new run: the free play is due again and the tap stores it at once with the time.
    BingoMenu::bAddSpinClaimed = false;
    stored(static_cast<double>(kNow), static_cast<double>(kNow) - 2 * kDay, 1);
    store().setInt("scratchcard", 3);
    const int wheel = store().getInt("wheelspin", 1);
    // Discards the player data held in memory, so that the next menu works with the three scratch
    // cards just stored.
    gameData::resetInstance();
    BingoMenu* m = openMenu();
    ASSERT_TRUE(BingoMenu::bAddSpins);
    std::string picture;
    MenuItem* icon = gameIcon(&picture);
    ASSERT_NE(icon, nullptr);
    const int game = store().getInt("dailywheelbonus");
    // Two seconds pass before the tap, so the time stored by the tap can be told from the time the
    // menu was opened.
    run(2);
    director().tap(hitPoint(icon));
    EXPECT_FALSE(BingoMenu::bAddSpins);
    const int64_t tapped = Clock::shared().nowSeconds();
    EXPECT_EQ(store().getDouble("wheelshow"), static_cast<double>(tapped));
    // Only the drawn game gains a play: a draw of 1 takes the scratch cards from 3 to 4 and leaves
    // the wheel's spins alone, and a draw of 0 does the reverse.
    EXPECT_EQ(store().getInt("scratchcard"), game == 1 ? 4 : 3);
    EXPECT_EQ(store().getInt("wheelspin", 1), game == 1 ? wheel : wheel + 1);
    EXPECT_EQ(calls, Lines{game == 1 ? "scratch card" : "fortune wheel"});
    ASSERT_TRUE(lastGame);
    EXPECT_EQ(lastGame->getParent(), m);
    EXPECT_TRUE(m->bDialogOpen);
    // The popup starts at a tenth of its size and grows during the next 0.3 seconds, to full size
    // for the scratch card and slightly more for the wheel.
    EXPECT_FLOAT_EQ(lastGame->getScale(), 0.1f);
    run(0.3);
    EXPECT_FLOAT_EQ(lastGame->getScale(), game == 1 ? 1.0f : 1.1f);

    // A second use of the day is no free play.
    lastGame->closePopup();
    // The same icon still opens the game, so the list of calls grows to two, but the counts stay
    // because the free play is spent.
    director().tap(hitPoint(icon));
    EXPECT_EQ(store().getInt("scratchcard"), game == 1 ? 4 : 3);
    EXPECT_EQ(store().getInt("wheelspin", 1), game == 1 ? wheel : wheel + 1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DailyBonus, EachGameOpensItsOwnPopup) {
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        // The list and the player data outlive a round of the loop, so both are cleared to keep
        // the second game apart from the first.
        calls.clear();
        stored(static_cast<double>(kNow), static_cast<double>(kNow) - 100, game);
        gameData::resetInstance();
        BingoMenu* m = openMenu();
        MenuItem* icon = gameIcon();
        ASSERT_NE(icon, nullptr);
        run(1);
        director().tap(hitPoint(icon));
        EXPECT_EQ(calls, Lines{game == 1 ? "scratch card" : "fortune wheel"});
        ASSERT_TRUE(lastGame);
        run(0.3);
        EXPECT_FLOAT_EQ(lastGame->getScale(), game == 1 ? 1.0f : 1.1f);
        EXPECT_EQ(store().getInt("scratchcard", 1), 1);  // no free play: used 100 s ago
        EXPECT_EQ(store().getInt("wheelspin", 1), 1);
        (void)m;
    }
}

// Unlike the two popups, the roulette is a scene of its own. It is pushed on top of the menu, and
// using it must leave the stored time alone, so the wait for the next free play goes on unchanged.
TEST_F(DailyBonus, RouletteIconPushesTheRouletteAndLeavesTheTime) {
    const double used = static_cast<double>(kNow) - 600;
    stored(static_cast<double>(kNow), used, 1);
    BingoMenu* m = openMenu();
    MenuItem* icon = gameIcon();
    ASSERT_NE(icon, nullptr);
    m->bDialogOpen = true;  // a popup over the menu: the icon waits
    director().tap(hitPoint(icon));
    EXPECT_EQ(calls, Lines{});
    m->bDialogOpen = false;
    director().tap(hitPoint(icon));
    EXPECT_EQ(calls, Lines{"roulette"});
    director().stepFrame();
    EXPECT_EQ(runningName(), "NewGamescene");
    EXPECT_EQ(store().getDouble("wheelshow"), used);
    director().popScene();
    director().stepFrame();
    // Comparing pointers shows that the very same menu comes back, not one built anew.
    EXPECT_EQ(runningScreen<BingoMenu>(), m);  // the menu waited under it
}

// --- Video reward -------------------------------------------------------------------------------

TEST_F(DailyBonus, NoVideoNoButton) {
    BingoMenu* m = openMenu();
    EXPECT_EQ(m->videoButton, nullptr);
    EXPECT_TRUE(findShown(Match::Picture, "coin2.png", true).empty());
    // Calls the handler directly, as there is no button to tap, and then lets three seconds pass
    // so that a delayed request would also be noticed.
    m->videoAdCallback(nullptr);
    run(3);
    EXPECT_TRUE(javaCalls("showVideoAd").empty());
}

struct RewardCase {
    const char* name;
    const char* payload;  // nullptr: a post without text
    int rewardType;
    int credited;
    const char* bubble;
};
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class Rewards : public DailyBonus, public ::testing::WithParamInterface<RewardCase> {};

// The reward type picks the purse: 0 adds to the coins, and the gems get it otherwise. Both
// balances are compared each time, so a credit to the wrong one fails too.
TEST_P(Rewards, CreditTheAmountWithinBounds) {
    const RewardCase& c = GetParam();
    BingoMenu* m = openMenu();
    // Set after the menu is open, because the set-up would otherwise overwrite it.
    data().nRewardType = c.rewardType;  // as the Java side would have answered at set-up
    const int coins = data().nCoin, gems = data().nGems;
    if (c.payload)
        NotificationCenter::shared().postNotification("assigninappads", std::string(c.payload));
    else
        NotificationCenter::shared().postNotification("assigninappads");
    EXPECT_EQ(data().nCoin, coins + (c.rewardType ? 0 : c.credited));
    EXPECT_EQ(data().nGems, gems + (c.rewardType ? c.credited : 0));
    // The credit must be in the store and on the labels by the time the post returns, as no frame
    // is run in between.
    EXPECT_EQ(store().getInt("coin"), data().nCoin);
    EXPECT_EQ(store().getInt("gems"), data().nGems);
    EXPECT_EQ(m->coinsLabel->getString(), std::to_string(data().nCoin));
    EXPECT_EQ(m->gemsLabel->getString(), std::to_string(data().nGems));
    EXPECT_EQ(bubble(m), c.bubble);
}

// The amount is the number at the start of the text, kept between 0 and 10000: "12abc" gives 12,
// "-500" gives 0, and a value too large for an int ends at the cap. An amount of zero still shows
// its bubble.
const RewardCase kRewards[] = {
    {"Coins", "30", 0, 30, "+30 Reward Coins added!"},
    {"Gems", "5", 1, 5, "+5 Reward Gem added!"},
    {"LeadingDigits", "12abc", 0, 12, "+12 Reward Coins added!"},
    {"NotANumber", "abc", 0, 0, "+0 Reward Coins added!"},
    {"NoText", nullptr, 0, 0, "+0 Reward Coins added!"},
    {"BelowZeroCountsAsZero", "-500", 0, 0, "+0 Reward Coins added!"},
    {"BeyondTheCap", "99999999999999", 1, 10000, "+10000 Reward Gem added!"},
    {"AtTheCap", "10000", 0, 10000, "+10000 Reward Coins added!"},
};
INSTANTIATE_TEST_SUITE_P(DailyBonus, Rewards, ::testing::ValuesIn(kRewards),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
