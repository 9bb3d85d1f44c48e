#pragma once
// The chat server's line protocol: UTF-8 text, one message a line, "\n"-terminated (a "\r"
// before it is dropped too).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace nuvora::chat_server {

// Cuts a byte stream into lines. A line longer than the limit is dropped whole, up to its end,
// and reported; the lines after it come through as usual.
class LineReader {
public:
    explicit LineReader(size_t maxBytes) : maxBytes_(maxBytes) {}

    void feed(std::string_view bytes, const std::function<void(std::string&&)>& onLine,
              const std::function<void()>& onTooLong);

private:
    size_t maxBytes_;
    std::string pending_;
    bool skipping_ = false;  // inside a line already reported as too long
};

struct Message {
    enum Kind { Join, Leave, Chat, Other } kind = Other;
    std::string text;  // of a chat line, as it came
};

// The game's join ("cmd":"join") and leave ("cmd":"unjointable"), and a chat line
// {"cmd":"chat","name":...,"msg":...}; anything else is Other.
Message readMessage(std::string_view line);

// A chat text as the one line the clients get: valid UTF-8, carriage returns and line feeds
// inside it turned into spaces, "\n" at the end.
std::string relayedLine(std::string_view text);

}  // namespace nuvora::chat_server
