// The exchange popup (gems for coins, coins for tickets) and the key shop, played by taps.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"
#include "meta/gems_buy_layer.h"
#include "meta/key_buy_layer.h"
#include "meta/reward_scene.h"
#include "support/notification_recorder.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"
#include "support/touches.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;

// Fixture for both popups. It opens them on the base fixture's screen, keeps saved values in a
// temporary store and records the "updateinventory" posts, so a test can compare three views of
// one purchase: the balances in memory, the stored values and the notifications.
class ExchangeTest : public testing_support::ScreenTest {
protected:
    testing_support::TempStore tempStore;
    Ref<testing_support::NotificationRecorder> recorder;

    // The base fixture goes first, since the helpers below open popups on its screen. A failed
    // open of the store is fatal here, and googletest then skips the test body, so no test runs
    // against a store that did not open.
    void SetUp() override {
        ScreenTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-exchange-"));
        recorder = engine::create<testing_support::NotificationRecorder>(
            std::vector<std::string>{"updateinventory"});
    }
    void TearDown() override {
        recorder.reset();
        ScreenTest::TearDown();
    }

    static gameData& data() { return *gameData::getData(); }
    // Reads the store and not gameData, so a check through it fails if a purchase changed the
    // balance in memory without saving it.
    static int stored(const char* key) { return KeyValueStore::shared().getInt(key); }
    // Writes the balances in memory without saving them. A bought amount that later turns up in
    // the store was therefore put there by the purchase.
    static void setBalances(int gems, int coins, int tickets, int keys) {
        data().nGems = gems;
        data().nCoin = coins;
        data().nTicket = tickets;
        data().nKey = keys;
    }

    // Builds the given tab before the popup opens, then runs a frame. The local reference ends on
    // return and the screen keeps the popup alive, so the returned pointer is good while the popup
    // is open; a test that looks at it after closing must hold its own Ref.
    GemsBuyLayer* openExchange(int tab) {
        auto popup = GemsBuyLayer::create();
        popup->getBuyScreenLayer(tab);
        screen->openPopup(popup);
        frames(1);
        return popup.get();
    }
    KeyBuyLayer* openKeyShop() {
        auto popup = KeyBuyLayer::create();
        popup->KeyBuyScreenLayer(0);
        screen->addPopup(popup);
        frames(1);
        return popup.get();
    }

    static Node* shown(Match what, const std::string& value) {
        auto found = findShown(what, value, true);
        return found.empty() ? nullptr : found.front();
    }
    // A missing node ends this helper through the fatal assertion, but control returns to the
    // test, which goes on with its next line. The frame after the tap lets changes take effect
    // before anything is checked.
    static void tapShown(Match what, const std::string& value) {
        Node* n = shown(what, value);
        ASSERT_NE(n, nullptr) << value << " is not shown";
        director().tap(hitPoint(n));
        frames(1);
    }
    // Taps the first shown, enabled button showing `picture` (not a sprite of the same picture).
    static void tapButton(const std::string& picture) {
        for (Node* n : findShown(Match::Picture, picture, true))
            if (dynamic_cast<MenuItem*>(n)) {
                director().tap(hitPoint(n));
                frames(1);
                return;
            }
        ADD_FAILURE() << "no button shows " << picture;
    }
    // Taps the buy button of the card showing `text` (its cost).
    static void tapCard(const std::string& text) {
        // Starts from the cost label, goes up to its parent, the card, and takes the first menu
        // item below it in drawing order. This works as long as the label is a direct child of the
        // card and the card's first item is the buy button.
        Node* label = shown(Match::Text, text);
        ASSERT_NE(label, nullptr) << text << " is not shown";
        for (Node* n : Director::nodesInDrawOrder(label->getParent(), true))
            if (dynamic_cast<MenuItem*>(n)) {
                director().tap(hitPoint(n));
                frames(1);
                return;
            }
        ADD_FAILURE() << "the card of " << text << " has no button";
    }
    // Gives an empty text when the popup has no bubble, so a missing message fails as a text
    // mismatch and not as a null access.
    static std::string bubble(GraphicsBase* popup) {
        auto* b = popup->messageBubble.get();
        return b ? b->displayText() : "";
    }
    // The engine point of the top-left corner of a node placed by that corner.
    static Vec2 topLeft(const Node* n) {
        const Rect box = n->getWorldBoundingBox();
        return {box.minX(), box.maxY()};
    }
};

