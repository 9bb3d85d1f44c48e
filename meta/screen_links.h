#pragma once
// Screens reach screens of other subsystems through link tables, filled once at launch here, so
// that no screen includes the whole game.

void registerScreenLinks();
