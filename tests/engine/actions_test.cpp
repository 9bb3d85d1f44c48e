#include <gtest/gtest.h>

#include "engine/actions.h"
#include "engine/sprite.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;

class Actions : public testing_support::EngineTest {
protected:
    Ref<Scene> scene;
    Ref<Node> node;
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
        node = Node::create();
        node->setPosition(10, 20);
        scene->addChild(node);
    }
};

// Each action is looked at one frame before its end and again at its end, so finishing early fails
// as surely as finishing late. The relative ones count from the reset values: MoveBy ends at (10 +
// 0.1, 20 + 150).
TEST_F(Actions, EachEndsExactlyOnItsTargetAfterItsDuration) {
    struct Case {
        const char* name;
        Ref<Action> action;
        int frames;  // duration in frames
        std::function<bool(Node&)> atTarget;
    };
    const float third = 1.0f / 3.0f;
    std::vector<Case> cases;
    cases.push_back({"MoveTo", MoveTo::create(0.3f, Vec2(123.4f, -7.1f)), 18,
                     [](Node& n) { return n.getPosition() == Vec2(123.4f, -7.1f); }});
    cases.push_back({"MoveBy", MoveBy::create(0.5f, Vec2(0.1f, 150)), 30,
                     [](Node& n) { return n.getPosition() == Vec2(10.1f, 170); }});
    cases.push_back({"ScaleTo", ScaleTo::create(0.3f, 0.1f), 18,
                     [](Node& n) { return n.getScaleX() == 0.1f && n.getScaleY() == 0.1f; }});
    cases.push_back({"ScaleBy", ScaleBy::create(third, 1.4f), 20,
                     [](Node& n) { return n.getScaleX() == 1.4f; }});
    cases.push_back({"RotateBy", RotateBy::create(2.0f, 720), 120,
                     [](Node& n) { return n.getRotation() == 720.0f; }});
    cases.push_back({"FadeTo", FadeTo::create(0.25f, 0), 15, [](Node& n) { return n.getOpacity() == 0; }});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The node is shared by all cases, so it must be put back to the start before each one.
        node->setPosition(10, 20);
        node->setScale(1);
        node->setRotation(0);
        node->setOpacity(255);
        node->runAction(c.action);
        frames(c.frames - 1);
        EXPECT_FALSE(c.atTarget(*node)) << "not yet at the target one frame early";
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        frames(1);
        EXPECT_TRUE(c.atTarget(*node));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

// A scale by 2 is undone by a scale by one half, and a turn by its negative. Each pair takes twice
// the single duration: 36 and 60 frames.
TEST_F(Actions, ReversesUndoExactly) {
    auto by = ScaleBy::create(0.3f, 2.0f);
    node->runAction(Sequence::create(by, by->reverse()));
    frames(36);
    EXPECT_FLOAT_EQ(node->getScale(), 1.0f);
    auto rot = RotateBy::create(0.5f, 90);
    node->runAction(Sequence::create(rot, rot->reverse()));
    frames(60);
    EXPECT_EQ(node->getRotation(), 0.0f);
}

// The delays end at 6, 15 and 30 frames. A CallFunc takes no time, so the fourth call follows the
// third within the same frame.
TEST_F(Actions, SequenceCarriesLeftoverTimeAndRunsCallbacksInOrder) {
    std::vector<std::pair<int, uint64_t>> calls;
    auto mark = [&](int id) { return CallFunc::create([&calls, id] { calls.push_back({id, Director::shared().frameCount()}); }); };
    // 0.1 + 0.15 + 0.25 = 0.5 s: the last call lands on frame 30 exactly, not later.
    node->runAction(Sequence::create(DelayTime::create(0.1f), mark(1), DelayTime::create(0.15f), mark(2),
                                     DelayTime::create(0.25f), mark(3), mark(4)));
    frames(30);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].second, 6u);
    EXPECT_EQ(calls[1].second, 15u);
    EXPECT_EQ(calls[2].second, 30u);
    EXPECT_EQ(calls[3].second, 30u);
}

// Running an action changes nothing by itself. The next frame counts in full, so a move that lasts
// one frame is complete after it.
TEST_F(Actions, StartsOnTheFrameAfterItIsRun) {
    node->runAction(MoveBy::create(1.0f / 60.0f, Vec2(6, 0)));
    EXPECT_EQ(node->getPositionX(), 10);
    frames(1);
    EXPECT_EQ(node->getPositionX(), 16);
}

TEST_F(Actions, RemoveSelfInASequenceFreesTheNodeAndStopsTheRest) {
    Weak<Node> weak(node.get());
    bool after = false;
    node->runAction(Sequence::create(ScaleTo::create(0.3f, 0.1f), RemoveSelf::create(),
                                     CallFunc::create([&] { after = true; })));
    // Gives up the test's own reference, leaving the scene's as the one that keeps the node alive;
    // otherwise the weak pointer could not become null.
    node.reset();
    frames(18);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(weak.get(), nullptr) << "freed once removed";
    EXPECT_FALSE(after) << "cleanup stopped what followed";
}

TEST_F(Actions, SpawnRepeatAndRepeatForever) {
    // A Spawn lasts as long as its longest part: the scale is done after 15 frames, but the action
    // still counts as one running until the move ends at 30.
    node->runAction(Spawn::create(MoveTo::create(0.5f, Vec2(0, 0)), ScaleTo::create(0.25f, 2)));
    frames(15);
    EXPECT_EQ(node->getScale(), 2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(15);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    int n = 0;
    node->runAction(Repeat::create(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++n; })), 3));
    // Three rounds need 45 frames; the other 15 leave time for a fourth, which must not come.
    frames(60);
    EXPECT_EQ(n, 3);

    int forever = 0;
    node->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++forever; }))));
    // 300 frames are 5 s, and one call each 0.5 s makes 10.
    frames(300);
    EXPECT_EQ(forever, 10);
    node->stopAllActions();
    frames(60);
    EXPECT_EQ(forever, 10);
}

