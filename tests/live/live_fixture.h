#pragma once
// The live screen against the game server in scripted mode, over real TLS: the test plays the
// server, frame by frame, and reads each request as the server received it. Time is the engine's
// virtual time; the network's callbacks are pumped in without moving it.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "app/game_data.h"
#include "app/settings.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "live/bingo_main1.h"
#include "net/support/pump.h"
#include "net/support/server_process.h"
#include "net/support/ws_helpers.h"
#include "support/engine_fixture.h"
#include "support/notification_recorder.h"
#include "support/temp_store.h"

namespace live_testing {

using engine::Ref;
using namespace std::chrono_literals;

constexpr const char* kAccessKey = "k7q2zx";

class LiveGameTest : public testing_support::EngineTest {
protected:
    static constexpr int64_t kEpoch = 1'700'000'000;

    testing_support::TempStore tempStore;
    nuvora::testing::ScriptedServer server;
    Ref<BingoMain1> game;
    uint64_t conn = 0;
    std::deque<std::string> requests;  // received, not yet taken

    void SetUp() override {
        EngineTest::SetUp();
        engine::setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-live-"));
        engine::Clock::shared().setVirtual(kEpoch);
        ASSERT_TRUE(server.start());
        gameData::getData();  // takes the settings' URL, which the server's replaces
        gameData::serverUrl = server.url();
        AppSettings::shared().tlsCaFile = nuvora::testing::netFile("server.crt");
        AppSettings::shared().gameServerAccessKey = kAccessKey;
        AppSettings::shared().uploadServer = "https://pics.test:9006";
        gameData& p = player();
        p.bNetworkUp = true;
        p.nTicket = 10;
        p.strPlName = "Asha";
        p.strMobileNo = "5550100";
        p.strSubscriber = "sub-1";
    }
    void TearDown() override {
        game.reset();
        EngineTest::TearDown();
        server.process.stop();
        tempStore.close();
    }

    static gameData& player() { return *gameData::getData(); }

    // The live screen at public tables (1) or with friends (0), on a running scene.
    void startGame(int publicTables) {
        BingoMain1::liveGamePG = publicTables;
        auto scene = BingoMain1::scene();
        ASSERT_TRUE(scene);
        director().runWithScene(scene);
        game = engine::refCast<BingoMain1>(Ref<engine::Node>(scene->getChildren().at(0)));
        ASSERT_TRUE(game);
        director().stepFrame();
    }

    // The server's next new connection.
    uint64_t accept() {
        auto line = server.waitFor("open");
        EXPECT_TRUE(line) << "no connection came";
        return conn = line ? line->id : 0;
    }
    // The next request of the game, as the server received it ("" when none came).
    std::string nextRequest(std::chrono::milliseconds timeout = 10s) {
        if (!requests.empty()) {
            std::string r = requests.front();
            requests.pop_front();
            return r;
        }
        // Only this connection's: one closed before may still be saying goodbye.
        for (auto line = server.waitFor("text", timeout); line; line = server.waitFor("text", timeout))
            if (conn == 0 || line->id == conn) return line->payload;
        return std::string();
    }
    // The "cmd" of a request.
    static std::string cmdOf(const std::string& request) {
        rapidjson::Document d;
        d.Parse(request.c_str());
        if (d.HasParseError() || !d.IsObject() || !d.HasMember("cmd") || !d["cmd"].IsString())
            return "";
        return d["cmd"].GetString();
    }
    // Requests up to (and without) the next one of `cmd`, which is returned.
    std::string nextRequestOf(const std::string& cmd) {
        for (int i = 0; i < 50; ++i) {
            std::string r = nextRequest();
            if (r.empty() || cmdOf(r) == cmd) return r;
        }
        return "";
    }
    // The requests still to come on the connection, up to the server's word that it closed:
    // the last request a client sends before it closes, as the server received it.
    std::vector<std::string> requestsUntilClosed() {
        std::vector<std::string> out(requests.begin(), requests.end());
        requests.clear();
        for (;;) {
            auto line = server.next(20s);
            if (!line) {
                ADD_FAILURE() << "the connection did not close";
                return out;
            }
            if (line->id != conn) continue;
            if (line->verb == "closed") return out;
            if (line->verb == "text") out.push_back(line->payload);
        }
    }
    bool lastRequestBeforeClosing(const std::string& cmd) {
        const auto rest = requestsUntilClosed();
        return !rest.empty() && cmdOf(rest.back()) == cmd;
    }
    void serverSends(const std::string& json) { server.sendText(conn, json); }
    // Everything the server sent before has been handled: the game answers a ping after it.
    // Requests that came meanwhile are kept for nextRequest.
    void sync() {
        serverSends(R"({"cmd":"ping"})");
        for (int i = 0; i < 100; ++i) {
            auto line = server.next(10s);
            ASSERT_TRUE(line) << "the game did not answer the ping";
            // A connection closed before may end after this one opened: its goodbye goes on a
            // thread of the engine's own.
            if (line->verb == "closed" && line->id == conn)
                FAIL() << "the connection closed before the ping's answer";
            if (line->verb != "text" || line->id != conn) continue;
            if (cmdOf(line->payload) == "pong") return;
            requests.push_back(line->payload);
        }
        FAIL() << "no pong";
    }
    // Sends frames and waits until the game has handled them.
    void deliver(const std::string& json) {
        serverSends(json);
        sync();
    }
    // A connection opened and its first request taken.
    std::string connect() {
        accept();
        return nextRequest();
    }
    // A registration reply: the watchdog armed with `ping` seconds.
    void registered(const std::string& cmd = "init_game", const std::string& id = "me-1",
                    int ping = 31) {
        deliver(R"({"cmd":")" + cmd + R"(","pl_id":")" + id + R"(","code":"482913","ping":)" +
                std::to_string(ping) + "}");
    }
    // Waits (pumping, on no virtual time) until the game has dropped its connection.
    bool waitDisconnected(std::chrono::milliseconds timeout = 10s) {
        return nuvora::testing::pumpUntil([this] { return !game->webSocket; }, timeout);
    }

