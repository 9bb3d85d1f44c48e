#pragma once
// Scripted mode: no game at all. A test drives the server through its standard input and reads
// what happened on its standard output, one line each:
//
//   out: "open ID", "text ID PAYLOAD", "binary ID HEX", "closed ID"
//   in:  "text ID PAYLOAD", "binary ID HEX", "close ID" (close handshake), "drop ID" (hang up),
//        "quit"
//
// PAYLOAD is the frame's text with "\\", newline and carriage return written as \\, \n and \r.
// The end of standard input quits too.

#include <map>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "servers/game/session.h"

namespace nuvora::game_server {

class ScriptedHub : public Hub {
public:
    explicit ScriptedHub(boost::asio::io_context& io) : io_(io) {}

    // Reads commands on a thread of its own and hands them to the io_context.
    void readCommands();

    void opened(const std::shared_ptr<Session>& session) override;
    void received(const std::shared_ptr<Session>& session, const std::string& data, bool binary) override;
    void closed(const std::shared_ptr<Session>& session) override;

private:
    void command(const std::string& line);

    boost::asio::io_context& io_;
    std::map<uint64_t, std::shared_ptr<Session>> sessions_;
};

}  // namespace nuvora::game_server
