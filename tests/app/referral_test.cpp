// The referral requests of the player state and its handler of their replies, as the bridge
// delivers them: the reply handed over by the HTTP callback, posted at the next frame.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/java_callbacks.h"
#include "engine/log.h"
#include "engine/store.h"
#include "support/engine_fixture.h"
#include "support/java_calls.h"
#include "support/notification_recorder.h"
#include "support/temp_store.h"

namespace {

using engine::KeyValueStore;
using Lines = std::vector<std::string>;

// Each test gets its own store, a log capture and a recorder that listens for referralAvailable
// alone, so other notifications never show up in heard. A test hands in a reply, lets one frame
// run, then reads the player state, the store, the recorder or the log.
class ReferralTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    engine::LogCapture logged;
    engine::Ref<testing_support::NotificationRecorder> heard;

    void SetUp() override {
        EngineTest::SetUp();
        engine::setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-referral-"));
        // Fetched after the temporary store is open and before any reply is posted; the result
        // itself is not needed here.
        gameData::getData();
        heard = engine::create<testing_support::NotificationRecorder>(
            std::vector<std::string>{"referralAvailable"});
    }
    void TearDown() override {
        // The recorder is released while the engine fixture is still up.
        heard.reset();
        EngineTest::TearDown();
    }

    static gameData& data() { return *gameData::getData(); }
    static KeyValueStore& store() { return KeyValueStore::shared(); }
    // A reply as the Java side hands it over.
    static void reply(const std::string& command, const std::string& body) {
        // This only queues the reply. Without the frame that follows, the handler would not have
        // run when the test looks.
        javaCallbacks::httpResponse(command, body);
        frames(1);
    }
};

TEST_F(ReferralTest, RequestsGoToTheirPathsWithTheirBodies) {
    // Has to exist before the requests are made, as it records the calls that go out to Java.
    testing_support::JavaCallRecorder java;
    data().getReferralKey("bingo");
    // The key is U, a quote, 1 and a line break. The expected body is a raw literal, so it holds
    // the two-character escapes \" and \n.
    data().getReferralBonus("bingo", "U\"1\n");
    // Path, body, command.
    EXPECT_EQ(java.calls("ExecuteRequest"), (std::vector<Lines>{
                              {"/users.svc/Rest/key", R"({"game":"bingo"})", "referralKey"},
                              // Escaped as JSON; the bridge drops only raw line breaks.
                              {"/users.svc/Rest/bonus", R"({"game":"bingo","key":"U\"1\n"})",
                               "referralbonus"},
                          }));
}

TEST_F(ReferralTest, AKeyReplyStoresKeyUidAndTermsAtOnce) {
    data().nReferralBonus = 4;  // pending, not yet saved
    reply("referralKey",
          R"({"status":"success","key":"0123abcd","uid":"U-1","type":3,"perreferral":7})");
    EXPECT_EQ(data().strReferralKey, "0123abcd");
    EXPECT_EQ(data().strReferralUid, "U-1");
    EXPECT_EQ(data().nBonusType, 3);
    EXPECT_EQ(data().nPerReferralBonus, 7);
    // Without any save, as a new run reads them.
    ASSERT_TRUE(tempStore.reopen());
    EXPECT_EQ(store().getString("referralkey"), "0123abcd");
    EXPECT_EQ(store().getString("referraluid"), "U-1");
    EXPECT_EQ(store().getInt("bonustype"), 3);
    EXPECT_EQ(store().getInt("perReferralBonus"), 7);
    // The 4 existed only in memory before the reply, so finding it after the reopen shows that the
    // key reply saved the pending bonus along with its own fields.
    EXPECT_EQ(store().getInt("referralbonus"), 4);
    // A key reply announces nothing, even though a bonus is pending.
    EXPECT_TRUE(heard->lines().empty());
}

// Outside input: a member that is missing or of another type takes its default.
TEST_F(ReferralTest, KeyReplyMembersOfTheWrongTypeTakeTheirDefaults) {
    // Strings default to empty and both numbers to 1. Numbers must be whole and fit an int: 7.5
    // and "3" are refused, and 4294967296, which is 2 to the power 32, gives 1 and not the 0 that
    // cutting it to 32 bits would give.
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"missing", R"({"status":"success"})"},
        {"wrong types", R"({"status":"success","key":17,"uid":["U"],"type":"3","perreferral":7.5})"},
        {"null and objects", R"({"status":"success","key":null,"uid":{},"type":null,"perreferral":{}})"},
        {"out of int range", R"({"status":"success","type":4294967296,"perreferral":-9999999999})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Old values are put in first, so the empty strings below show an overwrite and not a
        // field that was never touched.
        data().strReferralKey = "old";
        data().strReferralUid = "old";
        reply("referralKey", c.body);
        EXPECT_EQ(data().strReferralKey, "");
        EXPECT_EQ(data().strReferralUid, "");
        EXPECT_EQ(data().nBonusType, 1);
        EXPECT_EQ(data().nPerReferralBonus, 1);
        // The "unset" fallback tells a stored empty key from one that was not stored.
        EXPECT_EQ(store().getString("referralkey", "unset"), "") << "asked again at the next start";
    }
}