// --- The exchange popup -------------------------------------------------------------------------

struct PackCase {
    int tab;
    // Used in the names of the cases only. The test finds a card by its cost, so costs must differ
    // within a tab.
    int index;
    int cost;    // gems on the coins tab, coins on the tickets tab
    int amount;  // coins, or tickets
};
void PrintTo(const PackCase& c, std::ostream* os) {
    *os << (c.tab == GemsBuyLayer::kCoinsTab ? "coins" : "tickets") << " pack " << c.index;
}

class ExchangePacks : public ExchangeTest, public ::testing::WithParamInterface<PackCase> {};

// Each pack on its card: exactly its cost buys it and leaves 0; one less is refused and changes
// nothing. Both post "updateinventory".
TEST_P(ExchangePacks, ExactFundsBuyOneLessIsRefused) {
    const PackCase& c = GetParam();
    const bool coinsTab = c.tab == GemsBuyLayer::kCoinsTab;
    const std::string card = "Cost " + std::to_string(c.cost);

    // The balances that do not pay start at 7, not 0, so a purchase that overwrites a balance
    // instead of adding to it shows. For PackCase{2, 0, 5, 200}, 5 gems become 0, 7 coins become
    // 207 and the tickets stay at 7.
    if (coinsTab) setBalances(c.cost, 7, 7, 7);
    else setBalances(7, c.cost, 7, 7);
    GemsBuyLayer* popup = openExchange(c.tab);
    ASSERT_NE(shown(Match::Text, std::to_string(c.amount)), nullptr);
    tapCard(card);
    EXPECT_EQ(bubble(popup), "Successfully purchased");
    if (coinsTab) {
        EXPECT_EQ(data().nGems, 0);
        EXPECT_EQ(data().nCoin, 7 + c.amount);
        EXPECT_EQ(data().nTicket, 7);
        EXPECT_EQ(stored("coin"), 7 + c.amount) << "saved when bought";
    } else {
        EXPECT_EQ(data().nCoin, 0);
        EXPECT_EQ(data().nTicket, 7 + c.amount);
        EXPECT_EQ(data().nGems, 7);
        EXPECT_EQ(stored("ticket"), 7 + c.amount) << "saved when bought";
    }
    EXPECT_EQ(recorder->lines(), std::vector<std::string>{"updateinventory"});

    // The popup stays for the next exchange, now one short of the same pack.
    if (coinsTab) setBalances(c.cost - 1, 7, 7, 7);
    else setBalances(7, c.cost - 1, 7, 7);
    recorder->clear();
    tapCard(card);
    EXPECT_EQ(bubble(popup), coinsTab ? "Gems are not sufficient!" : "Coins are not sufficient!");
    // Both sides of the exchange are checked, since a refusal must neither take the price nor hand
    // out the goods: with 74 coins against a cost of 75, the coins stay at 74 and the tickets at
    // 7.
    EXPECT_EQ(data().nGems, coinsTab ? c.cost - 1 : 7);
    EXPECT_EQ(data().nCoin, coinsTab ? 7 : c.cost - 1);
    EXPECT_EQ(data().nTicket, 7);
    EXPECT_EQ(data().nKey, 7);
    EXPECT_EQ(recorder->lines(), std::vector<std::string>{"updateinventory"})
        << "a refused exchange still refreshes the counters";
}

