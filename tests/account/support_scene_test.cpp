// The support screen: its tabs, feedback and forum paging, the post popup, and the login that an
// action without a pid waits for.

#include "account/support_scene.h"

#include <string>

#include "account_fixture.h"
#include "engine/director.h"
#include "engine/store.h"
#include "meta/bingo_menu.h"

namespace {

using namespace account_test;
using engine::Ref;

// Runs the support screen on the director's scene stack and plays both the player and the web
// service: taps and callbacks go in, requests are read from the event log, and replies are posted
// by hand. The saved pid decides whether Send and Post act at once or wait for a login; a waiting
// action is kept in nPendingAction until an accepted login carries it out. The post popup is a
// second SupportScene laid over the first, and the static ScreenView is 1 while it is open. Being
// static, that value outlives a single screen.
constexpr const char* kTaken = "Message posted successfully";
constexpr const char* kRefused = "Error! while postin message!";
constexpr const char* kLoggedIn = R"({"status":"success","pid":"P-7","valid":"yes"})";

// A page of `n` forum messages, "m<first>" to "m<first + n - 1>".
std::string page(int n, int first = 0) {
    std::string items;
    for (int i = 0; i < n; ++i) {
        // The comma goes before each item but the first. page(5, 10) gives "m10" to "m14", and
        // page(0) gives a success with an empty list.
        if (i) items += ",";
        const std::string k = std::to_string(first + i);
        // "thid" and "id" are written without quotes because the screen reads them as numbers; a
        // quoted one would be read as 0.
        items += R"({"name":"a)" + k + R"(","msg":"m)" + k + R"(","pid":"p)" + k +
                 R"(","thid":)" + k + R"(,"id":)" + k + "}";
    }
    return R"({"status":"success","itemlist":[)" + items + "]}";
}

// Each test starts with a fresh support screen on top and no pid saved, so tests that need one
// call logIn() first.
class SupportSceneTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        director().pushScene(SupportScene::scene());
        // The pushed scene needs a frame to become the running one, so the lookup comes after it.
        frames(1);
        support = runningScreen<SupportScene>();
        ASSERT_NE(support, nullptr);
    }
    void TearDown() override {
        // The pointer owns nothing, so it is dropped before the base class tears down what it
        // points to.
        support = nullptr;
        AccountTest::TearDown();
    }

    void logIn() {
        // Sets and saves the pid directly, so no login dialog opens and no login request appears
        // in sent().
        state().strPid = "P-7";
        state().save();
    }
    void showForum() {
        support->forumTabCallback(nullptr);
        // Checks that the first showing asks for one page, and also uses that request up, so later
        // checks start after it.
        EXPECT_EQ(sent(), std::vector<Sent>{kPage});
    }
    std::vector<std::string> shownMessages() const {
        std::vector<std::string> out;
        // Reads the screen's list of messages and not the cells of its table.
        for (const auto& m : support->messageList) out.push_back(m->strMessage);
        return out;
    }
    LoginDialog* loginDialog() const { return support->loginDialog.get(); }
    SupportScene* popup() const {
        for (const auto& child : support->getChildren())
            if (auto* p = dynamic_cast<SupportScene*>(child.get())) return p;
        return nullptr;
    }
    std::string feedbackLine() const { return support->feedbackStatus->getString(); }
    // Taps a tab's button (its caption lies past a placeholder picture's edge).
    void tapTab(int tab) {
        director().tap(engine::testing::hitPoint(support->tabButtons[tab].get()));
    }

    SupportScene* support = nullptr;
};

