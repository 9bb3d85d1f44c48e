// The account dialog's and the support screen's requests as the Java stand-in receives them:
// every body member by member, the account fields sealed by the stand-in's real cipher under
// the deployment's key pair, and nothing a player typed in the clear in any log.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <set>
#include <string>
#include <vector>

#include "account/login_dialog.h"
#include "account/support_scene.h"
#include "engine/director.h"
#include "app/java_invoke.h"
#include "app/settings.h"
#include "tests/account/account_fixture.h"
#include "tests/jni/jvm_host.h"

namespace {

// The same pair goes into the settings and into describe() and seal(), so a field sealed by the
// dialog can be deciphered here. If the two uses differed, the sealed fields would no longer
// compare.
const std::string kModulus = "bW9kdWx1cy1vZi10aGUtYWNjb3VudC10ZXN0cw==";
const std::string kExponent = "ZXhwb25lbnQtb2YtdGhlLWFjY291bnQtdGVzdHM=";

struct Request {
    std::string command;
    std::string path;
    std::string body;
};

class AccountRequests : public account_test::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        jvmtest::reset();
        // The deployment's settings, as the player state takes them when it is made.
        AppSettings& settings = AppSettings::shared();
        settings.keyModulus = kModulus;
        settings.keyExponent = kExponent;
        settings.supportId = "123456";
        // Called for its effect alone: it has to come after the settings above, or the state would
        // be made without the test's keys and support id.
        state();
    }

    // The web-service requests the Java side received since the last call.
    std::vector<Request> received() {
        std::vector<Request> out;
        const auto calls = jvmtest::calls();
        // The Java method takes path, body, command in that order, so the command is at index 3
        // behind the method name at 0. Other bridge calls, such as the Encrypt and Decrypt calls
        // made by these helpers, are in the same list and are skipped.
        for (size_t i = seen_; i < calls.size(); ++i)
            if (calls[i].at(0) == "ExecuteRequest")
                out.push_back({calls[i].at(3), calls[i].at(1), calls[i].at(2)});
        // Moves past the skipped calls as well, so a request is handed out once only.
        seen_ = calls.size();
        return out;
    }
    // The one request received since the last call.
    Request only() {
        auto all = received();
        // A wrong count fails the test but does not stop it. With no request an empty one is
        // returned, so the comparisons that follow fail instead of reading past the end.
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Request{} : all.front();
    }

    // A body as "name=value" in member order: integers as they are, texts in quotes, and the
    // members named in `sealed` deciphered, in angle brackets (a sealed field never holds its
    // own text).
    static std::string describe(const std::string& body, const std::set<std::string>& sealed = {}) {
        rapidjson::Document doc;
        doc.Parse(body.c_str());
        // The text returned matches no expected description, so the failure message shows the raw
        // body.
        if (doc.HasParseError() || !doc.IsObject()) return "not an object: " + body;
        std::string out;
        for (const auto& m : doc.GetObject()) {
            const std::string name = m.name.GetString();
            out += out.empty() ? "" : " ";
            // IsInt() accepts 32-bit integers only. A larger number, a boolean, null or a nested
            // value comes out as "=?".
            if (m.value.IsInt()) {
                out += name + "=" + std::to_string(m.value.GetInt());
            } else if (!m.value.IsString()) {
                out += name + "=?";
            } else if (sealed.count(name)) {
                const std::string raw = m.value.GetString();
                const std::string plain = javaInvoke::Decrypt(raw, kModulus, kExponent);
                out += name + "=<" + plain + ">";
                // The mark makes the comparison fail when a field was sent as typed. An empty
                // address must also be sealed: "email=<>" is matched only if the text sent was not
                // empty itself.
                if (raw.empty() || raw == plain) out += "(not sealed)";
            } else {
                // The text is printed after JSON parsing and not escaped again, so a name holding
                // quotes shows as name="Zoë "Z"".
                out += name + "=\"" + m.value.GetString() + "\"";
            }
        }
        return out;
    }

    static std::string seal(const std::string& text) {
        return javaInvoke::Encrypt(text, kModulus, kExponent);
    }

    // Takes the builder of the wanted layer as a member pointer and runs it before the dialog is
    // opened. getLoginLayer() needs an argument, hence the separate openLogin().
    engine::Ref<LoginDialog> open(LoginDialog* (LoginDialog::*build)()) {
        auto d = LoginDialog::create();
        ((*d).*build)();
        screen->openPopup(d);
        return d;
    }
    engine::Ref<LoginDialog> openLogin() {
        auto d = LoginDialog::create();
        d->getLoginLayer(false);
        screen->openPopup(d);
        return d;
    }

