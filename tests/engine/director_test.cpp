#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/menu.h"
#include "engine/store.h"
#include "engine/scheduler.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;

// Shared by the scenes of a test, so that calls on two of them land in one list and their relative
// order can be checked.
std::vector<std::string> gHooks;

// Scene that logs its lifecycle as id:event. Enter events are logged after the base class has done
// its work, exit and cleanup before it. The overrides must keep calling the base so that the
// engine's own handling still runs.
struct HookScene : Scene {
    std::string id;
    int ticks = 0;
    static Ref<HookScene> make(std::string id) {
        auto s = engine::create<HookScene>();
        s->id = std::move(id);
        return s;
    }
    void onEnter() override { Scene::onEnter(); gHooks.push_back(id + ":enter"); }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        gHooks.push_back(id + ":entered");
    }
    void onExit() override { gHooks.push_back(id + ":exit"); Scene::onExit(); }
    void cleanup() override { gHooks.push_back(id + ":cleanup"); Scene::cleanup(); }
    void tick(float) { ++ticks; }
};

class DirectorTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gHooks.clear();
    }
};

TEST_F(DirectorTest, ReplaceWithoutTransitionHappensAtTheNextFrame) {
    auto a = HookScene::make("a");
    director().runWithScene(a);
    auto b = HookScene::make("b");
    director().replaceScene(b);
    EXPECT_EQ(director().getRunningScene(), a.get()) << "never in the middle of a handler";
    frames(1);
    EXPECT_EQ(director().getRunningScene(), b.get());
    // Without a transition the old scene is gone, cleanup included, before the new one enters;
    // with a transition the new one enters first.
    EXPECT_EQ(gHooks, (std::vector<std::string>{"a:enter", "a:entered", "a:exit", "a:cleanup", "b:enter",
                                                "b:entered"}));
}

TEST_F(DirectorTest, TransitionBlocksInputRunsTheNewSceneAndCleansUpTheOldAtItsEnd) {
    for (auto t : {Transition::slideInRight(), Transition::fade()}) {
        resetEngine();
        gHooks.clear();
        auto a = HookScene::make("a");
        director().runWithScene(a);
        auto b = HookScene::make("b");
        b->schedule(&HookScene::tick, 0.1f);
        int taps = 0;
        auto item = MenuItemImage::create("btn.png", "", "", [&](Object*) { ++taps; });
        item->setPosition(640, 400);
        auto menu = Menu::create();
        menu->addChild(item);
        b->addChild(menu);

        director().replaceScene(b, t);
        // This frame starts the transition: b enters here, while a stays until the end. The list
        // is cleared afterwards, which is why b:enter is missing from the check below.
        frames(1);
        EXPECT_TRUE(director().isInTransition());
        EXPECT_TRUE(director().isInputBlocked());
        director().tap({640, 400});
        EXPECT_EQ(taps, 0) << "input is blocked during a transition";
        gHooks.clear();
        // 1 + 29 frames at 1/60 s make 0.5 s, so the 0.1 s timer has fired 5 times and the
        // transition is over.
        frames(29);  // 0.5 s after the start
        EXPECT_FALSE(director().isInTransition());
        EXPECT_EQ(b->ticks, 5) << "the new scene's timers run from the transition's start";
        EXPECT_EQ(gHooks, (std::vector<std::string>{"a:exit", "a:cleanup", "b:entered"}));
        director().tap({640, 400});
        EXPECT_EQ(taps, 1);
    }
}

TEST_F(DirectorTest, PushAndPopKeepTheSceneBelowAlive) {
    auto a = HookScene::make("a");
    director().runWithScene(a);
    auto b = HookScene::make("b");
    director().pushScene(b);
    frames(1);
    EXPECT_EQ(director().sceneStackDepth(), 2u);
    EXPECT_TRUE(a->isRunning());
    // A covered scene stays running and is only paused until the scene above it goes.
    EXPECT_TRUE(a->isPaused());
    director().popScene();
    frames(1);
    EXPECT_EQ(director().getRunningScene(), a.get());
    EXPECT_FALSE(a->isPaused());
    EXPECT_EQ(b->isRunning(), false);
}