// The costs and amounts are written out here and not read from the game's own tables, so a change
// to a pack makes its case fail until this list is changed too.
INSTANTIATE_TEST_SUITE_P(
    Tables, ExchangePacks,
    ::testing::Values(PackCase{2, 0, 5, 200}, PackCase{2, 1, 10, 450}, PackCase{2, 2, 20, 1000},
                      PackCase{2, 3, 40, 2100}, PackCase{2, 4, 50, 2600},
                      PackCase{2, 5, 100, 5400}, PackCase{3, 0, 75, 1}, PackCase{3, 1, 140, 2},
                      PackCase{3, 2, 330, 5}, PackCase{3, 3, 650, 10}, PackCase{3, 4, 1240, 20},
                      PackCase{3, 5, 3000, 50}),
    [](const auto& test) {
        // Tab and index together keep the names unique, as googletest requires, and give suffixes
        // such as "Coins0" and "Tickets5".
        return std::string(test.param.tab == 2 ? "Coins" : "Tickets") +
               std::to_string(test.param.index);
    });

TEST_F(ExchangeTest, CardsStandInTwoColumnsOfThreeWithTheirIcons) {
    GemsBuyLayer* popup = openExchange(GemsBuyLayer::kCoinsTab);
    ASSERT_EQ(popup->cards.size(), 6u);
    // Layout coordinates of the cards' top-left corners, with y counted downwards. The cards fill
    // the left column first: i = 4 takes xs[1] and ys[1], so (660, 367).
    const float xs[] = {640 - 477, 640 + 20};
    const float ys[] = {199, 367, 535};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Vec2 corner = popup->layoutPoint(xs[i / 3], ys[i % 3]);
        GraphicsBase* card = popup->cards[static_cast<size_t>(i)].get();
        // layoutPoint turns the corner into engine coordinates, where y grows upwards. A card is
        // positioned by its lower left corner, so its height is added to reach the top edge.
        EXPECT_FLOAT_EQ(card->getPositionX(), corner.x);
        EXPECT_FLOAT_EQ(card->getPositionY() + GemsBuyLayer::kCardHeight, corner.y);
    }
    // The coins tab: coins bought with gems.
    EXPECT_EQ(findShown(Match::Picture, "coins.png", false).size(), 6u);
    EXPECT_EQ(findShown(Match::Picture, "gems.png", false).size(), 6u);
    EXPECT_TRUE(popup->coinTab->isSelected());
    EXPECT_FALSE(popup->ticketTab->isSelected());

    tapShown(Match::Picture, "ticketnormal.png");
    EXPECT_EQ(popup->nTab, GemsBuyLayer::kTicketsTab);
    EXPECT_EQ(popup->cards.size(), 6u) << "the cards of the tab before are gone";
    EXPECT_EQ(findShown(Match::Picture, "ticketsmall.png", false).size(), 6u);
    EXPECT_EQ(findShown(Match::Picture, "coins.png", false).size(), 6u);
    EXPECT_TRUE(findShown(Match::Picture, "gems.png", false).empty());
    EXPECT_NE(shown(Match::Text, "Cost 3000"), nullptr);
    EXPECT_EQ(shown(Match::Text, "Cost 5"), nullptr);
    EXPECT_TRUE(popup->ticketTab->isSelected()) << "the tab shown keeps its pressed face";
    EXPECT_FALSE(popup->coinTab->isSelected());
    EXPECT_EQ(GemsBuyLayer::getImage(7), std::string("gems.png"));
}

// Balances from a damaged store or near the top of an int: no exchange takes a balance below 0
// or wraps it round.
TEST_F(ExchangeTest, NoBalanceGoesBelowZeroOrWraps) {
    // The pack tapped here gives 200 coins. A plain addition to INT_MAX - 100 would pass the top
    // of an int by 100, and a balance of -5 gems must not count as enough for a cost of 5.
    setBalances(-5, INT_MAX - 100, 3, 0);
    openExchange(GemsBuyLayer::kCoinsTab);
    tapCard("Cost 5");
    EXPECT_EQ(data().nGems, -5) << "refused, and nothing taken";
    EXPECT_EQ(data().nCoin, INT_MAX - 100);

    data().nGems = 5;
    tapCard("Cost 5");
    EXPECT_EQ(data().nGems, 0);
    EXPECT_EQ(data().nCoin, INT_MAX) << "a credit stops at the largest balance";
}

