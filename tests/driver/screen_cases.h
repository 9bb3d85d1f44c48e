#pragma once
// Every screen and popup a player can reach, built in the running game on the programmer art the
// build makes: the cases the layout checks go through (touch targets, texts). Each case builds a
// screen, opens what it opens and shows what its buttons show. A new screen gets a row in
// screenCases().

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "account/login_dialog.h"
#include "account/support_scene.h"
#include "app/game_app.h"
#include "app/game_data.h"
#include "app/graphics_base.h"
#include "app/java_callbacks.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/store.h"
#include "engine/table_view.h"
#include "engine/testing/harness.h"
#include "engine/testing/scene_query.h"
#include "game/bingo_main.h"
#include "game/ticket_selection_layer.h"
#include "launch/launch.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace layout_testing {

// The live screens' game server: the stand-in in scripted mode, started by the first case that
// needs it and stopped when that case ends.
class LiveStage;
LiveStage& liveStage();
void endLiveStage();

namespace fs = std::filesystem;
using engine::Node;
using engine::Rect;
using engine::Ref;
using engine::testing::Harness;

inline Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
    const float y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The popup a node is on (a layer opened over an owner), else the scene.
inline const Node* groupOf(const Node* n) {
    for (const Node* p = n; p; p = p->getParent())
        if (auto* layer = dynamic_cast<const GraphicsBase*>(p); layer && layer->ownerLayer.get())
            return layer;
    return n->getScene();
}

// The class of the screen or popup a node is on.
inline std::string ownerName(const Node* n) {
    for (const Node* p = n; p; p = p->getParent())
        if (dynamic_cast<const GraphicsBase*>(p) && !p->getName().empty()) return p->getName();
    return "the scene";
}

// The scroll or table view nearest above a node, or null.
inline const Node* innermostView(const Node* n) {
    for (const Node* p = n->getParent(); p; p = p->getParent())
        if (dynamic_cast<const engine::ScrollView*>(p)) return p;
    return nullptr;
}

// A world box cut to the views that clip the node's drawing.
inline Rect clippedByViews(const Node* n, Rect box) {
    for (const Node* p = n->getParent(); p; p = p->getParent())
        if (auto* view = dynamic_cast<const engine::ScrollView*>(p)) box = intersection(box, view->clipRect());
    return box;
}

// The game launched headless on the programmer art, with a player who can play every count of
// tickets: level 5, tickets to spare, no boosters (the add button shows), the network up.
class Layout : public testing_support::EngineTest {
public:
    void SetUp() override {
        if (!fs::exists(fs::path(NUVORA_ART_DIR) / ".manifest"))
            GTEST_SKIP() << "this build makes no programmer art";
        EngineTest::SetUp();
        beforeLaunch();  // labels measure when they are made: metrics go in first
        if (IsSkipped() || HasFatalFailure()) return;
        engine::setLogToStderr(false);
        dir = testing_support::uniqueTempDir("nuvora-layout-");
        engine::testing::HarnessOptions options;
        options.dataDir = (dir / "data").string();
        options.assetsDir = NUVORA_ART_DIR;
        options.seed = 3;
        options.epoch = 1'800'000'000;
        ASSERT_TRUE(harness.prepare(options)) << harness.error();
        auto& store = engine::KeyValueStore::shared();
        store.setInt("level", 5);
        store.setInt("ticket", 50);
        store.setInt("thunder", 0);
        ASSERT_TRUE(harness.launch(*app)) << harness.error();
        gameData::getData()->bNetworkUp = true;
        launched = true;
    }
    void TearDown() override {
        checkPage = nullptr;
        if (!launched) return;
        harness.finish();
        endLiveStage();
        EngineTest::TearDown();
        fs::remove_all(dir);
    }

    // Before the game launches: what a test sets up for the whole run.
    virtual void beforeLaunch() {}
    static void settle(double seconds = 1) { run(seconds); }
    static void show(const Ref<engine::Scene>& scene) {
        ASSERT_TRUE(scene);
        director().replaceScene(scene.get());
        settle(0.1);
    }
    // Taps the first shown, enabled button or sprite of the picture, as a script would.
    static void tapImage(const std::string& picture) {
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, true);
        ASSERT_FALSE(found.empty()) << "nothing shows " << picture;
        director().tap(engine::testing::hitPoint(found.front()));
        settle();
    }
    template <class T>
    static T* screen() {
        T* s = runningScreen<T>();
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Dialogs of the family over the menu, one popup each, by their builders.
    using Builder = std::function<void(ExitLayer&, GraphicsBase*)>;
    static void openDialogs(const std::vector<Builder>& builders, bool zoomed = false) {
        show(BingoMenu::scene());
        auto* menu = screen<BingoMenu>();
        if (!menu) return;
        for (const Builder& build : builders) {
            auto dialog = ExitLayer::create();
            build(*dialog, menu);
            if (zoomed) menu->openPopupZoomed(dialog);
            else menu->openPopup(dialog);
        }
        settle();
    }
    // What a test checks on each page of a screen with pages (the offline game's tickets).
    inline static std::function<void()> checkPage;
    // The offline game of `tickets` tickets, `perScreen` a screen, with every claim button
    // shown, page after page, each checked.
    static void playPages(int tickets, int perScreen) {
        gameData::getData()->nTicketScreen = perScreen;
        TicketSelectionLayer::nTickets = tickets;
        show(BingoMain::scene());
        auto* game = screen<BingoMain>();
        if (!game) return;
        for (int page = 0;; ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            for (const auto& t : game->tickets)
                if (Node* layer = t->ticketLayer.get();
                    layer && layer->isVisible() && t->bButtonsHidden && !t->buttons.empty())
                    director().tap(engine::testing::hitPoint(t->buttons.front().get()));
            if (checkPage) checkPage();
            if (!game->downButton || !game->downButton->isVisible()) break;
            director().tap(engine::testing::hitPoint(game->downButton.get()));
        }
    }

    // The support screen on a tab, its forum showing a whole page of messages.
    static SupportScene* support(int tab) {
        show(SupportScene::scene());
        auto* s = screen<SupportScene>();
        if (!s) return nullptr;
        s->showScreen(tab);
        std::string items;
        for (int i = 0; i < SupportScene::kPageSize; ++i)
            items += std::string(i ? "," : "") + R"({"name":"Zoe","msg":"Daub fast","pid":"1","thid":1,"id":1})";
        engine::NotificationCenter::shared().postNotification(
            "httpresponse", javaCallbacks::httpResponsePayload(
                                "messages", R"({"status":"success","itemlist":[)" + items + "]}"));
        settle();
        return s;
    }
    // An account dialog over the support screen, built by `build`.
    static void accountDialog(const std::function<void(LoginDialog&)>& build) {
        SupportScene* s = support(SupportScene::kFeedbackTab);
        if (!s) return;
        auto dialog = LoginDialog::create();
        build(*dialog);
        s->openPopup(dialog);
        settle();
    }

protected:
    fs::path dir;
    std::unique_ptr<GameApp> app = launch::makeApp();
    Harness harness{engine::testing::engineHooks()};
    bool launched = false;
};

struct ScreenCase {
    const char* name;
    std::function<void()> build;
    const char* screenClass;  // the running screen's class, as dumps name it
    size_t targets = 2;       // at least this many to compare: the check is not idle
};
inline void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ScreenCase>& screenCases();

}  // namespace layout_testing
