#pragma once
// The live ticket the player has paid for, kept in the store under kKey so that it outlives the
// program: its game and ticket ids, the numbers called while it was held (each once, in call
// order) and, at public tables, which keep no daubs of their own elsewhere, its daubs in the order
// made. A player killed and started again finds it paid and daubed as left; a ticket whose game
// never called a number can be given back.

#include <string>
#include <vector>

class LiveTicketRecord {
public:
    static constexpr const char* kKey = "liveticket";

    // The stored record; an empty one when there is none or it does not read.
    static LiveTicketRecord load();
    void save() const;

    bool isFor(const std::string& game, const std::string& ticket) const {
        return !ticket.empty() && ticket == ticketId && game == gameId;
    }
    bool isForGame(const std::string& game) const { return !ticketId.empty() && game == gameId; }
    // A number called while the ticket is held (once).
    void called(const std::string& number);
    // A daub made (true) or taken back.
    void daubed(int number, bool on);

    std::string gameId;
    std::string ticketId;
    std::vector<std::string> nums;
    std::vector<int> daubs;
};