TEST_F(DirectorTest, PopTwoAndReplaceTheRunningSceneWithTheOneUnderIt) {
    auto base = HookScene::make("base");
    director().runWithScene(base);
    director().pushScene(HookScene::make("first"));
    director().pushScene(HookScene::make("second"));
    frames(1);
    ASSERT_EQ(director().sceneStackDepth(), 3u);
    director().popScenes(2);
    frames(1);
    EXPECT_EQ(director().getRunningScene(), base.get());
    EXPECT_FALSE(base->isPaused());

    director().pushScene(HookScene::make("over"));
    frames(1);
    auto next = HookScene::make("next");
    // The stack is base, over at this point. The call drops both and leaves next alone, so the
    // depth falls from 2 to 1.
    director().replaceSceneAndUnder(next);
    frames(1);
    EXPECT_EQ(director().sceneStackDepth(), 1u);
    EXPECT_EQ(director().getRunningScene(), next.get());
    EXPECT_FALSE(base->isRunning());
}

TEST_F(DirectorTest, EndTearsTheScenesDown) {
    auto a = HookScene::make("a");
    director().runWithScene(a);
    director().end();
    frames(1);
    EXPECT_TRUE(director().hasEnded());
    EXPECT_EQ(director().getRunningScene(), nullptr);
    EXPECT_FALSE(a->isRunning());
}

TEST_F(DirectorTest, StoppedLoopRunsNoTimersAndTakesNoInput) {
    auto a = HookScene::make("a");
    director().runWithScene(a);
    a->schedule(&HookScene::tick, 0.5f);
    director().stopAnimation();
    frames(60);
    EXPECT_EQ(a->ticks, 0);
    EXPECT_TRUE(director().isInputBlocked());
    director().startAnimation();
    // 30 frames are 0.5 s, one interval. The 60 stopped frames before them are not made up for, or
    // the count would be higher.
    frames(30);
    EXPECT_EQ(a->ticks, 1);
}

// --- Taps ----------------------------------------------------------------------------------------

class Taps : public testing_support::EngineTest {
protected:
    Ref<Scene> scene;
    std::vector<std::string> log;
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
    }
    // Puts a button in a menu of its own, so two buttons compete across menus rather than inside
    // one. The handler logs the name and whether the item is still highlighted at the moment of
    // the call. It captures the fixture to reach log, so it must not run after the fixture is
    // gone.
    Ref<MenuItemImage> button(const std::string& name, Vec2 at, Node* parent) {
        auto item = MenuItemImage::create(name + ".png", name + "_on.png", "", [this, name](Object* sender) {
            auto* self = static_cast<MenuItemImage*>(sender);
            log.push_back(name + (self->isSelected() ? ":selected" : ":plain"));
        });
        item->setPosition(at);
        auto menu = Menu::create();
        menu->addChild(item);
        parent->addChild(menu);
        return item;
    }
};

TEST_F(Taps, TheTopmostVisibleItemTakesTheTap) {
    auto low = button("low", {100, 100}, scene);
    auto high = button("high", {120, 100}, scene);  // overlaps, added later: on top
    director().tap({110, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"high:plain"})) << "un-highlighted before the handler";
    // Hiding the item and hiding its menu must both let the tap through, which is why the log
    // gains low:plain twice.
    high->setVisible(false);
    director().tap({110, 100});
    high->setVisible(true);
    high->getParent()->setVisible(false);
    director().tap({110, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"high:plain", "low:plain", "low:plain"}));
    director().tap({400, 400});
    EXPECT_EQ(log.size(), 3u) << "a tap on nothing calls nothing";
}