private:
    // Index of the first call not yet looked at. It must be brought back to 0 by received() after
    // a jvmtest::reset() in mid-test.
    size_t seen_ = 0;
};

TEST_F(AccountRequests, TheDialogsBodiesMemberByMember) {
    auto login = openLogin();
    login->userBox->setText("zoe");
    login->passwordBox->setText("pa55 w\xC3\xB6rd");
    // loginCallback() is the send button of each layer used here. The layer that was built decides
    // whether login, pwdreset or account is sent.
    login->loginCallback(nullptr);
    Request r = only();
    EXPECT_EQ(r.command, "login");
    EXPECT_EQ(r.path, "/users.svc/Rest/valid1");
    EXPECT_EQ(describe(r.body, {"uid", "pass"}), "uid=<zoe> pass=<pa55 w\xC3\xB6rd>");

    auto forgot = open(&LoginDialog::getForgotPasswordLayer);
    forgot->emailBox->setText("zoe@example.org");
    forgot->loginCallback(nullptr);
    r = only();
    EXPECT_EQ(r.command, "pwdreset");
    EXPECT_EQ(describe(r.body, {"email"}), "email=<zoe@example.org>");

    auto signUp = open(&LoginDialog::getSignupLayer);
    // Quotes and a non-ASCII letter in an unsealed field: without JSON escaping the body would not
    // parse, and describe() would say so.
    signUp->displayNameBox->setText("Zo\xC3\xAB \"Z\"");
    signUp->userBox->setText("zoe");
    signUp->passwordBox->setText("pw");
    signUp->emailBox->setText("zoe@example.org");
    signUp->loginCallback(nullptr);
    r = only();
    EXPECT_EQ(r.command, "account");
    EXPECT_EQ(describe(r.body, {"email", "uid", "pass"}),
              "name=\"Zo\xC3\xAB \"Z\"\" email=<zoe@example.org> uid=<zoe> pass=<pw> type=1");

    // No display name, no e-mail address: both go, the address sealed as an empty text.
    signUp->displayNameBox->setText("");
    signUp->emailBox->setText("");
    signUp->loginCallback(nullptr);
    EXPECT_EQ(describe(only().body, {"email", "uid", "pass"}),
              "name=\"\" email=<> uid=<zoe> pass=<pw> type=1");
}

TEST_F(AccountRequests, TheProfileIsReadDecipheredAndWrittenBack) {
    auto login = openLogin();
    login->userBox->setText("zoe");
    login->passwordBox->setText("pw");
    // Editing the profile takes two requests: the login goes first, and its successful reply, with
    // the pid, sets off the profile request.
    login->editprofileCallback(nullptr);
    EXPECT_EQ(describe(only().body, {"uid", "pass"}), "uid=<zoe> pass=<pw>");
    reply("login", R"({"status":"success","pid":"P-7","valid":"yes"})");
    Request r = only();
    EXPECT_EQ(r.command, "profile");
    EXPECT_EQ(r.path, "/users.svc/Rest/profile1");
    EXPECT_EQ(describe(r.body), "pid=\"P-7\"");

    jvmtest::reset();
    // Nothing is read here. The call list is empty after the reset, so this sets seen_ back to 0;
    // otherwise the next requests would lie below the old index and be missed.
    received();
    reply("profile", R"({"status":"success","name":"Zoe","city":"Oslo","cont":"Norway","email":")" +
                         seal("zoe@example.org") + R"(","pass":""})");
    // The service never sends a password back: that field is not deciphered.
    std::vector<std::string> deciphered;
    // The first argument of each recorded Decrypt call is the cipher text. Deciphering it again
    // tells which field it was, and a call for the empty password would add a second entry.
    for (const auto& call : jvmtest::calls())
        if (call.at(0) == "Decrypt") deciphered.push_back(javaInvoke::Decrypt(call.at(1), kModulus, kExponent));
    EXPECT_EQ(deciphered, std::vector<std::string>{"zoe@example.org"});

    auto* profile = dynamic_cast<LoginDialog*>(screen->getChildren().back().get());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->emailBox->getText(), "zoe@example.org");
    EXPECT_EQ(profile->passwordBox->getText(), "");
    // Only the city is changed. The name, address and country must go back as the reply gave them,
    // with the pid from the login.
    profile->cityBox->setText("Bergen");
    profile->loginCallback(nullptr);
    r = only();
    EXPECT_EQ(r.command, "updateprofile");
    EXPECT_EQ(r.path, "/users.svc/Rest/updateprofile1");
    // An empty password keeps the account's.
    EXPECT_EQ(describe(r.body, {"email", "pass"}),
              "name=\"Zoe\" email=<zoe@example.org> pid=\"P-7\" pass=<> city=\"Bergen\" "
              "cont=\"Norway\"");
}