TEST_F(SupportSceneTest, OpensOnFeedbackAndBuildsEachTabOnce) {
    EXPECT_EQ(runningName(), "SupportScene");
    EXPECT_TRUE(shows("Post game feedback, new feature request to support team"));
    EXPECT_EQ(support->feedbackBox->getMaxLength(), SupportScene::kFeedbackLimit);
    EXPECT_EQ(sent(), std::vector<Sent>{}) << "the forum is asked for when its tab is first shown";
    auto& centre = engine::NotificationCenter::shared();
    EXPECT_TRUE(centre.isObserving(support, "httpresponse"));
    EXPECT_TRUE(centre.isObserving(support, "forummsgposted"));

    showForum();
    EXPECT_TRUE(shows("Loading messages..."));
    EXPECT_FALSE(shows("Post game feedback, new feature request to support team"));
    // The first page starts at index 0, so there is nothing to step back to.
    EXPECT_FALSE(support->prevButton->isEnabled());
    tapTab(SupportScene::kFeedbackTab);
    EXPECT_TRUE(shows("Tap to enter message"));
    tapTab(SupportScene::kForumTab);
    EXPECT_EQ(sent(), std::vector<Sent>{}) << "a tab is built once";
    // The chosen tab shows the pressed face.
    EXPECT_EQ(support->tabButtons[SupportScene::kForumTab]->pictureName(), "leaderboard/button1.png");
    // The other tab must return to its normal face, or both would look chosen.
    EXPECT_EQ(support->tabButtons[SupportScene::kFeedbackTab]->pictureName(), "leaderboard/button3.png");
}

TEST_F(SupportSceneTest, CloseLeavesNoObserverAndGoesBack) {
    Ref<engine::Scene> under = engine::Scene::create();
    // Replaces the screen pushed by SetUp with a plain scene to return to, so `support` must not
    // be used in the rest of this test.
    director().replaceScene(under);
    frames(1);
    director().pushScene(SupportScene::scene());
    frames(1);
    ASSERT_NE(runningScreen<SupportScene>(), nullptr);
    // Counted with the new screen open, so leaving it should lower the number by exactly one.
    const size_t replies = engine::NotificationCenter::shared().observerCount("httpresponse");
    // The third tab, a step right of the forum's.
    director().tap(engine::testing::hitPoint(runningScreen<SupportScene>()->tabButtons[2].get()) +
                   engine::Vec2(SupportScene::kTabStep, 0));
    frames(1);
    EXPECT_EQ(director().getRunningScene(), under.get());
    EXPECT_EQ(engine::NotificationCenter::shared().observerCount("httpresponse"), replies - 1);
    EXPECT_EQ(engine::NotificationCenter::shared().observerCount("forummsgposted"), 0u);
}

TEST_F(SupportSceneTest, FeedbackGoesOneAtATimeAndItsAnswerIsShown) {
    logIn();
    support->sendMessageCallback(nullptr);
    EXPECT_EQ(sent(), std::vector<Sent>{}) << "an empty box sends nothing";
    EXPECT_EQ(feedbackLine(), "");

    type(support->feedbackBox.get(), "More themes, please");
    tapText("Send");
    tapText("Send");
    EXPECT_EQ(sent(), std::vector<Sent>{kPost}) << "one at a time";
    reply("messagepost", R"({"status":"failure"})");
    EXPECT_EQ(feedbackLine(), kRefused);
    EXPECT_EQ(support->feedbackStatus->getColor(), engine::Color3B::red());
    // A refused message stays in the box, so the player can send it again without retyping.
    EXPECT_EQ(support->feedbackBox->getText(), "More themes, please");

    tapText("Send");
    EXPECT_EQ(sent(), std::vector<Sent>{kPost});
    EXPECT_EQ(feedbackLine(), "") << "cleared as it goes";
    reply("messagepost", R"({"status":"Success"})");
    EXPECT_EQ(feedbackLine(), kRefused);
    // A second answer is still shown although the request was already answered by the line before.
    reply("messagepost", R"({"status":"success"})");
    EXPECT_EQ(feedbackLine(), kTaken);
    EXPECT_NE(support->feedbackStatus->getColor(), engine::Color3B::red());

    // A request whose answer never comes (an empty reply tells nothing) holds Send for a while.
    tapText("Send");
    // Nothing was typed since the accepted message, so the box keeps its text after a success too.
    EXPECT_EQ(sent(), std::vector<Sent>{kPost});
    // The first tap comes a second before the wait ends and is held back. After another 1.5
    // seconds the wait is over by half a second and Send works, so the tap held back did not start
    // the wait afresh.
    run(SupportScene::kAnswerWaitSeconds - 1);
    tapText("Send");
    EXPECT_EQ(sent(), std::vector<Sent>{});
    run(1.5);
    tapText("Send");
    EXPECT_EQ(sent(), std::vector<Sent>{kPost});
}