TEST_F(ReferralTest, OnlySuccessfulReferralRepliesChangeAnything) {
    // The first group is refused by content: wrong case or type of status, no status, not an
    // object, not JSON, or text after the closing brace. The last three rows succeed but carry a
    // command the referral handler does not act on.
    const struct {
        const char* command;
        const char* body;
    } cases[] = {
        {"referralKey", R"({"status":"Success","key":"K","uid":"U"})"},
        {"referralKey", R"({"status":"failure","error":"x","key":"K","uid":"U"})"},
        {"referralKey", R"({"key":"K","uid":"U"})"},
        {"referralKey", R"({"status":1,"key":"K","uid":"U"})"},
        {"referralKey", R"(["success"])"},
        {"referralKey", "not json"},
        {"referralKey", R"({"status":"success","key":"K","uid":"U"} trailing)"},
        {"referralbonus", R"({"status":"failed","bonus":5})"},
        {"appsettings", R"({"status":"success","key":"K","uid":"U","bonus":5})"},
        {"login", R"({"status":"success","key":"K","uid":"U","bonus":5})"},
        {"", R"({"status":"success","key":"K","uid":"U","bonus":5})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.body);
        reply(c.command, c.body);
        EXPECT_EQ(data().strReferralKey, "");
        EXPECT_EQ(data().nReferralBonus, 0);
        EXPECT_EQ(data().nBonusType, 1);
        // 5 is the value before any reply, while a handled reply without this member would set 1.
        // This line therefore notices a reply that was wrongly accepted, which nBonusType, 1 in
        // both cases, cannot.
        EXPECT_EQ(data().nPerReferralBonus, 5);
        EXPECT_FALSE(store().has("referralkey"));
        EXPECT_FALSE(store().has("bonustype"));
    }
    EXPECT_TRUE(heard->lines().empty());
}

TEST_F(ReferralTest, ABonusReplyIsStoredAndAnnouncedOnlyWhenSomethingIsPending) {
    // Whole numbers from 1 to 10000 become pending. Above that the bonus is dropped, not cut down
    // to the limit: 10001 gives 0.
    const struct {
        const char* name;
        const char* bonus;
        int pending;
        bool announced;
    } cases[] = {
        {"three", "3", 3, true},
        {"nothing", "0", 0, false},
        {"the most at once", "10000", 10000, true},
        {"above the cap", "10001", 0, false},
        {"huge", "2147483647", 0, false},
        {"negative", "-5", 0, false},
        {"text", "\"5\"", 0, false},
        {"fraction", "2.5", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tempStore.reopen());
        // Removes what an earlier row saved, so that the -1 fallback below really means this row
        // stored no bonus.
        store().remove("referralbonus");
        heard->clear();
        // The bonus is spliced in as raw JSON text, which lets a row supply a quoted string or a
        // fraction as well as a number.
        reply("referralbonus", std::string(R"({"status":"success","bonus":)") + c.bonus +
                                   R"(,"type":5,"perreferral":2,"count":1})");
        // A refused bonus also clears the earlier count: the row after the pending 10000 expects
        // 0.
        EXPECT_EQ(data().nReferralBonus, c.pending);
        EXPECT_EQ(heard->lines(), c.announced ? Lines{"referralAvailable="} : Lines{});
        // The terms are stored at once either way, the bonus only when one is pending.
        ASSERT_TRUE(tempStore.reopen());
        EXPECT_EQ(store().getInt("bonustype"), 5);
        EXPECT_EQ(store().getInt("perReferralBonus"), 2);
        EXPECT_EQ(store().getInt("referralbonus", -1), c.announced ? c.pending : -1);
    }
}

TEST_F(ReferralTest, ABonusReplyWithoutTermsTakesTheDefaults) {
    // Neither the default nor a value in the reply, so the 1 below shows that absent terms
    // overwrite the old ones.
    data().nBonusType = 4;
    reply("referralbonus", R"({"status":"success","bonus":2})");
    EXPECT_EQ(data().nReferralBonus, 2);
    EXPECT_EQ(data().nBonusType, 1);
    EXPECT_EQ(data().nPerReferralBonus, 1);
}

// Every reply reaches the handler, the account's too: it logs the command and the length only.
TEST_F(ReferralTest, RepliesAreLoggedByCommandAndLengthAndNeverAsFormats) {
    // Holds %s and %n, so logging the body as a format string would misread its arguments or write
    // through one.
    const std::string secret = R"({"status":"success","pid":"p-SECRET","email":"me@x %s %n"})";
    reply("profile", secret);
    EXPECT_TRUE(logged.contains("command profile"));
    EXPECT_TRUE(logged.contains("strData length " + std::to_string(secret.size())));
    reply("referralKey", R"({"status":"success","key":"k%n%s","uid":"UID-SECRET"})");
    EXPECT_TRUE(logged.contains("referralKey k%n%s"));
    // "UID-SECRET" has ten characters; the uid appears only as that length, while the key is
    // logged in full with its percent signs intact.
    EXPECT_TRUE(logged.contains("referralUID length 10"));
    // Goes over the captured lines of both replies, so a leak from either one fails.
    for (const auto& line : logged.lines()) {
        EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("me@x"), std::string::npos) << line.text;
    }
}

}  // namespace
