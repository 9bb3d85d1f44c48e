#include "servers/game/lobby.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <numeric>
#include <optional>

#include <openssl/crypto.h>

#include "servers/game/json.h"
#include "servers/game/support/listener.h"

namespace nuvora::game_server {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

struct Lobby::Entry {  // a player's ticket in the current game of a table
    // Compared with the game's round before the ticket is used; games count from 1, so a freshly
    // made entry never matches.
    int round = 0;
    std::string ticketId;
    Ticket ticket{};
    std::map<std::string, int> verdicts;  // prize code: 1 won, 2 refused
};

struct Lobby::Game {
    struct Prize {
        const PrizeKind* kind;
        int count;
        int amount;
    };

    explicit Game(asio::io_context& io) : timer(io) {}

    std::string id;  // a table's id for ever; a game with friends gets a new one per game
    std::string name;
    bool isPublic = true;
    std::string hostId;
    int round = 0;
    bool running = false;  // numbers are being called
    bool over = false;
    std::vector<int> order;  // the draw of this game
    // The first `drawn` numbers of the order have been called; those behind them must not reach a
    // client yet.
    size_t drawn = 0;
    std::vector<Prize> prizes;
    std::vector<Prize> offered;         // what a new game of a friends' table starts with
    std::set<std::string> members;      // player ids at the table
    std::map<std::string, Entry> entries;
    long long nextStart = 0;            // public tables: start of this or the next game, epoch seconds
    asio::steady_timer timer;
    uint64_t timerArmed = 0;            // a timer wait only acts while it is the latest
    // Gone with the game: a wait that had already fired when a forgotten host's game went must
    // not touch it.
    std::shared_ptr<void> alive = std::make_shared<char>();

