// The scratch card over a plain screen as its owner, rubbed by touches.

#include "bonus/scratch_card_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_data.h"
#include "bonus/fortune_wheel_dialog.h"
#include "bonus/fortune_wheel_scene.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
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

using Symbols = std::vector<std::string>;  // the nine cells, row by row

// Opens a ScratchCardScene as a popup over the fixture's screen, plays it through button taps and
// touches sent to the director, then checks what the card, the player state, the store and the
// notifications show. Openings go through openCard, which sets how many cards the player owns.
// pressPlay must follow before a rub counts, setCard may then replace the drawn cells, and
// finishCard rubs the card to its verdict. The random generator is seeded for each test, so draws
// repeat from run to run.
class ScratchTest : public testing_support::ScreenTest {
protected:
    testing_support::TempStore tempStore;
    Ref<testing_support::NotificationRecorder> recorder;
    Ref<ScratchCardScene> card;

    void SetUp() override {
        ScreenTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-scratch-"));
        Random::shared().seed(5);
        recorder = engine::create<testing_support::NotificationRecorder>(
            std::vector<std::string>{"updateinventory"});
    }
    // The fixture's own references to the card and the recorder go first, so neither is still held
    // here when the base class takes down the screen.
    void TearDown() override {
        card.reset();
        recorder.reset();
        ScreenTest::TearDown();
    }

    static gameData& data() { return *gameData::getData(); }
    // Reads the key-value store itself, not the counter in memory, so a change that was made but
    // not saved shows up as a difference.
    static int stored(const char* key) { return KeyValueStore::shared().getInt(key); }

    // The count is set before the card is created, so its labels and button start from it. The
    // wait lets the opening zoom play before a test turns layout points into screen points. The
    // returned pointer owns nothing; the `card` member keeps the scene alive.
    ScratchCardScene* openCard(int cards) {
        data().nScratchCard = cards;
        card = ScratchCardScene::create();
        card->getPopupLayer();
        screen->openPopupZoomed(card, ScratchCardScene::kZoomFromMenu);
        run(0.4);
        return card.get();
    }
    // The same button serves as NEW and BUY, so callers choose the action by the number of cards
    // left. An ASSERT in a helper leaves only the helper: after a failure here the test itself
    // goes on.
    void pressPlay() {
        auto found = findShown(Match::Picture, "buttonyellow.png", true);
        ASSERT_EQ(found.size(), 1u);
        director().tap(hitPoint(found.front()));
    }
    // A tile counts as present while its sprite is set. Removed tiles keep their place in
    // filmRows, so the grid stays at 11 x 13 = 143 entries and only the sprites tell what is left.
    size_t tilesLeft() const {
        size_t n = 0;
        for (const auto& row : card->filmRows)
            for (const auto& tile : row) n += tile->sprite ? 1 : 0;
        return n;
    }
    // A finger put down at a layout point of the popup, moved once on the spot and lifted.
    void moveAt(float x, float y) {
        // Touches are given in world space, so the layout point is converted through the card. All
        // positions in each touch are the same point, which makes this exactly one move and
        // therefore at most one tile from each row.
        const Vec2 p = card->convertToWorldSpace(card->layoutPoint(x, y));
        director().touchesBegan({Touch{1, p, p, p}});
        director().touchesMoved({Touch{1, p, p, p}});
        director().touchesEnded({Touch{1, p, p, p}});
    }
    // The card shows `symbols`, as if drawn.
    void setCard(const Symbols& symbols) {
        // Cells run row by row: index 5 lands in row 1, column 2. Only the symbols change, not the
        // pictures, and more than nine would run past the grid. Checkmaching comes after the loop
        // because it has to see the complete new set.
        for (size_t i = 0; i < symbols.size(); ++i)
            card->cardRows[i / 3][i % 3]->symbol = symbols[i];
        card->Checkmaching();
    }
    // Takes off all but `left` tiles without touches, then one move finishes the card.
    void scratchAllBut(size_t left) {
        // The tiles kept are the first ones met, from the first row on. With `left` at 69 that is
        // five full rows (65 tiles) and four of the sixth, so the top row still has film for the
        // finishing move.
        size_t keep = left;
        for (auto& row : card->filmRows)
            for (auto& tile : row) {
                // Tiles already rubbed off don't use up the number to keep, so the result is right
                // on a partly scratched card too.
                if (!tile->sprite) continue;
                if (keep > 0) {
                    --keep;
                    continue;
                }
                // The sprite is detached while the pointer still reaches it, then cleared; the
                // null pointer is the mark tilesLeft reads.
                tile->sprite->removeFromParentAndCleanup(true);
                tile->sprite = nullptr;
            }
    }
    void finishCard() {
        // 143 - 74 = 69 tiles stay. Since no touch took the others off, remainingflim is called by
        // hand to let the card judge its film at 74 gone. The move that follows brings the count
        // to 75 through the normal touch path.
        scratchAllBut(143 - 74);
        card->remainingflim();
        ASSERT_FALSE(card->bCardDone) << "74 tiles gone: still in play";
        // The remaining tiles start the film; a move in the top row takes one more.
        moveAt(180, 245);
        ASSERT_TRUE(card->bCardDone);
    }
    // The colour is read from the last entry of each pay row, the one with the amount. "white"
    // stands for whatever is neither exactly green nor exactly red, so an unexpected colour also
    // ends up there.
    std::vector<std::string> captionColours() const {
        std::vector<std::string> out;
        for (const auto& row : card->payRows) {
            const Color3B c = row.back()->caption->getColor();
            out.push_back(c == Color3B::green() ? "green" : c == Color3B::red() ? "red" : "white");
        }
        return out;
    }
};