TEST_F(AccountRequests, TheSupportScreensBodiesMemberByMember) {
    director().pushScene(SupportScene::scene());
    frames(1);
    auto* support = runningScreen<SupportScene>();
    ASSERT_NE(support, nullptr);
    // Set after the screen was made, so the body below shows that the pid is read when the message
    // is sent.
    state().strPid = "P-7";
    support->feedbackBox->setText("More \"themes\"");
    support->sendMessageCallback(nullptr);
    Request r = only();
    EXPECT_EQ(r.command, "messagepost");
    EXPECT_EQ(r.path, "/Message.svc/Rest/message");
    EXPECT_EQ(describe(r.body),
              "game=\"123456\" type=2 thid=0 pid=\"P-7\" message=\"More \"themes\"\"");

    // Answers a list request with n equal items; only their number matters to the paging. The
    // comma goes before each item but the first.
    auto page = [&](int n) {
        std::string items;
        for (int i = 0; i < n; ++i) items += std::string(i ? "," : "") + R"({"msg":"m"})";
        reply("messages", R"({"status":"success","itemlist":[)" + items + "]}");
    };
    support->forumTabCallback(nullptr);
    r = only();
    EXPECT_EQ(r.command, "messages");
    EXPECT_EQ(r.path, "/Message.svc/Rest/messages");
    EXPECT_EQ(describe(r.body), "game=\"123456\" type=1 thid=0 pid=0 index=0 count=10");
    page(10);
    support->nextCallback(nullptr);
    EXPECT_EQ(describe(only().body), "game=\"123456\" type=1 thid=0 pid=0 index=10 count=10");
    page(5);
    support->nextCallback(nullptr);
    // The index moves on by the items received, not by the count asked for: 0 + 10 = 10, then 10 +
    // 5 = 15.
    EXPECT_EQ(describe(only().body), "game=\"123456\" type=1 thid=0 pid=0 index=15 count=10");
    // Less than one page from the start: 5 - 10 would be negative, and the request must ask for
    // index 0 instead.
    support->nStartIndex = 5;
    support->prevCallback(nullptr);
    EXPECT_EQ(describe(only().body), "game=\"123456\" type=1 thid=0 pid=0 index=0 count=10");

    support->postMessageCallback(nullptr);
    // The post form is itself a SupportScene, added as the last child of the screen. Its own
    // callback sends the text, as type 1 where feedback is type 2.
    auto* popup = dynamic_cast<SupportScene*>(support->getChildren().back().get());
    ASSERT_NE(popup, nullptr);
    popup->postBox->setText("Daub fast");
    popup->postMessageDlgCallback(nullptr);
    EXPECT_EQ(describe(only().body),
              "game=\"123456\" type=1 thid=0 pid=\"P-7\" message=\"Daub fast\"");
}

TEST_F(AccountRequests, NothingTypedIsInTheLogsInTheClear) {
    auto signUp = open(&LoginDialog::getSignupLayer);
    type(signUp->displayNameBox.get(), "Zoe");
    type(signUp->userBox.get(), "zoeuser");
    type(signUp->passwordBox.get(), "hunter2pw");
    type(signUp->emailBox.get(), "zoe@example.org");
    signUp->loginCallback(nullptr);
    // Makes sure the request was really sent; otherwise the log checks below could pass because
    // nothing had happened.
    ASSERT_EQ(received().size(), 1u);
    reply("account", R"({"status":"success"})");
    // The pid a login returns is what the service takes for the player: its reply and the
    // profile request that carries it are kept by their lengths only.
    auto login = openLogin();
    type(login->userBox.get(), "zoeuser");
    type(login->passwordBox.get(), "hunter2pw");
    login->editprofileCallback(nullptr);
    // Long enough not to turn up by chance in other logged text, as a short pid like "P-7" might.
    const std::string pid = "0123456789abcdef0123456789abcdef";
    reply("login", R"({"status":"success","pid":")" + pid + R"(","valid":"yes"})");
    // The login and the profile request that its reply set off, both since the last received().
    ASSERT_EQ(received().size(), 2u);
    for (const std::string& secret : {std::string("zoeuser"), std::string("hunter2pw"),
                                      std::string("zoe@example.org"), pid})
        expectKeptSecret(secret);
}

}  // namespace
