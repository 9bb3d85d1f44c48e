// The live ticket's record as the store keeps it: the text it is written as, and that it reads
// back whole, whatever the server's ids hold.

#include <gtest/gtest.h>

#include <string>

#include "engine/store.h"
#include "live/live_ticket_record.h"
#include "support/engine_fixture.h"

namespace {

class TicketRecordTest : public testing_support::EngineTest {};

TEST_F(TicketRecordTest, IsStoredAsCompactJsonAndReadsBackWhole) {
    struct Case {
        LiveTicketRecord record;
        const char* stored;
    };
    const Case cases[] = {
        {{}, R"({"game_id":"","ticket_id":"","nums":[],"nt":[]})"},
        {{"g1", "t-1", {"3", "88"}, {3, 88, 21}},
         R"({"game_id":"g1","ticket_id":"t-1","nums":["3","88"],"nt":[3,88,21]})"},
        // Quotes, back slashes, control characters and UTF-8 in the ids are escaped as JSON.
        {{"a\"b\\c", std::string("t\n\t\x01\0z", 6), {"é"}, {}},
         "{\"game_id\":\"a\\\"b\\\\c\",\"ticket_id\":\"t\\n\\t\\u0001\\u0000z\",\"nums\":[\"é\"],\"nt\":[]}"},
    };
    for (const Case& c : cases) {
        c.record.save();
        EXPECT_EQ(engine::KeyValueStore::shared().getString(LiveTicketRecord::kKey), c.stored);
        const LiveTicketRecord back = LiveTicketRecord::load();
        EXPECT_EQ(back.gameId, c.record.gameId);
        EXPECT_EQ(back.ticketId, c.record.ticketId);
        EXPECT_EQ(back.nums, c.record.nums);
        EXPECT_EQ(back.daubs, c.record.daubs);
    }
}

}  // namespace
