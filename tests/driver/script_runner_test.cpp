// The script runner in-process, against scenes built by the tests.

#include "engine/testing/script_runner.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <sstream>

#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/files.h"
#include "engine/menu.h"
#include "engine/notification.h"
#include "engine/sprite.h"
#include "engine/testing/scene_query.h"
#include "engine/texture.h"
#include "support/engine_fixture.h"

namespace {
using namespace engine;
using namespace engine::testing;
using Kind = ScriptCommand::Kind;

// Stands in for a text widget: only displayText() carries the string the script commands search
// for, so these tests need no font. The kind name "label" is also what a failed expectation
// prints.
class TextNode : public Node {
public:
    // The default of 100 by 40 is the basis for the edge arithmetic in the tests below, so
    // changing it moves labels on or off the screen there.
    static Ref<TextNode> create(std::string text, Size size = {100, 40}) {
        return engine::create<TextNode>(std::move(text), size);
    }
    bool init(std::string text, Size size) {
        text_ = std::move(text);
        setContentSize(size);
        // With the anchor in the middle, the position is the centre of the box: a label at x = -40
        // covers -90 to 10.
        setAnchorPoint({0.5f, 0.5f});
        return true;
    }
    const char* kindName() const override { return "label"; }
    std::string displayText() const override { return text_; }

private:
    std::string text_;
};

// Gives each test a running scene and a runner that lives through the whole test. Since out and
// err gather text over several run() calls, tests search err for a part of a message, or empty out
// before comparing it whole.
class Runner : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        Director::shared().runWithScene(scene.get());
    }

    ScriptStatus run(const std::string& script) {
        std::istringstream in(script);
        return runner.runScript(in);
    }
    // A label at a point of engine space.
    TextNode* label(const std::string& text, Vec2 at, Node* parent = nullptr) {
        auto l = TextNode::create(text);
        l->setPosition(at);
        (parent ? parent : scene.get())->addChild(l.get());
        // The local reference ends here, so the plain pointer is good only as long as the parent
        // keeps the child.
        return l.get();
    }
    Menu* menu(Node* parent = nullptr) {
        auto m = Menu::create();
        (parent ? parent : scene.get())->addChild(m.get());
        return m.get();
    }

    Ref<Scene> scene;
    std::ostringstream out, err;
    Harness harness;
    // Must stay below harness, out and err: members are built in the order they are declared, and
    // the runner is handed all three.
    ScriptRunner runner{harness, out, err};
};