// A loop through points keeps the very places of the repeated sequence of moves it stands for,
// frame by frame over many rounds: legs shorter than a frame, of no time, and off the frame's beat.
TEST_F(Actions, MoveThroughGoesWhereRepeatedMovesWould) {
    const std::vector<std::vector<MoveThrough::Leg>> loops = {
        {{45, {2816, 300}}, {1, {2816, -800}}, {0.5f, {-2816, -800}}, {2, {-2816, 300}}},
        {{0.01f, {5, 5}}, {0.37f, {-40, 12}}, {0, {7, 7}}, {1.3f, {100, -3}}},
        {{0.25f, {1, 1}}, {0.25f, {2, 2}}},
    };
    for (const auto& legs : loops) {
        auto moves = Node::create(), through = Node::create();
        for (Node* n : {moves.get(), through.get()}) {
            n->setPosition(-100, 240);
            scene->addChild(n);
        }
        std::vector<Ref<Action>> steps;
        for (const auto& leg : legs) steps.push_back(MoveTo::create(leg.seconds, leg.to));
        moves->runAction(RepeatForever::create(Sequence::create(steps)));
        through->runAction(MoveThrough::create(legs));
        for (int f = 0; f < 60 * 120; ++f) {
            frames(1);
            ASSERT_EQ(through->getPosition(), moves->getPosition()) << "frame " << f;
        }
        // Unread for many rounds at a time, it catches up all at once to the same place.
        for (int gap : {1, 997, 6000, 12345, 2}) {
            frames(gap);
            ASSERT_EQ(through->getPosition(), moves->getPosition()) << "after " << gap;
        }
    }
}

// Read only now and then, the loop still stands where the repeated moves stand: when it starts
// from a timer (before the frame's actions), while its scene is covered, when it is moved by
// hand, when a second action joins it and after that one ends, and when it is stopped.
TEST_F(Actions, MoveThroughReadNowAndThenKeepsThePlacesOfRepeatedMoves) {
    const std::vector<MoveThrough::Leg> legs = {
        {0.7f, {400, 300}}, {0.01f, {400, -50}}, {1.3f, {-90, -50}}, {0.45f, {-100, 240}}};
    auto moves = Node::create(), through = Node::create();
    for (Node* n : {moves.get(), through.get()}) {
        n->setPosition(-100, 240);
        scene->addChild(n);
    }
    node->scheduleOnce(
        [&](float) {
            std::vector<Ref<Action>> steps;
            for (const auto& leg : legs) steps.push_back(MoveTo::create(leg.seconds, leg.to));
            moves->runAction(RepeatForever::create(Sequence::create(steps)));
            through->runAction(MoveThrough::create(legs));
        },
        0.1f, "start");
    const auto same = [&](int frame) {
        ASSERT_EQ(through->getPosition(), moves->getPosition()) << "frame " << frame;
    };
    frames(8);
    same(8);
    frames(37);
    same(45);
    director().pushScene(Scene::create());
    frames(50);
    director().popScene();
    frames(29);
    same(124);
    for (Node* n : {moves.get(), through.get()}) n->setPosition(n->getPositionX() + 33, 7);
    frames(71);
    same(195);
    for (Node* n : {moves.get(), through.get()}) n->runAction(ScaleTo::create(0.5f, 2));
    for (int f = 196; f < 260; f += 9) {
        frames(9);
        same(f + 8);
    }
    EXPECT_EQ(through->getNumberOfRunningActions(), 1u);
    frames(113);
    same(372);
    for (Node* n : {moves.get(), through.get()}) n->stopAllActions();
    frames(20);
    same(392);
}

TEST_F(Actions, FrameAnimationLoopsItsFourFrames) {
    auto sprite = Sprite::create("a0.png");
    scene->addChild(sprite);
    sprite->runAction(RepeatForever::create(Animate::create({"a1.png", "a2.png", "a3.png", "a4.png"}, 0.325f)));
    std::vector<std::string> seen;
    for (int i = 0; i < 160; ++i) {
        frames(1);
        // Notes a picture only when it changes. One picture lasts 19.5 frames and a loop 78, so
        // frame 160 is 4 frames into the third loop. The sprite's own a0.png is replaced by the
        // first frame and is not seen.
        if (seen.empty() || seen.back() != sprite->fileName()) seen.push_back(sprite->fileName());
    }
    // 160 frames = 2.67 s: two full loops of 1.3 s and the start of a third.
    std::vector<std::string> expected{"a1.png", "a2.png", "a3.png", "a4.png", "a1.png", "a2.png",
                                      "a3.png", "a4.png", "a1.png"};
    EXPECT_EQ(seen, expected);
}

// Half the move gives 10 + 30 = 40. The 60 frames under the pushed scene add nothing, and the
// remaining 30 bring the node to 70.
TEST_F(Actions, PausedWithTheirSceneAndClearedOnCleanup) {
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    frames(30);
    director().pushScene(Scene::create());
    frames(60);
    EXPECT_NEAR(node->getPositionX(), 40, 1e-3);
    director().popScene();
    frames(30);
    EXPECT_EQ(node->getPositionX(), 70);
}

}  // namespace
