/*
 * Gives each test a fresh store and a virtual clock, starts a game the way the countdown would,
 * and offers helpers to play and observe it. A test calls start() first, since the other helpers
 * read the game and tickets it creates. Input goes through taps on nodes that are shown, and time
 * moves only when frames are stepped, so waiting for a ball costs no real time. The one shortcut
 * is drawFirst, which reorders the game's queue directly to make the coming balls known.
 */
#pragma once
// A seeded offline game on virtual time, played through taps, with a player state on a store of
// its own. Shared by the tests of the screen and of the draw.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "game/bingo_main.h"
#include "support/engine_fixture.h"

namespace offline_testing {

namespace fs = std::filesystem;
using engine::Ref;

class OfflineGameTest : public testing_support::EngineTest {
protected:
    static constexpr int64_t kEpoch = 1'700'000'000;

    fs::path dir;
    Ref<BingoMain> game;
    int ticketsChosen = 1;

    void SetUp() override {
        EngineTest::SetUp();
        engine::setLogToStderr(false);
        // The process id and the test name keep test programs running side by side out of each
        // other's store.
        dir = fs::temp_directory_path() /
              ("nuvora-offline-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same name may have left, so that the store starts
        // empty.
        fs::remove_all(dir);
        ASSERT_TRUE(engine::KeyValueStore::shared().open((dir / "store.db").string()));
        engine::Clock::shared().setVirtual(kEpoch);
        // Captures the fixture and reads `ticketsChosen` at the time of the call, so start() can
        // still change the number.
        gameLinks().chosenTickets = [this] { return ticketsChosen; };
    }
    void TearDown() override {
        // The game's last outside reference goes before the base class tears down, and the store's
        // folder is deleted only after that.
        game.reset();
        EngineTest::TearDown();
        fs::remove_all(dir);
    }

    static gameData& player() { return *gameData::getData(); }

    // The countdown's hand-over: `n` tickets, shown one (1) or two (2) per screen.
    void start(int n, int perScreen = 1, int level = 1, uint64_t seed = 7) {
        player().nPlayerLevel = level;
        player().nTicketScreen = perScreen;
        player().nTicket = 10;
        // Saves the whole player object, including fields that a test set before calling start().
        player().save();
        ticketsChosen = n;
        // Seeded before the scene is created, so that whatever the game picks at random while it
        // is built repeats from run to run.
        engine::Random::shared().seed(seed);
        auto scene = BingoMain::scene();
        ASSERT_TRUE(scene);
        director().runWithScene(scene);
        game = engine::refCast<BingoMain>(Ref<engine::Node>(scene->getChildren().at(0)));
        ASSERT_TRUE(game);
        director().stepFrame();
    }

    ticketDetails& ticket(size_t i) const { return *game->tickets.at(i); }
    cell* cellOf(size_t i, int number) const {
        auto it = ticket(i).numbers.find(std::to_string(number));
        // Number 0 stands for a blank cell, so it counts as not found, just like a number that is
        // not on the ticket.
        return it == ticket(i).numbers.end() || number == 0 ? nullptr : it->second.get();
    }
    // The numbers of a row, left to right.
    std::vector<int> rowNumbers(size_t i, int row) const {
        std::vector<int> out;
        for (const auto& c : ticket(i).rows[static_cast<size_t>(row)])
            if (c->number != 0) out.push_back(c->number);
        return out;
    }
    std::vector<int> ticketNumbers(size_t i) const {
        std::vector<int> out;
        for (int r = 0; r < 3; ++r)
            for (int n : rowNumbers(i, r)) out.push_back(n);
        return out;
    }
    bool isDrawn(int number) const { return game->isNumberCalled(number); }
    bool isShownTicket(size_t i) const {
        // A ticket on another page has no visible layer, or none at all, and cannot be tapped.
        auto* layer = ticket(i).ticketLayer.get();
        return layer && layer->isVisible();
    }

    // --- Input, as a player -------------------------------------------------------------------
    static void tap(const engine::Node* node) {
        ASSERT_NE(node, nullptr);
        director().tap(engine::testing::hitPoint(node));
    }
    void tapCell(size_t i, int number) {
        cell* c = cellOf(i, number);
        ASSERT_NE(c, nullptr) << number << " is not on ticket " << i;
        tap(c->button.get());
    }
    engine::MenuItemSprite* claimButton(size_t i, int kind) const {
        // The tag combines ticket and kind, 20 apart per ticket: kind 3 on ticket 1 has tag 23.
        for (const auto& b : ticket(i).buttons)
            if (b->getTag() == static_cast<int>(i) * 20 + kind) return b.get();
        return nullptr;
    }
    engine::MenuItemSprite* callButton(size_t i) const { return ticket(i).buttons.at(0).get(); }
    // The call button shows the claim buttons, and the kind's button is tapped.
    void claim(size_t i, int kind) {
        // The claim buttons may still be open from an earlier claim, so the call button is tapped
        // only when they are hidden.
        if (ticket(i).bButtonsHidden) tap(callButton(i));
        tap(claimButton(i, kind));
    }
    // Daubs every drawn number on the tickets shown.
    void daubDrawnOnShownTickets() {
        for (size_t i = 0; i < game->tickets.size(); ++i) {
            if (!isShownTicket(i)) continue;
            // Tag 0 marks a cell that is not daubed yet; the others are left alone, so calling
            // this after every draw is harmless.
            for (int n : ticketNumbers(i))
                if (isDrawn(n) && cellOf(i, n)->button.get()->getTag() == 0) tapCell(i, n);
        }
    }

    // --- Time ---------------------------------------------------------------------------------
    // Frames until the next ball is drawn; false when none comes within `seconds`.
    bool waitForDraw(double seconds = 30) {
        // A draw is recognised by the list of drawn balls growing, and the wait stops in that very
        // frame, so the clock still shows the second of the draw.
        const size_t before = game->drawnBalls.size();
        // One virtual second is 60 frames, so the default of 30 seconds gives up after 1800.
        for (int64_t f = 0; f < static_cast<int64_t>(seconds * 60); ++f) {
            director().stepFrame();
            if (game->drawnBalls.size() > before) return true;
        }
        return false;
    }
    // Draws until every number of `numbers` is drawn, running `afterDraw` after each draw.
    bool drawUntil(const std::vector<int>& numbers, const std::function<void()>& afterDraw = {}) {
        auto done = [&] {
            return std::all_of(numbers.begin(), numbers.end(), [&](int n) { return isDrawn(n); });
        };
        // If all the numbers are already drawn, this returns true at once without running
        // `afterDraw`. It gives up with false when a single wait brings no ball.
        while (!done()) {
            if (!waitForDraw()) return false;
            if (afterDraw) afterDraw();
        }
        return true;
    }
    // Puts the balls of `numbers` at the front of the draw queue, in that order.
    void drawFirst(const std::vector<int>& numbers) {
        auto& queue = game->ballQueue;
        size_t at = 0;
        for (int n : numbers) {
            // The search starts behind the balls already placed, so a number given twice is not
            // found again and fails the check.
            auto it = std::find_if(queue.begin() + static_cast<std::ptrdiff_t>(at), queue.end(),
                                   [n](const Ref<ballDetails>& b) { return b->number == n; });
            ASSERT_NE(it, queue.end()) << n << " is not in the queue";
            // Moves one ball forward and shifts those in between back by one, so no ball is lost
            // or doubled. With 5, 9, 2, 7 in the queue and {2, 9} asked for, it becomes 2, 5, 9, 7
            // and then 2, 9, 5, 7.
            std::rotate(queue.begin() + static_cast<std::ptrdiff_t>(at), it, it + 1);
            ++at;
        }
    }
    // Numbers on none of the player's tickets.
    std::vector<int> numbersOnNoTicket() const {
        std::vector<int> out;
        for (int n = 1; n <= 90; ++n) {
            bool on = false;
            // Closed and hidden tickets count as well, since every ticket of the game is searched.
            for (size_t i = 0; i < game->tickets.size(); ++i) on = on || cellOf(i, n);
            if (!on) out.push_back(n);
        }
        return out;
    }

    // --- What the screen shows and plays --------------------------------------------------------
    static size_t shownPictures(const std::string& picture) {
        return engine::testing::findShown(engine::testing::Match::Picture, picture, false).size();
    }
    static size_t shownTexts(const std::string& text) {
        return engine::testing::findShown(engine::testing::Match::Text, text, false).size();
    }
    static std::vector<std::string> soundsPlayed() {
        std::vector<std::string> out;
        // Covers the sounds since the log of calls was last cleared; tests call clearCalls() to
        // look at one moment only.
        for (const auto& c : engine::AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play") out.push_back(c.file);
        return out;
    }
    static bool played(const std::string& file) {
        const auto all = soundsPlayed();
        return std::find(all.begin(), all.end(), file) != all.end();
    }
    static std::string text(const engine::Node* label) { return label ? label->displayText() : ""; }
};

}  // namespace offline_testing
