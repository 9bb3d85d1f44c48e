#pragma once
// The stand-in game server's games: registered players, public tables that run games in a loop,
// and games with friends joined by pass code. Single-threaded, on the server's io_context.

#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <rapidjson/document.h>

#include "servers/game/rules.h"
#include "servers/game/session.h"

namespace nuvora::game_server {

class JsonOut;

struct LobbySettings {
    std::string accessKey;
    std::chrono::milliseconds pace{4000};          // between two called numbers
    std::chrono::milliseconds tableBreak{20000};   // between two games of a public table
    int tables = 3;
    int pingSeconds = 31;      // told to clients; the server pings twice as often
    int publicPrizeCount = 1;  // prizes of each kind in a public table's game
    int numbersPerGame = 90;   // a game ends after calling this many (fewer: short games for tests)
    unsigned seed = 0;         // draws and tickets; 0 for a random seed
    size_t maxPlayers = 10000;  // when full, the player gone longest is forgotten early
    size_t maxSessions = 500;   // connections that have shown the access key
    int maxNewPlayersPerConnection = 5;
    // A player whose connection has gone is kept this long (id, pass code, tickets), then forgotten.
    std::chrono::milliseconds grace{600000};
    int maxKeyRefusals = 5;    // then the connection is closed
    bool reportProfiles = false;  // each name and picture a player registers or sends, on stdout
};

class Lobby : public Hub {
public:
    Lobby(boost::asio::io_context& io, LobbySettings settings);
    ~Lobby() override;

    // Tables wait one break, then start their first game.
    void start();

    void opened(const std::shared_ptr<Session>& session) override;
    void received(const std::shared_ptr<Session>& session, const std::string& data, bool binary) override;
    void closed(const std::shared_ptr<Session>& session) override;

private:
    struct Player;
    struct Game;
    struct Entry;
    using Handler = void (Lobby::*)(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    struct Route {
        const char* cmd;
        bool keyed;       // the request carries the access key itself
        bool registered;  // only after "init_game" on this connection
        Handler handler;
    };
    static const Route kRoutes[];

    // Requests.
    void onInit(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onTables(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onJoin(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onStart(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onNewTicket(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onSettings(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    // Name, picture, number and subscriber id of a registration or a "settings" request.
    void takeProfile(Player& p, const rapidjson::Value& msg);
    void onNewKey(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onClaim(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onChat(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onLeave(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);
    void onPong(const std::shared_ptr<Session>&, const rapidjson::Value&, Player*);

    // Games.
    void prepareGame(Game& g);
    void scheduleStart(Game& g, std::chrono::milliseconds delay);
    void startTableGame(Game& g);
    void scheduleNumber(Game& g);
    void armTimer(Game& g, std::chrono::milliseconds delay, void (Lobby::*then)(Game&));
    void callNumber(Game& g);
    void endGame(Game& g, bool allPrizesWon);
    void seat(Player& p, Game& g);
    void leave(Player& p);

    // Players and their connections.
    void attach(Player& p, const std::shared_ptr<Session>& s);
    void detach(Player& p);  // the connection has gone: the grace period starts
    bool mayForget(const Player& p) const;
    void forget(Player& p);
    bool forgetLongestGone();
    void sweep();

    // Replies.
    void reply(const std::shared_ptr<Session>& s, const std::string& text);
    void refuse(const std::shared_ptr<Session>& s, const std::string& request, const std::string& why);
    void sendTo(const Player& p, const std::string& text);
    void toMembers(Game& g, const std::function<std::string(const Player& viewer)>& build,
                   const Player* except = nullptr);
    std::string idAsSeenBy(const Player& viewer, const Player& subject) const;
    void writeGame(JsonOut& o, const Game& g, const Player& viewer) const;
    void writePrizes(JsonOut& o, const Game& g) const;
    std::string ticketMessage(const char* cmd, const Game& g, const Player& viewer) const;

    Player* findPlayer(const std::string& id) const;
    Game* findTable(const std::string& id);
    Game* findGameByPassCode(const std::string& code);
    std::string newPassCode();
    void pingAll();

    boost::asio::io_context& io_;
    LobbySettings settings_;
    std::mt19937 rng_;
    std::random_device secure_;
    std::map<uint64_t, std::shared_ptr<Session>> sessions_;
    size_t keyedSessions_ = 0;
    std::map<std::string, std::unique_ptr<Player>> players_;
    std::list<std::string> gone_;  // ids of players without a connection, longest gone first
    std::set<std::string> passCodes_;
    std::vector<std::unique_ptr<Game>> tables_;
    std::map<std::string, std::unique_ptr<Game>> hosted_;  // games with friends by host id
    boost::asio::steady_timer pingTimer_;
    boost::asio::steady_timer sweepTimer_;
    uint64_t nextPublicId_ = 1;
};

}  // namespace nuvora::game_server
