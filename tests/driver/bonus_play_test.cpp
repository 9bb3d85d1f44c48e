// The bonus games and the exchanges as a player plays them: the real program, headless on the
// programmer art, driven line by line through its script runner and read back from its dumps.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game_session.h"

namespace {

namespace fs = std::filesystem;
using driver_test::Dump;
using driver_test::GameSession;
using driver_test::ShownNode;

const char* const kSymbols[] = {"gems_1.png", "collectionicon_1.png", "ticketsmall_1.png",
                                "xp20_1.png", "powericon_1.png",      "key1_1.png",
                                "xp5_1.png",  "coin_1.png",           "xp10_1.png"};

bool isNumber(const std::string& s) {
    return !s.empty() && s.size() <= 2 && std::isdigit(static_cast<unsigned char>(s[0])) &&
           std::isdigit(static_cast<unsigned char>(s.back()));
}

class BonusPlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(NUVORA_ART_DIR) / ".manifest"))
            GTEST_SKIP() << "this build makes no programmer art";
    }
    void TearDown() override {
        for (const auto& d : dirs_) fs::remove_all(fs::path(d).parent_path());
    }
    std::string dataDir() {
        dirs_.push_back(driver_test::freshDataDir("nuvora-bonus-play-"));
        return dirs_.back();
    }

    struct Game {
        bool dealt = false;  // the ticket hid the item looked for
        Dump rewards;       // the reward screen
        bool won = false;   // the reward screen counts a prize
        size_t daubs = 0;
    };
    // An offline game of one ticket from the menu, every called number daubed as it shows among
    // the last balls (a ball comes every few seconds and the last five show), the first line
    // claimed as soon as it is complete; up to the reward screen. A ticket that does not show
    // `hidden` in one of its cells is not played.
    static Game playOfflineGame(GameSession& s, const std::string& hidden) {
        s.send({"tap-image play.png", "wait 1", "tap-image ticket1.png", "wait 2"});
        Game g;
        std::set<int> daubed;
        bool claimed = false;
        for (int poll = 0; poll < 800; ++poll) {
            Dump d = s.dump();
            if (!d.ok) break;
            if (d.screen() == "RewardScene") {
                g.rewards = d;
                g.won = prizesWon(d) > 0;
                break;
            }
            const ShownNode* game = d.scene.named("BingoMain");
            if (!game) {
                s.send("wait 1");
                continue;
            }
            if (!g.dealt) {
                g.dealt = !game->findAll([&](const ShownNode& n) { return n.picture == hidden; }).empty();
                if (!g.dealt) return g;
            }
            const std::regex ball(R"(ball\d+1?\.png)");
            auto balls = game->findAll([&](const ShownNode& n) {
                return n.kind == "sprite" && std::regex_match(n.picture, ball);
            });
            auto numbers = game->findAll(
                [](const ShownNode& n) { return n.kind == "bmlabel" && isNumber(n.text); });
            std::set<int> called;
            for (const ShownNode* b : balls)
                for (const ShownNode* l : numbers)
                    if (b->holds(l->midX(), l->midY())) called.insert(std::stoi(l->text));
            auto cells = game->findAll([](const ShownNode& n) {
                return n.kind == "button" && n.picture.rfind("tile", 0) == 0;
            });
            for (const ShownNode* c : cells)
                for (const ShownNode* l : numbers) {
                    if (!c->holds(l->midX(), l->midY())) continue;
                    const int number = std::stoi(l->text);
                    if (called.count(number) && daubed.insert(number).second) s.tapAt(*c);
                }
            // A line whose five numbers are all daubed, while the panel says one is left: the
            // claim buttons first, then the line's.
            std::map<int, std::pair<int, int>> rows;  // y -> numbers, daubed
            for (const ShownNode* c : cells)
                for (const ShownNode* l : numbers)
                    if (c->holds(l->midX(), l->midY())) {
                        auto& row = rows[static_cast<int>(c->y)];
                        ++row.first;
                        row.second += daubed.count(std::stoi(l->text)) ? 1 : 0;
                    }
            int line = 0;
            for (const auto& [y, row] : rows) {
                ++line;
                const std::string prize = "Line" + std::to_string(line) + "  ";
                const bool left = !game->findAll([&](const ShownNode& n) {
                                           return n.text.rfind(prize, 0) == 0 && n.text != prize + "0";
                                       }).empty();
                if (claimed || row.first != 5 || row.second != 5 || !left) continue;
                if (const ShownNode* claim = game->button("line" + std::to_string(line) + ".png")) {
                    s.tapAt(*claim);
                    claimed = true;
                }
                else if (const ShownNode* call = game->button("call.png"))
                    s.tapAt(*call);
                break;
            }
            s.send("wait 3");
        }
        g.daubs = daubed.size();
        return g;
    }

    // The prizes the reward screen counts in its box of "bingo1.png".
    static int prizesWon(const Dump& d) {
        auto icons = d.scene.findAll([](const ShownNode& n) { return n.picture == "bingo1.png"; });
        auto boxes = d.scene.findAll([](const ShownNode& n) { return n.picture == "stripbox.png"; });
        for (const ShownNode* box : boxes) {
            if (icons.empty() || !box->holds(icons.front()->midX(), icons.front()->midY())) continue;
            auto counts = d.scene.findAll([&](const ShownNode& n) {
                return n.kind == "bmlabel" && isNumber(n.text) && box->holds(n.midX(), n.midY());
            });
            if (!counts.empty()) return std::stoi(counts.front()->text);
        }
        return 0;
    }

    // Spins until a press opens the purchase dialog; the presses that spun.
    static int spinUntilTheDialog(GameSession& s) {
        for (int spins = 0; spins < 40; ++spins) {
            Dump d = s.dump();
            const ShownNode* wheel = d.scene.named("FortuneWheelScene");
            if (!wheel) return -1;
            if (d.scene.named("FortuneWheelDialog")) return spins - 1;
            const ShownNode* spin = wheel->button("bonus/wheel/new-spin-nor.png");
            if (!spin) spin = wheel->button("bonus/wheel/spinagain-nor.png");
            if (!spin) return -1;
            s.tapAt(*spin);
            s.send("wait 2.5");
        }
        return -1;
    }

    // The spins the wheel's counter shows (the label beside "nospins.png").
    static std::string wheelCounter(const Dump& d) {
        const ShownNode* wheel = d.scene.named("FortuneWheelScene");
        if (!wheel) return "";
        auto box = wheel->findAll([](const ShownNode& n) { return n.picture == "bonus/wheel/nospins.png"; });
        if (box.empty()) return "";
        auto labels = wheel->findAll([&](const ShownNode& n) {
            return n.kind == "bmlabel" && box.front()->holds(n.midX(), n.midY());
        });
        return labels.empty() ? "" : labels.front()->text;
    }

    std::vector<std::string> dirs_;
};

