#pragma once
// The statics of the application frame back to how a run starts: the player state's instance
// dropped, its build and deployment values, the sound switches, the settings of the run, and the
// Java bridge's call watcher and chat test unset. Each class keeps its own beside their
// definitions; this resets them all.

void resetAppStatics();
