// The account dialog in its six modes: what each shows, what its submit sends or refuses, which
// replies it acts on, and how the dialogs stack on their owner.

#include "account/login_dialog.h"

#include <functional>

#include "account_fixture.h"

namespace {

using namespace account_test;
using engine::Ref;

// Drives the account dialog through its build functions, boxes and callbacks, and judges it by its
// status line, its mode and observing flags, and the requests in the event log. A test opens a
// dialog on the fixture's screen, fills boxes, submits by callback or tap, then posts a reply that
// is heard one frame later. Since sent() returns what came since its last call, a check on it also
// starts the window for the next check. Checking a password for Modify Profile leaves the login
// dialog beneath the profile dialog, so tests that go round again close the whole stack first.
constexpr const char* kSuccess = R"({"status":"success"})";
// One body serves three modes: sign-up puts this error text after "Error - ", while forgot
// password and the profile update show a fixed line of their own.
constexpr const char* kFailure = R"({"status":"failure","error":"That user name is taken"})";

// The fixture's screen is the owner of the dialogs opened here. They become its children, which is
// how dialogs() finds the stack.
class LoginDialogTest : public AccountTest {
protected:
    // A dialog built by `build`, open on the screen.
    Ref<LoginDialog> open(const std::function<void(LoginDialog&)>& build) {
        auto dialog = LoginDialog::create();
        // The mode is built before the dialog goes on the screen, so it opens with its boxes and
        // status label in place.
        build(*dialog);
        screen->openPopup(dialog);
        return dialog;
    }
    Ref<LoginDialog> openLogin() {
        return open([](LoginDialog& d) { d.getLoginLayer(false); });
    }
    // The dialogs open on the screen, bottom first.
    std::vector<LoginDialog*> dialogs() const {
        std::vector<LoginDialog*> out;
        // Children that are not dialogs fail the cast and are skipped. The order of the children
        // is kept, so back() is the dialog opened last. The pointers own nothing and must not be
        // used once their dialog is gone.
        for (const auto& child : screen->getChildren())
            if (auto* d = dynamic_cast<LoginDialog*>(child.get())) out.push_back(d);
        return out;
    }
    static std::string status(const LoginDialog& d) { return d.accountStatusLabel->getString(); }
    static bool green(const LoginDialog& d) {
        // Anything but red counts as green: this shows that the line left its error colour, not
        // which shade it took.
        return d.accountStatusLabel->getColor() != engine::Color3B::red();
    }
    static size_t replyObservers() {
        // The count covers whoever observes the name, not just dialogs, so tests compare it with a
        // count taken beforehand.
        return engine::NotificationCenter::shared().observerCount("httpresponse");
    }
    // A login dialog moved on to its verification, then to the profile dialog it opens.
    LoginDialog* verifyAndOpenProfile(const std::string& pid = "P-1") {
        auto login = openLogin();
        // Both boxes must be filled before the callback, which otherwise refuses with a status
        // line and sends nothing.
        login->userBox->setText("zoe");
        login->passwordBox->setText("pw");
        login->editprofileCallback(nullptr);
        // The pid is pasted into the JSON without escaping, so it must hold no quote or backslash.
        // It takes "success", "yes" and a pid together to open the profile dialog.
        reply("login", R"({"status":"success","pid":")" + pid + R"(","valid":"yes"})");
        return dialogs().back();
    }
};

// Builds one dialog for each row, compares what it shows with the row, and closes it. The
// verifying and profile-sent modes have no row, as they are reached by actions and are covered
// further down.
TEST_F(LoginDialogTest, EachModeShowsItsTextBoxesAndButtons) {
    struct Box {
        // A pointer to member lets a row name a box before any dialog exists; the loop applies it
        // to the dialog it has just built.
        engine::Ref<engine::EditBox> LoginDialog::*box;
        const char* placeholder;
        int limit;
        bool masked = false;
    };
    struct Case {
        const char* mode;
        std::function<void(LoginDialog&)> build;
        const char* text;
        std::vector<Box> boxes;
        std::vector<const char*> captions;
        // Whether the picture that dims the screen is expected; of these rows, the login dialog
        // alone has it.
        bool dims;
    };
    const Case cases[] = {
        {"login", [](LoginDialog& d) { d.getLoginLayer(false); },
         "Enter Morva User Name and Password. If you do not have, signup to get it",
         {{&LoginDialog::userBox, "Enter User Name", 10},
          {&LoginDialog::passwordBox, "Enter Password", 10, true}},
         {"Login", "Close", "Modify Profile", "Signup", "Forgot Password"}, true},
        {"forgot password", [](LoginDialog& d) { d.getForgotPasswordLayer(); },
         "Enter registered email address. Password will be send to email address",
         {{&LoginDialog::emailBox, "Enter emailid", 64}}, {"Recover Password", "Close"}, false},
        {"sign-up", [](LoginDialog& d) { d.getSignupLayer(); },
         "Morva Account, You can use this account in other Morva Games also",
         {{&LoginDialog::displayNameBox, "Enter Display Name", 20},
          {&LoginDialog::userBox, "Enter User Name", 10},
          {&LoginDialog::passwordBox, "Enter Password", 10, true},
          {&LoginDialog::emailBox, "Enter Emailid", 64}},
         {"Create", "Close"}, false},
        {"edit profile", [](LoginDialog& d) { d.getEditProfileLayer("P-1"); },
         "Modify Morva Account info",
         {{&LoginDialog::displayNameBox, "Enter Display Name", 20},
          {&LoginDialog::cityBox, "Enter City name", 10},
          {&LoginDialog::countryBox, "Enter Country Name", 10},
          {&LoginDialog::passwordBox, "Enter Password", 10, true},
          {&LoginDialog::emailBox, "Enter Emailid", 64}},
         {"Modify", "Close"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto d = open(c.build);
        EXPECT_EQ(d->getName(), "LoginDialog");
        EXPECT_TRUE(shows(c.text));
        for (const Box& b : c.boxes) {
            // The member access b.box binds tighter than the .* operator, so the row's pointer is
            // read first and then applied to *d.
            const auto& box = (*d).*b.box;
            // A box that the mode did not build ends the test here, before the lines below go
            // through it.
            ASSERT_TRUE(box) << b.placeholder;
            EXPECT_EQ(box->getPlaceholder(), b.placeholder);
            EXPECT_EQ(box->getMaxLength(), b.limit) << b.placeholder;
            EXPECT_EQ(box->isPassword(), b.masked) << b.placeholder;
        }
        for (const char* caption : c.captions) EXPECT_TRUE(shows(caption)) << caption;
        // Compared in both directions: a missing dimmer fails the login row, and an unexpected one
        // fails the others.
        EXPECT_EQ(!engine::testing::findShown(engine::testing::Match::Picture,
                                              "leaderboard/pause.png", false)
                       .empty(),
                  c.dims);
        // The status line starts out red, so a success has to change the colour as well as the
        // text.
        EXPECT_EQ(d->accountStatusLabel->getColor(), engine::Color3B::red());
        // Closing matters to the next row: shows() searches the whole display, and a caption left
        // over from this dialog, such as "Close", would satisfy that row's check.
        d->closeCallback(nullptr);
    }
}

// The same loginCallback submits in every mode used here; the mode decides which boxes are
// required and which command goes out.
TEST_F(LoginDialogTest, SubmitRefusesEmptyRequiredBoxesAndSendsTheModesCommand) {
    struct Case {
        const char* what;
        std::function<void(LoginDialog&)> build;
        std::function<void(LoginDialog&)> fill;
        const char* status;  // "" when it sends
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        {"login without a password", [](LoginDialog& d) { d.getLoginLayer(false); },
         [](LoginDialog& d) { d.userBox->setText("zoe"); }, "Enter valid username and password", {}},
        {"login without a user name", [](LoginDialog& d) { d.getLoginLayer(false); },
         [](LoginDialog& d) { d.passwordBox->setText("pw"); }, "Enter valid username and password",
         {}},
        {"login", [](LoginDialog& d) { d.getLoginLayer(false); },
         [](LoginDialog& d) {
             d.userBox->setText("zoe");
             d.passwordBox->setText("pw");
         },
         "", {kLogin}},
        {"forgot password without an address", [](LoginDialog& d) { d.getForgotPasswordLayer(); },
         [](LoginDialog&) {}, "Enter valid emailid", {}},
        {"forgot password", [](LoginDialog& d) { d.getForgotPasswordLayer(); },
         [](LoginDialog& d) { d.emailBox->setText("zoe@example.org"); }, "", {kPasswordNotice}},
        {"sign-up without a password", [](LoginDialog& d) { d.getSignupLayer(); },
         [](LoginDialog& d) {
             d.userBox->setText("zoe");
             d.emailBox->setText("zoe@example.org");
         },
         "Enter valid username and password", {}},
        {"sign-up with no display name nor e-mail address", [](LoginDialog& d) { d.getSignupLayer(); },
         [](LoginDialog& d) {
             // User name and password are enough for a sign-up to go out. The row before this one
             // has an address but no password and is refused.
             d.userBox->setText("zoe");
             d.passwordBox->setText("pw");
         },
         "", {kSignUp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = open(c.build);
        c.fill(*d);
        // Drops requests from earlier steps, so the comparison below sees this submit alone.
        sent();
        // With a text already on the line, an expected "" proves that a submit which sends clears
        // it; an untouched empty line would pass as well.
        d->accountStatusLabel->setString("an earlier line");
        d->loginCallback(nullptr);
        EXPECT_EQ(status(*d), c.status);
        // The line stays red after a request has gone out too, since no answer has come yet.
        EXPECT_FALSE(green(*d));
        EXPECT_EQ(sent(), c.sent);
        d->closeCallback(nullptr);
    }
}

// Uses taps and typed text in place of direct callbacks, so it also fails when a button is covered
// or its caption leads to the wrong handler.
TEST_F(LoginDialogTest, ButtonsReachTheirHandlersByTouch) {
    auto d = openLogin();
    type(d->userBox.get(), "zoe-the-long-user");  // 17 letters: the box keeps 10
    type(d->passwordBox.get(), "pw");
    EXPECT_EQ(d->userBox->getText(), "zoe-the-lo");
    tapText("Login");
    EXPECT_EQ(sent(), std::vector<Sent>{kLogin});
    tapText("Signup");
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs().back()->nMode, LoginDialog::kSignup);
    // Both open dialogs have a "Close". tapText takes the last match as the topmost, so the login
    // dialog stays open for the next step.
    tapText("Close");  // the sign-up dialog's, on top
    ASSERT_EQ(dialogs().size(), 1u);
    tapText("Forgot Password");
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs().back()->nMode, LoginDialog::kForgotPassword);
}

// Each dialog answers only the reply of the command its own mode sends; "Success" is not
// "success"; the service's error text is shown as it is, never read as a format.
TEST_F(LoginDialogTest, ActsOnlyOnItsOwnModesReplies) {
    struct Case {
        const char* mode;
        // Brings a dialog to the point where its own request is out. The bare pointer outlives the
        // lambda's Ref because the screen holds the dialog as a child.
        std::function<LoginDialog*()> reach;
        const char* command;
        const char* good;  // the green line of a success
        const char* bad;   // the red line of a failure (kFailure)
        const char* unreadable = nullptr;  // of a reply that is not JSON, when not `bad`
    };
    const Case cases[] = {
        {"forgot password",
         [this] {
             auto d = open([](LoginDialog& l) { l.getForgotPasswordLayer(); });
             d->emailBox->setText("zoe@example.org");
             d->loginCallback(nullptr);
             return d.get();
         },
         "pwdreset", "Password has been send to the registered email id",
         "Error! while retrieving password, please check that email id is correct"},
        {"sign-up",
         [this] {
             auto d = open([](LoginDialog& l) { l.getSignupLayer(); });
             d->userBox->setText("zoe");
             d->passwordBox->setText("pw");
             d->loginCallback(nullptr);
             return d.get();
         },
         "account", "Account created successfully!", "Error - That user name is taken",
         "Error - "},
        {"edit profile, sent",
         [this] {
             LoginDialog* d = verifyAndOpenProfile();
             // The profile must be read successfully before the submit below, as Modify sends
             // nothing until then.
             reply("profile", R"({"status":"success","name":"Zoe"})");
             d->emailBox->setText("zoe@example.org");
             d->loginCallback(nullptr);
             return d;
         },
         "updateprofile", "Updated successfully!", "Error - updating profile"},
    };
    const char* const commands[] = {"login", "pwdreset", "account", "profile", "updateprofile",
                                    "messages", "messagepost", "referralKey"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LoginDialog* d = c.reach();
        for (const char* other : commands) {
            // The mode's own command is left out here and tested separately below.
            if (std::string(other) == c.command) continue;
            // A success body is used so that a dialog which wrongly took the reply would show its
            // green line instead of staying empty.
            reply(other, kSuccess);
            EXPECT_EQ(status(*d), "") << other;
        }
        // The comparison is case-sensitive, so "Success" counts as a failure, and sign-up shows
        // the error text that came with it.
        reply(c.command, R"({"status":"Success","error":"That user name is taken"})");
        EXPECT_EQ(status(*d), c.bad);
        reply(c.command, kSuccess);
        EXPECT_EQ(status(*d), c.good);
        EXPECT_TRUE(green(*d));
        // The dialog goes on listening after a success, and a later failure must turn the line red
        // again.
        reply(c.command, kFailure);
        EXPECT_EQ(status(*d), c.bad);
        EXPECT_FALSE(green(*d));
        if (std::string(c.command) == "account") {
            // Were the text used as a printf format, these specifiers would be replaced or would
            // read arguments that do not exist. They must come out letter for letter.
            reply(c.command, R"({"status":"failure","error":"%s%n%d"})");
            EXPECT_EQ(status(*d), "Error - %s%n%d");
        }
        reply(c.command, "not json at all");
        // An unreadable reply has no error text to append, so sign-up shows the bare "Error - ";
        // the other two modes show their usual failure line.
        EXPECT_EQ(status(*d), c.unreadable ? c.unreadable : c.bad);
        // The profile row leaves two dialogs open, so the whole stack is closed. dialogs() returns
        // its own vector, so removing children does not disturb the loop.
        for (LoginDialog* open : dialogs()) open->closeCallback(nullptr);
    }
}

// Follows Modify Profile from refusal through both kinds of failed check to the profile dialog.
TEST_F(LoginDialogTest, ModifyProfileChecksThePasswordThenOpensTheProfileOverTheDialog) {
    auto login = openLogin();
    login->editprofileCallback(nullptr);
    EXPECT_EQ(status(*login), "Enter valid username and password");
    EXPECT_EQ(sent(), std::vector<Sent>{});

    login->userBox->setText("zoe");
    login->passwordBox->setText("pw");
    login->editprofileCallback(nullptr);
    // The check sends the same command as a plain login, so it is the mode that tells the two
    // apart.
    EXPECT_EQ(login->nMode, LoginDialog::kVerifying);
    EXPECT_TRUE(login->bObserving);
    EXPECT_EQ(sent(), std::vector<Sent>{kLogin});

    // A failed request leaves the dialog observing, which is why the replies after it are still
    // judged.
    reply("login", R"({"status":"failure"})");
    EXPECT_EQ(status(*login), "Error! while aurhentication, please re-try after some time");
    // The status tells whether the request worked and "valid" whether the password was right, so
    // "success" with "no" gives a different line from the failure above.
    reply("login", R"({"status":"success","pid":"","valid":"no"})");
    EXPECT_EQ(status(*login), "User name or Password incorrect!");
    ASSERT_EQ(dialogs().size(), 1u);

    // From now on its Login only clears the status line.
    login->loginCallback(nullptr);
    EXPECT_EQ(status(*login), "");
    EXPECT_EQ(sent(), std::vector<Sent>{});

    reply("login", R"({"status":"success","pid":"P-7","valid":"yes"})");
    ASSERT_EQ(dialogs().size(), 2u);
    LoginDialog* profile = dialogs().back();
    EXPECT_EQ(profile->nMode, LoginDialog::kEditProfile);
    EXPECT_EQ(profile->strAccountPid, "P-7");
    // The owner is the screen and not the login dialog, so the two dialogs are siblings and both
    // appear in dialogs().
    EXPECT_EQ(profile->ownerLayer.get(), screen.get());
    EXPECT_TRUE(profile->bObserving);
    // Listening passes to the new dialog; the one beneath no longer hears replies.
    EXPECT_FALSE(login->bObserving);
    EXPECT_EQ(login->strAccountPid, "P-7");
    // Opening the profile dialog is enough to request the profile; nothing was submitted on it.
    EXPECT_EQ(sent(), std::vector<Sent>{kProfile});
}

TEST_F(LoginDialogTest, TheProfileFillsTheBoxesAndModifySendsOnceAfterASuccessfulRead) {
    LoginDialog* d = verifyAndOpenProfile();
    // Discards the login and profile requests made by the helper.
    sent();
    // Nothing goes out before the profile is there: blank boxes would overwrite the account.
    d->loginCallback(nullptr);
    EXPECT_EQ(sent(), std::vector<Sent>{});

    reply("profile", R"({"status":"success","name":"Zoe","city":"Oslo","cont":"Norway","email":"","pass":""})");
    // Once the profile is read there is nothing to wait for, so the dialog stops observing until
    // Modify sends.
    EXPECT_FALSE(d->bObserving);
    EXPECT_EQ(d->displayNameBox->getText(), "Zoe");
    EXPECT_EQ(d->cityBox->getText(), "Oslo");
    EXPECT_EQ(d->countryBox->getText(), "Norway");
    EXPECT_EQ(javaCalls("Decrypt"), 0u) << "empty fields are not deciphered";
    EXPECT_TRUE(green(*d));

    // The service had no e-mail address to give: none is sent in its place.
    d->loginCallback(nullptr);
    EXPECT_EQ(status(*d), "Enter valid emailid");
    EXPECT_EQ(sent(), std::vector<Sent>{});
    // A refused submit leaves the mode alone, so the player can fill in the address and try again.
    EXPECT_EQ(d->nMode, LoginDialog::kEditProfile);

    d->emailBox->setText("zoe@example.org");
    d->loginCallback(nullptr);
    // The mode changes as the request goes out, and the second Modify below then sends nothing.
    EXPECT_EQ(d->nMode, LoginDialog::kProfileSent);
    EXPECT_TRUE(d->bObserving);
    EXPECT_EQ(sent(), std::vector<Sent>{kUpdate});
    d->loginCallback(nullptr);
    EXPECT_EQ(sent(), std::vector<Sent>{}) << "a second Modify sends nothing";
}

TEST_F(LoginDialogTest, AFailedProfileReadLeavesNothingToModify) {
    LoginDialog* d = verifyAndOpenProfile();
    sent();
    reply("profile", R"({"status":"failure"})");
    EXPECT_EQ(status(*d), "Error! while retrieving info");
    // The dialog stops observing after a failed read, so a later profile reply would not reach it.
    EXPECT_FALSE(d->bObserving);
    // The boxes are filled so that the refusal below comes from the missing profile and not from
    // an empty address.
    d->displayNameBox->setText("Zoe");
    d->emailBox->setText("zoe@example.org");
    d->loginCallback(nullptr);
    EXPECT_EQ(sent(), std::vector<Sent>{});
    // The error stays on the line, unlike in the verifying mode, where pressing Login clears it.
    EXPECT_EQ(status(*d), "Error! while retrieving info");
    EXPECT_EQ(d->nMode, LoginDialog::kEditProfile);
}

TEST_F(LoginDialogTest, ProfileFieldsAreDecipheredOnlyWhenThere) {
    struct Case {
        const char* body;
        size_t decrypts;
    };
    // Each non-empty string costs one Decrypt call: both fields give 2 and the address alone gives
    // 1. A number, an array or a missing field gives 0.
    const Case cases[] = {
        {R"({"status":"success","email":"c2VhbGVk","pass":"c2VhbGVk"})", 2},
        {R"({"status":"success","email":"c2VhbGVk"})", 1},
        {R"({"status":"success","email":7,"pass":["x"]})", 0},
        {R"({"status":"success"})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Without the clear, the Decrypt calls of earlier rows would be added to this one. sent()
        // keeps an index into the same log, so it should not be mixed with a clear halfway through
        // a test.
        engine::EventLog::shared().clear();
        LoginDialog* d = verifyAndOpenProfile();
        reply("profile", c.body);
        EXPECT_EQ(javaCalls("Decrypt"), c.decrypts);
        EXPECT_EQ(d->emailBox->getText(), "");  // no Java side: nothing deciphers
        for (LoginDialog* open : dialogs()) open->closeCallback(nullptr);
    }
}

// The owner's flag stays raised while any dialog of the stack is open, however they close.
TEST_F(LoginDialogTest, StackedDialogsHoldTheOwnersFlagUntilTheLastCloses) {
    auto login = openLogin();
    EXPECT_TRUE(screen->bDialogOpen);
    login->signupCallback(nullptr);
    LoginDialog* signUp = dialogs().back();
    // A dialog opened from another dialog gets the screen as its owner, so all three share one
    // flag.
    EXPECT_EQ(signUp->ownerLayer.get(), screen.get());
    login->forgotPwdCallback(nullptr);
    ASSERT_EQ(dialogs().size(), 3u);

    login->closeCallback(nullptr);  // the one beneath goes first
    // Clearing the flag on any close would fail here, with two dialogs still open.
    EXPECT_TRUE(screen->bDialogOpen);
    signUp->closeCallback(nullptr);
    EXPECT_TRUE(screen->bDialogOpen);
    dialogs().back()->closeCallback(nullptr);
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_EQ(dialogs().size(), 0u);
}

TEST_F(LoginDialogTest, ADialogThatClosedOrWentHearsNoReply) {
    // Taken before any dialog opens, so that other observers of replies do not upset the
    // comparisons.
    const size_t others = replyObservers();
    auto signUp = open([](LoginDialog& d) { d.getSignupLayer(); });
    signUp->userBox->setText("zoe");
    signUp->passwordBox->setText("pw");
    signUp->loginCallback(nullptr);
    // A second submit must not register again, or one reply would be handled twice.
    signUp->loginCallback(nullptr);
    EXPECT_EQ(replyObservers(), others + 1) << "observed once however often it is submitted";
    signUp->closeCallback(nullptr);
    EXPECT_EQ(replyObservers(), others);

    // Going with its owner's scene is the same.
    LoginDialog* profile = verifyAndOpenProfile();
    EXPECT_TRUE(profile->bObserving);
    screen->removeFromParentAndCleanup(true);
    // The fixture's own hold on the screen has to go too, so that the dialogs go with it. The
    // profile pointer must not be used after this.
    screen.reset();
    // Posting a reply now shows that nothing which has gone is still called.
    reply("profile", kSuccess);
    EXPECT_EQ(replyObservers(), others);
}

// The dialog on top takes the taps that land on it; the login dialog, which dims the screen,
// every tap: nothing beneath is reached.
TEST_F(LoginDialogTest, NothingBeneathTheDialogOnTopHearsATap) {
    int screenTaps = 0;
    // The button sits at 0, 0, and the tap below works out its centre from the same position and a
    // size of 100 by 100.
    screen->addButton(0, 0, "corner.png", "", "", [&](engine::Object*) { ++screenTaps; });
    auto login = openLogin();
    director().tap(screen->layoutCentre(0, 0, {100, 100}));
    EXPECT_EQ(screenTaps, 0);

    login->signupCallback(nullptr);
    // Where the login dialog has its Login button and the sign-up dialog nothing.
    tapText("Login");
    // This alone would prove little, as a login with empty boxes sends nothing anyway. A tap that
    // got through would also have put "Enter valid username and password" on the line checked
    // next.
    EXPECT_EQ(sent(), std::vector<Sent>{});
    EXPECT_EQ(status(*login), "");
}

// Types into the boxes, submits and takes a reply that repeats the address, so keystrokes, request
// and answer are all covered.
TEST_F(LoginDialogTest, NothingTypedIsLoggedOrKeptInTheEventLog) {
    auto signUp = open([](LoginDialog& d) { d.getSignupLayer(); });
    type(signUp->displayNameBox.get(), "Zoe");
    type(signUp->userBox.get(), "zoeuser");
    // The test texts stay within the boxes' limits, here 9 characters of 10. A shortened text
    // would never match the search below, and the check would pass without proving anything.
    type(signUp->passwordBox.get(), "hunter2pw");
    type(signUp->emailBox.get(), "zoe@example.org");
    signUp->loginCallback(nullptr);
    reply("account", R"({"status":"success","email":"zoe@example.org"})");
    for (const char* secret : {"zoeuser", "hunter2pw", "zoe@example.org"}) expectKeptSecret(secret);
}

}  // namespace
