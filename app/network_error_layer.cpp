/*
 * Shows a closable connection-error popup over an opener screen and, on closing, tells that screen
 * to reconnect if it can. open builds the content, hands the popup to the opener and then plays
 * the sound; the close button runs menuCloseCallback.
 */
#include "app/network_error_layer.h"

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"

engine::Ref<NetworkErrorLayer> NetworkErrorLayer::open(GraphicsBase* opener) {
    auto popup = create();
    // Without an opener the popup comes back with no content, unshown and silent.
    if (!popup || !opener) return popup;
    popup->getScreenLayer();
    opener->openPopup(popup);
    if (gameSound::bSound) engine::AudioEngine::shared().playEffect(gameSound::pref + kSound);
    return popup;
}

NetworkErrorLayer* NetworkErrorLayer::getScreenLayer() {
    initBase(kWidth, kHeight);
    addGraphics(0, 0, "quitbg.png");
    addButton(741, -23, "closebutton.png", "closebutton.png", "closebutton.png", this,
              &NetworkErrorLayer::menuCloseCallback);
    const int size = fontUnit(0.7);
    const auto x = static_cast<float>(nWidth / 2);
    const auto mid = static_cast<float>(nHeight / 2);
    addLabel(x, mid - 110, "Unable to connect Game Server!", static_cast<float>(size));
    addLabel(x, mid + 10, "Check your Internet Connection", static_cast<float>(size));
    addLabel(x, mid + 120, "Before you proceed", static_cast<float>(size));
    return this;
}

void NetworkErrorLayer::menuCloseCallback(engine::Object*) {
    gameData::getData()->bNetworkPopup = false;
    engine::Ref<NetworkErrorLayer> keep(this);  // removal may release the last reference
    // The owner is read before releaseOwner runs; one that is no ReconnectTarget is released
    // without a reconnect.
    if (GraphicsBase* owner = ownerLayer.get()) {
        releaseOwner();
        if (auto* live = dynamic_cast<ReconnectTarget*>(owner)) live->Reconnect();
    }
    removeFromParentAndCleanup(true);
}
