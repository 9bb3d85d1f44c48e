#include "engine/clock.h"
#include "engine/edit_box.h"
#include "engine/net/websocket.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/harness.h"

namespace engine::testing {

// Where the run meets the engine's store, clock, random and edit boxes. The director moves the
// clock itself every frame, so advanceClock stays unset. While a WebSocket client is under way
// the frames keep real-time pace.
HarnessHooks engineHooks() {
    HarnessHooks h;
    h.openStore = [](const std::string& dataDir) {
        return KeyValueStore::shared().open(dataDir + "/store.sqlite3");
    };
    h.dumpStore = [] { return KeyValueStore::shared().dumpJson(); };
    h.seedRandom = [](uint64_t seed) { Random::shared().seed(seed); };
    h.setVirtualTime = [](int64_t epoch) { Clock::shared().setVirtual(epoch); };
    h.catchUpClock = [](double seconds) { Clock::shared().advance(seconds); };
    h.typeText = [](const std::string& text) {
        EditBox* box = EditBox::focused();
        if (box) box->insertText(text);
        return box != nullptr;
    };
    h.pressReturn = [] {
        EditBox* box = EditBox::focused();
        if (box) box->pressReturn();
        return box != nullptr;
    };
    // A server on the other end of a connection runs on real time: so do the frames meanwhile.
    h.keepRealTime = [] { return net::WebSocket::activeClients() > 0; };
    return h;
}

}  // namespace engine::testing
