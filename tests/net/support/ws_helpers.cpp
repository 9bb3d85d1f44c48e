#include "net/support/ws_helpers.h"

#include "support/deadline.h"

#include <cstdlib>

#include "net/support/pump.h"
#include "servers/game/support/codec.h"

namespace nuvora::testing {

size_t Recorder::count(Kind k) const {
    size_t n = 0;
    for (const auto& e : events) n += e.kind == k;
    return n;
}

std::vector<std::string> Recorder::texts() const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind == Kind::Message && !e.binary) out.push_back(e.data);
    return out;
}

void Recorder::add(WebSocket& ws, Kind kind, std::string data, bool binary, WebSocket::ErrorCode code) {
    events.push_back(Event{kind, std::move(data), binary, code});
    // Must stay the last step, as the callback may delete ws. The event reference it gets is valid
    // only until events grows again.
    if (then) then(ws, events.back());
}

engine::net::WebSocketSettings trustingSettings(const std::string& caName) {
    engine::net::WebSocketSettings s;
    s.tls.caFile = netFile(caName);
    s.connectTimeout = std::chrono::milliseconds(5000);
    return s;
}

bool ScriptedServer::start(const std::string& cert, const std::vector<std::string>& settings) {
    std::vector<std::string> args = {"--scripted", "on", "--port", "0", "--cert", netFile(cert + ".crt"),
                                     "--key", netFile(cert + ".key")};
    args.insert(args.end(), settings.begin(), settings.end());
    return process.start(gameServerProgram(), args);
}

std::string ScriptedServer::url(const std::string& host) const {
    return "wss://" + host + ":" + std::to_string(port());
}

std::optional<ScriptedServer::Line> ScriptedServer::next(std::chrono::milliseconds timeout) {
    return nextBy(std::chrono::steady_clock::now() + testing_support::scaled(timeout));
}

std::optional<ScriptedServer::Line> ScriptedServer::nextBy(std::chrono::steady_clock::time_point until) {
    std::optional<std::string> raw;
    pumpUntilTime([&] { return (raw = process.popLine()).has_value(); }, until);
    if (!raw) return std::nullopt;
    Line line;
    size_t sp1 = raw->find(' ');
    line.verb = raw->substr(0, sp1);
    if (sp1 == std::string::npos) return line;
    size_t sp2 = raw->find(' ', sp1 + 1);
    line.id = std::strtoull(raw->c_str() + sp1 + 1, nullptr, 10);
    std::string rest = sp2 == std::string::npos ? "" : raw->substr(sp2 + 1);
    if (line.verb == "text") line.payload = server::unescapeLine(rest);
    else if (line.verb == "binary") server::fromHex(rest, line.payload);
    else line.payload = rest;
    return line;
}

std::optional<ScriptedServer::Line> ScriptedServer::waitFor(const std::string& verb, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + testing_support::scaled(timeout);
    for (;;) {
        auto line = nextBy(until);
        if (!line || line->verb == verb) return line;
    }
}

void ScriptedServer::sendText(uint64_t id, const std::string& text) {
    // Escaped because a raw newline in the text would end the command early.
    process.writeLine("text " + std::to_string(id) + " " + server::escapeLine(text));
}

void ScriptedServer::sendBinary(uint64_t id, const std::string& bytes) {
    // Sent as hex, the form that next decodes for "binary" reports.
    process.writeLine("binary " + std::to_string(id) + " " + server::toHex(bytes));
}

void ScriptedServer::close(uint64_t id) { process.writeLine("close " + std::to_string(id)); }
void ScriptedServer::drop(uint64_t id) { process.writeLine("drop " + std::to_string(id)); }

}  // namespace nuvora::testing