// A game with a hidden fortune wheel, won on a line, leads to the reward screen; its icon
// opens the wheel; spinning until no spins are left, the next press opens the purchase dialog,
// whose 50 spins for 20 gems reach the wheel's counter; 19 gems buy nothing.
TEST_F(BonusPlay, AWonGameWithAHiddenWheelLeadsToTheWheelAndItsShop) {
    // Seeds until one deals the wheel under a number that is called, and a line is won.
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string data = dataDir();
        driver_test::presetStore(data, {{"gems", 39}, {"wheelspin", 0}});
        GameSession s;
        ASSERT_TRUE(s.start(data, seed));
        s.toMenu();
        Game g = playOfflineGame(s, "bonus/wheelicon.png");
        if (!g.dealt) {
            s.kill();
            continue;
        }
        ASSERT_TRUE(g.rewards.ok) << "the game reached no reward screen\n" << s.errors();
        const ShownNode* icon = g.rewards.scene.button("bonus/wheelicon.png");
        if (!icon || !g.won) {
            s.kill();
            continue;
        }
        EXPECT_GE(g.daubs, 5u);
        s.tapAt(*icon);
        s.send("wait 1");
        Dump wheel = s.dump();
        ASSERT_NE(wheel.scene.named("FortuneWheelScene"), nullptr);
        const int found = s.storedInt("wheelspin");
        EXPECT_GE(found, 1) << "the games found, stored as the icon credits them";
        EXPECT_EQ(wheelCounter(wheel), std::to_string(found));

        const int spun = spinUntilTheDialog(s);
        EXPECT_GE(spun, found) << "each spin found, and any won on the way";
        EXPECT_EQ(s.storedInt("wheelspin"), 0);
        Dump shop = s.dump();
        ASSERT_NE(shop.scene.named("FortuneWheelDialog"), nullptr);
        EXPECT_EQ(wheelCounter(shop), "0");
        EXPECT_TRUE(shop.scene.shows("50 wheel spins cost 20 Gems"));
        ASSERT_EQ(s.storedInt("gems"), 39);

        s.send({"wait 0.5", "tap-image bonus/wheel/wofbuybuy-nor.png",
                "expect-text 50 Spins purchased successfully"});
        Dump bought = s.dump();
        EXPECT_EQ(wheelCounter(bought), "50") << "the wheel's counter follows";
        EXPECT_EQ(s.storedInt("gems"), 19);
        EXPECT_EQ(s.storedInt("wheelspin"), 50);

        s.send({"wait 3", "tap-image bonus/wheel/wofbuybuy-nor.png",
                "expect-text Insufficient Gems, Buy Gems to proceed"});
        EXPECT_EQ(s.storedInt("gems"), 19);
        EXPECT_EQ(s.storedInt("wheelspin"), 50);
        EXPECT_EQ(s.finish(), 0) << s.errors();
        return;
    }
    FAIL() << "no seed dealt a fortune wheel that was found in a game won";
}

