#include "servers/game/scripted.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

#include <boost/asio/post.hpp>

#include "servers/game/support/codec.h"
#include "servers/game/support/listener.h"

namespace nuvora::game_server {

using server::announce;

void ScriptedHub::readCommands() {
    std::thread([this] {
        std::string pending;
        char chunk[4096];
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) break;
            pending.append(chunk, static_cast<size_t>(n));
            // A read may end mid-line: "close 1\ndro" posts "close 1" and keeps "dro" for the next
            // chunk. A last line without a newline is not run.
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                boost::asio::post(io_, [this, line] { command(line); });
            }
        }
        // Posted, not called directly, so that the lines queued earlier run before the quit.
        boost::asio::post(io_, [this] { command("quit"); });
    }).detach();
}

void ScriptedHub::command(const std::string& line) {
    size_t sp1 = line.find(' ');
    std::string verb = line.substr(0, sp1);
    if (verb == "quit") return io_.stop();
    if (sp1 == std::string::npos) return announce("error " + line);
    size_t sp2 = line.find(' ', sp1 + 1);
    std::string idText = line.substr(sp1 + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp1 - 1);
    std::string arg = sp2 == std::string::npos ? "" : line.substr(sp2 + 1);
    auto it = sessions_.find(std::strtoull(idText.c_str(), nullptr, 10));
    if (it == sessions_.end()) return announce("error no connection " + idText);
    Session& s = *it->second;
    std::string bytes;
    if (verb == "text") {
        s.send(server::unescapeLine(arg));
    } else if (verb == "binary" && server::fromHex(arg, bytes)) {
        s.send(Session::binaryFrame(bytes));
    } else if (verb == "close") {
        s.close();
    } else if (verb == "drop") {
        s.drop();
    } else {
        announce("error " + line);
    }
}

void ScriptedHub::opened(const std::shared_ptr<Session>& session) {
    sessions_[session->id()] = session;
    announce("open " + std::to_string(session->id()));
}

void ScriptedHub::received(const std::shared_ptr<Session>& session, const std::string& data, bool binary) {
    std::string id = std::to_string(session->id());
    announce(binary ? "binary " + id + " " + server::toHex(data) : "text " + id + " " + server::escapeLine(data));
}

void ScriptedHub::closed(const std::shared_ptr<Session>& session) {
    sessions_.erase(session->id());
    announce("closed " + std::to_string(session->id()));
}

}  // namespace nuvora::game_server
