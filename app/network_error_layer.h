#pragma once
// The popup that tells the player that the network or the game server cannot be reached.

#include "app/graphics_base.h"

// A screen that reconnects to its server when the network-error popup over it is closed (the
// live game screen).
class ReconnectTarget {
public:
    virtual ~ReconnectTarget() = default;
    virtual void Reconnect() = 0;
};

class NetworkErrorLayer : public GraphicsBase {
public:
    static constexpr float kWidth = 787;
    static constexpr float kHeight = 500;
    static constexpr const char* kSound = "noconnection.mp3";

    static engine::Ref<NetworkErrorLayer> create() { return engine::create<NetworkErrorLayer>(); }
    // Builds the popup, opens it over `opener` and plays its sound when sound is on.
    static engine::Ref<NetworkErrorLayer> open(GraphicsBase* opener);

    bool init() override { return initBase(); }
    // Sizes the popup and adds its content; returns the popup.
    NetworkErrorLayer* getScreenLayer();
    void menuCloseCallback(engine::Object* sender);
};
