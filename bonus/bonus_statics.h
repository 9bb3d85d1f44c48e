#pragma once
// The values of the bonus games that live for the whole run: whether the spin purchase dialog is
// open over the wheel or the scratch card and whether the roulette's pay table is
// (FortuneWheelScene::buyDialogShown, NewGamescene::bPopupShown). Each is a static of its class
// that names a member of one struct in bonus_statics.cpp, where it gets its start value once.

// Every one of them back to its start value, as when the run began.
void resetBonusStatics();
