#pragma once
// The account dialog and the support screen without a Java side: every cipher call answers "",
// requests are seen in the event log (command and path; bodies only by their length), and the
// web service's replies are posted as the bridge posts them.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/game_data.h"
#include "app/java_callbacks.h"
#include "engine/edit_box.h"
#include "engine/event_log.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/testing/scene_query.h"
#include "support/java_calls.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace account_test {

// A request as the event log keeps it.
struct Sent {
    std::string command;
    std::string path;
    bool operator==(const Sent&) const = default;
};
inline void PrintTo(const Sent& s, std::ostream* os) { *os << s.command << " " << s.path; }

inline const Sent kLogin{"login", "/users.svc/Rest/valid1"};
inline const Sent kPasswordNotice{"pwdreset", "/users.svc/Rest/password1"};
inline const Sent kSignUp{"account", "/users.svc/Rest/account1"};
inline const Sent kProfile{"profile", "/users.svc/Rest/profile1"};
inline const Sent kUpdate{"updateprofile", "/users.svc/Rest/updateprofile1"};
inline const Sent kPage{"messages", "/Message.svc/Rest/messages"};
inline const Sent kPost{"messagepost", "/Message.svc/Rest/message"};

class AccountTest : public testing_support::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::setLogToStderr(false);
        ASSERT_TRUE(store.open("nuvora-account-"));
        engine::EventLog::shared().clear();
    }

    static gameData& state() { return *gameData::getData(); }

    // The web-service requests since the last call, in order.
    std::vector<Sent> sent() {
        std::vector<Sent> out;
        const auto events = engine::EventLog::shared().events();
        for (size_t i = seen_; i < events.size(); ++i) {
            const engine::Event& e = events[i];
            if (e.kind != "java" || e.fields.empty() || e.fields[0].second != "ExecuteRequest")
                continue;
            std::string command, path;
            for (const auto& [k, v] : e.fields) {
                if (k == "arg1") path = v;
                if (k == "arg3") command = v;
            }
            out.push_back({command, path});
        }
        seen_ = events.size();
        return out;
    }
    // The Java methods called since the start, by name.
    static size_t javaCalls(const std::string& method) {
        return testing_support::javaCalls(method).size();
    }
    // `secret` is neither in the game's log nor anywhere in the event log.
    void expectKeptSecret(const std::string& secret) const {
        EXPECT_FALSE(logged.contains(secret)) << secret;
        for (const engine::Event& e : engine::EventLog::shared().events())
            EXPECT_EQ(engine::EventLog::toJson(e).find(secret), std::string::npos)
                << engine::EventLog::toJson(e);
    }

    // A reply of the web service as the Java side hands it over, heard at the next frame.
    static void reply(const std::string& command, const std::string& body) {
        javaCallbacks::httpResponse(command, body);
        frames(1);
    }

    // Taps the topmost shown node showing `text` (a caption taps its button).
    static void tapText(const std::string& text) {
        auto found = engine::testing::findShown(engine::testing::Match::Text, text, true);
        ASSERT_FALSE(found.empty()) << "nothing shows " << text;
        director().tap(engine::testing::hitPoint(found.back()));
    }
    static bool shows(const std::string& text) {
        return !engine::testing::findShown(engine::testing::Match::Text, text, false).empty();
    }
    // Types into a box as a player does: a tap on it, the text, and the return key.
    static void type(engine::EditBox* box, const std::string& text) {
        ASSERT_NE(box, nullptr);
        director().tap(engine::testing::hitPoint(box));
        ASSERT_TRUE(box->isEditing()) << "the tap did not reach the box";
        box->insertText(text);
        box->pressReturn();
    }

    testing_support::TempStore store;
    engine::LogCapture logged;

private:
    size_t seen_ = 0;
};

}  // namespace account_test
