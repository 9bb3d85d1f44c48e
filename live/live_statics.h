#pragma once
// The statics of the live game and its chat back to how a run starts: what the menu and the table
// list hand the round, the settings screen's launch modes, the chat's lines and counters, and the
// chat server's address. Each class keeps its own beside their definitions; this resets them all.

void resetLiveStatics();
