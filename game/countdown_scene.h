#pragma once
// The countdown before an offline game: it tells how many players and prizes the game has,
// counts down from 1 to 3 and switches to the game; a lost network returns to the menu.

#include <functional>

#include "app/graphics_base.h"

// What the countdown reaches, filled at launch (app/links.h).
struct CountdownLinks {
    // The main menu, where a lost network returns (when empty, it logs and stays).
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
