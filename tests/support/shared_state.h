#pragma once
// Every singleton and static of the engine and the game back to how a run starts, and the links
// between the subsystems filled as at launch. The engine fixture runs it before and after each
// test; each subsystem resets its own statics through one function of its own, which this calls.

namespace testing_support {

void resetSharedState();

}  // namespace testing_support
