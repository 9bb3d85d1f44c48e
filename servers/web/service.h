#pragma once
// The web service's commands: each a JSON body POSTed to its path, answered with a JSON object
// whose "status" is "success" or "failure" (with "error", a text the game shows). Only what is
// not a command at all gets an HTTP error: an unknown path (404), another method (405), a body
// that is not a JSON object (400). Also the referral landing page, a GET that counts installs.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "servers/web/field_cipher.h"
#include "servers/web/passwords.h"
#include "servers/web/store.h"

namespace nuvora::web_service {

struct ServiceOptions {
    std::string outbox;           // folder of the password-reset notices
    int64_t perReferral = 5;      // bonus for each install through a player's link
    int64_t bonusType = 1;        // 1 coins, 2 tickets, 3 gems, 4 keys, 5 boosters
    int64_t resetMinutes = 60;    // how long a reset token stays good
    int64_t maxPage = 50;         // most forum messages a page
};

struct Reply {
    int status = 200;
    std::string body;
    const char* contentType = "application/json";
};

// {"status":"failure","error":why}.
Reply refusal(const std::string& why, int status = 200);

// One line a request on the service's log, with the time. Account commands log their name,
// status and sizes only, never their bodies.
class ServiceLog {
public:
    explicit ServiceLog(std::FILE* out) : out_(out) {}
    void write(const std::string& line);

private:
    std::FILE* out_;
    std::mutex mutex_;
};

class WebService {
public:
    WebService(Store& store, const FieldCipher& cipher, const PasswordHasher& hasher, ServiceOptions options,
               ServiceLog& log)
        : store_(store), cipher_(cipher), hasher_(hasher), options_(std::move(options)), log_(log) {}

    // A request of `method` for `target` (path and query). The landing page alone when
    // `landingOnly` (the plain-HTTP listener).
    Reply handle(const std::string& method, const std::string& target, const std::string& body,
                 bool landingOnly = false);

    static constexpr const char* kLandingPath = "/nuvora.aspx";

private:
    using Value = rapidjson::Value;
    struct Command;
    static const Command* findCommand(const std::string& path);

    Reply landing(const std::string& query);

    Reply referralKey(const Value& in, std::string& note);
    Reply referralBonus(const Value& in, std::string& note);
    Reply login(const Value& in, std::string& note);
    Reply passwordNotice(const Value& in, std::string& note);
    Reply resetPassword(const Value& in, std::string& note);
    Reply signUp(const Value& in, std::string& note);
    Reply profile(const Value& in, std::string& note);
    Reply updateProfile(const Value& in, std::string& note);
    Reply messages(const Value& in, std::string& note);
    Reply postMessage(const Value& in, std::string& note);

    bool writeNotice(const std::string& user, const std::string& token, int64_t expires);

    Store& store_;
    const FieldCipher& cipher_;
    const PasswordHasher& hasher_;
    ServiceOptions options_;
    ServiceLog& log_;
};

// The value of `name` in a URL query ("a=1&key=K"), percent-decoded; nothing when it is
// missing or its escapes are malformed.
std::optional<std::string> queryParameter(const std::string& query, const std::string& name);

}  // namespace nuvora::web_service
