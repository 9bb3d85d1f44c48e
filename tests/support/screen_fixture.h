#pragma once
// A plain screen for the game's layers to be tested on, and a fresh engine with one running.

#include <string>

#include "app/graphics_base.h"
#include "support/engine_fixture.h"

namespace testing_support {

// A full-screen layer with nothing on it, for popups to open over.
struct PlainScreen : GraphicsBase {
    bool init() override { return initBase(); }
};

// A plain screen under a name, in a scene of its own: what a link that leads to a screen not
// under test returns.
inline engine::Ref<engine::Scene> namedScreenScene(const std::string& name) {
    auto layer = engine::create<PlainScreen>();
    layer->setName(name);
    return GraphicsBase::wrapInScene(layer);
}

// A fresh engine with a plain screen in a running scene.
class ScreenTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
        screen = engine::create<PlainScreen>();
        scene->addChild(screen);
    }
    void TearDown() override {
        screen.reset();
        scene.reset();
        EngineTest::TearDown();
    }

    engine::Ref<engine::Scene> scene;
    engine::Ref<PlainScreen> screen;
};

}  // namespace testing_support
