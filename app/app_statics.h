#pragma once
// The statics of the application frame back to how a run starts: the player state's instance
// dropped, the build and deployment values, the sound switches, the settings of the run, and
// the Java bridge's watcher and chat test unset. For tests, which run many games in one process.

void resetAppStatics();
