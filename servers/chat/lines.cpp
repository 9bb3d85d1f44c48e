/*
 * Turns received bytes into lines, lines into messages, and chat texts back into lines. LineReader
 * keeps an unfinished line in pending_ between calls, so a line may arrive in pieces of any size.
 * readMessage() sorts a finished line by its command, and relayedLine() makes a text fit the
 * one-message-a-line rule again.
 */
#include "servers/chat/lines.h"

#include <algorithm>

#include <rapidjson/document.h>

#include "servers/game/json.h"
#include "engine/utf8.h"

namespace nuvora::chat_server {

void LineReader::feed(std::string_view bytes, const std::function<void(std::string&&)>& onLine,
                      const std::function<void()>& onTooLong) {
    while (!bytes.empty()) {
        size_t nl = bytes.find('\n');
        std::string_view part = bytes.substr(0, nl);
        bytes = nl == std::string_view::npos ? std::string_view{} : bytes.substr(nl + 1);
        if (!skipping_) pending_.append(part);
        // A "\r" that may still turn out to end the line is not counted against the limit yet.
        size_t length = pending_.size() - (!pending_.empty() && pending_.back() == '\r' ? 1 : 0);
        // With a limit of 16, 16 bytes and a "\r" pass; if a byte other than the line feed
        // follows, the "\r" counts too and the line is dropped.
        if (!skipping_ && length > maxBytes_) {
            skipping_ = true;
            pending_.clear();
            onTooLong();
        }
        if (nl == std::string_view::npos) return;
        if (skipping_) {
            // The end of the dropped line: reading resumes with the next one and nothing is handed
            // on.
            skipping_ = false;
            continue;
        }
        if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
        onLine(std::move(pending_));
        pending_.clear();
    }
}

Message readMessage(std::string_view line) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(line.data(), line.size());
    Message m;
    if (doc.HasParseError() || !doc.IsObject()) return m;
    std::string cmd = game_server::textOf(doc, "cmd");
    if (cmd == "join") {
        m.kind = Message::Join;
    } else if (cmd == "unjointable") {
        m.kind = Message::Leave;
    } else if (cmd == "chat") {
        const rapidjson::Value* msg = game_server::memberOf(doc, "msg");
        // A chat without a text stays Other.
        if (!msg || !msg->IsString()) return m;
        m.kind = Message::Chat;
        m.text.assign(msg->GetString(), msg->GetStringLength());
    }
    return m;
}

std::string relayedLine(std::string_view text) {
    std::string line = engine::utf8::sanitize(text);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    line += '\n';
    return line;
}

}  // namespace nuvora::chat_server
