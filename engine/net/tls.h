#pragma once
// Trust settings shared by the engine's network clients.

#include <string>

namespace engine::net {

struct TlsSettings {
    // PEM file of extra trust anchors, added to the system's store (e.g. a stand-in server's own
    // certificate). Empty: the system's store only.
    std::string caFile;
    // Off only for local experiments: the peer is then not authenticated at all.
    bool verifyPeer = true;
};

}  // namespace engine::net