// The menu's free scratch card, rubbed row by row with drags until its verdict, pays what its
// pay rows say for the symbols it showed.
class ScratchPlay : public BonusPlay {
protected:
    struct Outcome {
        std::map<std::string, int> before, after;
        std::string verdict;
        std::map<std::string, int> symbols;  // on the card
        std::string finalDump;
        std::string finalStore;
    };
    Outcome scratchOnce(int seed) {
        Outcome o;
        const std::string data = dataDir();
        GameSession s;
        EXPECT_TRUE(s.start(data, seed));
        s.toMenu();
        s.send({"tap-image bonus/scratchcardicon.png", "wait 1"});
        Dump d = s.dump();
        const ShownNode* card = d.scene.named("ScratchCardScene");
        EXPECT_NE(card, nullptr) << s.errors();
        if (!card) return o;
        const ShownNode* play = card->button("buttonyellow.png");
        EXPECT_NE(play, nullptr);
        if (!play) return o;
        s.tapAt(*play);  // NEW
        s.send("wait 0.5");
        d = s.dump();
        card = d.scene.named("ScratchCardScene");
        // The card's nine cells stand left of the pay table (from w - 550).
        for (const char* symbol : kSymbols) {
            auto cells = card->findAll([&](const ShownNode& n) {
                return n.picture == std::string("bonus/scratch/") + symbol && n.x < 700;
            });
            if (!cells.empty()) o.symbols[symbol] = static_cast<int>(cells.size());
        }
        int cells = 0;
        for (const auto& [symbol, n] : o.symbols) cells += n;
        EXPECT_EQ(cells, 9);
        for (const char* key : {"gems", "ticket", "thunder", "key", "coin", "levelxp"})
            o.before[key] = s.storedInt(key);

        // A finger across each film row in turn, until the card is judged.
        for (int row = 0; row < 11 && o.verdict.empty(); ++row) {
            const int y = 245 + 40 * row;
            s.send("drag 165 " + std::to_string(y) + " 680 " + std::to_string(y) + " 0.5");
            Dump now = s.dump();
            for (const char* v : {"You Win", "Try again"})
                if (now.scene.shows(v)) o.verdict = v;
        }
        for (const char* key : {"gems", "ticket", "thunder", "key", "coin", "levelxp"})
            o.after[key] = s.storedInt(key);
        s.send("wait 3");
        o.finalDump = dumpText(s);
        o.finalStore = storeText(s);
        EXPECT_EQ(s.finish(), 0) << s.errors();
        return o;
    }
    static std::string dumpText(GameSession& s) {
        Dump d = s.dump();
        return d.ok ? flatten(d.scene) : "";
    }
    static std::string storeText(GameSession& s) {
        std::string out;
        for (const auto& [k, v] : s.store()) out += k + "=" + v + "\n";
        return out;
    }
    static std::string flatten(const ShownNode& n) {
        std::string out = n.kind + "|" + n.name + "|" + n.picture + "|" + n.text + "|" +
                          std::to_string(n.x) + "," + std::to_string(n.y) + "\n";
        for (const auto& c : n.children) out += flatten(c);
        return out;
    }
};

