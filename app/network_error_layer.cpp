#include "app/network_error_layer.h"

#include <utility>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"

namespace {
constexpr float kTextMargin = 20;  // points kept between a line and the popup's side
}  // namespace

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
    // Each line keeps inside the popup, set smaller where the font would take it past the edges.
    for (const auto& [y, text] : {std::pair{mid - 110, "Unable to connect Game Server!"},
                                  std::pair{mid + 10, "Check your Internet Connection"},
                                  std::pair{mid + 120, "Before you proceed"}})
        addLabel(x, y, text, static_cast<float>(size))->setFitWidth(static_cast<float>(nWidth) - 2 * kTextMargin);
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
