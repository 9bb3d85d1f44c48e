#pragma once
// A fresh engine and game for each test: no scenes, frame 0, 1/60 s frames, nothing observed, and
// every other singleton and static as a run starts (support/shared_state.h).

#include <gtest/gtest.h>

#include <string>

#include "engine/director.h"
#include "support/shared_state.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }
    static void resetEngine() { resetSharedState(); }
    static engine::Director& director() { return engine::Director::shared(); }
    // Frames for whole seconds of time.
    static void run(double seconds) { director().advance(seconds); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) director().stepFrame();
    }
    // The screen the running scene shows (its first child) as T, or null.
    template <class T = engine::Node>
    static T* runningScreen() {
        engine::Scene* s = director().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(s->getChildren().front().get());
    }
    // That screen's name, or "" when there is none.
    static std::string runningName() {
        engine::Node* n = runningScreen();
        return n ? n->getName() : "";
    }
    static engine::Ref<engine::Scene> startScene() {
        auto s = engine::Scene::create();
        director().runWithScene(s);
        return s;
    }
};

}  // namespace testing_support