// A finger that lands on a card and slides off it buys nothing; the popup closes by its button and
// releases its opener.
TEST_F(ExchangeTest, ASlideOffACardBuysNothingAndCloseReleasesTheOpener) {
    // 100 gems pay for any pack on this tab, so an unwanted purchase could not hide behind a
    // refusal.
    setBalances(100, 0, 0, 0);
    GemsBuyLayer* popup = openExchange(GemsBuyLayer::kCoinsTab);
    ASSERT_TRUE(screen->bDialogOpen);
    Node* card = popup->cards.front().get();
    MenuItem* buy = nullptr;
    for (Node* n : Director::nodesInDrawOrder(card, true))
        if (!buy) buy = dynamic_cast<MenuItem*>(n);
    ASSERT_NE(buy, nullptr);
    const Vec2 from = hitPoint(buy);
    testing_support::dragTouch(from, from + Vec2(0, -300));
    EXPECT_EQ(data().nGems, 100);
    // A refused exchange posts as well, so an empty list shows that the slide did not even lead to
    // a refusal.
    EXPECT_EQ(recorder->lines(), std::vector<std::string>{});

    // Closing takes the popup out of the screen, which may hold the last reference. This one keeps
    // the object alive for the getParent() check.
    Ref<GraphicsBase> keep(popup);
    tapShown(Match::Picture, "closebutton.png");
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_FALSE(screen->bDialogOpen);
}

// --- The key shop -------------------------------------------------------------------------------

struct KeyPackCase {
    // The cell's place in the pack strip. Unlike the index of PackCase, it is used to find what to
    // tap.
    int index;
    int keys;
    int price;
};

// Every pack in turn, bought by a tap on its cell with exactly its price, then refused one coin
// short: only the purchase posts "updateinventory".
TEST_F(ExchangeTest, EachKeyPackSellsForItsPriceAndNotForLess) {
    const KeyPackCase packs[] = {{0, 1, 30},   {1, 2, 58},   {2, 5, 130},
                                 {3, 10, 250}, {4, 20, 450}, {5, 50, 1100}};
    setBalances(0, 0, 0, 2);
    KeyBuyLayer* shop = openKeyShop();
    EXPECT_EQ(shop->keysLabel->displayText(), "Keys: 2");
    for (const KeyPackCase& p : packs) {
        SCOPED_TRACE(p.index);
        const size_t index = static_cast<size_t>(p.index);
        // Bring the pack into view as a player would.
        while (!shop->packStrip->cellAtIndex(index) ||
               shop->packStrip->cellAtIndex(index)->getWorldBoundingBox().maxX() > 1077) {
            // cellAtIndex can give null, hence the null test ahead of the bounding box in the
            // condition. The press gets time to finish before the next look, because a press
            // during a move is ignored.
            tapShown(Match::Picture, "right.png");
            run(0.3);
        }
        // Keys pile up over the packs, so the checks are relative: 2 at the start, then 3, 5, 10,
        // 20, 40 and 90.
        const int keysBefore = data().nKey;
        data().nCoin = p.price;
        recorder->clear();
        const Rect cell = shop->packStrip->cellAtIndex(index)->getWorldBoundingBox();
        director().tap(Vec2(cell.midX(), cell.midY()));
        frames(1);
        EXPECT_EQ(data().nCoin, 0);
        EXPECT_EQ(data().nKey, keysBefore + p.keys);
        EXPECT_EQ(stored("key"), keysBefore + p.keys);
        EXPECT_EQ(shop->keysLabel->displayText(), "Keys: " + std::to_string(data().nKey));
        EXPECT_EQ(bubble(shop), "Purchased successfully");
        EXPECT_EQ(recorder->lines(), std::vector<std::string>{"updateinventory"});

        data().nCoin = p.price - 1;
        recorder->clear();
        director().tap(Vec2(cell.midX(), cell.midY()));
        frames(1);
        EXPECT_EQ(data().nCoin, p.price - 1);
        EXPECT_EQ(data().nKey, keysBefore + p.keys);
        EXPECT_EQ(bubble(shop), "Coins are not sufficient!");
        EXPECT_EQ(recorder->lines(), std::vector<std::string>{}) << "a refused key buy posts nothing";
    }
}

