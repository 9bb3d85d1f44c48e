#include "live/bubble_queue.h"

#include <algorithm>

#include "engine/log.h"

namespace {

const char* const kTimer = "bubble-queue";

}  // namespace

void BubbleQueue::show(const std::string& text, engine::Color3B colour, double size) {
    if (text == showing_ ||
        std::any_of(waiting_.begin(), waiting_.end(), [&](const Bubble& b) { return b.text == text; }))
        return;
    if (showing_.empty()) {
        present({text, colour, size});
        return;
    }
    if (waiting_.size() >= kMaxWaiting) {
        engine::log("bubble dropped, %d waiting: %s", static_cast<int>(waiting_.size()), text.c_str());
        return;
    }
    waiting_.push_back({text, colour, size});
}

void BubbleQueue::present(const Bubble& bubble) {
    showing_ = bubble.text;
    owner_.showMessageBubble(owner_.layoutWidth / 2, owner_.layoutHeight / 2, bubble.text,
                             static_cast<float>(GraphicsBase::fontUnit(bubble.size)), kRise)
        ->setColor(bubble.colour);
    owner_.scheduleOnce([this](float) { next(); }, GraphicsBase::kBubbleSeconds, kTimer);
}

void BubbleQueue::next() {
    showing_.clear();
    if (waiting_.empty()) return;
    const Bubble bubble = waiting_.front();
    waiting_.pop_front();
    present(bubble);
}