    // The ticket of the tests: rows of nine texts, blanks as "" or "0".
    static std::string ticketJson() {
        return R"([{"r1":["3","","21","0","45","","67","","88"]},)"
               R"({"r2":["","12","","34","49","","61","","80"]},)"
               R"({"r3":["7","","29","","","55","70","","90"]}])";
    }
    // The server's prize list: every kind with `count` prizes of `amount` coins.
    static std::string prizesJson(int count = 1, int amount = 75) {
        std::string out = "[";
        const char* codes[] = {"line1", "line2", "line3", "house", "early5",
                               "corner", "early7", "centercol", "early10", "safetytri"};
        for (const char* code : codes)
            out += std::string(out.size() > 1 ? "," : "") + R"({"name":")" + code + R"(","id":")" +
                   code + R"(","count":")" + std::to_string(count) + R"(","amount":")" +
                   std::to_string(amount) + R"("})";
        return out + "]";
    }
    // At a public table with a ticket: the list, the choice of "table1", registration, the join
    // and the ticket "t-1" with `nums` called before.
    // Joins table1 from the table list, its game running or (`running` false) in the break
    // before it; the game then asks for its ticket.
    void joinTable(bool running = true) {
        player().strUuid = "me-1";
        startGame(1);
        ASSERT_EQ(cmdOf(connect()), "pg");
        player().strPublicGameId = "table1";
        engine::NotificationCenter::shared().postNotification("gamecommand", std::string("joinpg"));
        ASSERT_EQ(cmdOf(nextRequest()), "init_game");
        registered("init_game", "me-1");
        ASSERT_EQ(cmdOf(nextRequest()), "join");
        deliver(R"({"cmd":"join","status":"ok","msg":"","game_id":"table1","pl_id":"me-1",)"
                R"("host_pl_id":"","state":)" + std::string(running ? "true" : "false") +
                R"(,"pls":[{"pl_name":"Asha","pl_id":"me-1"},)"
                R"({"pl_name":"Bo","pl_id":"p2"}],"nums":[],"ticket":[],"bingo":[],"bingogot":[]})");
        ASSERT_EQ(cmdOf(nextRequest()), "newticket");
    }
    void seatAtTable(const std::string& nums = "[]") {
        ASSERT_NO_FATAL_FAILURE(joinTable());
        deliver(R"({"cmd":"newticket","game_id":"table1","state":true,"ticket_id":"t-1","nums":)" +
                nums + R"(,"ticket":)" + ticketJson() + R"(,"bingo":)" + prizesJson() +
                R"(,"bingogot":[]})");
    }
    void call(int number) {
        deliver(R"({"cmd":"num","data":{"num":")" + std::to_string(number) + R"("}})");
    }
    cell* cellOf(int number) const {
        for (const auto& row : game->tickets.at(0)->rows)
            for (const auto& c : row)
                if (c->number == number && number != 0) return c.get();
        return nullptr;
    }
    engine::MenuItemSprite* callButton() const { return game->tickets.at(0)->buttons.at(0).get(); }
    // The claim button of a kind (its tag is the kind on ticket 0).
    engine::MenuItemSprite* claimButton(int kind) const {
        for (const auto& b : game->tickets.at(0)->buttons)
            if (b.get() != callButton() && b->getTag() == kind) return b.get();
        return nullptr;
    }
    void showClaims() {
        if (game->tickets.at(0)->bButtonsHidden) tap(callButton());
    }
    void daub(int number) {
        cell* c = cellOf(number);
        ASSERT_NE(c, nullptr) << number;
        tap(c->button.get());
    }
    // The top row of the test ticket called and daubed: the first line and early five hold.
    void completeFirstLine() {
        for (int n : {3, 21, 45, 67, 88}) {
            call(n);
            daub(n);
        }
    }
    static void tap(const engine::Node* node) {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(engine::testing::isShown(node));
        director().tap(engine::testing::hitPoint(node));
    }

    static Ref<testing_support::NotificationRecorder> hear(const std::string& name) {
        return engine::create<testing_support::NotificationRecorder>(std::vector<std::string>{name});
    }
    // The texts posted with the notifications heard.
    static std::vector<std::string> payloads(const testing_support::NotificationRecorder& r) {
        std::vector<std::string> out;
        for (const auto& h : r.heard()) out.push_back(h.text.value_or("(none)"));
        return out;
    }

    static size_t shownPictures(const std::string& picture) {
        return engine::testing::findShown(engine::testing::Match::Picture, picture, false).size();
    }
    static size_t shownTexts(const std::string& text) {
        return engine::testing::findShown(engine::testing::Match::Text, text, false).size();
    }
    static size_t timesPlayed(const std::string& file) {
        size_t n = 0;
        for (const auto& c : engine::AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play" && c.file.find(file) != std::string::npos) ++n;
        return n;
    }
    // The popups named `name` open on the screen.
    size_t popups(const std::string& name) const {
        size_t n = 0;
        for (const auto& child : game->getChildren())
            if (child->getName() == name && child->isVisible()) ++n;
        return n;
    }
    std::string status() const { return game->statusLabel ? game->statusLabel->displayText() : ""; }
};

}  // namespace live_testing