TEST_F(ScratchTest, ThePoolHoldsTheNineSymbolsFourTimesAndTheSixPayRows) {
    openCard(1);
    const Symbols nine = {"gems_1.png", "collectionicon_1.png", "ticketsmall_1.png",
                          "xp20_1.png", "powericon_1.png",      "key1_1.png",
                          "xp5_1.png",  "coin_1.png",           "xp10_1.png"};
    ASSERT_EQ(card->symbolPool.size(), 36u);
    // The nine symbols repeat in the same order, so index 10 is nine[1], the collection icon. Four
    // copies of each give every symbol the same chance in a draw.
    for (size_t i = 0; i < 36; ++i) EXPECT_EQ(card->symbolPool[i], nine[i % 9]) << i;
    // Three of the nine symbols have no pay row: the collection icon, xp20 and xp5. Three of those
    // on a card win nothing.
    EXPECT_EQ(card->paySymbols, (Symbols{"gems_1.png", "ticketsmall_1.png", "powericon_1.png",
                                         "key1_1.png", "coin_1.png", "xp10_1.png"}));
    const char* captions[6] = {" x 1 Gem ", " x 1 Ticket ", " x 1 Booster ",
                               " x 1 Key ", " x 5 Coins ",  " x 10 XP "};
    // The sizes are asserted before the rows are indexed, so a missing row ends the test instead
    // of reading past the vector.
    ASSERT_EQ(card->payRows.size(), 6u);
    for (int j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(card->payRows[static_cast<size_t>(j)].size(), 3u);
        EXPECT_EQ(card->payRows[static_cast<size_t>(j)][0]->caption, nullptr);
        EXPECT_EQ(card->payRows[static_cast<size_t>(j)][2]->caption->displayText(), captions[j]);
        EXPECT_EQ(card->payRows[static_cast<size_t>(j)][1]->sprite->getOpacity(), 130);
    }
    ASSERT_EQ(card->filmRows.size(), 11u);
    for (const auto& row : card->filmRows) EXPECT_EQ(row.size(), 13u);
}

// The card drawn at opening is shown, not played: rubbing it only says to tap NEW.
TEST_F(ScratchTest, TheOpeningCardIsNotPlayable) {
    // Opening draws a card but charges nothing: the count is 2 before and after the drag, and all
    // 143 tiles stay although the path crosses the film.
    openCard(2);
    EXPECT_EQ(card->captionLabel->displayText(), "NEW");
    EXPECT_EQ(card->countLabel->displayText(), "2");
    testing_support::dragTouch(card->convertToWorldSpace(card->layoutPoint(170, 250)),
                               card->convertToWorldSpace(card->layoutPoint(600, 600)), 10);
    EXPECT_EQ(tilesLeft(), 143u);
    ASSERT_NE(card->messageBubble.get(), nullptr);
    EXPECT_EQ(card->messageBubble.get()->displayText(), "Tap New Button before you scratch card");
    EXPECT_EQ(data().nScratchCard, 2);
}

