// The menu's free-video button against the Java stand-in: the video it asks for and the reward
// the stand-in's ad thread calls back with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_data.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/testing/scene_query.h"
#include "meta/bingo_menu.h"
#include "tests/jni/local_side_fixture.h"
#include "tests/support/java_calls.h"

namespace {

using engine::testing::hitPoint;

class MenuVideo : public jvmtest::LocalSideFixture {
protected:
    void SetUp() override {
        LocalSideFixture::SetUp();
        // With a virtual clock the button's 2 s wait passes through run() and not in real time, so
        // the test can stop just short of it.
        engine::Clock::shared().setVirtual(1'800'000'000);
    }

    static BingoMenu* openMenu() {
        BingoMenu::isFirst = true;
        engine::Director::shared().runWithScene(BingoMenu::scene());
        return runningScreen<BingoMenu>();
    }
    static std::vector<std::vector<std::string>> videoRequests() {
        return testing_support::javaCalls("showVideoAd");
    }
    // Empty when no bubble is shown, so a missing one fails the comparison and is not
    // dereferenced.
    static std::string bubble(BingoMenu* m) {
        auto* b = m->messageBubble.get();
        return b ? b->getString() : "";
    }
    static gameData& data() { return *gameData::getData(); }
};

struct VideoCase {
    const char* name;
    const char* rewardType;
    const char* button;
    const char* offer;
    const char* credit;
    // A pointer to member, so that one test body can check coins or gems.
    int gameData::*balance;
};
// Failure messages then show the case's name; googletest would otherwise print the struct's bytes.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class Videos : public MenuVideo, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(Videos, OneVideoForTwoTapsAndItsRewardCredited) {
    const VideoCase& c = GetParam();
    set("isVideoAd", "true");
    set("getRewardCoins", "25");
    set("getRewardType", c.rewardType);
    BingoMenu* m = openMenu();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->videoButton);
    EXPECT_EQ(m->videoButton->pictureName(), c.button);
    const int before = data().*c.balance;

    engine::Director::shared().tap(hitPoint(m->videoButton.get()));
    EXPECT_EQ(bubble(m), c.offer);
    run(1);
    engine::Director::shared().tap(hitPoint(m->videoButton.get()));  // within the 2 s
    // Now 1.95 s after the first tap and 0.95 s after the second: no request may have gone out
    // yet.
    run(0.95);
    EXPECT_TRUE(videoRequests().empty());
    run(0.05);  // 2 s after the first tap: the second one neither asked again nor put it off
    // The first argument is 1 for both reward types, the second the amount set as getRewardCoins.
    EXPECT_EQ(videoRequests(), (std::vector<std::vector<std::string>>{{"1", "25"}}));
    EXPECT_FALSE(m->videoButton->isVisible());

    // The reward is called back on a Java thread, so frames run until the balance has changed.
    ASSERT_TRUE(frameUntil([&] { return data().*c.balance == before + 25; }));
    EXPECT_EQ(bubble(m), c.credit);
    EXPECT_TRUE(m->videoButton->isVisible());  // another video is there
    // Long enough to pass 3 s after the first tap, when a wait begun by the second would have
    // ended.
    run(3);
    EXPECT_EQ(videoRequests().size(), 1u);  // the second tap asked for nothing
    EXPECT_EQ(data().*c.balance, before + 25);
}

const VideoCase kVideos[] = {
    {"Coins", "0", "coin2.png", "+25 Coins, watch video ad", "+25 Reward Coins added!",
     &gameData::nCoin},
    {"Gems", "1", "freegems.png", "+25 Gem, watch video ad", "+25 Reward Gem added!",
     &gameData::nGems},
};
// Names the tests by case, Coins and Gems, instead of by index.
INSTANTIATE_TEST_SUITE_P(MenuVideo, Videos, ::testing::ValuesIn(kVideos),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MenuVideo, ButtonStaysHiddenWhenNoFurtherVideoIsThere) {
    set("isVideoAd", "true");
    BingoMenu* m = openMenu();
    ASSERT_TRUE(m->videoButton);
    const int coins = data().nCoin;
    engine::Director::shared().tap(hitPoint(m->videoButton.get()));
    ASSERT_TRUE(frameUntil([] { return !videoRequests().empty(); }));
    set("isVideoAd", "false");  // the video shown was the last one
    ASSERT_TRUE(frameUntil([&] { return data().nCoin == coins + 30; }));
    EXPECT_FALSE(m->videoButton->isVisible());
}

}  // namespace
