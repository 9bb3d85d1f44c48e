// The live game's settings screen in its four modes and the profile picture's upload, over the
// live round against the scripted game server, and the upload against the stand-in upload server.

#include <climits>

#include "engine/event_log.h"
#include "engine/net/http.h"
#include "launch/subsystem_links.h"
#include "live/user_info.h"
#include "meta/exit_layer.h"
#include "live_fixture.h"
#include "support/java_calls.h"

namespace live_testing {
namespace {

using engine::net::HttpResponse;
using testing_support::javaCalls;
using Args = std::vector<std::string>;

// Fixture for driving the settings screen by hand. open() puts it over a base scene and press()
// works it by button picture; the tests then read the player state, the notifications caught by
// hear() and the depth of the scene stack. Depth 1 is the base scene alone, 2 adds the first
// screen, 3 adds a name or join screen opened from it.
class FriendsTest : public LiveGameTest {
protected:
    // A settings screen of `mode` pushed over a plain scene, built and shown.
    UserInfo* open(int mode, bool privateGame = true) {
        // Only an empty director gets a base scene, so a second open() in one test does not stack
        // another one and closing the screen still brings the depth back to 1.
        if (!director().getRunningScene()) startScene();
        // scene() takes no arguments: the mode and the private flag go to it through these
        // statics. Both are set on every call, since they keep whatever the last screen or test
        // left in them.
        UserInfo::nLaunch = mode;
        UserInfo::bPrivate = privateGame;
        director().pushScene(UserInfo::scene());
        frames(1);
        // Null when the screen on top is not a UserInfo, so callers assert on the result before
        // using it.
        return runningScreen<UserInfo>();
    }
    // The first shown node with this picture, or null when none is shown; the public round test
    // takes that null as proof that a control is hidden.
    static engine::Node* button(const std::string& picture) {
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, false);
        return found.empty() ? nullptr : found.front();
    }
    // Expects the picture to be on the screen, as a missing one hands tap() a null node. The frame
    // afterwards lets the press take effect before the caller checks anything.
    static void press(const std::string& picture) {
        tap(button(picture));
        frames(1);
    }
};

TEST_F(FriendsTest, PrizeBoxesReadAsLeadingCountsNeverBelowZero) {
    struct Case {
        const char* text;
        int count;
    } cases[] = {{"0", 0},   {"abc", 0}, {"12x", 12},          {"7", 7},
                 {"-3", 0},  {" 4", 4},  {"99999999999", INT_MAX}, {"-99999999999", 0}};
    // Leading blanks are skipped and reading stops at the first non-digit, so "12x" gives 12. Too
    // many digits stop at INT_MAX instead of wrapping round, and anything negative, however large,
    // gives 0.
    for (const Case& c : cases) EXPECT_EQ(UserInfo::prizeCount(c.text), c.count) << c.text;

    UserInfo* screen = open(UserInfo::kPrizes);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->prizeBoxes.size(), 9u);
    // Screen order: line1, line2, line3, fullhouse, corner, safetyTriangle, column, early7, early10.
    const char* typed[] = {"", "0", "abc", "12x", "-5", "3", "", "2", "1"};
    // The boxes and the stored counts swap two places: box 5 (safetyTriangle, "3") lands in count
    // 6, and box 6 (column, empty) in count 5. An empty box ends as 1, while "abc" ends as 0, so
    // the two are not the same input.
    for (size_t i = 0; i < 9; ++i) screen->prizeBoxes[i]->setText(typed[i]);
    press("modify1.png");
    // Stored order: line1, line2, line3, fullhouse, corner, column, safetyTriangle, early7, early10.
    const int expected[] = {1, 0, 0, 12, 0, 1, 3, 2, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(player().nPrizeCount[i], expected[i]) << i;
    EXPECT_EQ(shownTexts("Prize count updated successfully!"), 1u);
    press("closeprofile.png");
    EXPECT_EQ(runningScreen<UserInfo>(), nullptr);
}

TEST_F(FriendsTest, FirstScreenCloseReportsProfileChangesAndReconnects) {
    player().nLoginType = 1;  // building the first screen makes it 2: a change to report
    // Listening starts before the screen is built, so a command posted while it is being built
    // would be caught too.
    auto commands = hear("gamecommand");
    auto reconnects = hear("reconnectserer");
    ASSERT_TRUE(open(UserInfo::kFirst));
    EXPECT_EQ(shownTexts("Name: Asha"), 1u);
    press("closeprofile.png");
    EXPECT_EQ(payloads(*commands), std::vector<std::string>{"updateprofile"});
    EXPECT_EQ(reconnects->heard().size(), 1u);
    EXPECT_EQ(runningScreen<UserInfo>(), nullptr);
    EXPECT_EQ(javaCalls("showAds").back(), Args{"1"});

    // Unchanged: only the reconnect.
    ASSERT_TRUE(open(UserInfo::kFirst));
    press("closeprofile.png");
    // The record runs on from the first visit, so the same single entry means that the second
    // close sent no profile update, while the reconnects went from 1 to 2.
    EXPECT_EQ(payloads(*commands), std::vector<std::string>{"updateprofile"});
    EXPECT_EQ(reconnects->heard().size(), 2u);
    // A late "closefirst" after the close pops nothing more.
    engine::NotificationCenter::shared().postNotification("closefirst", std::string());
    frames(1);
    // The base scene is still there; a second pop would have taken it away.
    EXPECT_EQ(director().sceneStackDepth(), 1u);
}

TEST_F(FriendsTest, PassCodeButtonsRefuseWithoutACode) {
    auto commands = hear("gamecommand");
    player().strCode.clear();
    UserInfo* screen = open(UserInfo::kFirst);
    ASSERT_TRUE(screen);
    press("newgame.png");
    EXPECT_EQ(shownTexts("Invalid pass code, generate pass code before Game Start!"), 1u);
    press("sharecode.png");
    EXPECT_EQ(shownTexts("Invalid pass code, generate new pass code before you share!"), 1u);
    // Both refusals come before anything leaves the screen: no command to the round and no call to
    // Java.
    EXPECT_TRUE(commands->heard().empty());
    EXPECT_TRUE(javaCalls("shareGameID").empty());

    press("newcode.png");
    EXPECT_EQ(payloads(*commands), std::vector<std::string>{"newkey"});
    // The test plays the round's part here. The code is stored before the notice is posted,
    // because the notice carries only "newkey" and the label takes its digits from the player
    // state.
    player().strCode = "482913";
    engine::NotificationCenter::shared().postNotification("gamestarted", std::string("newkey"));
    frames(1);
    EXPECT_EQ(shownTexts("My pass code: 482913"), 1u);
    press("sharecode.png");
    EXPECT_EQ(javaCalls("shareGameID"), (std::vector<Args>{{"482913", "1"}}));
    press("newgame.png");
    EXPECT_EQ(player().nGameState, 2);
    EXPECT_EQ(payloads(*commands), (std::vector<std::string>{"newkey", "restart"}));
    // Same notification name as for the new code; the payload alone decides which message the
    // screen shows.
    engine::NotificationCenter::shared().postNotification("gamestarted", std::string("gamestarted"));
    frames(1);
    EXPECT_EQ(shownTexts("Share Pass Code with friends to join the game"), 1u);
}

TEST_F(FriendsTest, PublicRoundHidesThePassCodeControls) {
    ASSERT_TRUE(open(UserInfo::kFirst, false));
    for (const char* picture : {"modifyprizes.png", "newgame.png", "newcode.png", "sharecode.png",
                                "joingame.png"})
        EXPECT_EQ(button(picture), nullptr) << picture;
    // A control that must remain, so the nulls above cannot come from a screen that failed to
    // build.
    EXPECT_NE(button("modifyprofile.png"), nullptr);
    // The key's bubble still shows without its label.
    engine::NotificationCenter::shared().postNotification("gamestarted", std::string("newkey"));
    frames(1);
    EXPECT_EQ(shownTexts("New pass code generated!"), 1u);
}

TEST_F(FriendsTest, TheRoundsSettingsButtonShowsThePassCodeControlsOnlyWithFriends) {
    player().strUuid = "me-1";
    startGame(1);
    ASSERT_EQ(cmdOf(connect()), "pg");
    game->settingsCallback(nullptr);
    frames(1);
    ASSERT_TRUE(runningScreen<UserInfo>());
    EXPECT_EQ(UserInfo::nLaunch, UserInfo::kFirst);
    EXPECT_FALSE(UserInfo::bPrivate);
    EXPECT_EQ(button("newcode.png"), nullptr);
    EXPECT_NE(button("modifyprofile.png"), nullptr);
}

TEST_F(FriendsTest, TheSettingsHelpOpensTheFriendsPageWhicheverLinkIsFilledFirst) {
    // The settings screen's links filled before the dialogs' ones.
    UserInfo::links() = {};
    ExitLayer::links() = {};
    launch::linkFriends();
    UserInfo* screen = open(UserInfo::kFirst);
    ASSERT_TRUE(screen);
    press("helplive.png");
    ASSERT_NE(screen->getChildByName("HelpScene"), nullptr);
    EXPECT_EQ(javaCalls("showAds").back(), Args{"0"});
    // The banner it hid comes back with the help's close.
    press("closebutton.png");
    EXPECT_EQ(screen->getChildByName("HelpScene"), nullptr);
    EXPECT_EQ(javaCalls("showAds").back(), Args{"1"});
}

TEST_F(FriendsTest, NameScreenSavesTheNameAndTellsTheFirstScreen) {
    auto commands = hear("gamecommand");
    ASSERT_TRUE(open(UserInfo::kFirst));
    press("modifyprofile.png");
    UserInfo* names = runningScreen<UserInfo>();
    ASSERT_TRUE(names);
    ASSERT_TRUE(names->codeBox);
    EXPECT_EQ(names->codeBox->getText(), "Asha");
    names->codeBox->setText("");
    press("modify1.png");
    // The player state's substitute for an empty name.
    EXPECT_EQ(player().strPlName, "Player");
    // The substitute goes into the name only; the subscriber field stays empty.
    EXPECT_TRUE(player().strSubscriber.empty());
    EXPECT_EQ(shownTexts("Changes saved successfully!"), 1u);
    EXPECT_EQ(payloads(*commands), std::vector<std::string>{"updateprofile"});
    names->codeBox->setText("Rani");
    press("modify1.png");
    press("closeprofile.png");
    // Back on the first screen, which shows the new name.
    UserInfo* first = runningScreen<UserInfo>();
    ASSERT_TRUE(first);
    // This label was built while the name was still "Asha", so the screen below has to be
    // refreshed, not just uncovered.
    EXPECT_EQ(first->nameLabel->getString(), "Name: Rani");
    // The name screen's observer went with it.
    engine::NotificationCenter::shared().postNotification("profilepic", std::string("false"));
    frames(1);
    EXPECT_EQ(shownTexts("Error - Failed to save pic!"), 0u);
}

TEST_F(FriendsTest, JoinScreenJoinsOnceTheRoundConfirms) {
    auto commands = hear("gamecommand");
    ASSERT_TRUE(open(UserInfo::kFirst));
    press("joingame.png");
    UserInfo* join = runningScreen<UserInfo>();
    ASSERT_TRUE(join && join->codeBox);
    EXPECT_EQ(UserInfo::nLaunch, UserInfo::kJoin);
    // An empty box: the empty code is kept in memory only, nothing is asked.
    player().strJoinGameId = "old";
    player().save();
    join->codeBox->setText("");
    press("join.png");
    EXPECT_EQ(shownTexts("Enter valid code to join game!"), 1u);
    EXPECT_TRUE(player().strJoinGameId.empty());
    EXPECT_TRUE(commands->heard().empty());

    join->codeBox->setText("777111");
    press("join.png");
    EXPECT_EQ(payloads(*commands), std::vector<std::string>{"join"});
    // The mode goes back to the first screen's as soon as the join is asked for, although the join
    // screen is still on top waiting for the answer.
    EXPECT_EQ(UserInfo::nLaunch, UserInfo::kFirst);
    engine::NotificationCenter::shared().postNotification("gamejoined", std::string("joinerror"));
    frames(1);
    EXPECT_EQ(shownTexts("Game not found!"), 1u);
    // Base scene, first screen and join screen: a refused code pops nothing, so the player can
    // type another.
    EXPECT_EQ(director().sceneStackDepth(), 3u);
    // Confirmed: the join screen and the first screen below it both go.
    engine::NotificationCenter::shared().postNotification("gamejoined", std::string("gameconnected"));
    frames(2);
    EXPECT_EQ(director().sceneStackDepth(), 1u);
    EXPECT_EQ(player().strJoinGameId, "777111");
}

TEST_F(FriendsTest, SharingWithoutACodeClosesIntoOneNewRound) {
    startGame(0);
    connect();
    player().strCode.clear();
    // Opened through the link that ExitLayer holds, which takes the mode as an argument, rather
    // than through open().
    director().pushScene(ExitLayer::links().liveSettingsScene(UserInfo::kFirstThenNewRound));
    frames(1);
    ASSERT_TRUE(runningScreen<UserInfo>());
    press("closeprofile.png");
    run(1);
    EXPECT_EQ(director().sceneStackDepth(), 1u);
    auto* round = runningScreen<BingoMain1>();
    ASSERT_TRUE(round);
    // The fixture's pointer keeps the old round alive after it has left the stack, so it can be
    // told from the new one and its socket looked at. Depth 1 with a different round means
    // replaced, not stacked.
    EXPECT_NE(round, game.get());
    // The old round left the server and stopped listening.
    EXPECT_FALSE(game->webSocket);
    EXPECT_EQ(cmdOf(nextRequestOf("game_disconnect")), "game_disconnect");
}

TEST_F(FriendsTest, RoundSettingsButtonAndJoinErrorReachTheScreen) {
    startGame(0);
    connect();
    registered();
    // A first registration hosts a round and opens the options panel: the button waits for it.
    ExitLayer* panel = nullptr;
    for (const auto& child : game->getChildren())
        if (auto* layer = dynamic_cast<ExitLayer*>(child.get())) panel = layer;
    ASSERT_TRUE(panel);
    // With the panel open the callback must do nothing, which the unchanged depth shows; the same
    // call after closePopup() pushes the screen.
    game->settingsCallback(nullptr);
    frames(1);
    EXPECT_EQ(director().sceneStackDepth(), 1u);
    panel->closePopup();
    frames(1);
    game->settingsCallback(nullptr);
    frames(1);
    UserInfo* screen = runningScreen<UserInfo>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(UserInfo::bPrivate);
    press("joingame.png");
    UserInfo* join = runningScreen<UserInfo>();
    ASSERT_TRUE(join && join->codeBox);
    join->codeBox->setText("000000");
    press("join.png");
    // Unlike the join test above, nothing is posted by hand: the press becomes a request to the
    // scripted server, and its error reply travels back through the round to the screen.
    EXPECT_EQ(cmdOf(nextRequestOf("join")), "join");
    deliver(R"({"cmd":"join","status":"error","msg":"Invalid game code"})");
    frames(1);
    EXPECT_EQ(shownTexts("Game not found!"), 1u);
    EXPECT_EQ(director().sceneStackDepth(), 3u);
}

// --- The picture upload ---------------------------------------------------------------------------

TEST(UploadBody, IsTheMultipartFramingAroundTheBytes) {
    // An empty picture, and one holding a line break and dashes like those of the framing. The
    // literal has 9 characters, so length 10 takes in its closing zero byte, which a body built
    // from a C string would lose.
    for (const std::string& bytes : {std::string(), std::string("\x89PNG\r\n--x", 10)}) {
        const std::string body = UserInfo::uploadBody({bytes.begin(), bytes.end()});
        // The fixed framing text is 134 bytes and the boundary appears twice, so 246 also pins the
        // boundary at 56 characters: 134 + 2 * 56.
        EXPECT_EQ(body.size(), 246 + bytes.size());
        const std::string b = UserInfo::kBoundary;
        EXPECT_EQ(body, "\r\n--" + b +
                            "\r\nContent-Disposition: form-data; name=\"ionicfile\"; "
                            "filename=\"profile_pic.png\"\r\nContent-Type: "
                            "application/octet-stream\r\n\r\n" +
                            bytes + "\r\n--" + b + "--\r\n");
    }
}

TEST_F(FriendsTest, UploadAnswersStoreOnlyAPlainFileName) {
    const std::string base = AppSettings::shared().uploadServer;
    // The file name is pasted behind the server's address, so a path, a query or an empty name is
    // refused, as is an answer without status 200, even when its body is good.
    struct Case {
        int status;
        const char* body;
        bool stored;
        const char* file;
    } cases[] = {
        {200, R"({"filename":"a.png"})", true, "a.png"},
        {200, R"({"filename":"f0_e-9.jpg"})", true, "f0_e-9.jpg"},
        {200, R"({"name":"a.png"})", false, ""},
        {200, "not json", false, ""},
        {200, R"({"filename":"../secret.png"})", false, ""},
        {200, R"({"filename":"a/b.png"})", false, ""},
        {200, R"({"filename":"a.png?x=1"})", false, ""},
        {200, R"({"filename":""})", false, ""},
        {500, R"({"filename":"a.png"})", false, ""},
        {HttpResponse::kNoResponse, "", false, ""},
    };
    UserInfo* screen = open(UserInfo::kName);
    ASSERT_TRUE(screen);
    for (const Case& c : cases) {
        // Reset for each case, so a refused answer must leave this address alone and a stored one
        // must replace it.
        player().strProfile = "https://old/pic.png";
        HttpResponse r;
        r.status = c.status;
        r.body = c.body;
        UserInfo::uploadAnswered(screen, r);
        frames(1);
        const std::string shown = c.stored ? "Profile pic saved successfully!" : "Error - Failed to save pic!";
        // Exactly one, although the screen is shared by all the cases: a repeated message must not
        // pile up on the one before.
        EXPECT_EQ(shownTexts(shown), 1u) << c.body;
        EXPECT_EQ(player().strProfile, c.stored ? base + "/uploads/" + c.file : "https://old/pic.png")
            << c.body;
        if (c.stored) {
            EXPECT_EQ(screen->strFileName, c.file);
        }
    }

    // The screen has gone: the address is still stored, nothing is shown.
    engine::Weak<UserInfo> gone(screen);
    press("closeprofile.png");
    frames(2);
    // The weak handle does not keep the screen alive. This makes sure it really has been freed, or
    // the late answer would still find a screen to write to.
    ASSERT_FALSE(gone);
    HttpResponse late;
    late.status = 200;
    late.body = R"({"filename":"late.png"})";
    UserInfo::uploadAnswered(gone, late);
    EXPECT_EQ(player().strProfile, base + "/uploads/late.png");
}

TEST_F(FriendsTest, AMissingPictureIsNotSent) {
    ASSERT_TRUE(open(UserInfo::kName));
    // The notice claims that a picture is ready, but no file is there to read.
    engine::NotificationCenter::shared().postNotification("profilepic", std::string("true"));
    frames(1);
    EXPECT_EQ(engine::net::HttpClient::shared().pendingCount(), 0u);
    EXPECT_EQ(shownTexts("Error - Failed to save pic!"), 1u);
    // The pending count alone would miss a request that had already finished, so the event log is
    // searched as well.
    for (const auto& e : engine::EventLog::shared().events()) EXPECT_NE(e.kind, "http") << "sent";
}

}  // namespace
}  // namespace live_testing