TEST_F(Taps, AGreyedButtonTakesTheTapsOnItAndDoesNothing) {
    // Below it in another menu, and in its own menu.
    auto low = button("low", {100, 100}, scene);
    auto high = button("high", {120, 100}, scene);
    // Shares the menu of high but sits behind it at z -1 and 10 higher, so the greyed button has
    // enabled ones under it both in its own menu and in another.
    auto under = MenuItemImage::create("under.png", "", "", [this](Object*) { log.push_back("under"); });
    under->setPosition(120, 110);
    high->getParent()->addChild(under, -1);
    high->setEnabled(false);
    for (Vec2 p : {Vec2(110, 100), Vec2(130, 120), Vec2(150, 100)}) director().tap(p);
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_FALSE(low->isSelected());

    // A touch that starts on it and slides onto an enabled button of its menu presses that one.
    Touch t{1, {150, 100}, {150, 100}, {150, 100}};
    director().touchesBegan({t});
    // y 155 is 45 above the position of under but 55 above that of high, which is enough to leave
    // high and still hit under.
    t.location = {120, 155};  // the strip of the one under it that it leaves uncovered
    director().touchesMoved({t});
    EXPECT_TRUE(under->isSelected());
    director().touchesEnded({t});
    high->setEnabled(true);
    director().tap({110, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"under", "high:plain"}));
}

TEST_F(Taps, LocalZOrderDecidesOverArrivalAndDragOffCancels) {
    auto high = button("high", {120, 100}, scene);
    auto low = button("low", {100, 100}, scene);
    // The order is set on the menu because that is the sibling of low's menu; an order on the item
    // would only sort it within its own menu.
    high->getParent()->setLocalZOrder(5);
    director().tap({110, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"high:plain"}));
    Touch t{1, {110, 100}, {110, 100}, {110, 100}};
    director().touchesBegan({t});
    EXPECT_TRUE(high->isSelected());
    t.location = {900, 700};
    director().touchesMoved({t});
    EXPECT_FALSE(high->isSelected());
    director().touchesEnded({t});
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Taps, AHandlerMayRemoveItsOwnButtonAndScreen) {
    auto layer = Layer::create();
    scene->addChild(layer);
    auto item = MenuItemImage::create("x.png", "", "", [&](Object*) { layer->removeFromParent(); });
    item->setPosition(50, 50);
    auto menu = Menu::create();
    menu->addChild(item);
    layer->addChild(menu);
    // Watches the item without keeping it alive. Once the local references are dropped, the tree
    // under layer owns it, so the handler detaches the very button being pressed.
    Weak<MenuItem> weak(item.get());
    item.reset();
    menu.reset();
    director().tap({50, 50});
    // The local layer is the last owner of the detached tree; after this the item must be gone,
    // which shows that the tap left no reference behind.
    layer.reset();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// Layer that logs its touches. claim picks the mode: one by one, where onTouchBegan() returns true
// and takes the touch, or all at once, where touches come as a list. log must be set before a
// touch arrives, because the handlers use it unchecked.
struct TouchLayer : Layer {
    std::vector<std::string>* log = nullptr;
    bool claim = false;
    TouchMode touchMode() const override { return claim ? TouchMode::OneByOne : TouchMode::AllAtOnce; }
    bool onTouchBegan(const Touch&) override { log->push_back("claimed"); return true; }
    void onTouchEnded(const Touch&) override { log->push_back("claimed-end"); }
    void onTouchesBegan(const std::vector<Touch>& t) override { log->push_back("all-began " + std::to_string(t.size())); }
    void onTouchesEnded(const std::vector<Touch>&) override { log->push_back("all-ended"); }
};

TEST_F(Taps, MenusAndClaimingLayersGoFirstThenAllAtOnceLayersGetTheRest) {
    auto all = engine::create<TouchLayer>();
    all->log = &log;
    all->setTouchEnabled(true);
    scene->addChild(all);
    button("b", {100, 100}, scene);
    director().tap({100, 100});
    director().tap({600, 600});
    EXPECT_EQ(log, (std::vector<std::string>{"b:plain", "all-began 1", "all-ended"}));
    log.clear();
    auto claimer = engine::create<TouchLayer>();
    claimer->log = &log;
    claimer->claim = true;
    claimer->setTouchEnabled(true);
    scene->addChild(claimer);
    director().tap({600, 600});
    EXPECT_EQ(log, (std::vector<std::string>{"claimed", "claimed-end"}));
}

TEST_F(Taps, AHandlerThatDeclinesATouchMayTakeAwayTheTargetsUnderIt) {
    // A slider whose callback rebuilds its screen: it declines the touch after the layers under
    // it, which the director has yet to ask, are gone.
    struct Rebuilder : Layer {
        Scene* scene = nullptr;
        TouchMode touchMode() const override { return TouchMode::OneByOne; }
        bool onTouchBegan(const Touch&) override {
            scene->removeAllChildren();
            return false;
        }
    };
    // The claiming pass covers a layer asked in the same one-by-one round, the other pass a layer
    // whose round comes later.
    for (bool claims : {true, false}) {
        auto under = engine::create<TouchLayer>();
        under->log = &log;
        under->claim = claims;
        under->setTouchEnabled(true);
        scene->addChild(under);
        under.reset();  // the scene holds the only reference
        auto rebuilder = engine::create<Rebuilder>();
        rebuilder->scene = scene.get();
        // Added last, so it lies on top and is asked first. Its callback drops the scene's
        // reference to itself as well, while its own method is still running.
        scene->addChild(rebuilder);
        rebuilder.reset();
        director().tap({600, 600});
        EXPECT_EQ(log, std::vector<std::string>{}) << "a removed layer hears nothing";
        EXPECT_EQ(scene->getChildrenCount(), 0u);
    }
}

TEST_F(Taps, ANodeLeavingMayTakeASiblingAlong) {
    struct Leaver : Node {
        Ref<Node> sibling;
        void onExit() override {
            Node::onExit();
            if (sibling) sibling->removeFromParent();
        }
    };
    auto first = Node::create(), last = Node::create();
    auto leaver = engine::create<Leaver>();
    leaver->sibling = first;
    scene->addChild(first);
    scene->addChild(leaver);
    scene->addChild(last);
    // The children are first, leaver, last, so leaver is at index 1. Its onExit() removes first,
    // which moves leaver to 0 and last to 1; erasing by an index found earlier would drop last
    // instead.
    scene->removeChild(leaver);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().front(), last);
    EXPECT_EQ(leaver->getParent(), nullptr);
    EXPECT_EQ(first->getParent(), nullptr);
}

