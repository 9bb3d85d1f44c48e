#pragma once
// A fresh engine for each test: no scenes, frame 0, 1/60 s frames, nothing observed.

#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/notification.h"
#include "engine/texture.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }
    static void resetEngine() {
        engine::Director::shared().reset();
        engine::NotificationCenter::shared().reset();
        engine::TextureCache::shared().removeAllTextures();
        engine::FileUtils::shared().reset();
    }
    static engine::Director& director() { return engine::Director::shared(); }
    // Frames for whole seconds of time.
    static void run(double seconds) { director().advance(seconds); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) director().stepFrame();
    }
    static engine::Ref<engine::Scene> startScene() {
        auto s = engine::Scene::create();
        director().runWithScene(s);
        return s;
    }
};

}  // namespace testing_support
