#pragma once
// The application object: the engine calls it at launch and when the app goes to the background
// or comes back. Nothing is saved at exit: every change is saved when it is made.

#include <functional>
#include <utility>

#include "app/first_scene.h"
#include "engine/director.h"

class GameApp : public engine::Application {
public:
    static constexpr float kDesignWidth = 1280;
    static constexpr float kDesignHeight = 800;
    static constexpr const char* kViewTitle = "Nuvora Rivez";

    // `linkScreens` fills the links between the subsystems (app/links.h) at launch, before the
    // first screen: the program that makes the app hands it the composition root.
    explicit GameApp(std::function<void()> linkScreens) : linkScreens_(std::move(linkScreens)) {}
    // Shuts the audio engine down; nothing else is released.
    ~GameApp() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop, pauses the music and every effect.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop and resumes the music; the effects paused stay paused.
    void applicationWillEnterForeground() override;

    // The first screen of this launch (asks the Java side for consent when the rules need it).
    static FirstScreen firstScreen();

private:
    std::function<void()> linkScreens_;
};
