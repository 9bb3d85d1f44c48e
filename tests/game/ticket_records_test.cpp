/*
 * Checks the plain records behind a game: prize kinds, tickets with their cells, balls and ball
 * slots. Prize kinds are looked up by id or by server code, and both ways must lead to the same
 * fixed entry, from which new list items are made. Tickets come in two forms, chosen by
 * ticketDetails::localTicket at the time of create(): an offline one starts with empty rows, a
 * live one with blank cells already in place. The ownership test holds weak references past the
 * end of a block to show that ticket, cells and buttons do not keep each other alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menu.h"
#include "game/ticket_records.h"
#include "support/engine_fixture.h"

namespace {

using engine::Ref;
using engine::Weak;

using TicketRecords = testing_support::EngineTest;

// The server code is a field of its own and can differ from the picture stem: Safety Triangle has
// "safetytri" and Full House has "house". That is why both stems are among the codes that must be
// refused further down.
TEST_F(TicketRecords, PrizeKindsCarryTheirFixedValues) {
    struct Row {
        int id;
        const char* name;
        const char* sound;
        const char* stem;
        const char* code;
        int achievement;
    };
    const Row rows[] = {
        {1, "Line1", "firstlinesover.mp3", "line1", "line1", 18},
        {2, "Line2", "secondlinesover.mp3", "line2", "line2", 19},
        {3, "Line3", "thirdlinesover.mp3", "line3", "line3", 20},
        {4, "Early5", "earlyfiveover.mp3", "early5", "early5", 24},
        {5, "Early7", "earlysevenover.mp3", "early7", "early7", 25},
        {6, "Early10", "earlytenover.mp3", "early10", "early10", 26},
        {7, "Corner", "cornersover.mp3", "corner", "corner", 27},
        {8, "Safety Triangle", "safetytriangleover.mp3", "safetytriangle", "safetytri", 23},
        {9, "Center Column", "centercolumnsover.mp3", "centercolumn", "centercol", 22},
        {10, "Full House", "fullhousesover.mp3", "fullhouse", "house", 21},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const PrizeKind* k = callItem::kind(r.id);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->id, r.id);
        EXPECT_STREQ(k->name, r.name);
        EXPECT_STREQ(k->sound, r.sound);
        EXPECT_STREQ(k->serverCode, r.code);
        EXPECT_EQ(k->achievement, r.achievement);
        // Compares pointers, so both lookups must return the same entry and not two equal copies.
        EXPECT_EQ(callItem::kindByServerCode(r.code), k);

        auto item = callItem::createForKind(r.id, 25, 75);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->state, 0);
        EXPECT_EQ(item->name, r.name);
        EXPECT_EQ(item->type, r.id);
        EXPECT_EQ(item->count, 25);
        EXPECT_EQ(item->amount, 75);
        EXPECT_EQ(item->sound, r.sound);
        EXPECT_EQ(item->image, std::string(r.stem) + ".png");
        EXPECT_EQ(item->focusImage, std::string(r.stem) + "focus.png");
        EXPECT_EQ(item->disabledImage, std::string(r.stem) + "disable.png");
    }
    EXPECT_EQ(callItem::LINE1, 1);
    EXPECT_EQ(callItem::FULLHOUSE, 10);

    // Ids run from 1 to 10. Outside that range the lookup gives null and no item is created, so
    // callers have to check the result.
    for (int id : {0, 11, -1}) {
        EXPECT_EQ(callItem::kind(id), nullptr) << id;
        EXPECT_FALSE(callItem::createForKind(id, 1, 1)) << id;
    }
    // Codes match exactly: no other case, no display names, no ids.
    for (const char* code : {"", "House", "fullhouse", "Line1", "8", "safetytriangle"})
        EXPECT_EQ(callItem::kindByServerCode(code), nullptr) << code;

    // The order of rows is not the order of ids: Full House (10) comes fourth, right after the
    // three lines.
    EXPECT_EQ(callItem::tableOrder(), (std::array<int, 10>{1, 2, 3, 10, 4, 7, 5, 9, 6, 8}));
}

TEST_F(TicketRecords, OfflineTicketStartsEmptyAndLiveTicketWaitsWithBlankCells) {
    auto offline = ticketDetails::create();
    for (const auto& row : offline->rows) EXPECT_TRUE(row.empty());
    EXPECT_TRUE(offline->numbers.empty());
    EXPECT_TRUE(offline->prizeSlots.empty());
    EXPECT_TRUE(offline->prizes.empty());
    EXPECT_TRUE(offline->bButtonsHidden);
    EXPECT_FALSE(offline->bClosed);
    EXPECT_FALSE(offline->bCompleted);
    EXPECT_EQ(offline->ticketNo, 0);
    // The number map is still empty, so even 0 is absent here, while a live ticket has it through
    // its blank cells.
    EXPECT_FALSE(offline->isNumberPresent(0));

    ticketDetails::localTicket = 0;
    auto live = ticketDetails::create();
    ASSERT_EQ(live->prizeSlots.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // A slot takes its type from the table order, so slot 3 stands for Full House, not for id
        // 4.
        EXPECT_EQ(live->prizeSlots[i]->index, i);
        EXPECT_EQ(live->prizeSlots[i]->type, callItem::tableOrder()[i]);
    }
    for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(live->rows[r].size(), 9u);
        for (const auto& c : live->rows[r]) {
            EXPECT_EQ(c->number, 0);
            EXPECT_FALSE(c->bFree);
            EXPECT_FALSE(c->bMarked);
            EXPECT_EQ(c->hiddenType, -1);
            EXPECT_EQ(c->row, r + 1);
            EXPECT_EQ(c->ticket.get(), live.get());
        }
    }
    // Every blank cell went under "0"; the last one written stays there.
    ASSERT_EQ(live->numbers.size(), 1u);
    // Cells are filled row by row, so the last of the 27 is the third row's ninth.
    EXPECT_EQ(live->numbers.at("0").get(), live->rows[2][8].get());
    EXPECT_TRUE(live->isNumberPresent(0));
    EXPECT_FALSE(live->isNumberPresent(1));
    EXPECT_TRUE(live->prizes.empty());

    EXPECT_EQ(live->cellAt(2, 8), live->rows[2][8].get());
    // Each pair lies one step outside rows 0 to 2 or columns 0 to 8. cellAt answers null there
    // instead of indexing past the end.
    for (auto [r, c] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 9}}) EXPECT_EQ(live->cellAt(r, c), nullptr);
}

TEST_F(TicketRecords, ReleasingATicketReleasesItsCellsThoughTheirButtonsPointBack) {
    // A cell button's user object is its cell; the cell must not own the button back.
    ticketDetails::localTicket = 0;
    // Declared outside the block so that they can be asked after the strong references in it have
    // gone.
    Weak<cell> first, last;
    Weak<engine::MenuItemSprite> button;
    {
        auto scene = startScene();
        auto ticket = ticketDetails::create();
        auto menu = engine::Menu::create();
        scene->addChild(menu);
        auto item = engine::MenuItemImage::create("tile2.png", "tile1.png", "cellgreen.png", nullptr);
        item->setUserObject(ticket->rows[0][0].get());
        // This link has to stay weak: the button already refers to the cell through its user
        // object, and two strong links would form a cycle.
        ticket->rows[0][0]->button.reset(item.get());
        menu->addChild(item);
        ticket->prizes["1"] = prizeDetails::create(callItem::LINE1);
        first.reset(ticket->rows[0][0].get());
        last.reset(ticket->rows[2][8].get());
        button.reset(item.get());
        // The scene would otherwise hold the menu, and with it the button, for as long as the
        // scene itself lives.
        menu->removeFromParent();
    }
    EXPECT_FALSE(button);
    EXPECT_FALSE(first);
    // This cell is also held by the "0" entry of the number map, so its release shows that the map
    // has gone too.
    EXPECT_FALSE(last);
}

TEST_F(TicketRecords, BallsHaveColourGroupsAndVoiceFiles) {
    struct Case {
        int number;
        int colour;
    };
    // First and last number of each block of fifteen. The groups fit (number - 1) / 15 % 5 + 1: 75
    // gives 4 + 1 = 5, and 76 wraps round to 1.
    const Case cases[] = {{1, 1},  {15, 1}, {16, 2}, {30, 2}, {31, 3}, {45, 3},
                          {46, 4}, {60, 4}, {61, 5}, {75, 5}, {76, 1}, {90, 1}};
    for (const auto& c : cases) {
        auto ball = ballDetails::create(c.number, "sfx/");
        ASSERT_TRUE(ball) << c.number;
        EXPECT_EQ(ball->number, c.number);
        EXPECT_EQ(ball->colour, c.colour) << c.number;
        EXPECT_EQ(ball->bDrawn, 0);
        EXPECT_FALSE(ball->bCharged);
        // The prefix is put in front as it is, so it must bring its own slash.
        EXPECT_EQ(ball->strSound, "sfx/s" + std::to_string(c.number) + ".mp3");
    }
    // Just below and just above the valid range of 1 to 90, where create returns null.
    EXPECT_FALSE(ballDetails::create(0, "sfx/"));
    EXPECT_FALSE(ballDetails::create(91, "sfx/"));

    auto slot = ballInfo::create();
    EXPECT_EQ(slot->bShown, 0);
    EXPECT_FALSE(slot->ball);
}

}  // namespace