TEST(ScriptParse, ReadsEachCommandsArguments) {
    struct Case {
        const char* line;
        Kind kind;
        std::vector<double> numbers;
        std::string text;
        int index = 1;
        int key = 0;
    } cases[] = {
        {"wait 0.25", Kind::Wait, {0.25}, ""},
        {"  tap 10 20.5  # the corner\r", Kind::Tap, {10, 20.5}, ""},
        {"drag 0 0 10 -10 0", Kind::Drag, {0, 0, 10, -10, 0}, ""},
        {"tap-image a.png", Kind::TapImage, {}, "a.png"},
        {"tap-image a.png 3 # the third", Kind::TapImage, {}, "a.png", 3},
        // Text is the rest of the line, '#' included.
        {"tap-text  Round #2 ", Kind::TapText, {}, "Round #2"},
        {"expect-no-text Taps: 0", Kind::ExpectNoText, {}, "Taps: 0"},
        {"expect-no-image a.png # gone", Kind::ExpectNoImage, {}, "a.png"},
        {"echo", Kind::Echo, {}, ""},
        {"type hello world", Kind::Type, {}, "hello world"},
        {"key back", Kind::Key, {}, "", 1, keys::kBack},
        {"key enter", Kind::Key, {}, "", 1, keys::kEnter},
        {"key 82", Kind::Key, {}, "", 1, 82},
        {"dump -", Kind::Dump, {}, "-"},
        {"log out/log.jsonl # here", Kind::Log, {}, "out/log.jsonl"},
        {"wait-image 2.5 a.png # soon", Kind::WaitImage, {2.5}, "a.png"},
        {"wait-name 0 BingoMenu", Kind::WaitName, {0}, "BingoMenu"},
        {"wait-text 10  Game: Playing #1 ", Kind::WaitText, {10}, "Game: Playing #1"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto cmd = parseScriptLine(c.line, 7, error);
        ASSERT_TRUE(cmd) << c.line << ": " << error;
        EXPECT_EQ(cmd->kind, c.kind) << c.line;
        EXPECT_EQ(cmd->numbers, c.numbers) << c.line;
        EXPECT_EQ(cmd->text, c.text) << c.line;
        EXPECT_EQ(cmd->index, c.index) << c.line;
        EXPECT_EQ(cmd->key, c.key) << c.line;
        EXPECT_EQ(cmd->line, 7);
    }
}

TEST(ScriptParse, BlankAndCommentLinesAreNothingAndBadLinesSayWhy) {
    std::string error;
    for (const char* nothing : {"", "   ", "\r", "# a comment", "   # indented"}) {
        EXPECT_FALSE(parseScriptLine(nothing, 1, error)) << nothing;
        EXPECT_EQ(error, "") << nothing;
    }
    for (const char* bad : {"wait nan", "wait inf", "tap 1 1e999", "tap 1 2e9", "wait 1e300", "tap 0x10 5", "tap 1 2 3", "WAIT 1",
                            "key -1", "tap-image", "tap-image a.png two", "shot", "expect-image a b", "expect-no-image",
                            "wait-image a.png", "wait-image 1", "wait-image -1 a.png", "wait-name 1 A B",
                            "wait-text 5", "wait-text soon Hello"}) {
        EXPECT_FALSE(parseScriptLine(bad, 1, error)) << bad;
        EXPECT_NE(error, "") << bad;
    }
}

// The screen is 1280 by 800. Sharing an edge is not enough: the label centred on 1330 begins at
// exactly 1280 and counts as gone.
TEST_F(Runner, VisibleMeansInTheTreeAndPartlyOnTheScreen) {
    label("partly left", {-40, 400});        // 100 wide: from -90 to 10
    label("off left", {-60, 400});           // ends at -10
    label("touching the right edge", {1330, 400});  // starts at 1280
    label("off the top", {640, 830});        // 40 high: from 810
    // A box without area still counts as visible when its point lies on the screen, so the test
    // for overlap cannot simply ask for an area above zero.
    auto empty = TextNode::create("no size", {0, 0});
    empty->setPosition(10, 10);
    scene->addChild(empty.get());
    auto hidden = Node::create();
    hidden->setVisible(false);
    scene->addChild(hidden.get());
    label("under a hidden parent", {640, 400}, hidden.get());
    auto far = Node::create();
    far->setScale(3);
    scene->addChild(far.get());
    // The parent's scale applies to both place and size: the centre goes to 1500 and the width to
    // 300, so the box begins at 1350, beyond the right edge. Read without the parent it would be
    // well inside.
    label("scaled away", {500, 100}, far.get());  // 1500 across

    for (const char* shown : {"partly left", "no size"})
        EXPECT_EQ(run(std::string("expect-text ") + shown + "\n"), ScriptStatus::Ok) << shown << err.str();
    for (const char* gone : {"off left", "touching the right edge", "off the top", "under a hidden parent",
                             "scaled away"})
        EXPECT_EQ(run(std::string("expect-no-text ") + gone + "\n"), ScriptStatus::Ok) << gone << err.str();
}

TEST_F(Runner, OnlyTheRunningSceneCounts) {
    label("below", {640, 400});
    auto top = Scene::create();
    Director::shared().pushScene(top.get());
    // Pushing a scene does not change the running one at once, so the old label is still found
    // here.
    EXPECT_EQ(run("expect-text below\nwait 0\n"), ScriptStatus::Ok);
    // This frame carries out the push; from now on the search looks at the new scene alone,
    // although the old one is still on the stack.
    harness.stepFrame();
    EXPECT_EQ(run("expect-no-text below\n"), ScriptStatus::Ok) << err.str();
}

// A menu item and the sprite that forms its face show the same picture, and must be one match, or
// the numbers given to tap-image would be off. Two buttons and one loose sprite make 3, not 5.
TEST_F(Runner, AButtonAndItsFaceCountOnce) {
    Menu* m = menu();
    int tapped = 0;
    for (int i = 0; i < 2; ++i) {
        // Stores i + 1 so that 0 still means no button was tapped; the second button, at x = 500,
        // gives 2.
        auto b = MenuItemImage::create("a.png", "", "", [&tapped, i](Object*) { tapped = i + 1; });
        b->setPosition(200.0f + 300.0f * static_cast<float>(i), 400);
        m->addChild(b.get());
    }
    auto loose = Sprite::create("a.png");
    loose->setPosition(1000, 400);
    scene->addChild(loose.get());
    auto text = MenuItemSprite::create(TextNode::create("Go"), nullptr, nullptr, [](Object*) {});
    text->setPosition(640, 100);
    m->addChild(text.get());

    EXPECT_EQ(findShown(Match::Picture, "a.png", false).size(), 3u);
    EXPECT_EQ(findShown(Match::Text, "Go", true).size(), 1u);
    EXPECT_EQ(run("tap-image a.png 2\n"), ScriptStatus::Ok) << err.str();
    EXPECT_EQ(tapped, 2);
    // An index beyond the matches fails the script and reports how many there were, instead of
    // tapping the last one.
    EXPECT_EQ(run("tap-image a.png 4\n"), ScriptStatus::Failed);
    EXPECT_NE(err.str().find("line 1: tap-image a.png 4: only 3 visible, enabled"), std::string::npos)
        << err.str();
}

// The item's position goes through its parents: 300 + 2 * 100 = 500 across and 100 + 2 * 100 = 300
// up.
TEST_F(Runner, TapsTheCentreOfTheWorldBoxUnderAMovedAndScaledParent) {
    auto holder = Node::create();
    holder->setPosition(300, 100);
    holder->setScale(2);
    scene->addChild(holder.get());
    Menu* m = menu(holder.get());
    // Puts the menu at its parent's origin so that it adds nothing to the sum.
    m->setPosition(0, 0);
    bool tapped = false;
    auto b = MenuItemImage::create("small.png", "", "", [&tapped](Object*) { tapped = true; });
    b->setScale(0.2f);  // 20 x 20, then 40 x 40 on screen
    b->setPosition(100, 100);
    m->addChild(b.get());

    Vec2 hit = hitPoint(b.get());
    EXPECT_FLOAT_EQ(hit.x, 500);
    EXPECT_FLOAT_EQ(hit.y, 300);
    EXPECT_EQ(run("tap-image small.png\n"), ScriptStatus::Ok) << err.str();
    EXPECT_TRUE(tapped);
    // The same point in layout space (y down from the top of 800).
    tapped = false;
    // Scripts count y downwards, so the engine's 300 is written as 800 - 300 = 500.
    EXPECT_EQ(run("tap 500 500\n"), ScriptStatus::Ok);
    EXPECT_TRUE(tapped);
}

// Records what touches it gets.
class TouchRecorder : public Layer {
public:
    static Ref<TouchRecorder> create() { return engine::create<TouchRecorder>(); }
    bool init() override {
        if (!Layer::init()) return false;
        setTouchEnabled(true);
        return true;
    }
    // Keeps only the first touch of each event, which is enough for a script that drags with one
    // finger.
    void onTouchesBegan(const std::vector<Touch>& t) override { began.push_back(t.front()); }
    void onTouchesMoved(const std::vector<Touch>& t) override {
        moved.push_back(t.front());
        // Noted together with the move, so frames[i] belongs to moved[i] and the test can show
        // that no frame had two moves or none.
        frames.push_back(Director::shared().frameCount());
    }
    void onTouchesEnded(const std::vector<Touch>& t) override { ended.push_back(t.front()); }
    std::vector<Touch> began, moved, ended;
    std::vector<uint64_t> frames;
};

// Half a second at 60 frames a second gives 30 moves, and 300 units across in 30 steps gives 10 a
// frame. The script's start of 100, 700 is 100, 100 in engine space, because y is turned round.
TEST_F(Runner, DragMovesTheTouchOnceAFrame) {
    auto rec = TouchRecorder::create();
    scene->addChild(rec.get());
    ASSERT_EQ(run("drag 100 700 400 400 0.5\n"), ScriptStatus::Ok) << err.str();
    ASSERT_EQ(rec->began.size(), 1u);
    EXPECT_EQ(rec->began[0].location, Vec2(100, 100));
    ASSERT_EQ(rec->moved.size(), 30u);
    for (size_t i = 0; i < rec->moved.size(); ++i) {
        EXPECT_EQ(rec->frames[i], i + 1);
        EXPECT_NEAR(rec->moved[i].location.x, 100 + 10.0f * static_cast<float>(i + 1), 1e-3);
        // The start stays at the point of the press for the whole drag, while previous follows one
        // move behind.
        EXPECT_EQ(rec->moved[i].start, Vec2(100, 100));
    }
    EXPECT_EQ(rec->moved[1].previous, rec->moved[0].location);
    ASSERT_EQ(rec->ended.size(), 1u);
    EXPECT_EQ(rec->ended[0].location, Vec2(400, 400));
    EXPECT_EQ(Director::shared().frameCount(), 31u);  // 30 moving, one after the lift
}

// The script takes 30 frames for the first wait and one each for the tap and the key. The last
// wait is 0.004 * 60 = 0.24 of a frame, which rounds to none, so the total is 32.
TEST_F(Runner, FramesAndVirtualTimeMoveTogether) {
    double clock = 0;
    int ticks = 0;
    // Called once for every frame with the fixed step, so the clock depends on the frames run and
    // not on how long the test takes.
    harness.hooks().advanceClock = [&](double dt) {
        EXPECT_DOUBLE_EQ(dt, 1.0 / 60);
        clock += dt;
        ++ticks;
    };
    ASSERT_EQ(run("wait 0.5\ntap 10 10\nkey 3\nwait 0.004\n"), ScriptStatus::Ok);
    EXPECT_EQ(Director::shared().frameCount(), 32u);  // a frame less than half a frame is none
    EXPECT_EQ(ticks, 32);
    EXPECT_NEAR(clock, 32.0 / 60, 1e-9);
}

// Both commands hand their work to a hook and then run one frame, hence 2 frames. The '#' reaches
// the hook because typed text has no comments.
TEST_F(Runner, TypingGoesThroughTheEditBoxHooks) {
    std::vector<std::string> calls;
    harness.hooks().typeText = [&](const std::string& t) {
        calls.push_back("type " + t);
        return true;
    };
    harness.hooks().pressReturn = [&] {
        calls.push_back("return");
        return true;
    };
    ASSERT_EQ(run("type Ann Lee #1\nreturn\n"), ScriptStatus::Ok) << err.str();
    EXPECT_EQ(calls, (std::vector<std::string>{"type Ann Lee #1", "return"}));
    EXPECT_EQ(Director::shared().frameCount(), 2u);

    // A hook that returns false means that nothing took the text, and the script must fail rather
    // than go on.
    harness.hooks().typeText = [](const std::string&) { return false; };
    EXPECT_EQ(run("type x\n"), ScriptStatus::Failed);
    EXPECT_NE(err.str().find("no edit box is being edited"), std::string::npos);
}

TEST_F(Runner, TheStoresDumpIsWrittenAgainCompactOnTheOutput) {
    harness.hooks().dumpStore = [] { return std::string("{\n  \"coins\" : {\"type\": \"int\", \"value\": 5}\n}"); };
    ASSERT_EQ(run("store -\n"), ScriptStatus::Ok);
    EXPECT_EQ(out.str(), "{\"coins\":{\"type\":\"int\",\"value\":5}}\n");

    // A damaged string: each byte that is not UTF-8 is written as U+FFFD, the rest as it was.
    out.str("");
    // The bytes ff and fe can never occur in UTF-8. The first c3 should open a pair but is
    // followed by "(", so it is replaced alone and the bracket stays; the second c3 with a9 is a
    // whole character and is kept. Keys are treated like values.
    harness.hooks().dumpStore = [] {
        return std::string("{\"name\":{\"type\":\"string\",\"value\":\"a\xff\xc3(\xc3\xa9\"},\"k\xfe\":{}}");
    };
    ASSERT_EQ(run("store -\n"), ScriptStatus::Ok);
    EXPECT_EQ(out.str(), "{\"name\":{\"type\":\"string\",\"value\":\"a\xef\xbf\xbd\xef\xbf\xbd(\xc3\xa9\"},"
                         "\"k\xef\xbf\xbd\":{}}\n");
    rapidjson::Document strict;
    // RapidJSON checks the encoding of strings only when this flag is given; without it, bad bytes
    // would parse as well.
    strict.Parse<rapidjson::kParseValidateEncodingFlag>(out.str().c_str());
    EXPECT_FALSE(strict.HasParseError());

    harness.hooks().dumpStore = [] { return std::string("{broken"); };
    EXPECT_EQ(run("store -\n"), ScriptStatus::Failed);
    EXPECT_NE(err.str().find("the store's dump is not JSON"), std::string::npos);
}

// A tap in a transition is not a failure: the button is found and the script stays Ok, but the
// callback does not run. The note on err is the only sign of it.
TEST_F(Runner, InputDuringATransitionIsLostWithANote) {
    bool tapped = false;
    auto next = Scene::create();
    auto m = Menu::create();
    next->addChild(m.get());
    auto b = MenuItemImage::create("b.png", "", "", [&tapped](Object*) { tapped = true; });
    b->setPosition(640, 400);
    m->addChild(b.get());
    Director::shared().replaceScene(next.get(), Transition::fade(1));
    // The replacement begins with a frame; before that there would be no transition to test.
    harness.stepFrame();
    ASSERT_TRUE(Director::shared().isInTransition());
    EXPECT_EQ(run("tap-image b.png\n"), ScriptStatus::Ok);
    EXPECT_FALSE(tapped);
    EXPECT_NE(err.str().find("line 1: tap-image b.png: note: a scene transition is running"), std::string::npos)
        << err.str();
    // Sixty frames are enough to finish the fade of one second, after which the same command
    // works.
    EXPECT_EQ(run("wait 1\ntap-image b.png\n"), ScriptStatus::Ok);
    EXPECT_TRUE(tapped);
}

// A wait-* command runs frames until its node is there to be tapped: shown, enabled (but for a
// name) and with no scene transition running; then the next line's tap lands.
TEST_F(Runner, WaitsRunFramesUntilTheNodeCanBeTappedOrSayWhatNeverCame) {
    int taps = 0;
    auto next = Scene::create();
    auto m = Menu::create();
    m->setName("Popup");
    next->addChild(m.get());
    auto b = MenuItemImage::create("b.png", "", "", [&taps](Object*) { ++taps; });
    b->setPosition(640, 400);
    b->setEnabled(false);
    m->addChild(b.get());
    Director::shared().replaceScene(next.get(), Transition::fade(1));
    harness.stepFrame();
    m->scheduleOnce([&](float) { b->setEnabled(true); }, 1.5f, "enable");

    const uint64_t start = Director::shared().frameCount();
    EXPECT_EQ(run("wait-name 5 Popup\n"), ScriptStatus::Ok);
    EXPECT_GE(Director::shared().frameCount() - start, 59u) << "the fade runs to its end first";
    EXPECT_EQ(run("wait-image 5 b.png\ntap-image b.png\n"), ScriptStatus::Ok);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(err.str(), "");

    const uint64_t before = Director::shared().frameCount();
    EXPECT_EQ(run("wait-text 0.5 Never\n"), ScriptStatus::Failed);
    EXPECT_EQ(Director::shared().frameCount() - before, 30u);
    EXPECT_NE(err.str().find("line 1: wait-text 0.5 Never: nothing shows the text \"Never\" after 0.5 s"),
              std::string::npos)
        << err.str();
}

TEST_F(Runner, ExpectNoTextSaysWhereTheTextIs) {
    label("Here", {100, 700});
    EXPECT_EQ(run("expect-no-text Here\n"), ScriptStatus::Failed);
    // The place is the top left corner as a script would write it: x = 100 - 50 = 50, and y = 800
    // - (700 + 20) = 80.
    EXPECT_NE(err.str().find("the text \"Here\" is visible (a label at 50, 80)"), std::string::npos) << err.str();
}

// Uses the plain engine fixture rather than Runner, since the harness itself is under test and
// launches an application of its own.
class HarnessStart : public testing_support::EngineTest {
protected:
    struct App : Application {
        bool launched = false;
        bool applicationDidFinishLaunching() override { return launched = true; }
    };
};

// The hooks write into one list, so the comparison checks their order as well as their arguments:
// store, then seed, then time.
TEST_F(HarnessStart, SetsUpTheStoreRandomAndClockBeforeTheLaunch) {
    std::vector<std::string> calls;
    HarnessHooks hooks;
    hooks.openStore = [&](const std::string& dir) {
        calls.push_back("store " + dir);
        return true;
    };
    hooks.seedRandom = [&](uint64_t s) { calls.push_back("seed " + std::to_string(s)); };
    hooks.setVirtualTime = [&](int64_t t) { calls.push_back("time " + std::to_string(t)); };
    Harness h(hooks);
    App app;
    std::string dir = ::testing::TempDir() + "nuvora-harness-data";
    ASSERT_TRUE(h.start(app, {dir, "", 42, 1700000000})) << h.error();
    EXPECT_TRUE(app.launched);
    EXPECT_EQ(calls, (std::vector<std::string>{"store " + dir, "seed 42", "time 1700000000"}));
    EXPECT_EQ(FileUtils::shared().getWritablePath(), dir);

    // No seed given: the random numbers keep their own.
    calls.clear();
    // prepare() does the same setting up without an application. An absent seed skips seedRandom
    // altogether, which is different from passing 0.
    ASSERT_TRUE(h.prepare({dir, "", std::nullopt, 5}));
    EXPECT_EQ(calls, (std::vector<std::string>{"store " + dir, "time 5"}));

    // Replaced through h.hooks(), the set the harness uses, to make the next prepare() stop with
    // an error.
    h.hooks().openStore = [](const std::string&) { return false; };
    EXPECT_FALSE(h.prepare({dir, "", std::nullopt, 5}));
    EXPECT_NE(h.error().find("cannot open the store"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
