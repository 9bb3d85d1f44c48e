#pragma once
// The countdown before an offline game: it tells how many players and prizes the game has,
// counts down from 1 to 3 and switches to the game; a lost network returns to the menu.

#include <functional>

#include "app/graphics_base.h"

// Seam: the offline game and the main menu are not part of the app yet. Until they are, the
// countdown reaches them through these hooks (an empty one is logged and skipped):
//   setOnlinePlayers  stores the simulated players of the next game (BingoMain::onlinePlayers)
//   gameScene         a new offline game (BingoMain::scene())
//   menuScene         a new main menu (BingoMenu::scene())
struct CountdownLinks {
    std::function<void(int players)> setOnlinePlayers;
    std::function<engine::Ref<engine::Scene>()> gameScene;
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

    static engine::Ref<engine::Scene> scene() { return wrapInScene(create().get()); }
    static engine::Ref<WaitScene> create() { return engine::create<WaitScene>(); }
    ~WaitScene() override;
    bool init() override;

    void countdownTick(float dt);
    void networkNotification(engine::Object* payload);
    void returnToMenu(float dt);

    // The simulated players announced (and handed to the game).
    int nPlayers = 0;
    int nCountdown = 0;
    engine::Ref<engine::Label> countdownLabel;
    engine::Ref<engine::BitmapLabel> titleLabel;
    engine::Ref<engine::Label> playersLabel;
    engine::Ref<engine::BitmapLabel> prizesLabel;

private:
    void growCountdown();
    void leaveFor(const std::function<engine::Ref<engine::Scene>()>& factory, const char* what);
    bool bLeaving = false;
};
