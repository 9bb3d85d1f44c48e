#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/utf8.h"
#include "support/engine_fixture.h"

namespace {
using namespace engine;

// Records the events of its boxes as "<name>:<event>[:text]".
struct Recorder : Object, EditBoxDelegate {
    std::vector<std::string> events;
    bool writeBack = false;
    static std::string nameOf(EditBox* b) { return b->getName(); }
    void editingDidBegin(EditBox* b) override { events.push_back(nameOf(b) + ":begin"); }
    void editingDidEnd(EditBox* b) override { events.push_back(nameOf(b) + ":end"); }
    void textChanged(EditBox* b, const std::string& text) override {
        events.push_back(nameOf(b) + ":changed:" + text);
        if (writeBack) b->setText(text);  // what the profile screens do
    }
    void editingReturn(EditBox* b) override { events.push_back(nameOf(b) + ":return:" + b->getText()); }
};

class EditBoxTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
    }

    // A 500 x 90 box centred at `at`.
    Ref<EditBox> addBox(const std::string& name, Vec2 at) {
        auto box = EditBox::create({500, 90}, "editbox1.png");
        box->setName(name);
        box->setPosition(at);
        box->setDelegate(recorder.get());
        box->setInputMode(EditBox::InputMode::SingleLine);
        box->setInputFlag(EditBox::InputFlag::SentenceCaps);
        box->setReturnType(EditBox::ReturnKey::Done);
        scene->addChild(box);
        return box;
    }

    Ref<Scene> scene;
    Ref<Recorder> recorder{new Recorder};  // boxes hold their delegate weakly
    Recorder& rec = *recorder;
};

TEST_F(EditBoxTest, TapTypeAndReturnInOrder) {
    auto box = addBox("name", {640, 400});
    EXPECT_EQ(box->getBoundingBox(), Rect(390, 355, 500, 90));
    EXPECT_EQ(box->background()->getContentSize(), Size(500, 90));
    EXPECT_FALSE(box->insertText("ignored"));  // not editing yet

    Director::shared().tap({400, 440});
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(EditBox::focused(), box.get());
    box->insertText("Ann");
    box->insertText("a");
    box->deleteBackward();
    box->pressReturn();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"name:begin", "name:changed:Ann", "name:changed:Anna",
                                                    "name:changed:Ann", "name:end", "name:return:Ann"}));
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_EQ(box->getText(), "Ann");

    // A newline typed into a single-line box is a return; what follows it is not typed.
    rec.events.clear();
    Director::shared().tap({640, 400});
    box->insertText("ie\nrest");
    EXPECT_EQ(box->getText(), "Annie");
    EXPECT_EQ(rec.events, (std::vector<std::string>{"name:begin", "name:changed:Annie", "name:end",
                                                    "name:return:Annie"}));

    // Hardware keys while focused.
    rec.events.clear();
    Director::shared().tap({640, 400});
    Director::shared().keyPressed(keys::kBackspace);
    Director::shared().keyPressed(keys::kEnter);
    EXPECT_EQ(box->getText(), "Anni");
    EXPECT_EQ(rec.events.back(), "name:return:Anni");
    Director::shared().keyPressed(keys::kBackspace);  // not focused any more
    EXPECT_EQ(box->getText(), "Anni");
}

