#pragma once
// The game server's frames as the live game reads them: one record per "cmd", every member
// already given its type or its default (texts "", flags false, counts their fallback), and
// nothing the game does not read. LiveFrameDecoder makes them; LiveSession applies what belongs
// to the connection, fills in what only it knows (the members marked "session"), and hands each
// to its screen.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace live {

// Of "pls", "add_pl": a player at the table.
struct Player {
    std::string name;
    std::string id;
};

// Of "bingo": one prize kind of the game, its counts as the server wrote them ("0" when absent).
struct Prize {
    std::string name;
    std::string id;
    std::string count = "0";
    std::string amount = "0";
};

// Of "bingogot": the state a kind takes (-1 when the flag is not an integer).
struct PrizeVerdict {
    std::string code;
    int flag = -1;
};

// Of "list": one public table.
struct Table {
    std::string name;
    std::string id;
    bool playing = false;
    int players = 0;
    long long startTime = 0;
    int balls = 0;
};

// What a "join" or "newticket" reply says of the game: its numbers so far, my ticket, its prizes.
struct GameSnapshot {
    std::vector<std::string> nums;
    // Up to three rows of up to nine numbers (0 for a blank or a text that is no number); a row
    // without its "r1".."r3" member is empty. No rows: the reply holds no ticket.
    std::vector<std::vector<int>> rows;
    std::vector<Prize> prizes;
    std::vector<PrizeVerdict> verdicts;
    bool hasTicket() const { return !rows.empty(); }
};

struct Ping {};
struct SettingsSaved {};
// "init" and "init_game".
struct Registered {
    bool gameReply = false;  // "init_game"
    std::string playerId;
    std::string code;
    long long ping = 31;
    bool firstRegistration = false;  // session: the player had no id before this reply
    bool rejoins = false;            // session: the game with friends is joined again next
};
struct JoinReply {
    bool error = false;  // "status" "error"
    std::string message;
    std::string gameId;
    std::string playerId;
    std::string hostPlayerId;
    bool state = false;
    std::vector<Player> players;
    GameSnapshot game;
    std::string previousGameId{};  // session: the game id before this reply
};
struct NewKey {
    std::string code;
};
struct Started {
    std::string gameId;
    std::string code;
    bool state = false;
};
struct NewGame {
    std::string gameId;
    std::string hostPlayerId;
};
struct TicketDealt {
    bool state = false;
    std::string ticketId;
    GameSnapshot game;
    std::string previousTicketId{};  // session: the ticket id before this reply
};
// "state": the host paused or resumed.
struct RunState {
    bool playing = false;
};
struct TableGameStarted {
    bool state = false;
};
struct TableGameEnded {
    bool state = false;
    bool allPrizesWon = false;
    long long nextStart = 0;
};
// "num"; a frame without the number as a text carries none.
struct NumberCalled {
    std::optional<std::string> number;
    bool startsPlaying = false;  // session: the first number of a game not yet running
};
struct ClaimMade {
    std::string code;
    std::string name;
    std::string prizeName;
    std::string playerId;
};
struct ClaimSettled {
    bool accepted = false;
    std::string code;
    std::string name;
    std::string prizeName;
    std::string playerId;
    std::vector<Prize> prizes;
};
struct PrizeCounts {
    std::vector<Prize> prizes;
};
struct TableLine {
    std::string sender;
    std::string text;
};
struct PlayerJoined {
    Player player;
};
struct PlayerLeft {
    std::string id;
};
struct TableList {
    std::vector<Table> tables;
};

// "error": the server refused the request named by "req".
struct ServerError {
    std::string request;
    std::string message;
};

// No frame the game reads (not an object, no or another "cmd").
struct Ignored {};

using LiveEvent =
    std::variant<Ignored, Ping, SettingsSaved, Registered, JoinReply, NewKey, Started, NewGame,
                 TicketDealt, RunState, TableGameStarted, TableGameEnded, NumberCalled, ClaimMade,
                 ClaimSettled, PrizeCounts, TableLine, PlayerJoined, PlayerLeft, TableList,
                 ServerError>;

}  // namespace live