    // Searches the called part of the order only. With an order of 7, 42, 13 and two drawn, 42 is
    // called and 13 is not.
    bool isCalled(int n) const {
        return std::find(order.begin(), order.begin() + static_cast<long>(drawn), n) !=
               order.begin() + static_cast<long>(drawn);
    }
    bool allPrizesWon() const {
        // all_of is true for an empty list, so without this check a game with no prizes would
        // count as won out.
        return !prizes.empty() &&
               std::all_of(prizes.begin(), prizes.end(), [](const Prize& p) { return p.count == 0; });
    }
};

// Somebody known to the server, with or without a connection. The session is held weakly so that a
// player does not keep a closed connection alive. The game pointer is set exactly while the game's
// members hold the player's id; a friends' game is destroyed only once it has no members, so the
// pointer does not outlive it.
struct Lobby::Player {
    std::string id;        // known to the player only; anything the others see uses publicId
    std::string publicId;
    std::string name = "Player";
    std::string pic, mobile, subId;
    std::string passCode;
    std::weak_ptr<Session> session;
    Game* game = nullptr;
    // List iterators stay valid while other entries come and go, so a returning player is taken
    // out without a search.
    std::optional<std::list<std::string>::iterator> gone;  // its place in gone_ while it has no connection
    Clock::time_point goneSince;
};

namespace {

// Wall-clock time, for the start times clients are told; waiting and absence are measured on the
// steady clock, which clock changes do not move.
long long epochSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Accepts 1 to 64 letters, digits, "-" and "_". An unknown id that passes becomes the new player's
// id. The cast matters because isalnum() is undefined for negative char values.
bool plausibleId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

// A profile text from a client, valid UTF-8 and cut to a sane length at a character boundary.
std::string profileText(const rapidjson::Value& msg, const char* key, size_t limit) {
    return engine::utf8::truncate(engine::utf8::sanitize(textOf(msg, key)), limit);
}

// Counts travel as decimal texts; anything else is -1.
long parseCount(const std::string& text) {
    // At most six digits, so the sum below cannot overflow. "042" gives 42, while "12a", "-3" and
    // an empty text give -1.
    if (text.empty() || text.size() > 6) return -1;
    long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

// Each row is the command, whether the key must come with the message itself, whether the sender
// must have a player already, and the handler. Handlers of rows with the second flag use the
// player pointer without checking it, so a handler that needs one must have that flag set.
const Lobby::Route Lobby::kRoutes[] = {
    {"init", true, false, &Lobby::onInit},
    {"init_game", true, false, &Lobby::onInit},
    {"pg", true, false, &Lobby::onTables},
    {"join", true, true, &Lobby::onJoin},
    {"start", true, true, &Lobby::onStart},
    {"newticket", true, true, &Lobby::onNewTicket},
    {"settings", true, true, &Lobby::onSettings},
    {"newkey", true, true, &Lobby::onNewKey},
    {"claim", false, true, &Lobby::onClaim},
    {"msg", false, true, &Lobby::onChat},
    {"game_disconnect", false, true, &Lobby::onLeave},
    {"pong", false, false, &Lobby::onPong},
};

Lobby::Lobby(asio::io_context& io, LobbySettings settings)
    : io_(io), settings_(std::move(settings)), pingTimer_(io), sweepTimer_(io) {
    // A seed other than 0 repeats the same sequence of draws from run to run; with 0 the seed
    // itself is drawn from secure_.
    rng_.seed(settings_.seed ? settings_.seed : secure_());
    for (int i = 1; i <= settings_.tables; ++i) {
        auto g = std::make_unique<Game>(io_);
        g->id = "table" + std::to_string(i);
        g->name = "Table " + std::to_string(i);
        for (const auto& k : prizeKinds()) g->offered.push_back({&k, settings_.publicPrizeCount, k.amount});
        tables_.push_back(std::move(g));
    }
}

// Defaulted here and not in the header because Entry, Game and Player are complete types only in
// this file, and destroying their owners needs that.
Lobby::~Lobby() = default;

void Lobby::start() {
    for (auto& t : tables_) {
        // The draw is prepared before the break, so a player who joins during it already gets a
        // ticket for the game about to start.
        prepareGame(*t);
        scheduleStart(*t, settings_.tableBreak);
    }
    pingAll();
    sweep();
}

// ---- connections ----

// Connections count toward the cap only once they have shown the key; those that never do are
// hung up by their session after its key timeout.
void Lobby::opened(const std::shared_ptr<Session>& session) { sessions_[session->id()] = session; }

// Takes the connection off the counts and, if it was still its player's current one, marks the
// player as away. A connection without a player, or whose id onInit() cleared on a takeover, ends
// at the lookup.
void Lobby::closed(const std::shared_ptr<Session>& session) {
    sessions_.erase(session->id());
    if (session->keyAccepted()) keyedSessions_--;
    Player* p = findPlayer(session->playerId);
    if (!p) return;
    auto current = p->session.lock();
    if (current && current != session) return;  // the player has moved to a newer connection
    detach(*p);
}

void Lobby::received(const std::shared_ptr<Session>& s, const std::string& data, bool binary) {
    if (binary) return refuse(s, "", "binary frames are not understood");
    rapidjson::Document doc;
    // The iterative parser keeps its state on the heap, so deeply nested input does not use up the
    // call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(data.data(), data.size());
    if (doc.HasParseError() || !doc.IsObject()) return refuse(s, "", "not a JSON object");
    std::string cmd = textOf(doc, "cmd");
    const Route* route = nullptr;
    for (const auto& r : kRoutes)
        if (cmd == r.cmd) route = &r;
    if (!route) return refuse(s, cmd, "unknown command");

    const rapidjson::Value* payload = memberOf(doc, "data");
    const rapidjson::Value* key = payload ? memberOf(*payload, "key") : nullptr;
    // A key that is present is checked even where the route does not ask for one. Without one, a
    // route either insists on it or relies on an earlier message of this connection having shown
    // it.
    if (key) {
        const std::string& expected = settings_.accessKey;
        // CRYPTO_memcmp reads the given length from both sides, so the sizes must be equal first;
        // its time does not depend on where the contents differ.
        bool ok = key->IsString() && key->GetStringLength() == expected.size() &&
                  CRYPTO_memcmp(key->GetString(), expected.data(), expected.size()) == 0;
        if (!ok) {
            refuse(s, cmd, "access key refused");
            if (++s->keyRefusals >= settings_.maxKeyRefusals) s->close();
            return;
        }
        // A connection takes a place only with its first accepted key. The later messages that
        // carry the key again must not count it twice, since closed() gives back one place.
        if (!s->keyAccepted()) {
            if (keyedSessions_ >= settings_.maxSessions) {
                refuse(s, cmd, "server full");
                return s->close();
            }
            keyedSessions_++;
            s->keyShown();
        }
    } else if (route->keyed) {
        return refuse(s, cmd, "access key missing");
    } else if (!s->keyAccepted()) {
        return refuse(s, cmd, "no access key given on this connection");
    }

    // Looked up anew for each message: a connection that lost its player to a newer one has an
    // empty id by now and is told to send init_game.
    Player* p = findPlayer(s->playerId);
    if (route->registered && !p) return refuse(s, cmd, "send init_game first");
    (this->*route->handler)(s, doc, p);
}

// ---- requests ----

void Lobby::onInit(const std::shared_ptr<Session>& s, const rapidjson::Value& msg, Player*) {
    std::string cmd = textOf(msg, "cmd");
    std::string wanted = textOf(msg, "pl_id");
    if (!wanted.empty() && !plausibleId(wanted)) return refuse(s, cmd, "bad pl_id");
    // An empty id finds nobody, so a client without a stored id gets a new player too.
    Player* p = findPlayer(wanted);
    if (!p) {
        // One connection has no reason to be many players; a flood of them would only push the
        // players who are away out early.
        if (s->newPlayers >= settings_.maxNewPlayersPerConnection)
            return refuse(s, cmd, "too many new players on this connection");
        // A full server makes room by forgetting the player longest away, and refuses only if
        // nobody can be forgotten.
        if (players_.size() >= settings_.maxPlayers && !forgetLongestGone()) return refuse(s, cmd, "server full");
        s->newPlayers++;
        // An id the server does not know (it may have restarted) is taken as it is, so that the
        // client's stored id keeps matching what the server says about it.
        auto fresh = std::make_unique<Player>();
        fresh->id = wanted.empty() ? server::randomHex(16) : wanted;
        fresh->publicId = "p" + std::to_string(nextPublicId_++);
        fresh->passCode = newPassCode();
        p = fresh.get();
        players_[p->id] = std::move(fresh);
    }
    takeProfile(*p, msg);

    // The connection is switching to another player, so the one it had before goes away as if
    // disconnected.
    if (Player* previous = findPlayer(s->playerId); previous && previous != p) detach(*previous);
    if (auto old = p->session.lock(); old && old != s) {
        // Cleared before closing, so that the old connection's end does not detach the player, who
        // keeps the seat at the table across the change.
        old->playerId.clear();
        old->close();  // one connection per player: the newest wins
    }
    attach(*p, s);
    reply(s, JsonOut()
                 .str("cmd", cmd)
                 .str("pl_id", p->id)
                 .str("code", p->passCode)
                 .integer("ping", settings_.pingSeconds)
                 .done());
}

void Lobby::onTables(const std::shared_ptr<Session>& s, const rapidjson::Value&, Player*) {
    JsonOut o;
    o.str("cmd", "pg").array("list");
    for (const auto& t : tables_) {
        o.itemObject()
            .str("gm_id", t->id)
            .str("name", t->name)
            .boolean("s", t->running)
            .integer("count", static_cast<long long>(t->members.size()))
            .integer("time", t->nextStart)
            .integer("balls", static_cast<long long>(t->drawn))
            .endObject();
    }
    o.endArray();
    reply(s, o.done());
}

void Lobby::onJoin(const std::shared_ptr<Session>& s, const rapidjson::Value& msg, Player* p) {
    std::string code = textOf(msg, "code");
    // With "pg" at "1" the code is a table's id, otherwise the pass code of a hosting friend.
    bool atTable = textOf(msg, "pg") == "1";
    Game* g = atTable ? findTable(code) : findGameByPassCode(code);
    if (!g && atTable) return refuse(s, "join", "no such table");
    if (!g) return reply(s, JsonOut().str("cmd", "join").str("status", "error").str("msg", "Invalid pass code").done());
    // Seated before the answer is written, so the player list below includes the one who joins.
    seat(*p, *g);
    JsonOut o;
    o.str("cmd", "join").str("status", "ok").str("msg", "");
    writeGame(o, *g, *p);
    o.array("pls");
    for (const auto& id : g->members) {
        // Members are players with a seat, and leaving it comes before being forgotten, so this
        // lookup finds them all.
        const Player* m = findPlayer(id);
        o.itemObject().str("pl_name", m->name).str("pl_id", idAsSeenBy(*p, *m)).endObject();
    }
    o.endArray();
    reply(s, o.done());
}

// Starts, pauses or resumes the sender's own game for friends. A new game is set up if there is
// none, the last one is over or `force` is 1; otherwise `flag` just switches the calling of
// numbers on or off.
void Lobby::onStart(const std::shared_ptr<Session>& s, const rapidjson::Value& msg, Player* p) {
    if (textOf(msg, "code") != p->passCode) return refuse(s, "start", "not your pass code");
    long long flag = intOf(msg, "flag", 0);
    long long force = intOf(msg, "force", 0);
    auto hosted = hosted_.find(p->id);
    Game* existing = hosted == hosted_.end() ? nullptr : hosted->second.get();
    bool fresh = !existing || force == 1 || existing->over;
    if (fresh) {
        const rapidjson::Value* list = memberOf(msg, "prize");
        if (!list || !list->IsArray()) return refuse(s, "start", "prize list missing");
        std::vector<Game::Prize> prizes;
        for (const auto& item : list->GetArray()) {
            const PrizeKind* kind = findPrizeKind(textOf(item, "id"));
            long count = parseCount(textOf(item, "count"));
            long amount = parseCount(textOf(item, "amount"));
            // Unknown prizes, unreadable counts and repeats of a listed prize are skipped. A count
            // of "150" becomes 99 and an unreadable amount becomes 0.
            bool listed = std::any_of(prizes.begin(), prizes.end(), [&](const auto& x) { return x.kind == kind; });
            if (!kind || count < 0 || listed) continue;
            prizes.push_back({kind, static_cast<int>(std::min(count, 99L)), static_cast<int>(std::max(amount, 0L))});
        }
        if (!existing) {
            auto made = std::make_unique<Game>(io_);
            made->isPublic = false;
            made->hostId = p->id;
            existing = made.get();
            hosted_[p->id] = std::move(made);
        }
        existing->name = p->name;
        existing->offered = std::move(prizes);
        // The Game object and its members stay while the id changes, so friends at the table move
        // into the new game without joining again.
        existing->id = "g" + server::randomHex(6);
        // Copies `offered` into the prizes, so it has to come after the assignment above.
        prepareGame(*existing);
    }
    Game& g = *existing;
    seat(*p, g);
    // Read after prepareGame(), which stops the game, so a fresh game that starts at once counts
    // as a change and gets its first number scheduled.
    bool wasRunning = g.running;
    g.running = flag == 1;
    // Only on a change: arming the timer again for a repeated start would push the pending number
    // back.
    if (g.running && !wasRunning) scheduleNumber(g);
    if (!g.running) g.timerArmed++;  // a pending number is not called
    reply(s, JsonOut().str("cmd", "start").str("game_id", g.id).str("code", p->passCode).boolean("state", g.running).done());
    if (fresh) {
        toMembers(g, [&](const Player& viewer) {
            return JsonOut().str("cmd", "new_game").str("game_id", g.id).str("host_pl_id", idAsSeenBy(viewer, *p)).done();
        });
    } else if (g.running != wasRunning) {
        std::string text = JsonOut().str("cmd", "state").boolean("flag", g.running).done();
        // The host is left out because the reply above already carried the state.
        toMembers(g, [&](const Player&) { return text; }, p);
    }
}

void Lobby::onNewTicket(const std::shared_ptr<Session>& s, const rapidjson::Value&, Player* p) {
    Game* g = p->game;
    if (!g) return refuse(s, "newticket", "join a game first");
    // Creates an empty entry if there is none; its empty ticket id then leads to a deal.
    Entry& e = g->entries[p->id];
    if (e.ticketId.empty() || e.round != g->round) {  // one ticket a game: asking again gives the same
        e = Entry{};
        e.round = g->round;
        if (settings_.seed) {
            // With a fixed seed a player's ticket for a game is the same in every run, so that a
            // restarted server hands back the ticket it dealt before.
            std::seed_seq seq{settings_.seed, static_cast<unsigned>(std::hash<std::string>{}(g->id)),
                              static_cast<unsigned>(g->round),
                              static_cast<unsigned>(std::hash<std::string>{}(p->id))};
            // A generator of its own leaves rng_ untouched, so the number of tickets asked for
            // does not shift the later draws.
            std::mt19937 dealer(seq);
            char id[16];
            // 24 bits make six hex digits; with the "t" and the final zero that is 8 of the 16
            // bytes.
            std::snprintf(id, sizeof id, "t%06x", static_cast<unsigned>(dealer() & 0xffffff));
            e.ticketId = id;
            e.ticket = dealTicket(dealer);
        } else {
            e.ticketId = "t" + server::randomHex(6);
            e.ticket = dealTicket(rng_);
        }
    }
    reply(s, ticketMessage("newticket", *g, *p));
}

void Lobby::onSettings(const std::shared_ptr<Session>& s, const rapidjson::Value& msg, Player* p) {
    takeProfile(*p, msg);
    reply(s, JsonOut().str("cmd", "settings").str("status", "ok").done());
}

// An empty or missing name keeps the old one, while the other three texts are replaced even by
// nothing.
void Lobby::takeProfile(Player& p, const rapidjson::Value& msg) {
    std::string name = profileText(msg, "pl_name", 40);
    if (!name.empty()) p.name = name;
    p.pic = profileText(msg, "pic", 512);
    p.mobile = profileText(msg, "mobile", 32);
    p.subId = profileText(msg, "sub_id", 64);
    if (!settings_.reportProfiles) return;
    // By the public id: the one that identifies the player stays on the server.
    std::printf("profile %s\n",
                JsonOut().str("pl_id", p.publicId).str("pl_name", p.name).str("pic", p.pic).done().c_str());
    // Output to a pipe or file is buffered in blocks, so without this the line could appear much
    // later.
    std::fflush(stdout);
}

// Gives the player another pass code. Friends already at the game stay, because the code is looked
// up on a join and not afterwards.
void Lobby::onNewKey(const std::shared_ptr<Session>& s, const rapidjson::Value&, Player* p) {
    passCodes_.erase(p->passCode);
    p->passCode = newPassCode();
    reply(s, JsonOut().str("cmd", "newkey").str("code", p->passCode).done());
}

// Judges a claim and tells the whole table, refused ones included. It holds if the player has a
// ticket of this round, the prize is still to be had, the player has not won it yet, and the
// called numbers complete it. The claim goes out first, then the verdict, then the prizes left.
void Lobby::onClaim(const std::shared_ptr<Session>& s, const rapidjson::Value& msg, Player* p) {
    const rapidjson::Value* data = memberOf(msg, "data");
    std::string code = data ? textOf(*data, "claim_id") : "";
    std::string claimant = data ? textOf(*data, "pl_id") : "";
    if (!claimant.empty() && claimant != p->id) return refuse(s, "claim", "not your player id");
    const PrizeKind* kind = findPrizeKind(code);
    if (!kind) return refuse(s, "claim", "unknown prize");
    Game* g = p->game;
    if (!g) return refuse(s, "claim", "join a game first");

    auto it = g->entries.find(p->id);
    Entry* e = it != g->entries.end() && it->second.round == g->round ? &it->second : nullptr;
    auto prize = std::find_if(g->prizes.begin(), g->prizes.end(), [&](const auto& x) { return x.kind == kind; });
    // A code without a verdict reads as 0, and an earlier refusal is 2, so a player may claim
    // again once more numbers are out.
    bool valid = e && prize != g->prizes.end() && prize->count > 0 && e->verdicts[code] != 1 &&
                 completes(e->ticket, code, [g](int n) { return g->isCalled(n); });
    if (valid) {
        prize->count--;
        e->verdicts[code] = 1;
    } else if (e) {
        // A prize already won stays marked as won, although this second claim is refused.
        e->verdicts[code] = e->verdicts[code] == 1 ? 1 : 2;
    }

    auto about = [&](const char* cmd, bool withVerdict) {
        // The two parameters are copied because they end when `about` returns; the references to
        // this function's locals hold, as toMembers() calls the builder before it returns.
        return [&, cmd, withVerdict](const Player& viewer) {
            JsonOut o;
            o.str("cmd", cmd).object("data");
            if (withVerdict) o.boolean("flag", valid);
            o.str("claim_id", code).str("name", p->name).str("bingo_name", kind->name);
            o.str("pl_id", idAsSeenBy(viewer, *p)).endObject();
            if (withVerdict) writePrizes(o, *g);
            return o.done();
        };
    };
    toMembers(*g, about("claim", false));
    toMembers(*g, about("claimconf", true));
    if (!valid) return;
    JsonOut o;
    o.str("cmd", "prize");
    writePrizes(o, *g);
    std::string text = o.done();
    toMembers(*g, [&](const Player&) { return text; });
    // Last, because for a public table endGame() sets up the next game and resets the prizes that
    // the messages above report.
    if (g->allPrizesWon()) endGame(*g, true);
}

void Lobby::onChat(const std::shared_ptr<Session>& s, const rapidjson::Value& msg, Player* p) {
    std::string text = textOf(msg, "msg");
    // The limit is in bytes, so texts outside ASCII reach it with fewer characters.
    if (text.empty() || text.size() > 500) return refuse(s, "msg", "message empty or too long");
    if (!p->game) return refuse(s, "msg", "join a game first");
    // Everybody at the table, the sender too: its chat shows the line when it comes back.
    std::string line = JsonOut().str("cmd", "msg").str("pl_name", p->name).str("msg", text).done();
    toMembers(*p->game, [&](const Player&) { return line; });
}

void Lobby::onLeave(const std::shared_ptr<Session>&, const rapidjson::Value& msg, Player* p) {
    std::string gameId = textOf(msg, "game_id");
    // A leave that names an earlier game is ignored, so it does not cost the player the present
    // seat. Without an id it means the current game.
    if (p->game && (gameId.empty() || gameId == p->game->id)) leave(*p);
}

// Nothing to do, but without the handler and its route the answer to a ping would be refused as an
// unknown command.
void Lobby::onPong(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*) {}

// ---- games ----

void Lobby::prepareGame(Game& g) {
    g.round++;
    g.order.resize(90);
    std::iota(g.order.begin(), g.order.end(), 1);
    std::shuffle(g.order.begin(), g.order.end(), rng_);
    g.order.resize(static_cast<size_t>(settings_.numbersPerGame));
    g.drawn = 0;
    g.prizes = g.offered;
    g.entries.clear();
    g.running = false;
    g.over = false;
    g.timerArmed++;
}

void Lobby::scheduleStart(Game& g, std::chrono::milliseconds delay) {
    // The delay is rounded up to whole seconds: 2500 ms gives 3499 / 1000 = 3, and 3000 ms stays
    // 3.
    g.nextStart = epochSeconds() + (delay.count() + 999) / 1000;
    armTimer(g, delay, &Lobby::startTableGame);
}

void Lobby::startTableGame(Game& g) {
    g.running = true;
    g.nextStart = epochSeconds();
    std::string text = JsonOut().str("cmd", "pgstart").boolean("state", true).done();
    toMembers(g, [&](const Player&) { return text; });
    scheduleNumber(g);
}

void Lobby::scheduleNumber(Game& g) { armTimer(g, settings_.pace, &Lobby::callNumber); }

// Runs `then` once after the delay, in place of whatever the game was waiting for. A game has one
// timer, so a start and a number are never pending together.
void Lobby::armTimer(Game& g, std::chrono::milliseconds delay, void (Lobby::*then)(Game&)) {
    uint64_t armed = ++g.timerArmed;
    g.timer.expires_after(delay);
    g.timer.async_wait([this, &g, armed, then, alive = std::weak_ptr<void>(g.alive)](boost::system::error_code ec) {
        // Setting a new expiry cannot stop a wait that has already fired and is queued, hence the
        // number check. If it was armed as 5 and the count is now 6, it does nothing. `alive` must
        // be tested first, since g may be gone.
        if (!ec && !alive.expired() && armed == g.timerArmed) (this->*then)(g);
    });
}

void Lobby::callNumber(Game& g) {
    // Calls one number and arms the timer for the next, so the calling stops by itself when the
    // game is paused or the numbers run out.
    if (!g.running || g.drawn >= g.order.size()) return;
    std::string n = std::to_string(g.order[g.drawn++]);
    std::string text = JsonOut().str("cmd", "num").object("data").str("num", n).endObject().done();
    toMembers(g, [&](const Player&) { return text; });
    if (g.drawn == g.order.size())
        endGame(g, false);
    else
        scheduleNumber(g);
}

// Stops the calling and tells the table, with `bingo` saying whether all prizes went. A friends'
// game then stays as it is, marked over, and its next time is 0. A public table is set up anew at
// once and starts after the break.
void Lobby::endGame(Game& g, bool allPrizesWon) {
    g.running = false;
    g.over = true;
    g.timerArmed++;
    long long next = 0;
    if (g.isPublic) next = epochSeconds() + (settings_.tableBreak.count() + 999) / 1000;
    std::string text =
        JsonOut().str("cmd", "pgend").boolean("state", false).boolean("bingo", allPrizesWon).integer("time", next).done();
    toMembers(g, [&](const Player&) { return text; });
    if (!g.isPublic) return;  // the host starts the next one
    prepareGame(g);
    scheduleStart(g, settings_.tableBreak);
}

// Moves the player to the game, leaving any other one first, since a player sits in one game at a
// time. Sitting down again where one already sits does nothing, so the others get no second
// notice.
void Lobby::seat(Player& p, Game& g) {
    if (p.game == &g) return;
    if (p.game) leave(p);
    p.game = &g;
    g.members.insert(p.id);
    toMembers(g, [&](const Player& viewer) {
        return JsonOut().str("cmd", "add_pl").str("pl_name", p.name).str("pl_id", idAsSeenBy(viewer, p)).done();
    }, &p);
}

void Lobby::leave(Player& p) {
    Game* g = p.game;
    if (!g) return;
    // Removed before the notice goes out, so the one who leaves does not get it.
    g->members.erase(p.id);
    p.game = nullptr;
    toMembers(*g, [&](const Player& viewer) {
        return JsonOut().str("cmd", "remove_pl").str("pl_id", idAsSeenBy(viewer, p)).done();
    });
}

// ---- players and their connections ----

void Lobby::attach(Player& p, const std::shared_ptr<Session>& s) {
    p.session = s;
    s->playerId = p.id;
    // Back from absence: off the list, so that sweep() no longer considers this player.
    if (p.gone) {
        gone_.erase(*p.gone);
        p.gone.reset();
    }
}

void Lobby::detach(Player& p) {
    p.session.reset();
    leave(p);  // the ticket stays, for a later join
    if (!p.gone) {
        // Added at the end, which keeps gone_ ordered by the time of leaving; sweep() and
        // forgetLongestGone() rely on that. A player already listed keeps the place and time it
        // has.
        p.gone = gone_.insert(gone_.end(), p.id);
        p.goneSince = Clock::now();
    }
}

// A host whose friends are still at its game is kept while they play.
bool Lobby::mayForget(const Player& p) const {
    auto hosted = hosted_.find(p.id);
    return hosted == hosted_.end() || hosted->second->members.empty();
}

// Removes what is kept under the player's id: the pass code, the hosted game and the tickets in
// other games. Callers check mayForget() first. The player goes last, because p refers to it until
// then.
void Lobby::forget(Player& p) {
    if (p.gone) gone_.erase(*p.gone);
    passCodes_.erase(p.passCode);
    hosted_.erase(p.id);
    for (auto& t : tables_) t->entries.erase(p.id);
    for (auto& [host, g] : hosted_) g->entries.erase(p.id);
    players_.erase(p.id);
}

bool Lobby::forgetLongestGone() {
    for (const auto& id : gone_) {
        Player* p = findPlayer(id);
        if (p && mayForget(*p)) {
            forget(*p);
            // Returns at once, as forget() has erased the list entry this loop stands on.
            return true;
        }
    }
    return false;
}

void Lobby::sweep() {
    auto now = Clock::now();
    for (auto it = gone_.begin(); it != gone_.end();) {
        Player* p = findPlayer(*it);
        ++it;  // forgetting erases the entry
        if (!p) continue;
        // The list is ordered by time, so everybody after this one has been away for less. Hosts
        // that have to stay are passed over and tried again next time.
        if (now - p->goneSince < settings_.grace) break;
        if (mayForget(*p)) forget(*p);
    }
    // Half the grace period, between 20 ms and 1 s: a grace of 100 ms gives a sweep every 50 ms,
    // one of 10 s a sweep every second.
    auto period = std::clamp<std::chrono::milliseconds>(settings_.grace / 2, std::chrono::milliseconds(20),
                                                         std::chrono::milliseconds(1000));
    sweepTimer_.expires_after(period);
    sweepTimer_.async_wait([this](boost::system::error_code ec) {
        if (!ec) sweep();
    });
}

// ---- replies ----

void Lobby::reply(const std::shared_ptr<Session>& s, const std::string& text) { s->send(text); }

// Names the request it answers, or an empty text when no command could be read, and leaves the
// connection open; callers that want it closed do so themselves.
void Lobby::refuse(const std::shared_ptr<Session>& s, const std::string& request, const std::string& why) {
    reply(s, JsonOut().str("cmd", "error").str("req", request).str("msg", why).done());
}

void Lobby::sendTo(const Player& p, const std::string& text) {
    if (auto s = p.session.lock()) s->send(text);
}

// Builds the text per member because ids differ by viewer; callers whose text is the same for all
// build it once and return it. `build` must not change the members, which are being walked.
// Members without a live connection are skipped before anything is built.
void Lobby::toMembers(Game& g, const std::function<std::string(const Player&)>& build, const Player* except) {
    for (const auto& id : g.members) {
        const Player* m = findPlayer(id);
        if (m && m != except && !m->session.expired()) sendTo(*m, build(*m));
    }
}

// Comparing addresses is enough, since a player id has just one Player object.
std::string Lobby::idAsSeenBy(const Player& viewer, const Player& subject) const {
    return &viewer == &subject ? subject.id : subject.publicId;
}

// Writes the game's state as one viewer may see it into the object the caller has opened, which
// the caller also finishes. Only numbers already called are listed. Without a ticket of this
// round, the ticket id is empty and so are the ticket and claim lists.
void Lobby::writeGame(JsonOut& o, const Game& g, const Player& viewer) const {
    const Player* host = g.isPublic ? nullptr : findPlayer(g.hostId);
    o.str("game_id", g.id).str("pl_id", viewer.id).str("host_pl_id", host ? idAsSeenBy(viewer, *host) : "");
    o.boolean("state", g.running);
    auto it = g.entries.find(viewer.id);
    const Entry* e = it != g.entries.end() && it->second.round == g.round ? &it->second : nullptr;
    o.str("ticket_id", e ? e->ticketId : "");
    o.array("nums");
    for (size_t i = 0; i < g.drawn; ++i) o.item(std::to_string(g.order[i]));
    o.endArray().array("ticket");
    // The rows become the objects r1 to r3; the test of e in the condition leaves the array empty
    // when there is no ticket.
    for (int r = 0; e && r < 3; ++r) {
        o.itemObject().array("r" + std::to_string(r + 1));
        for (int v : e->ticket[r]) o.item(std::to_string(v));
        o.endArray().endObject();
    }
    o.endArray();
    writePrizes(o, g);
    o.array("bingogot");
    for (const auto& [code, verdict] : e ? e->verdicts : std::map<std::string, int>{})
        o.itemObject().str("claim_id", code).integer("flag", verdict).endObject();
    o.endArray();
}

void Lobby::writePrizes(JsonOut& o, const Game& g) const {
    o.array("bingo");
    for (const auto& prize : g.prizes) {
        o.itemObject()
            .str("name", prize.kind->name)
            .str("id", prize.kind->code)
            .str("count", std::to_string(prize.count))
            .str("amount", std::to_string(prize.amount))
            .endObject();
    }
    o.endArray();
}

std::string Lobby::ticketMessage(const char* cmd, const Game& g, const Player& viewer) const {
    JsonOut o;
    o.str("cmd", cmd);
    writeGame(o, g, viewer);
    return o.done();
}

Lobby::Player* Lobby::findPlayer(const std::string& id) const {
    // Connections without a player carry an empty id, so callers can pass it on unchecked and get
    // null.
    if (id.empty()) return nullptr;
    auto it = players_.find(id);
    return it == players_.end() ? nullptr : it->second.get();
}

Lobby::Game* Lobby::findTable(const std::string& id) {
    for (auto& t : tables_)
        if (t->id == id) return t.get();
    return nullptr;
}

Lobby::Game* Lobby::findGameByPassCode(const std::string& code) {
    if (code.empty()) return nullptr;
    for (auto& [hostId, game] : hosted_) {
        Player* host = findPlayer(hostId);
        // passCodes_ keeps codes unique among players, so at most one host matches. A code whose
        // owner hosts no game finds nothing, as only hosted games are walked.
        if (host && host->passCode == code) return game.get();
    }
    return nullptr;
}

std::string Lobby::newPassCode() {
    std::uniform_int_distribution<int> digits(100000, 999999);
    for (;;) {
        std::string code = std::to_string(digits(secure_));
        // insert() reports false for a code in use, and another one is drawn. Codes come from
        // secure_, so a fixed seed does not make them repeat.
        if (passCodes_.insert(code).second) return code;
    }
}

void Lobby::pingAll() {
    std::string text = JsonOut().str("cmd", "ping").done();
    for (auto& [id, s] : sessions_)
        if (s->keyAccepted()) s->send(text);
    // Pings go out twice per announced interval: 20 seconds give one every 10000 ms. The floor of
    // 500 ms keeps a setting of 0 from pinging without pause.
    pingTimer_.expires_after(std::chrono::milliseconds(std::max(500, settings_.pingSeconds * 500)));
    pingTimer_.async_wait([this](boost::system::error_code ec) {
        if (!ec) pingAll();
    });
}

}  // namespace nuvora::game_server
