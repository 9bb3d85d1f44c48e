#include "engine/testing/harness.h"

namespace engine::testing {

// Where the run meets the engine's store, clock, random and edit boxes. A hook left unset makes
// the run go without that piece: no store to open or dump, no seeding, real time, no typing.
HarnessHooks engineHooks() {
    HarnessHooks h;
    return h;
}

}  // namespace engine::testing
