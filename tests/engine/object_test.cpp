#include <gtest/gtest.h>

#include "engine/object.h"

namespace {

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
        weak.reset(p.get());
        p.reset();
        EXPECT_EQ(weak.get(), second.get());
    }
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(Probe::alive, 0);
}

}  // namespace