// NEW spends a card, stored at once, and draws nine cells from the pool; a second NEW while that
// card is scratched does nothing.
TEST_F(ScratchTest, NewSpendsACardAndDrawsNineCellsFromThePool) {
    openCard(2);
    // The expected cells are worked out by replaying the generator: seed, nine picks modulo 36,
    // then the same seed again before NEW. This holds only while the scene takes one number per
    // cell, row by row, with no other random call before them. Seeding comes after openCard
    // because opening draws a card as well.
    Random::shared().seed(99);
    Symbols expected;
    for (int i = 0; i < 9; ++i) expected.push_back(card->symbolPool[engine::arc4random() % 36]);
    Random::shared().seed(99);
    pressPlay();
    EXPECT_EQ(data().nScratchCard, 1);
    EXPECT_EQ(stored("scratchcard"), 1);
    EXPECT_EQ(card->countLabel->displayText(), "1");
    EXPECT_EQ(card->nCardState, ScratchCardScene::BOUGHT);
    EXPECT_FALSE(card->bCardDone);
    Symbols drawn;
    for (const auto& row : card->cardRows)
        for (const auto& cell : row) drawn.push_back(cell->symbol);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(card->cardRows[0][0]->sprite->pictureName(), "bonus/scratch/" + expected[0]);
    EXPECT_EQ(tilesLeft(), 143u);

    // The film is rubbed before the second press so that a redraw would be noticed: a fresh card
    // brings the count back to 143.
    moveAt(200, 300);
    const size_t left = tilesLeft();
    pressPlay();
    EXPECT_EQ(data().nScratchCard, 1) << "nothing spent";
    EXPECT_EQ(tilesLeft(), left) << "the same card";
}

// One point takes off, in each row, only the first remaining tile that strictly holds it; the
// next move at the same point takes the next one.
TEST_F(ScratchTest, AMoveTakesAtMostOneTileARow) {
    openCard(1);
    pressPlay();
    // The point stays in the card's layout space, because a bounding box is given in the space of
    // the sprite's parent and not in world space.
    const Vec2 at = card->layoutPoint(250, 300);
    auto holding = [&](const Ref<Flimdetail>& t) {
        if (!t->sprite) return false;
        const Rect b = t->sprite->getBoundingBox();
        return at.x > b.minX() && at.x < b.maxX() && at.y > b.minY() && at.y < b.maxY();
    };
    // The holders are noted before the first move, since a removed tile has no box left to ask.
    // Tiles of a row can overlap, so a row may list more than one.
    std::vector<std::vector<size_t>> holders(11);
    size_t rowsHolding = 0;
    for (size_t j = 0; j < 11; ++j) {
        for (size_t m = 0; m < 13; ++m)
            if (holding(card->filmRows[j][m])) holders[j].push_back(m);
        rowsHolding += holders[j].empty() ? 0 : 1;
    }
    // Guards against a point that misses the film, where every later check would pass without
    // testing anything.
    ASSERT_GT(rowsHolding, 0u);

    moveAt(250, 300);
    EXPECT_EQ(tilesLeft(), 143 - rowsHolding);
    // Only the first holder of each row may be gone. If tiles 3 and 4 of a row both hold the
    // point, this move takes 3 and leaves 4 for the next.
    for (size_t j = 0; j < 11; ++j)
        for (size_t k = 0; k < holders[j].size(); ++k)
            EXPECT_EQ(card->filmRows[j][holders[j][k]]->sprite == nullptr, k == 0)
                << "row " << j << " tile " << holders[j][k];
    moveAt(250, 300);
    for (size_t j = 0; j < 11; ++j) {
        // A row with fewer than two holders has nothing to give to the second move.
        if (holders[j].size() < 2) continue;
        EXPECT_EQ(card->filmRows[j][holders[j][1]]->sprite, nullptr) << "row " << j;
    }
}