// A walk down the tree goes over each list of children as it was when it began: nodes a hook
// removes are passed over and live until the walk ends, then go in the list's order; nodes a hook
// adds wait for the next walk.
TEST_F(Taps, HooksThatChangeTheTreeMidWalkMeetTheListAsItWas) {
    static std::vector<std::string> events;
    events.clear();
    struct Probe : Node {
        std::string id;
        std::vector<Ref<Node>> removes;
        Ref<Node> adds;
        ~Probe() override { events.push_back(id + " freed"); }
        void onExit() override {
            events.push_back(id + " exits");
            Node::onExit();
            for (auto& n : removes) n->removeFromParent();
            removes.clear();
            if (adds) getParent()->addChild(std::exchange(adds, nullptr));
        }
    };
    auto probe = [](std::string id) {
        auto p = engine::create<Probe>();
        p->id = std::move(id);
        return p;
    };
    auto parent = probe("parent");
    auto first = probe("first");
    first->addChild(probe("first's child"));
    auto second = probe("second"), third = probe("third");
    first->removes = {second, third};
    first->adds = probe("added");
    parent->addChild(first);
    parent->addChild(second);
    parent->addChild(third);
    parent->addChild(probe("last"));
    scene->addChild(parent);
    first.reset();
    second.reset();
    third.reset();

    parent->removeFromParent();
    EXPECT_EQ(events, (std::vector<std::string>{"parent exits", "first exits", "first's child exits",
                                                "second exits", "third exits", "last exits",
                                                "second freed", "third freed"}));
    ASSERT_EQ(parent->getChildrenCount(), 3u);
    EXPECT_FALSE(parent->getChildren().back()->isRunning()) << "the added node was not walked";
}

