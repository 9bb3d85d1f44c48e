#pragma once
// The load scenarios, each against a fresh server of its own; each prints its figures and returns
// the program's exit status (0 when it ran through, 1 when it could not).

#include "servers/load/load_run.h"

namespace nuvora::load {

// `players` players registered, then seated at one table at once: until every join is answered
// and every player's panel lists everyone.
int seatPlayers(const LoadOptions& o);
// Eight players at a table; `rounds` claims and chat lines one after another: until the claimant
// has its verdict, until the sender and the last player have the line.
int tableLatency(const LoadOptions& o);
// `clients` chat clients in a room, each sending `lines` lines at once: until every client has
// every line, and who was dropped.
int chatFlood(const LoadOptions& o);
// `connections` TLS connections to the upload server that send nothing: its memory before, with
// them, and after they have gone.
int idleUploads(const LoadOptions& o);

}  // namespace nuvora::load