TEST_F(ExchangeTest, ArrowsStepAPackWidthToBothEndsAndBack) {
    KeyBuyLayer* shop = openKeyShop();
    auto offset = [shop] { return shop->packStrip->getContentOffset().x; };
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        // If the second press counted, the first round would end at -574 and not at -287.
        tapShown(Match::Picture, "right.png");
        // A second press while the strip moves is ignored.
        tapShown(Match::Picture, "right.png");
        run(0.3);
        seen.push_back(offset());
    }
    // Three steps of 287 reach -861 and further presses change nothing. That is 6 past -855, where
    // a drag ends, which is how an arrow can aim further than the strip can be dragged.
    EXPECT_EQ(seen, (std::vector<float>{-287, -574, -861, -861, -861}));
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        tapShown(Match::Picture, "left.png");
        run(0.3);
        seen.push_back(offset());
    }
    EXPECT_EQ(seen, (std::vector<float>{-574, -287, 0, 0}));
}

// A move that stops short of its target (a finger stops the strip, or its end is nearer than
// the arrow aims) ends with the strip: the arrows keep working, and a drag across the packs buys
// nothing.
TEST_F(ExchangeTest, ArrowsWorkAfterTheStripStopsShortOfTheirAim) {
    setBalances(0, 10000, 0, 0);
    KeyBuyLayer* shop = openKeyShop();
    TableView* strip = shop->packStrip.get();

    // Dragged to its far end: the last offset the strip can be dragged to is -855.
    const Vec2 mid(640, strip->getWorldBoundingBox().midY());
    testing_support::dragTouch(mid, mid + Vec2(-1200, 0));
    EXPECT_FLOAT_EQ(strip->getContentOffset().x, strip->minContentOffset().x);
    EXPECT_EQ(data().nCoin, 10000) << "a drag is not a tap";
    EXPECT_EQ(data().nKey, 0);

    tapShown(Match::Picture, "left.png");
    frames(3);
    // A finger stops the strip mid-move.
    const Vec2 on = mid + Vec2(0, 0);
    // Landing, a move of 30 to the right and lifting follow one another with no frame between, so
    // the strip cannot finish its own move in the meantime.
    director().touchesBegan({Touch{1, on, on, on}});
    director().touchesMoved({Touch{1, on + Vec2(30, 0), on, on}});
    director().touchesEnded({Touch{1, on + Vec2(30, 0), on + Vec2(30, 0), on}});
    EXPECT_FALSE(strip->isScrollAnimating());
    const float stopped = strip->getContentOffset().x;
    // The case is about a strip that rests away from the arrow's aim. If the two were equal the
    // rest would prove nothing, so this is fatal.
    ASSERT_NE(stopped, shop->targetOffset);

    tapShown(Match::Picture, "left.png");
    run(0.3);
    EXPECT_GT(strip->getContentOffset().x, stopped) << "the left arrow works after the stop";
    tapShown(Match::Picture, "right.png");
    run(0.3);
    EXPECT_FALSE(strip->isScrollAnimating());
    // A step to the left first makes room, so that the right arrow tested next has somewhere to
    // go.
    tapShown(Match::Picture, "left.png");
    run(0.3);
    const float before = strip->getContentOffset().x;
    tapShown(Match::Picture, "right.png");
    run(0.3);
    EXPECT_LT(strip->getContentOffset().x, before) << "and so does the right one";
    EXPECT_EQ(data().nCoin, 10000);
}

