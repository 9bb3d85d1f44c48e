// libFuzzer target: what a client sends the game server before and after the WebSocket upgrade.
// The request head and every frame come from outside; neither may crash, leak or stray into
// undefined behaviour, whatever the bytes and however they are cut.
//
// The first byte chooses how the rest is cut into reads; the rest is the connection's bytes: a
// request head, then frames.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/utf8.h"
#include "servers/game/ws_frames.h"
#include "servers/game/ws_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string head;
    size_t at = 0;
    nuvora::ws::Upgrade u;
    while (at < input.size() && u.result == nuvora::ws::Upgrade::NeedMore) {
        head.append(input.substr(at, step));
        at += step;
        u = nuvora::ws::answerUpgrade(head, 1024);
    }
    if (u.result != nuvora::ws::Upgrade::Accepted) return 0;
    if (u.consumed > head.size()) std::abort();

    nuvora::ws::FrameReader reader(true, 4096);
    reader.feed(std::string_view(head).substr(u.consumed));
    for (;;) {
        while (auto e = reader.next()) {
            using Event = nuvora::ws::FrameReader::Event;
            if (e->kind == Event::Failed) return 0;
            // A text handed on is UTF-8 and within the bound.
            if ((e->kind == Event::Text && !engine::utf8::isValid(e->data)) || e->data.size() > 4096) std::abort();
        }
        if (at >= input.size()) return 0;
        reader.feed(input.substr(at, step));
        at += step;
    }
}
