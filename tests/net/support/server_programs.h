#pragma once
// Every stand-in server program as scripts/play runs it: from the settings file the set-up writes,
// with what the tests change (free ports, files of their own instead of those of play).

#include <filesystem>
#include <string>
#include <vector>

#include "net/support/server_process.h"

namespace nuvora::testing {

struct ServerProgram {
    const char* name;
    std::string path;
    const char* settingsFile;  // in the set-up's net folder
    std::vector<std::string> overrides;
    size_t ports;      // announced
    size_t tlsPorts;   // the first ones; the rest speak plain HTTP
    const char* own;   // a setting only this program has
    std::string okTarget;  // an HTTP server's: a GET it answers with 200

    // The arguments that start it: the settings file, the overrides, then `more`.
    std::vector<std::string> args(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> all = {"--settings", netFile(settingsFile)};
        all.insert(all.end(), overrides.begin(), overrides.end());
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
};

// Their files go under `dir`.
inline std::vector<ServerProgram> serverPrograms(const std::filesystem::path& dir) {
    return {
        {"game server", gameServerProgram(), "game-server.conf", {"--port", "0"}, 1, 1, "--access_key", ""},
        {"upload server", uploadServerProgram(), "upload-server.conf",
         {"--port", "0", "--dir", (dir / "uploads").string()}, 1, 1, "--max_bytes", "/uploads/user.png"},
        {"chat server", chatServerProgram(), "chat-server.conf", {"--port", "0", "--port_mode1", "0"}, 2, 2,
         "--join_timeout", ""},
        {"web service", webServiceProgram(), "web-server.conf",
         {"--port", "0", "--landing_port", "0", "--database", (dir / "web.sqlite3").string(), "--outbox",
          (dir / "outbox").string(), "--log", (dir / "web.log").string()},
         2, 1, "--pwhash_kib", "/nuvora.aspx?key=0123456789abcdef"},
    };
}

}  // namespace nuvora::testing