TEST_F(ScratchPlay, ACardRubbedByDragsPaysAsItsPayRowsSay) {
    Outcome o = scratchOnce(4);
    ASSERT_FALSE(o.verdict.empty()) << "the rubbed card reached no verdict";
    struct Row {
        const char* symbol;
        const char* key;
        int amount;
    };
    const Row rows[] = {{"gems_1.png", "gems", 1},     {"ticketsmall_1.png", "ticket", 1},
                        {"powericon_1.png", "thunder", 1}, {"key1_1.png", "key", 1},
                        {"coin_1.png", "coin", 5},     {"xp10_1.png", "levelxp", 10}};
    bool paid = false;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.symbol);
        const bool matched = o.symbols[r.symbol] >= 3;
        paid = paid || matched;
        EXPECT_EQ(o.after[r.key], o.before[r.key] + (matched ? r.amount : 0));
    }
    EXPECT_EQ(o.verdict, paid ? "You Win" : "Try again");
}

// Two runs of one seed play alike to the last node and stored value.
TEST_F(ScratchPlay, SeededRunsRepeatExactly) {
    Outcome first = scratchOnce(9);
    Outcome second = scratchOnce(9);
    ASSERT_FALSE(first.finalDump.empty());
    EXPECT_EQ(first.symbols, second.symbols);
    EXPECT_EQ(first.verdict, second.verdict);
    EXPECT_EQ(first.finalDump, second.finalDump);
    EXPECT_EQ(first.finalStore, second.finalStore);
}

// From the menu: coins for gems and tickets for coins on the two tabs, keys on the strip with
// both arrows reaching both ends; every refused buy leaves every balance as it was.
TEST_F(BonusPlay, TheMenusExchangesBuyAndRefuseAsTheirRatesSay) {
    const std::string data = dataDir();
    GameSession s;
    ASSERT_TRUE(s.start(data, 1));
    s.toMenu();
    auto balances = [&s] {
        return std::vector<int>{s.storedInt("gems"), s.storedInt("coin"), s.storedInt("ticket"),
                                s.storedInt("key")};
    };
    ASSERT_EQ(balances(), (std::vector<int>{15, 350, 100, 2})) << s.errors();

    s.send({"tap-image coin.png", "wait 0.5", "tap-text Cost 5",
            "expect-text Successfully purchased"});
    EXPECT_EQ(balances(), (std::vector<int>{10, 550, 100, 2}));
    s.send({"tap-text Cost 20", "expect-text Gems are not sufficient!"});
    EXPECT_EQ(balances(), (std::vector<int>{10, 550, 100, 2}));

    s.send({"tap-image ticketnormal.png", "expect-text Cost 3000", "tap-text Cost 75",
            "expect-text Successfully purchased"});
    EXPECT_EQ(balances(), (std::vector<int>{10, 475, 101, 2}));
    s.send({"tap-text Cost 3000", "expect-text Coins are not sufficient!"});
    EXPECT_EQ(balances(), (std::vector<int>{10, 475, 101, 2}));
    s.send({"tap-image closebutton.png", "wait 0.5", "expect-no-text Cost 75",
            "expect-text 475"});  // the menu's coins counter

    // The key strip: its first packs show, the right arrow reaches the last, one more press
    // does nothing, and the left arrow comes back.
    s.send({"tap-image key.png", "wait 0.5", "expect-text Keys: 2", "expect-text 30",
            "expect-no-text 1100"});
    for (int i = 0; i < 4; ++i) s.send({"tap-image right.png", "wait 0.3"});
    s.send({"expect-text 1100", "expect-no-text 30", "tap-text 1100",
            "expect-text Coins are not sufficient!"});
    EXPECT_EQ(balances(), (std::vector<int>{10, 475, 101, 2}));
    s.send({"tap-text 250", "expect-text Purchased successfully", "expect-text Keys: 12"});
    EXPECT_EQ(balances(), (std::vector<int>{10, 225, 101, 12}));
    for (int i = 0; i < 4; ++i) s.send({"tap-image left.png", "wait 0.3"});
    s.send({"expect-text 30", "expect-no-text 1100", "tap-text 30", "expect-text Keys: 13"});
    EXPECT_EQ(balances(), (std::vector<int>{10, 195, 101, 13}));
    // A drag across the packs scrolls and buys nothing.
    s.send({"drag 900 400 300 400 0.5", "wait 0.5", "expect-text 1100"});
    EXPECT_EQ(balances(), (std::vector<int>{10, 195, 101, 13}));
    EXPECT_EQ(s.finish(), 0) << s.errors();
}

