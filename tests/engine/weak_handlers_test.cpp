#include <gtest/gtest.h>

#include <string>

#include "engine/actions.h"
#include "engine/menu.h"
#include "engine/table_view.h"
#include "support/engine_fixture.h"

namespace {
using namespace engine;

// What handlers call back: a node that is also a table's source and delegate.
struct Target : Node, TableViewDataSource, TableViewDelegate {
    static inline int calls = 0;
    void hit(Object*) { ++calls; }
    void ping() { ++calls; }
    size_t cellCount(TableView*) override {
        ++calls;
        return 1;
    }
    Size cellSize(TableView*, size_t) override { return {100, 100}; }
    Ref<TableViewCell> cellAt(TableView* table, size_t) override { return table->dequeueOrCreateCell(); }
    void cellTouched(TableView*, TableViewCell*) override { ++calls; }
};

class WeakHandlers : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
        Target::calls = 0;
    }
    Ref<Scene> scene;
};

TEST_F(WeakHandlers, AHandlerWhoseTargetHasGoneDoesNothing) {
    // Each case arms a handler, kept by something in the scene, on a target outside it, and says
    // how to fire it; the target then goes and the handler fires again.
    struct Case {
        const char* what;
        std::function<std::function<void()>(Scene&, Target*)> arm;
    };
    const Case cases[] = {
        {"button", [](Scene& s, Target* t) -> std::function<void()> {
             auto item = MenuItemImage::create("b.png", "", "", nullptr);
             item->setTarget(t, &Target::hit);
             item->setPosition(100, 100);
             auto menu = Menu::create();
             menu->addChild(item);
             s.addChild(menu);
             return [] { Director::shared().tap({100, 100}); };
         }},
        {"action", [](Scene& s, Target* t) -> std::function<void()> {
             auto holder = Node::create();
             s.addChild(holder);
             holder->runAction(RepeatForever::create(CallFunc::create(weakCall(t, &Target::ping))));
             return [] { Director::shared().stepFrame(); };
         }},
        {"timer", [](Scene& s, Target* t) -> std::function<void()> {
             auto holder = Node::create();
             s.addChild(holder);
             holder->schedule(weakCall(t, [](Target& target, float) { target.ping(); }), 0,
                              kRepeatForever, 0, "ping");
             return [] { Director::shared().stepFrame(); };
         }},
        {"data source", [](Scene& s, Target* t) -> std::function<void()> {
             auto table = TableView::create(t, {100, 100});
             s.addChild(table);
             Weak<TableView> weak(table.get());
             return [weak] { weak.get()->reloadData(); };
         }},
        {"table delegate", [](Scene& s, Target* t) -> std::function<void()> {
             auto table = TableView::create(t, {100, 100});
             table->setDelegate(t);
             s.addChild(table);
             table->reloadData();
             table->setDataSource(nullptr);  // only the delegate counts
             return [] { Director::shared().tap({50, 50}); };
         }},
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        frames(1);
        auto target = engine::create<Target>();
        auto fire = c.arm(*scene, target.get());
        Target::calls = 0;
        fire();
        EXPECT_EQ(Target::calls, 1) << c.what << " while its target lives";
        target.reset();
        fire();
        EXPECT_EQ(Target::calls, 1) << c.what << " after its target has gone";
    }
}

TEST_F(WeakHandlers, TheTargetStaysForTheLengthOfTheCall) {
    // A close button outside its screen: the handler drops the screen's last owner, then goes on.
    struct Screen : Node {
        bool closed = false;
        void close(Object*) {
            removeFromParent();
            closed = true;
        }
    };
    auto screen = engine::create<Screen>();
    scene->addChild(screen);
    auto item = MenuItemImage::create("x.png", "", "", weakCall(screen.get(), &Screen::close));
    item->setPosition(50, 50);
    auto menu = Menu::create();
    menu->addChild(item);
    scene->addChild(menu);
    Weak<Screen> weak(screen.get());
    screen.reset();
    director().tap({50, 50});
    EXPECT_EQ(weak.get(), nullptr) << "gone once the handler returned";
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(WeakHandlers, AnObjectIsGoneForItsObserversBeforeItsDestructorsRun) {
    // A screen that takes its children down first, one of which calls back into it as it goes:
    // the call must not hold (and free again) a screen already being destroyed.
    struct Child : Node {
        std::function<void()> onCleanup;
        void cleanup() override {
            Node::cleanup();
            if (onCleanup) onCleanup();
        }
    };
    struct Screen : Node {
        ~Screen() override { removeAllChildren(); }
        void childLeft() { ++Target::calls; }
    };
    auto screen = engine::create<Screen>();
    auto child = engine::create<Child>();
    child->onCleanup = weakCall(screen.get(), &Screen::childLeft);
    screen->addChild(child);
    child.reset();
    screen.reset();
    EXPECT_EQ(Target::calls, 0);
}

}  // namespace