// 74 tiles gone leaves the card in play; the 75th finishes it at once and clears the film.
TEST_F(ScratchTest, TheSeventyFifthTileFinishesTheCard) {
    openCard(1);
    pressPlay();
    finishCard();
    // The other 68 tiles are cleared by the verdict, not by touches.
    EXPECT_EQ(tilesLeft(), 0u);
    // The cells come from the random draw here, so the test asks only that the card has left
    // BOUGHT, not whether it won.
    EXPECT_NE(card->nCardState, ScratchCardScene::BOUGHT);
    // Rubbing after the verdict does nothing.
    const auto state = card->nCardState;
    moveAt(300, 300);
    EXPECT_EQ(card->nCardState, state);
}

// One card and everything its verdict should leave behind. The cells are listed row by row; the
// captions follow the pay rows in order: gems, tickets, boosters, keys, coins, experience.
struct Verdict {
    const char* name;
    Symbols cells;
    int gems, tickets, boosters, keys, coins, xp;
    std::vector<std::string> captions;
    const char* status;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Verdict& v, std::ostream* os) { *os << v.name; }

class ScratchVerdicts : public ScratchTest, public ::testing::WithParamInterface<Verdict> {};

// Each matched row pays its resource once, stored and posted; a card of only blank triples, or
// of no triple at all, shows "Try again".
TEST_P(ScratchVerdicts, PayTheRowsThatShowThreeTimes) {
    const Verdict& v = GetParam();
    // The counters start at zero so that the totals after the verdict are the winnings themselves.
    data().nGems = data().nTicket = data().nThunder = data().nKey = data().nCoin = 0;
    data().nLevelXp = 0;
    openCard(1);
    pressPlay();
    // The cells are replaced after NEW, whose draw would overwrite them, and before finishCard,
    // where the verdict pays.
    setCard(v.cells);
    finishCard();
    EXPECT_EQ(data().nGems, v.gems);
    EXPECT_EQ(data().nTicket, v.tickets);
    EXPECT_EQ(data().nThunder, v.boosters);
    EXPECT_EQ(data().nKey, v.keys);
    EXPECT_EQ(data().nCoin, v.coins);
    EXPECT_EQ(data().nLevelXp, v.xp);
    EXPECT_EQ(stored("coin"), v.coins);
    EXPECT_EQ(stored("levelxp"), v.xp);
    EXPECT_EQ(captionColours(), v.captions);
    EXPECT_EQ(card->statusLabel->displayText(), v.status);
    const bool won = std::string(v.status) == "You Win";
    EXPECT_EQ(card->nCardState, won ? ScratchCardScene::WON : ScratchCardScene::LOST);
    EXPECT_EQ(card->statusLabel->getColor(), won ? Color3B::green() : Color3B::red());
    // One "updateinventory" is due per green row. The recorder has listened since SetUp, so
    // opening the card and spending it must not post any of their own.
    size_t paid = 0;
    for (const auto& c : v.captions) paid += c == "green" ? 1 : 0;
    EXPECT_EQ(recorder->heard().size(), paid);
    for (size_t j = 0; j < card->payRows.size(); ++j)
        EXPECT_EQ(card->payRows[j][0]->sprite->getOpacity(),
                  v.captions[j] == "green" ? 255 : 130);
}

// Short names keep the cards below readable as grids. C, X20 and X5 are the symbols without a pay
// row.
const std::string G = "gems_1.png", C = "collectionicon_1.png", T = "ticketsmall_1.png",
                  X20 = "xp20_1.png", P = "powericon_1.png", K = "key1_1.png", X5 = "xp5_1.png",
                  O = "coin_1.png", X10 = "xp10_1.png";
const std::vector<std::string> kRed(6, "red");
// Starts from six red captions and turns the given rows green: greenAt({0, 4}) marks gems and
// coins. The rows must lie within 0 to 5, as the index is not checked.
std::vector<std::string> greenAt(std::initializer_list<int> rows) {
    auto out = kRed;
    for (int r : rows) out[static_cast<size_t>(r)] = "green";
    return out;
}

