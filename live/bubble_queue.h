#pragma once
// The message bubbles of a live round, one after another: a win, a refusal or a word of the
// server that comes while another bubble shows waits its turn and then shows for its whole time,
// instead of removing the one before. Each still goes through GraphicsBase::showMessageBubble
// (and so into the event log) when its turn comes. A text already showing or waiting is not
// queued twice, and the queue holds at most kMaxWaiting (a flood loses its newest).

#include <deque>
#include <string>

#include "app/graphics_base.h"

class BubbleQueue {
public:
    static constexpr size_t kMaxWaiting = 12;
    static constexpr float kRise = 100;

    // Bubbles at the centre of `owner`, on its clock.
    explicit BubbleQueue(GraphicsBase& owner) : owner_(owner) {}

    // `size` in font units.
    void show(const std::string& text, engine::Color3B colour, double size);
    size_t waiting() const { return waiting_.size(); }

private:
    struct Bubble {
        std::string text;
        engine::Color3B colour;
        double size = 0;
    };
    void present(const Bubble& bubble);
    void next();

    GraphicsBase& owner_;
    std::deque<Bubble> waiting_;
    std::string showing_;  // the text on screen, "" when none
};
