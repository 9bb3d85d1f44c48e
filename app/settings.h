#pragma once
// Deployment configuration: where the servers are and the keys this build hands out.
//
// Read at launch, in layers, each member taken from the last layer that has it:
//   1. the built-in defaults below (this machine; no keys),
//   2. "config/nuvora.default.json", looked up through the engine's search paths (shipped),
//   3. "nuvora.json" in the data folder (the engine's writable path), for a deployment.
// Each file is one JSON object whose string members are named as in kMembers; a member that
// is missing or not a string keeps the value of the layer below. Key values are never logged.

#include <string>

struct AppSettings {
    std::string gameServerHost = "127.0.0.1";     // game server, "wss://" + host + ":" + port
    std::string gameServerPort = "9005";          // another only for a stand-in beside others
    std::string gameServerAccessKey;              // "key" of the game server's requests
    std::string supportId = "000000";             // this game's id at the support service
    std::string packageId = "com.qv.zk";          // store package id, for rating and sharing
    std::string keyModulus;                       // key pair of the Java side's cipher
    std::string keyExponent;
    std::string uploadServer = "https://127.0.0.1:9006";  // scheme, host and port, no slash
    std::string tlsCaFile;                        // extra CA file the TLS clients trust ("": none)
    std::string chatHost = "127.0.0.1";
    std::string referralHost = "localhost";       // host of the shared referral link

    static constexpr const char* kDefaultFile = "config/nuvora.default.json";
    static constexpr const char* kDeploymentFile = "nuvora.json";

    // The settings of this run.
    static AppSettings& shared();
    // The settings of this run back to the built-in defaults.
    static void resetShared();

    // Applies the members of one JSON file on top of these values. False (logged) when the file
    // cannot be read or is not a JSON object; the values are then unchanged.
    bool applyFile(const std::string& path);
    // Applies JSON text; false when it is not a JSON object.
    bool applyJson(const std::string& text);
    // Built-in defaults, then the two files that exist; returns the settings of this run.
    static AppSettings& loadAtLaunch();

    // "wss://" + host + ":" + port (9005 unless the deployment says otherwise).
    std::string serverUrl() const;
};