// Without a pid, Send or Post opens the login dialog; the login's answer decides, and after a
// successful one the action goes on by itself, once.
TEST_F(SupportSceneTest, AnActionWithoutAPidWaitsForTheLogin) {
    support->feedbackBox->setText("Hello team");
    tapText("Send");
    ASSERT_NE(loginDialog(), nullptr);
    EXPECT_EQ(loginDialog()->nMode, LoginDialog::kLogin);
    EXPECT_FALSE(loginDialog()->bObserving) << "the screen hears its Login";
    EXPECT_EQ(support->nPendingAction, SupportScene::kSendFeedback);
    EXPECT_TRUE(support->bDialogOpen);
    EXPECT_EQ(sent(), std::vector<Sent>{});

    type(loginDialog()->userBox.get(), "zoe");
    type(loginDialog()->passwordBox.get(), "pw");
    tapText("Login");
    // The dialog sends this request, but the screen acts on the answer, since the dialog is not
    // observing.
    EXPECT_EQ(sent(), std::vector<Sent>{kLogin});

    reply("login", R"({"status":"success","pid":"","valid":"no"})");
    ASSERT_NE(loginDialog(), nullptr);
    EXPECT_EQ(loginDialog()->accountStatusLabel->getString(), "User name or Password incorrect!");
    // A wrong password leaves both the dialog and the waiting action in place, so another try can
    // still complete it.
    EXPECT_EQ(support->nPendingAction, SupportScene::kSendFeedback);

    // A user name is planted here so that its clearing after the failed login can be seen.
    state().strUid = "zoe";
    reply("login", R"({"status":"failure"})");
    EXPECT_EQ(feedbackLine(), "Error! while authentication");
    EXPECT_EQ(state().strUid, "");
    EXPECT_EQ(engine::KeyValueStore::shared().getString("pid", ""), "");
    EXPECT_EQ(sent(), std::vector<Sent>{});

    // An accepted login closes the dialog, saves the pid and then carries out the waiting action,
    // in a single frame.
    reply("login", kLoggedIn);
    EXPECT_EQ(loginDialog(), nullptr);
    EXPECT_FALSE(support->bDialogOpen);
    EXPECT_EQ(state().strPid, "P-7");
    EXPECT_EQ(engine::KeyValueStore::shared().getString("pid", ""), "P-7");
    EXPECT_EQ(sent(), std::vector<Sent>{kPost}) << "the feedback went out by itself";
    reply("login", kLoggedIn);  // a second Login's answer
    // The waiting action was used up by the first answer, so the same message does not go out
    // twice.
    EXPECT_EQ(sent(), std::vector<Sent>{});
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(SupportSceneTest, PostWithoutAPidOpensThePopupAfterTheLogin) {
    showForum();
    tapText("Post");
    ASSERT_NE(loginDialog(), nullptr);
    EXPECT_EQ(support->nPendingAction, SupportScene::kOpenPost);
    // The reply is posted without typing or pressing Login, as the screen acts on the answer
    // itself.
    reply("login", kLoggedIn);
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(SupportScene::ScreenView, 1);
    EXPECT_TRUE(support->bDialogOpen);
}

// Modify Profile sends the same "login" command as a real login, so the screen has to look at the
// dialog's mode before it takes the answer for its own.
TEST_F(SupportSceneTest, TheDialogsOwnPasswordCheckIsNotALogin) {
    support->sendMessageCallback(nullptr);
    ASSERT_NE(loginDialog(), nullptr);
    loginDialog()->userBox->setText("zoe");
    loginDialog()->passwordBox->setText("pw");
    tapText("Modify Profile");
    reply("login", kLoggedIn);
    EXPECT_EQ(state().strPid, "") << "the verification is the dialog's";
    // The feedback goes on waiting, since no real login has taken place.
    EXPECT_EQ(support->nPendingAction, SupportScene::kSendFeedback);
    ASSERT_NE(loginDialog(), nullptr);
    EXPECT_EQ(loginDialog()->nMode, LoginDialog::kVerifying);
}

TEST_F(SupportSceneTest, PagesStepByTheRecordsShown) {
    showForum();
    // ">>" before any page came asks for the same page again.
    support->nextCallback(nullptr);
    // The step is the number of records shown, and with none shown 0 + 0 stays 0.
    EXPECT_EQ(support->nStartIndex, 0);
    EXPECT_EQ(sent(), std::vector<Sent>{kPage});
    reply("messages", page(10));
    EXPECT_EQ(shownMessages().size(), 10u);
    EXPECT_EQ(support->messageTable->numberOfCells(), 10u);
    EXPECT_FALSE(shows("Loading messages..."));

    tapText(">>");
    // Ten records are shown, so the index goes from 0 to 10. The next page brings five, and the
    // step after it leads to 15, not 20.
    EXPECT_EQ(support->nStartIndex, 10);
    EXPECT_TRUE(shows("Loading messages..."));
    EXPECT_TRUE(support->prevButton->isEnabled());
    reply("messages", page(5, 10));
    EXPECT_EQ(shownMessages().front(), "m10");
    tapText(">>");
    EXPECT_EQ(support->nStartIndex, 15);
    // Past the last: the page shown stays and ">>" goes off.
    reply("messages", page(0));
    // An empty page does not replace the messages on show, so the player is not left with a blank
    // list.
    EXPECT_EQ(shownMessages().front(), "m10");
    EXPECT_FALSE(support->nextButton->isEnabled());

    // Set by hand so that one step back reaches the start; the index must stop at 0 and not fall
    // below it.
    support->nStartIndex = 5;
    tapText("<<");
    EXPECT_EQ(support->nStartIndex, 0);
    EXPECT_FALSE(support->prevButton->isEnabled());
    reply("messages", R"({"status":"failure"})");
    EXPECT_TRUE(shows("Error! while retrieving profile"));
    // Two steps forward and one back since the last check, with one request each.
    EXPECT_EQ(sent(), (std::vector<Sent>{kPage, kPage, kPage}));
}

// Each element of "itemlist" is read by its members' types; at most a page is taken, and a text
// is shown as it is.
TEST_F(SupportSceneTest, ItemsAreTypeCheckedAndAtMostAPageIsTaken) {
    showForum();
    // Of the seven elements, the four that are not objects are dropped. The three objects are
    // kept, the empty one included, which makes three messages.
    reply("messages", R"({"status":"success","itemlist":[
        7, "text", null, [],
        {"name":"Zoe","msg":"%s%n%x","pid":"p1","thid":3,"id":9},
        {"name":5,"msg":["x"],"pid":1,"thid":"3","id":1.5},
        {}
    ]})");
    ASSERT_EQ(support->messageList.size(), 3u);
    const supportmessage& good = *support->messageList[0];
    EXPECT_EQ(good.strMessage, "%s%n%x");
    EXPECT_EQ(good.strAuthor, "Zoe");
    EXPECT_EQ(good.strAuthorPid, "p1");
    EXPECT_EQ(good.nThid, 3);
    EXPECT_EQ(good.nMessageId, 9);
    // A member of the wrong type is read as empty or 0 and is not converted: the quoted "3" does
    // not become 3, and 1.5 does not become 1.
    const supportmessage& odd = *support->messageList[1];
    EXPECT_EQ(odd.strMessage, "");
    EXPECT_EQ(odd.strAuthor, "");
    EXPECT_EQ(odd.strAuthorPid, "");
    EXPECT_EQ(odd.nThid, 0);
    EXPECT_EQ(odd.nMessageId, 0);
    EXPECT_TRUE(shows("Zoe >"));
    EXPECT_TRUE(shows("%s%n%x"));

    reply("messages", page(12));
    // Twelve records came and ten are kept, as a page holds no more than that.
    EXPECT_EQ(support->messageList.size(), 10u);
    reply("messages", R"({"status":"success","itemlist":{"name":"x"}})");
    EXPECT_EQ(support->messageList.size(), 10u) << "no list: nothing new to show";
}

