#include "servers/game/session.h"

#include "servers/game/ws_frames.h"

namespace nuvora::game_server {

Session::Frame Session::textFrame(std::string_view text) {
    return std::make_shared<const std::string>(ws::frame(ws::Opcode::Text, text));
}

Session::Frame Session::binaryFrame(std::string_view bytes) {
    return std::make_shared<const std::string>(ws::frame(ws::Opcode::Binary, bytes));
}

void Session::keyShown() {
    keyAccepted_ = true;
    keyDeadlineGone();
}

}  // namespace nuvora::game_server
