#pragma once
// The tag of a ticket's call and claim buttons: the ticket's index times 20 plus the prize kind
// (0 for the call button). Packed when a ticket layer is built and unpacked by the handlers.

struct ClaimTag {
    static constexpr int kPerTicket = 20;

    int ticket = 0;  // index into the screen's tickets
    int kind = 0;    // callItem::LINE1 to callItem::FULLHOUSE; 0 for the call button

    // Unpacked by / and %, so that a negative tag gives ticket 0 from -19 to -1 and a negative
    // ticket below that, as the handlers have always read it.
    static constexpr ClaimTag of(int tag) { return {tag / kPerTicket, tag % kPerTicket}; }
    constexpr int value() const { return ticket * kPerTicket + kind; }
};