TEST_F(Taps, KeysReachEveryKeyboardLayerOfTheRunningScene) {
    struct KeyLayer : Layer {
        std::vector<int> got;
        void onKeyReleased(int code) override { got.push_back(code); }
    };
    auto a = engine::create<KeyLayer>();
    auto b = engine::create<KeyLayer>();
    a->setKeyboardEnabled(true);
    b->setKeyboardEnabled(true);
    scene->addChild(a);
    a->addChild(b);
    // Only releases are recorded, so the press adds nothing and both layers end with one code. b
    // is nested inside a, so delivery must go down the tree and not stop at the first layer.
    director().keyPressed(keys::kBack);
    director().keyReleased(keys::kBack);
    EXPECT_EQ(a->got, std::vector<int>{6});
    EXPECT_EQ(b->got, std::vector<int>{6});
}

// --- Geometry ------------------------------------------------------------------------------------

TEST_F(DirectorTest, LayersArePlacedByTheirLowerLeftCornerAndScaleAboutTheirAnchor) {
    auto scene = startScene();
    auto popup = Layer::create();
    popup->setContentSize({787, 500});
    popup->setAnchorPoint({0, 0});
    popup->setPosition(247, 150);
    scene->addChild(popup);
    auto child = Node::create();
    child->setPosition(741, 523);
    popup->addChild(child);
    // With a (0, 0) anchor the position is the lower-left corner: 247 + 741 = 988 and 150 + 523 =
    // 673.
    EXPECT_EQ(child->convertToWorldSpace({0, 0}), Vec2(988, 673));
    popup->setScale(0.1f);
    EXPECT_EQ(popup->convertToWorldSpace({0, 0}), Vec2(247, 150)) << "grows from its lower-left corner";
    auto overlay = Layer::create();  // a full-screen layer keeps its centred anchor
    overlay->setScale(0.5f);
    scene->addChild(overlay);
    // The fixed point is the centre (640, 400), so at half scale the corner lands at 640 - 320 =
    // 320 and 400 - 200 = 200.
    EXPECT_EQ(overlay->convertToWorldSpace({0, 0}), Vec2(320, 200)) << "scales about its centre";
    EXPECT_EQ(overlay->convertToWorldSpace({640, 400}), Vec2(640, 400));
    auto sprite = Node::create();
    sprite->setContentSize({100, 50});
    sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->setPosition(50, 775);
    scene->addChild(sprite);
    EXPECT_EQ(sprite->getBoundingBox(), Rect(0, 750, 100, 50));
    EXPECT_TRUE(sprite->containsWorldPoint({1, 799}));
    EXPECT_FALSE(sprite->containsWorldPoint({101, 799}));
    sprite->setRotation(90);
    // A quarter turn swaps the sides, so the width becomes the old height of 50; the tolerance
    // covers rounding in the rotation.
    EXPECT_NEAR(sprite->getBoundingBox().size.width, 50, 1e-3);
}

}  // namespace

namespace {

TEST_F(DirectorTest, EachFrameMovesTheVirtualClockAndCommitsTheStore) {
    auto& clock = engine::Clock::shared();
    clock.setVirtual(1'700'000'000);
    auto& store = engine::KeyValueStore::shared();
    // The process id keeps test processes running at the same time from opening the same file.
    auto file = std::filesystem::temp_directory_path() / ("nuvora-frame-" + std::to_string(::getpid()) + ".db");
    ASSERT_TRUE(store.open(file.string()));
    store.setInt("frame-test", 1);
    EXPECT_GT(store.pendingCount(), 0u);
    frames(59);
    EXPECT_EQ(clock.nowSeconds(), 1'700'000'000);
    EXPECT_EQ(store.pendingCount(), 0u);
    // Stopping the animation halts timers and input, not the clock: the 60th frame still completes
    // the second.
    director().stopAnimation();  // wall time goes on in the background
    frames(1);
    EXPECT_EQ(clock.nowSeconds(), 1'700'000'001);
    store.close();
    std::filesystem::remove(file);
}

}  // namespace