// A symbol wins by appearing three times anywhere, not in a line: "Boosters" has P in cells 0, 2
// and 4. In "GemsAndCoins" G and O each appear three times, paying 1 gem and 5 coins, while
// "NineKeysPayOnce" gives one key for nine matching cells. The names become part of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cards, ScratchVerdicts,
    ::testing::Values(
        Verdict{"GemsAndCoins", {G, O, X5, G, O, X20, G, O, K}, 1, 0, 0, 0, 5, 0, greenAt({0, 4}), "You Win"},
        Verdict{"BlankTriples", {X20, X5, C, X20, X5, C, X20, X5, C}, 0, 0, 0, 0, 0, 0, kRed, "Try again"},
        Verdict{"NoTriple", {G, G, T, T, P, P, K, K, O}, 0, 0, 0, 0, 0, 0, kRed, "Try again"},
        Verdict{"Tickets", {T, T, T, X5, X5, C, C, X20, X20}, 0, 1, 0, 0, 0, 0, greenAt({1}), "You Win"},
        Verdict{"Boosters", {P, X5, P, X5, P, C, C, X20, X20}, 0, 0, 1, 0, 0, 0, greenAt({2}), "You Win"},
        Verdict{"NineKeysPayOnce", {K, K, K, K, K, K, K, K, K}, 0, 0, 0, 1, 0, 0, greenAt({3}), "You Win"},
        Verdict{"ExperienceAndThreeRows", {X10, T, P, X10, T, P, X10, T, P}, 0, 1, 1, 0, 0, 10,
                greenAt({1, 2, 5}), "You Win"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScratchTest, TheVerdictPulsesFiveTimesAboveEverything) {
    openCard(1);
    pressPlay();
    finishCard();
    EXPECT_EQ(card->statusLabel->getLocalZOrder(), ScratchCardScene::kVerdictZ);
    // One pulse has come by 0.35 seconds and the fifth by 1.85. Two seconds more add none, which
    // shows that the pulsing ends by itself.
    run(0.35);
    EXPECT_EQ(card->nPulseTicks, 1);
    run(1.5);
    EXPECT_EQ(card->nPulseTicks, 5);
    run(2);
    EXPECT_EQ(card->nPulseTicks, 5) << "and no more";
    EXPECT_FLOAT_EQ(card->statusLabel->getScale(), 2.0f) << "the fifth scales to 2";
}

// The last card spent turns NEW into BUY; BUY opens the purchase dialog over the card's owner,
// and a purchase there refreshes the card's count and caption.
TEST_F(ScratchTest, TheLastCardTurnsNewIntoBuyAndTheDialogRefillsIt) {
    data().nGems = 20;
    openCard(1);
    pressPlay();
    // The caption changes as soon as the last card is spent, while that card is still waiting to
    // be scratched.
    EXPECT_EQ(card->captionLabel->displayText(), "BUY");
    EXPECT_EQ(data().nScratchCard, 0);
    // The card has to be finished first, because the button does nothing while one is in play.
    finishCard();

    pressPlay();
    ASSERT_TRUE(FortuneWheelScene::buyDialogShown);
    FortuneWheelDialog* dialog = nullptr;
    // The dialog is looked for among the screen's children, which also shows that it was added to
    // the card's owner and not to the card.
    for (const auto& child : screen->getChildren())
        if (auto* d = dynamic_cast<FortuneWheelDialog*>(child.get())) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nType, FortuneWheelDialog::kScratchCards);
    EXPECT_EQ(dialog->ownerLayer.get(), screen.get());
    // Its own card stays: BUY again while the dialog shows opens nothing more.
    pressPlay();
    size_t dialogs = 0;
    for (const auto& child : screen->getChildren())
        dialogs += dynamic_cast<FortuneWheelDialog*>(child.get()) ? 1 : 0;
    EXPECT_EQ(dialogs, 1u);

    // The purchase takes the count from 0 to 40, and the open card must follow without being
    // opened again.
    dialog->yesCallback(nullptr);
    EXPECT_EQ(data().nScratchCard, 40);
    EXPECT_EQ(card->countLabel->displayText(), "40");
    EXPECT_EQ(card->captionLabel->displayText(), "NEW");
    dialog->noCallback(nullptr);
    // The screen's flag belongs to the card as well, so closing the dialog on top must not clear
    // it.
    EXPECT_TRUE(screen->bDialogOpen) << "the card is still open";
    run(0.4);
    pressPlay();
    EXPECT_EQ(data().nScratchCard, 39);
    EXPECT_FALSE(card->bCardDone);
}