// A wheel's free spin is stored as it is won: killed right after, the next start still has it.
TEST_F(BonusPlay, AFreeSpinSurvivesTheAppBeingKilledRightAfter) {
    for (int seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string data = dataDir();
        driver_test::presetStore(data, {{"dailywheelbonus", 0}, {"wheelspin", 0}});
        GameSession s;
        ASSERT_TRUE(s.start(data, seed));
        s.toMenu();
        s.send({"tap-image bonus/wheelicon.png", "wait 1"});
        Dump d = s.dump();
        const ShownNode* wheel = d.scene.named("FortuneWheelScene");
        ASSERT_NE(wheel, nullptr) << s.errors();
        const ShownNode* spin = wheel->button("bonus/wheel/new-spin-nor.png");
        ASSERT_NE(spin, nullptr);
        s.tapAt(*spin);  // the day's free spin
        s.send("wait 2.2");
        d = s.dump();
        // A free spin won: "Spin again" or a first star turns the button into "spin again".
        if (!d.scene.named("FortuneWheelScene")->button("bonus/wheel/spinagain-nor.png")) {
            s.kill();
            continue;
        }
        ASSERT_TRUE(s.sync());
        s.kill();

        GameSession again;
        ASSERT_TRUE(again.start(data, seed + 1000));
        EXPECT_EQ(again.storedInt("wheelspin"), 1) << "the free spin is still there";
        again.toMenu();
        again.send({"tap-image bonus/wheelicon.png", "wait 1"});
        EXPECT_EQ(wheelCounter(again.dump()), "1");
        EXPECT_EQ(again.finish(), 0) << again.errors();
        return;
    }
    FAIL() << "no seed gave a free spin";
}

// A spin is settled at its press: the app killed (SIGKILL) while the wheel turns has, at its next
// start, the spin spent and the prize credited, just as a run that let the wheel stop.
TEST_F(BonusPlay, AKillWhileTheWheelTurnsLosesNeitherTheSpinNorItsPrize) {
    auto balances = [](GameSession& s) {
        std::vector<int> out;
        for (const char* k : {"coin", "ticket", "key", "wheelspin"}) out.push_back(s.storedInt(k));
        return out;
    };
    // From a fresh start to the press of the day's free spin: the balances with the wheel open,
    // and the dump half a second into the turn.
    auto pressSpin = [&](GameSession& s, const std::string& data, int seed, std::vector<int>& atOpen) {
        driver_test::presetStore(data, {{"dailywheelbonus", 0}, {"wheelspin", 0}});
        EXPECT_TRUE(s.start(data, seed));
        s.toMenu();
        s.send({"tap-image bonus/wheelicon.png", "wait 1"});
        atOpen = balances(s);
        Dump d = s.dump();
        const ShownNode* wheel = d.scene.named("FortuneWheelScene");
        const ShownNode* spin = wheel ? wheel->button("bonus/wheel/new-spin-nor.png") : nullptr;
        if (!spin) return Dump{};
        s.tapAt(*spin);
        s.send("wait 0.5");
        return s.dump();
    };
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<int> atOpen;
        GameSession played;
        ASSERT_TRUE(pressSpin(played, dataDir(), seed, atOpen).ok) << played.errors();
        played.send("wait 2");
        const std::vector<int> stopped = balances(played);
        ASSERT_EQ(played.finish(), 0) << played.errors();
        std::vector<int> nothingWon = atOpen;
        nothingWon[3] -= 1;
        if (stopped == nothingWon) continue;  // an empty segment cannot tell a lost prize

        const std::string data = dataDir();
        GameSession killed;
        const Dump turning = pressSpin(killed, data, seed, atOpen);
        const ShownNode* wheel = turning.scene.named("FortuneWheelScene");
        ASSERT_NE(wheel, nullptr) << killed.errors();
        EXPECT_EQ(wheel->button("bonus/wheel/new-spin-nor.png"), nullptr) << "the wheel still turns";
        EXPECT_EQ(wheel->button("bonus/wheel/spinagain-nor.png"), nullptr);
        ASSERT_TRUE(killed.sync());
        killed.kill();

        GameSession again;
        ASSERT_TRUE(again.start(data, seed + 1000));
        EXPECT_EQ(balances(again), stopped) << "coin, ticket, key, wheelspin";
        EXPECT_EQ(again.finish(), 0) << again.errors();
        return;
    }
    FAIL() << "no seed won anything on its first spin";
}

}  // namespace