TEST_F(EditBoxTest, MaximumLengthCountsCharactersNotBytes) {
    auto box = addBox("msg", {640, 400});
    box->setMaxLength(5);
    box->beginEditing();
    struct Case {
        const char* typed;
        const char* after;
        bool changed;
    } cases[] = {
        {"h\xC3\xA9", "h\xC3\xA9", true},                     // "hé": 2 characters, 3 bytes
        {"\xF0\x9F\x98\x80", "h\xC3\xA9\xF0\x9F\x98\x80", true},  // an emoji is one character
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "h\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC\xE2\x82\xAC", true},
        {"x", "h\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC\xE2\x82\xAC", false},  // full
    };
    for (const auto& c : cases) {
        size_t before = rec.events.size();
        box->insertText(c.typed);
        EXPECT_EQ(box->getText(), c.after) << c.typed;
        EXPECT_EQ(rec.events.size() > before, c.changed) << c.typed;
    }
    EXPECT_EQ(utf8::length(box->getText()), 5u);
    // Deleting removes a whole character, never half of one.
    box->deleteBackward();
    box->deleteBackward();
    box->deleteBackward();
    EXPECT_EQ(box->getText(), "h\xC3\xA9");

    // Malformed input is kept as replacement characters, each counting as one.
    box->insertText("\xFF\xC3");
    EXPECT_EQ(box->getText(), "h\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");

    // Text set by code is not limited (the chat's name box shows a longer caption) and sends no
    // event; typing then adds nothing.
    rec.events.clear();
    box->setText("Name: Ann (Tap to change)");
    EXPECT_EQ(box->getText(), "Name: Ann (Tap to change)");
    box->insertText("!");
    EXPECT_EQ(box->getText(), "Name: Ann (Tap to change)");
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(EditBoxTest, PasswordShowsBulletsAndPlaceholderShowsWhileEmpty) {
    auto box = addBox("pw", {640, 400});
    box->setPlaceholder("Enter Password");
    box->setPlaceholderFont("Arial Bold", 24);
    box->setFont("Arial Bold", 32);
    box->setFontColor(Color3B::black());
    EXPECT_EQ(box->displayText(), "Enter Password");
    EXPECT_TRUE(box->isShowingPlaceholder());
    box->setInputFlag(EditBox::InputFlag::Password);
    EXPECT_EQ(box->displayText(), "Enter Password");  // the placeholder is not masked

    box->beginEditing();
    box->insertText("s\xC3\xA9" "cret");
    EXPECT_EQ(box->getText(), "s\xC3\xA9" "cret");
    EXPECT_EQ(box->displayText(), "\u2022\u2022\u2022\u2022\u2022\u2022");
    EXPECT_EQ(rec.events.back(), "pw:changed:s\xC3\xA9" "cret");
    box->setInputFlag(EditBox::InputFlag::None);
    EXPECT_EQ(box->displayText(), "s\xC3\xA9" "cret");
    EXPECT_EQ(std::string(box->kindName()), "editbox");
}

TEST_F(EditBoxTest, ATapElsewhereEndsEditingEvenWhenAButtonTakesIt) {
    auto a = addBox("a", {640, 600});
    auto b = addBox("b", {640, 300});
    int presses = 0;
    auto menu = Menu::create();
    menu->setPosition(0, 0);
    auto button = MenuItemImage::create("ok.png", "", "", [&](Object*) { ++presses; });
    button->setPosition(100, 100);
    menu->addChild(button);
    scene->addChild(menu);  // above both boxes

    Director::shared().tap({640, 600});
    EXPECT_EQ(EditBox::focused(), a.get());
    // Tapping the other box moves the focus: the first ends before the second begins.
    Director::shared().tap({640, 300});
    EXPECT_EQ(EditBox::focused(), b.get());
    EXPECT_FALSE(a->isEditing());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"a:begin", "a:end", "b:begin"}));

    // The button claims the tap, and editing ends all the same.
    Director::shared().tap({100, 100});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_EQ(rec.events.back(), "b:end");

    // Empty space too; a disabled box takes no tap.
    Director::shared().tap({640, 600});
    Director::shared().tap({1200, 50});
    EXPECT_EQ(EditBox::focused(), nullptr);
    b->setEnabled(false);
    Director::shared().tap({640, 300});
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_EQ(rec.events.back(), "a:end");
}

TEST_F(EditBoxTest, WritingTheTextBackFromTextChangedDoesNotLoopAndRemovalEndsEditing) {
    auto box = addBox("code", {640, 400});
    rec.writeBack = true;
    box->setMaxLength(20);
    box->beginEditing();
    box->insertText("abc");
    EXPECT_EQ(box->getText(), "abc");
    EXPECT_EQ(rec.events, (std::vector<std::string>{"code:begin", "code:changed:abc"}));

    // Leaving the tree while focused ends editing and lets go of the focus.
    box->removeFromParent();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_EQ(rec.events.back(), "code:end");
    Director::shared().tap({640, 400});
    EXPECT_EQ(rec.events.size(), 3u);

    // A box dropped while focused outside any tree does not leave a dangling focus.
    {
        auto loose = EditBox::create({100, 40}, "editbox1.png");
        loose->beginEditing();
        EXPECT_EQ(EditBox::focused(), loose.get());
    }
    EXPECT_EQ(EditBox::focused(), nullptr);
    Director::shared().tap({10, 10});
}

}  // namespace
