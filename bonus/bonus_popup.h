#pragma once
// What the bonus games' popups share: they hear their notifications only while they are on the
// screen, so a popup that goes (closed, or together with its owner) hears nothing more.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/graphics_base.h"

class BonusPopup : public GraphicsBase {
public:
    using Handler = std::function<void(engine::Object*)>;

    ~BonusPopup() override;
    void onEnter() override;
    void onExit() override;

protected:
    // From now on, whenever the popup is on the screen, each name goes to its handler.
    void observeWhileShown(std::vector<std::pair<std::string, Handler>> observers);
    // Stops them for good (the popup closes).
    void stopObserving();

private:
    void startObserving();
    void removeObservers();
    std::vector<std::pair<std::string, Handler>> observers_;
};