TEST_F(SupportSceneTest, APostJoinsTheListOnlyOnceTheServiceTookIt) {
    // With a pid saved, Post opens the popup at once and no login dialog comes between.
    logIn();
    showForum();
    reply("messages", page(10));
    tapText("Post");
    // This pointer is good until the popup's Close further down; after that, popup() is asked
    // again.
    SupportScene* p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SupportScene::ScreenView, 1);
    EXPECT_EQ(p->postBox->getMaxLength(), SupportScene::kPostLimit);
    EXPECT_TRUE(shows("Post game tips tricks in forum"));

    p->postMessageDlgCallback(nullptr);
    EXPECT_EQ(sent(), std::vector<Sent>{}) << "an empty box sends nothing";
    type(p->postBox.get(), "Daub fast");
    p->postMessageDlgCallback(nullptr);
    p->postMessageDlgCallback(nullptr);
    EXPECT_EQ(sent(), std::vector<Sent>{kPost}) << "one at a time";
    EXPECT_EQ(shownMessages().size(), 10u) << "not before the answer";

    reply("messagepost", R"({"status":"failure"})");
    EXPECT_EQ(p->postStatus->getString(), kRefused);
    // The answer is shown both in the popup and on the screen beneath it.
    EXPECT_EQ(feedbackLine(), kRefused);
    EXPECT_EQ(shownMessages().size(), 10u);

    // The refusal frees the popup for another try, and its box still holds the text.
    p->postMessageDlgCallback(nullptr);
    EXPECT_EQ(sent(), std::vector<Sent>{kPost});
    reply("messagepost", R"({"status":"success"})");
    EXPECT_EQ(p->postStatus->getString(), kTaken);
    EXPECT_EQ(feedbackLine(), kTaken);
    // The new post goes to the front and takes the list to 11, past the ten that one page may
    // bring.
    ASSERT_EQ(shownMessages().size(), 11u);
    EXPECT_EQ(shownMessages().front(), "Daub fast");
    EXPECT_EQ(support->messageList.front()->strAuthor, state().strName);

    // The popup stays until its Close; the screen's buttons wait for it.
    support->nextCallback(nullptr);
    // This callback is called directly and not tapped, so it is the screen itself that refuses
    // while the popup is open.
    EXPECT_EQ(sent(), std::vector<Sent>{});
    tapText("Close");
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(SupportScene::ScreenView, 0);
    EXPECT_FALSE(support->bDialogOpen);
    // The service has the post on top of the page shown: the next page starts after both.
    tapText(">>");
    // The step counts the added post as well: 0 + 11 gives 11, where 10 would fetch the last
    // message shown a second time.
    EXPECT_EQ(support->nStartIndex, 11);
}

TEST_F(SupportSceneTest, TheMenusProfileButtonOpensTheScreen) {
    state().nTicket = 50;  // no low-tickets dialog over the menu
    director().replaceScene(BingoMenu::scene());
    frames(1);
    // Leaves the value of an open popup behind, so the 0 checked below proves that opening the
    // screen resets it.
    SupportScene::ScreenView = 1;
    auto found = engine::testing::findShown(engine::testing::Match::Picture, "buttonprofile.png", true);
    ASSERT_FALSE(found.empty());
    director().tap(engine::testing::hitPoint(found.front()));
    frames(1);
    EXPECT_EQ(runningName(), "SupportScene");
    EXPECT_EQ(SupportScene::ScreenView, 0);
    EXPECT_TRUE(shows("Feedback"));
}

}  // namespace
