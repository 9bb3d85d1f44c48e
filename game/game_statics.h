#pragma once
// The values of the ticket game that live for the whole run and pass from screen to screen: the
// mode and the ticket count of the next game, its simulated players and its hidden bonus game
// (ticketDetails::localTicket and hiddenBonusGame, TicketSelectionLayer::nTickets,
// BingoMain::onlinePlayers). Each is a static of its class that names a member of one struct in
// game_statics.cpp, where it gets its start value once.

// Every one of them back to its start value, and the ticket game's link tables empty (filled
// again by launch::linkScreens), as when the run began.
void resetGameStatics();