// Closing in the middle of a card loses that card without a verdict and stops listening.
TEST_F(ScratchTest, CloseReleasesTheOwnerAndStopsListening) {
    openCard(3);
    pressPlay();
    moveAt(200, 300);
    ASSERT_TRUE(screen->bDialogOpen);
    Ref<GraphicsBase> keep(card);
    auto close = findShown(Match::Picture, "closebutton.png", true);
    ASSERT_EQ(close.size(), 1u);
    director().tap(hitPoint(close.front()));
    // The owner is released and the observers are gone at once, while the card itself leaves the
    // screen only after the closing time has run.
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_FALSE(NotificationCenter::shared().isObserving(card.get(), "updateinventory"));
    EXPECT_FALSE(NotificationCenter::shared().isObserving(card.get(), "earnedReward_scratch"));
    run(0.4);
    EXPECT_EQ(card->getParent(), nullptr);
    // Three cards less the one NEW spent: closing gives nothing back for the unfinished card.
    EXPECT_EQ(data().nScratchCard, 2);
    EXPECT_TRUE(recorder->heard().empty()) << "no verdict";
}

// Cards a video grants come from the Java side: kept within 0 and the cap, and stored.
TEST_F(ScratchTest, VideoCardsAreKeptWithinBoundsAndStored) {
    struct Case {
        int rewardSpin;
        int granted;
    };
    for (const Case c : {Case{2, 2}, Case{-3, 0}, Case{999999, FortuneWheelScene::kMaxVideoSpins}}) {
        SCOPED_TRACE(c.rewardSpin);
        // The grant is set before the card opens because the video label already shows the bounded
        // amount: -3 reads as "+0 cards".
        data().nRewardSpin = c.rewardSpin;
        openCard(0);
        EXPECT_EQ(card->videoLabel->displayText(),
                  "+" + std::to_string(c.granted) + " cards, watch video ad");
        EXPECT_FALSE(card->videoButton->isVisible()) << "no video without a Java side";
        // Posting the notification directly takes the place of the Java callback.
        NotificationCenter::shared().postNotification("earnedReward_scratch", "x");
        EXPECT_EQ(data().nScratchCard, c.granted);
        EXPECT_EQ(stored("scratchcard"), c.granted);
        EXPECT_EQ(card->captionLabel->displayText(), c.granted > 0 ? "NEW" : "BUY");
        // Each round closes its card, which stops it listening; otherwise an earlier card would
        // also answer the next round's grant and the count would be too high.
        card->menuCloseCallback(nullptr);
        run(0.4);
    }
}

// Rubbed by a real drag across the card, the film goes along the finger's path.
TEST_F(ScratchTest, ADragAcrossTheFilmRubsItAway) {
    openCard(1);
    pressPlay();
    // The drag runs level at y 300, from x 165 to 675. The check is a lower bound of 13 tiles, one
    // row's worth, since the exact number depends on where the moves fall.
    testing_support::dragTouch(card->convertToWorldSpace(card->layoutPoint(165, 300)),
                               card->convertToWorldSpace(card->layoutPoint(675, 300)), 30, true);
    EXPECT_LT(tilesLeft(), 143u);
    EXPECT_GE(143 - tilesLeft(), 13u) << "a stripe across the rows under the finger";
}

TEST_F(ScratchTest, TheRewardScreensIconOpensTheCardWithTheGamesFound) {
    // Starting from zero makes the 3 cards traceable to nGames alone.
    data().nScratchCard = 0;
    director().replaceScene(RewardScene::scene({.nTrunks = 0, .nGames = 3, .nBonusGame = 5}));
    // The new scene needs frames to become the running one before its screen can be fetched.
    frames(2);
    auto* reward = runningScreen<RewardScene>();
    ASSERT_NE(reward, nullptr);
    auto icon = findShown(Match::Picture, "bonus/scratchcardicon1.png", true);
    ASSERT_EQ(icon.size(), 1u);
    director().tap(hitPoint(icon.front()));
    run(0.4);
    ScratchCardScene* opened = nullptr;
    // The reward screen opens this card itself, so it is found among that screen's children and
    // the fixture's `card` stays empty.
    for (const auto& child : reward->getChildren())
        if (auto* s = dynamic_cast<ScratchCardScene*>(child.get())) opened = s;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(data().nScratchCard, 3);
    EXPECT_EQ(opened->countLabel->displayText(), "3");
    EXPECT_EQ(opened->captionLabel->displayText(), "NEW");
}

}  // namespace
