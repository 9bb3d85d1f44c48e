#include "game/ticket_records.h"

#include <cstdio>

namespace {

// By id - 1.
const PrizeKind kKinds[10] = {
    {callItem::LINE1, "Line1", "firstlinesover.mp3", "line1", "line1", 18},
    {callItem::LINE2, "Line2", "secondlinesover.mp3", "line2", "line2", 19},
    {callItem::LINE3, "Line3", "thirdlinesover.mp3", "line3", "line3", 20},
    {callItem::EARLY5, "Early5", "earlyfiveover.mp3", "early5", "early5", 24},
    {callItem::EARLY7, "Early7", "earlysevenover.mp3", "early7", "early7", 25},
    {callItem::EARLY10, "Early10", "earlytenover.mp3", "early10", "early10", 26},
    {callItem::CORNER, "Corner", "cornersover.mp3", "corner", "corner", 27},
    {callItem::SAFETY_TRIANGLE, "Safety Triangle", "safetytriangleover.mp3", "safetytriangle",
     "safetytri", 23},
    {callItem::CENTER_COLUMN, "Center Column", "centercolumnsover.mp3", "centercolumn",
     "centercol", 22},
    {callItem::FULLHOUSE, "Full House", "fullhousesover.mp3", "fullhouse", "house", 21},
};

// The position here becomes detailsButton::index: FULLHOUSE, id 10, gets index 3.
const std::array<int, 10> kTableOrder = {
    callItem::LINE1,  callItem::LINE2,   callItem::LINE3,         callItem::FULLHOUSE,
    callItem::EARLY5, callItem::CORNER,  callItem::EARLY7,        callItem::CENTER_COLUMN,
    callItem::EARLY10, callItem::SAFETY_TRIANGLE,
};

}  // namespace

// ---- ticketDetails -------------------------------------------------------------------------

bool ticketDetails::init() {
    if (localTicket == 1) return true;
    for (size_t i = 0; i < kTableOrder.size(); ++i)
        prizeSlots.push_back(detailsButton::create(kTableOrder[i], static_cast<int>(i)));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 9; ++c) {
            // A blank keeps bFree false, so isEmpty() is false for it although its number is 0.
            auto blank = cell::create();
            blank->row = r + 1;
            addCell(r, blank);
        }
    }
    return true;
}

engine::Ref<ticketDetails> ticketDetails::createDealtBy(bool onDevice) {
    // init takes no argument and reads the static flag, so the flag is swapped around create() and
    // then put back.
    const int saved = localTicket;
    localTicket = onDevice ? 1 : 0;
    auto ticket = create();
    localTicket = saved;
    return ticket;
}

void ticketDetails::addCell(int rowIndex, engine::Ref<cell> c) {
    c->ticket.reset(this);
    // Room at once for a row's nine cells, and for the ticket's 15 numbers and the "0" of its
    // empty cells.
    if (numbers.empty()) numbers.reserve(16);
    numbers[engine::intKey(c->number)] = c;
    if (rows[rowIndex].empty()) rows[rowIndex].reserve(9);
    const size_t column = rows[rowIndex].size();
    if (c->number >= 1 && c->number <= 90 && column < 9)
        dealtAt_[static_cast<size_t>(c->number)] = static_cast<int8_t>(rowIndex * 9 + static_cast<int>(column));
    rows[rowIndex].push_back(std::move(c));
}

cell* ticketDetails::dealtCell(int n) const {
    const int at = dealtPlace(n);
    return at >= 0 ? cellAt(at / 9, at % 9) : nullptr;
}

int ticketDetails::dealtPlace(int n) const {
    if (n < 1 || n > 90) return -1;
    const int at = dealtAt_[static_cast<size_t>(n)];
    const cell* c = at >= 0 ? cellAt(at / 9, at % 9) : nullptr;
    return c && c->number == n ? at : -1;
}

bool ticketDetails::isNumberPresent(int n) const {
    for (const auto& row : rows)
        for (const auto& c : row)
            if (c->number == n) return true;
    return false;
}

// Also null for a valid position on an offline ticket not yet dealt, whose rows are empty.
cell* ticketDetails::cellAt(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    const auto& cells = rows[row];
    if (column < 0 || column >= static_cast<int>(cells.size())) return nullptr;
    return cells[column].get();
}

// ---- ballDetails ---------------------------------------------------------------------------

int ballDetails::colourOf(int n) { return (n - 1) / 15 % 5 + 1; }

// A number out of range fails before any field is set.
bool ballDetails::init(int n, const std::string& soundFolder) {
    if (n < 1 || n > 90) return false;
    number = n;
    colour = colourOf(n);
    char file[32];
    std::snprintf(file, sizeof file, "s%d.mp3", n);
    strSound = soundFolder + file;
    return true;
}

// ---- callItem ------------------------------------------------------------------------------

bool callItem::init(int st, const std::string& nm, int ty, int cnt, int amt,
                    const std::string& snd, const std::string& img, const std::string& focus,
                    const std::string& disabled) {
    state = st;
    name = nm;
    type = ty;
    count = cnt;
    amount = amt;
    sound = snd;
    image = img;
    focusImage = focus;
    disabledImage = disabled;
    return true;
}

// Safety Triangle, for example, gets "safetytriangle.png", "safetytrianglefocus.png" and
// "safetytriangledisable.png".
engine::Ref<callItem> callItem::createForKind(int type, int count, int amount, int state) {
    const PrizeKind* k = kind(type);
    if (!k) return nullptr;
    const std::string stem = k->imageStem;
    return create(state, k->name, type, count, amount, k->sound, stem + ".png", stem + "focus.png",
                  stem + "disable.png");
}

// The id is used as an index, so kKinds must stay in id order without gaps. The pointer leads into
// that constant table; callers do not own it.
const PrizeKind* callItem::kind(int type) {
    if (type < LINE1 || type > FULLHOUSE) return nullptr;
    return &kKinds[type - 1];
}

// The code can differ from the image stem: "house" finds Full House, "fullhouse" finds nothing.
const PrizeKind* callItem::kindByServerCode(const std::string& code) {
    for (const auto& k : kKinds)
        if (code == k.serverCode) return &k;
    return nullptr;
}

const std::array<int, 10>& callItem::tableOrder() { return kTableOrder; }