// --- The ways in --------------------------------------------------------------------------------

class ExchangeLinksTest : public ExchangeTest {
protected:
    // The running screen's popups of a class.
    template <class T>
    static std::vector<T*> popupsOf(Node* owner) {
        // Looks at direct children only. The pointers are borrowed, so a list must be fetched
        // again after a popup closes or a new one opens.
        std::vector<T*> out;
        for (const auto& child : owner->getChildren())
            if (auto* p = dynamic_cast<T*>(child.get())) out.push_back(p);
        return out;
    }
};

TEST_F(ExchangeLinksTest, TheMenuCountersAndKeysButtonOpenTheirPopups) {
    data().nTicket = 50;  // no low-tickets dialog
    director().replaceScene(BingoMenu::scene());
    frames(2);
    auto* menu = runningScreen<BingoMenu>();
    ASSERT_NE(menu, nullptr);

    tapButton("buttoncoin.png");
    auto shops = popupsOf<GemsBuyLayer>(menu);
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0]->nTab, GemsBuyLayer::kCoinsTab);
    EXPECT_TRUE(menu->bDialogOpen);
    tapShown(Match::Picture, "closebutton.png");
    EXPECT_FALSE(menu->bDialogOpen);

    tapButton("buttonticket.png");
    shops = popupsOf<GemsBuyLayer>(menu);
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0]->nTab, GemsBuyLayer::kTicketsTab);
    tapShown(Match::Picture, "closebutton.png");

    tapShown(Match::Picture, "key.png");  // on the keys button
    auto keyShops = popupsOf<KeyBuyLayer>(menu);
    ASSERT_EQ(keyShops.size(), 1u);
    EXPECT_EQ(keyShops[0]->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(menu->bDialogOpen);
    tapShown(Match::Picture, "closebutton.png");
    EXPECT_FALSE(menu->bDialogOpen);
}

// The low-tickets dialog hands its opener over to the tickets tab; an exchange there refreshes
// the menu's counters.
TEST_F(ExchangeLinksTest, LowTicketsBuyOpensTheTicketsTab) {
    data().nTicket = 1;
    // Exactly the price of the smallest ticket pack, so the tap on "Cost 75" leaves 0 coins and
    // turns 1 ticket into 2.
    data().nCoin = 75;
    director().replaceScene(BingoMenu::scene());
    frames(2);
    auto* menu = runningScreen<BingoMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(popupsOf<ExitLayer>(menu).size(), 1u);
    tapShown(Match::Picture, "yesnormal.png");
    EXPECT_TRUE(popupsOf<ExitLayer>(menu).empty());
    auto shops = popupsOf<GemsBuyLayer>(menu);
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0]->nTab, GemsBuyLayer::kTicketsTab);
    EXPECT_TRUE(menu->bDialogOpen);

    tapCard("Cost 75");
    EXPECT_EQ(data().nTicket, 2);
    EXPECT_EQ(menu->ticketsLabel->displayText(), "2");
    EXPECT_EQ(menu->coinsLabel->displayText(), "0");
}

TEST_F(ExchangeLinksTest, TheRewardScreensMoreKeysOpensTheKeyShop) {
    // Starts without keys and with two trunks, the state in which the test expects the button for
    // more keys.
    data().nKey = 0;
    director().replaceScene(RewardScene::scene({.nTrunks = 2}));
    frames(2);
    auto* reward = runningScreen<RewardScene>();
    ASSERT_NE(reward, nullptr);
    tapShown(Match::Picture, "contnunormal.png");
    tapShown(Match::Picture, "nedmorekeybg.png");
    auto shops = popupsOf<KeyBuyLayer>(reward);
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_TRUE(reward->bDialogOpen);
    tapShown(Match::Picture, "closebutton.png");
    EXPECT_FALSE(reward->bDialogOpen);
}

}  // namespace
