/*
 * Checks ownership of reference-counted objects: when they are freed, when weak handles expire,
 * and which handles may turn into raw pointers. The static_asserts settle the pointer conversions
 * at compile time, and the tests count references and live objects at run time.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/actions.h"
#include "engine/node.h"
#include "engine/object.h"

namespace {

// alive is constructions minus destructions, so 0 at the end of a test means that no probe leaked.
struct Probe : engine::Object {
    static inline int alive = 0;
    Probe() { ++alive; }
    ~Probe() override { --alive; }
    bool init(bool ok) { return ok; }
};

TEST(Object, FailedInitYieldsNullAndFreesTheObject) {
    EXPECT_FALSE(engine::create<Probe>(false));
    EXPECT_EQ(Probe::alive, 0);
    auto p = engine::create<Probe>(true);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->referenceCount(), 1);
}

TEST(Object, WeakExpiresWithTheLastOwner) {
    engine::Weak<Probe> weak;
    {
        auto p = engine::create<Probe>(true);
        engine::Ref<Probe> second = p;
        // Two owners exist at this point. Dropping p leaves second holding the object, so the weak
        // handle must still find it until the block ends.
        weak.reset(p.get());
        p.reset();
        EXPECT_EQ(weak.get(), second.get());
    }
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(Probe::alive, 0);
}

// A handle lends its pointer only while it stays: a temporary one (create()'s result) would take
// the object along at the end of the statement.
static_assert(!std::is_convertible_v<engine::Ref<engine::Node>&&, engine::Node*>);
static_assert(!std::is_convertible_v<engine::Ref<engine::Node>, engine::Node*>);
static_assert(!std::is_convertible_v<const engine::Ref<engine::Node>&&, engine::Node*>);
static_assert(std::is_convertible_v<engine::Ref<engine::Node>&, engine::Node*>);
static_assert(std::is_convertible_v<const engine::Ref<engine::Node>&, engine::Node*>);
// What keeps an object takes the temporary over.
static_assert(requires(engine::Node& n) {
    n.addChild(engine::Node::create());
    n.runAction(engine::DelayTime::create(1));
});

TEST(Object, WhatKeepsAnObjectTakesATemporaryHandleOver) {
    auto parent = engine::Node::create();
    parent->addChild(engine::Node::create());
    parent->runAction(engine::DelayTime::create(1));
    ASSERT_EQ(parent->getChildrenCount(), 1u);
    // A count of 1 means the parent is the sole owner: the temporary handle left no extra
    // reference behind.
    EXPECT_EQ(parent->getChildren().front()->referenceCount(), 1);
    EXPECT_EQ(parent->getNumberOfRunningActions(), 1u);
    parent->stopAllActions();
}

}  // namespace
