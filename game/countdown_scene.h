#pragma once
// The countdown before an offline game: it tells how many players and prizes the game has,
// counts down from 1 to 3 and switches to the game; a lost network returns to the menu.

#include <functional>

#include "app/graphics_base.h"

// Seam: the main menu is not part of the app yet; until it is, the countdown returns to it
// through this hook, BingoMenu::scene() (when empty, it logs and stays).
struct CountdownLinks {
    std::function<engine::Ref<engine::Scene>()> menuScene;
};

class WaitScene : public GraphicsBase {
public:
    static constexpr float kTickSeconds = 1.7f;
    static constexpr float kMenuDelay = 1;
    static constexpr float kTransitionSeconds = 0.5f;
    static constexpr int kFewestPlayers = 50;
    static constexpr int kPlayerSpread = 25;  // 50 to 74 players

    static CountdownLinks& links();

    static engine::Ref<engine::Scene> scene() { return wrapInScene(create()); }
    static engine::Ref<WaitScene> create() { return engine::create<WaitScene>(); }
    ~WaitScene() override;
    bool init() override;

    void countdownTick(float dt);
    void networkNotification(engine::Object* payload);
    void returnToMenu(float dt);

    int nCountdown = 0;
    engine::Ref<engine::Label> countdownLabel;
    engine::Ref<engine::BitmapLabel> titleLabel;
    engine::Ref<engine::Label> playersLabel;
    engine::Ref<engine::BitmapLabel> prizesLabel;

private:
    void growCountdown();
    void leaveFor(engine::Ref<engine::Scene> next, const char* what);
    bool bLeaving = false;
};
