// libFuzzer target: the live screen takes the game server's frames and builds its requests from
// text that comes from outside (the server's ids, the player's name and picture). Neither may
// crash, leak or stray into undefined behaviour, and every request stays one JSON object.
//
// An input is lines: the first gives the texts the requests are built from, each further line is
// one frame of the server. The screen has no server: a request that would open a connection
// finds an address it cannot use, and its failure is handled like any other.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "app/game_data.h"
#include "app/settings.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/scene.h"
#include "engine/testing/reset.h"
#include "launch/launch.h"
#include "live/bingo_main1.h"

namespace {

std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    return lines;
}

// A request must stay one JSON object with its "cmd".
void check(const std::string& request, const char* cmd) {
    rapidjson::Document d;
    d.Parse(request.data(), request.size());
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("cmd") || !d["cmd"].IsString() ||
        std::string(d["cmd"].GetString()) != cmd)
        std::abort();
}

void checkRequests(const BingoMain1& g, const std::string& text) {
    check(g.initGameText(), "init_game");
    check(g.pgListText(), "pg");
    check(g.joinText(text), "join");
    check(g.startText(static_cast<int>(text.size()), -1), "start");
    check(g.newTicketText(), "newticket");
    check(g.settingsText(), "settings");
    check(g.newKeyText(), "newkey");
    check(g.tableMessageText(text), "msg");
    check(g.disconnectText(text), "game_disconnect");
    check(g.pongText(), "pong");
    check(g.claimText(text), "claim");
}

bool setUp() {
    engine::testing::resetEngine();
    engine::setLogToStderr(false);
    engine::Clock::shared().setVirtual(1'700'000'000);
    launch::linkScreens();
    gameData::getData();
    // No server: the address cannot be used, so no connection is ever made.
    gameData::serverUrl = "wss://";
    engine::Director::shared().runWithScene(engine::Scene::create());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    const std::vector<std::string> lines = linesOf(data, size);
    const std::string& outside = lines.front();

    gameData& p = *gameData::getData();
    p.strPlName = outside;
    p.strProfile = outside.substr(0, outside.size() / 2);
    p.strUuid.clear();
    p.nTicket = 3;
    BingoMain1::liveGamePG = size % 2 == 0 ? 1 : 0;

    auto screen = BingoMain1::create();
    if (!screen) return 0;
    engine::Director::shared().getRunningScene()->addChild(screen);
    screen->strPlayerId = outside;
    screen->strGameId = outside;
    checkRequests(*screen, outside);

    for (size_t i = 1; i < lines.size(); ++i) {
        screen->receiveText(lines[i]);
        // What the frames asked for (their failed connections included) runs as it would.
        if (i % 8 == 0) engine::MainQueue::shared().runPending();
    }
    checkRequests(*screen, outside);
    engine::MainQueue::shared().runPending();
    screen->removeFromParentAndCleanup(true);
    engine::MainQueue::shared().runPending();
    return 0;
}
