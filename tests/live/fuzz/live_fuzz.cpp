// libFuzzer target: the live session takes the game server's frames, decodes them and applies
// its part, and builds its requests from text that comes from outside (the server's ids, the
// player's name and picture). Neither may crash, leak or stray into undefined behaviour, a
// request stays one JSON object, and a decoded ticket never holds more than 3 rows of 9.
//
// An input is lines: the first gives the texts the requests are built from (its first
// kOutsideBytes bytes: escaping goes character by character, so a longer text finds nothing
// more, and each request would carry it several times), each further line is one frame of the
// server. There is no server: a request that would open a connection finds an
// address it cannot use, and its failure is handled like any other. The screen is not built; a
// listener stands in for it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "app/game_data.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/testing/reset.h"
#include "live/live_session.h"
#include "live/server_json.h"

namespace {

constexpr size_t kOutsideBytes = 256;

std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = all.find('\n', start);
        lines.emplace_back(all.substr(start, end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

// A request must stay one JSON object with its "cmd". Parsed as the session parses frames: a
// document's own first block of memory is larger than any request, and filling it would take
// most of the time.
void check(const std::string& request, const char* cmd) {
    live_json::SmallDocument parsed;
    const auto& d = parsed.parse(request.data(), request.size());
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("cmd") || !d["cmd"].IsString() ||
        std::string(d["cmd"].GetString()) != cmd)
        std::abort();
}

// One request of the eleven, chosen by the text: over a run every builder meets every kind of
// text, and a run stays cheap enough for the fuzzer to try many.
void checkRequest(const LiveSession& s, const std::string& text) {
    switch (text.size() % 11) {
        case 0: return check(s.initGameText(), "init_game");
        case 1: return check(s.pgListText(), "pg");
        case 2: return check(s.joinText(text), "join");
        case 3: return check(s.startText(static_cast<int>(text.size()), -1), "start");
        case 4: return check(s.newTicketText(), "newticket");
        case 5: return check(s.settingsText(), "settings");
        case 6: return check(s.newKeyText(), "newkey");
        case 7: return check(s.tableMessageText(text), "msg");
        case 8: return check(s.disconnectText(text), "game_disconnect");
        case 9: return check(s.pongText(), "pong");
        default: return check(s.claimText(text), "claim");
    }
}

void checkRows(const live::GameSnapshot& game) {
    if (game.rows.size() > 3) std::abort();
    for (const auto& row : game.rows)
        if (row.size() > 9) std::abort();
}

// The screen's place: takes every event, looks at what a screen would lay out.
class StandIn : public LiveSession::Listener {
public:
    void runWatchdogEvery(float) override {}
    void reconnectAfter(float) override {}
    void connecting() override {}
    void sessionOpened() override {}
    void sessionLost(bool) override {}
    void sessionRetrying() override {}
    void apply(const live::LiveEvent& event) override {
        if (const auto* j = std::get_if<live::JoinReply>(&event)) checkRows(j->game);
        if (const auto* t = std::get_if<live::TicketDealt>(&event)) checkRows(t->game);
    }
};

bool setUp() {
    engine::testing::resetEngine();
    engine::setLogToStderr(false);
    engine::Clock::shared().setVirtual(1'700'000'000);
    gameData::getData();
    // No server: the address cannot be used, so no connection is ever made.
    gameData::serverUrl = "wss://";
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    const std::vector<std::string> lines = linesOf(data, size);
    const std::string outside = lines.front().substr(0, kOutsideBytes);

    gameData& p = *gameData::getData();
    p.strPlName = outside;
    p.strProfile = outside.substr(0, outside.size() / 2);
    p.strUuid.clear();
    p.nTicket = 3;

    StandIn screen;
    {
        LiveSession session(screen);
        session.enter(size % 2 == 1, outside, outside);
        session.strPlayerId = outside;
        for (size_t i = 1; i < lines.size(); ++i) {
            session.receiveText(lines[i]);
            // What the frames asked for (their failed connections included) runs as it would.
            if (i % 8 == 0) engine::MainQueue::shared().runPending();
        }
        checkRequest(session, outside);
        engine::MainQueue::shared().runPending();
    }
    engine::MainQueue::shared().runPending();
    return 0;
}
