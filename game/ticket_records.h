#pragma once
// The records of a game, shared by the offline and the live game: a ticket and its 27 cells, the
// 90 balls and the slots showing the last balls, a ticket's claim of one prize kind, a live
// ticket's prize slot, and one entry of a game's prize list. Also the ten prize kinds.
//
// Records hold engine nodes (buttons, labels, layers) weakly: the node tree owns them, and a cell
// button's user object is the cell, so an owning handle here would make a cycle.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/containers.h"
#include "engine/flat_map.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/object.h"
#include "engine/sprite.h"

class ticketDetails;

// One prize kind: id 1 to 10 and everything fixed about it.
struct PrizeKind {
    int id;
    const char* name;         // display name
    const char* sound;        // announcement when the kind runs out
    const char* imageStem;    // claim button images: stem + ".png", "focus.png", "disable.png"
    const char* serverCode;   // "id" of the prize in game-server messages
    int achievement;          // raised by one for each won prize offline
};

class cell : public engine::Object {
public:
    static engine::Ref<cell> create() { return engine::create<cell>(); }
    bool init() { return true; }

    // What lies under a number of the player's offline ticket (hiddenType). The bonus games keep
    // the codes by which ticketDetails::hiddenBonusGame and the reward screen name them.
    enum HiddenItem : int {
        kNoItem = -1,
        kCoins = 0,
        kTrunk = 1,  // a chest to open on the reward screen
        kKey = 2,
        kFortuneWheel = 3,
        kRoulette = 4,
        kScratchCard = 5,
    };

    int number = 0;             // 1 to 90; 0 for an empty cell
    bool bMarked = false;       // daubed
    int hiddenType = kNoItem;   // a HiddenItem
    bool bFree = false;         // empty, or (with a number) turned wild by a booster
    int row = 0;            // 1-based

    engine::Weak<engine::MenuItemSprite> button;  // tag 1 while daubed or wild
    engine::Weak<engine::Node> numberLabel;
    engine::Weak<ticketDetails> ticket;
    engine::Weak<engine::Node> hiddenIcon;

    bool isEmpty() const { return bFree && number == 0; }
    bool isWild() const { return bFree && number != 0; }
};

class prizeDetails : public engine::Object {
public:
    // Where the ticket's claim of its kind stands.
    enum Status : int {
        kOpen = 0,
        kClaiming = 1,  // a claim is under way (live: sent, the server has not answered)
        kWon = 2,
        kInvalid = 3,   // claimed without the pattern
    };

    static engine::Ref<prizeDetails> create(int type, Status status = kOpen) {
        return engine::create<prizeDetails>(type, status);
    }
    bool init(int t, Status s) { type = t; status = s; return true; }

    int type = 0;
    Status status = kOpen;
};

class detailsButton : public engine::Object {
public:
    static engine::Ref<detailsButton> create(int type, int index) {
        return engine::create<detailsButton>(type, index);
    }
    bool init(int t, int i) { type = t; index = i; return true; }

    int type = 0;
    int index = 0;  // position in prize-table order, 0 to 9
};

class ticketDetails : public engine::Object {
public:
    static engine::Ref<ticketDetails> create() { return engine::create<ticketDetails>(); }
    // A ticket built as dealt on the device (offline) or by the server (live), whatever the
    // mode of the last game; localTicket is left as it was.
    static engine::Ref<ticketDetails> createDealtBy(bool onDevice);
    // By localTicket: 1 leaves three empty rows for fillTicket; otherwise the live ticket's ten
    // prize slots and 27 blank cells, waiting for the server's rows.
    bool init();

    // Run-long (start values in game_statics.cpp). 1 while tickets are dealt on the device, 0
    // while the game server sends them.
    static int& localTicket;
    // The bonus game hidden on this game's tickets: cell::kFortuneWheel or cell::kScratchCard;
    // 0 in a live game.
    static int& hiddenBonusGame;
    // Whether this game's tickets are dealt on the device: the offline game.
    static bool dealtOnDevice() { return localTicket == 1; }

    // Deals the offline ticket (see ticket_generator.h); hidden items only on the player's own.
    void fillTicket(bool withHiddenItems);
    // The same with the random draws taken from `draw` (tests script them).
    void fillTicket(bool withHiddenItems, const std::function<uint32_t()>& draw);

    // Whether any cell holds n (empty cells hold 0).
    bool isNumberPresent(int n) const;
    // The cell at a 0-based row and column, or null.
    cell* cellAt(int row, int column) const;
    // The cell holding n (1 to 90) on a ticket dealt on the device, found without a text lookup;
    // null when n is not on it. A live ticket's numbers are written into its cells in place, so
    // it is searched through `numbers`.
    cell* dealtCell(int n) const;
    // Its place (row * 9 + column) on such a ticket; -1 when n is not on it.
    int dealtPlace(int n) const;

    float posX = 0, posY = 0;
    bool bClosed = false;
    bool bCompleted = false;
    int ticketNo = 0;
    std::array<engine::Array<cell>, 3> rows;
    // Decimal number -> cell; every empty cell is written under "0", so it holds the last one.
    engine::FlatMap<std::string, engine::Ref<cell>> numbers;
    engine::Weak<engine::Node> ticketLayer;
    // Decimal prize type -> the ticket's claim of it; filled by the game that builds the ticket.
    engine::FlatMap<std::string, engine::Ref<prizeDetails>> prizes;
    // The call button first, then the claim buttons in layout order.
    engine::Array<engine::MenuItemSprite> buttons;
    engine::Array<detailsButton> prizeSlots;  // live tickets only
    bool bButtonsHidden = true;

private:
    void addCell(int rowIndex, engine::Ref<cell> c);

    // Where each number was dealt: row * 9 + column, -1 when not on the ticket.
    std::array<int8_t, 91> dealtAt_ = [] {
        std::array<int8_t, 91> a{};
        a.fill(-1);
        return a;
    }();
};

class ballDetails : public engine::Object {
public:
    // number 1 to 90; the voice file is soundFolder + "s%d.mp3".
    static engine::Ref<ballDetails> create(int number, const std::string& soundFolder) {
        return engine::create<ballDetails>(number, soundFolder);
    }
    bool init(int n, const std::string& soundFolder);
    // Colour group of a number: 1 to 15 -> 1, ..., 61 to 75 -> 5, 76 to 90 -> 1 again.
    static int colourOf(int number);

    int colour = 1;
    int number = 0;
    int bDrawn = 0;
    bool bCharged = false;
    std::string strSound;
};

class ballInfo : public engine::Object {
public:
    static engine::Ref<ballInfo> create() { return engine::create<ballInfo>(); }
    bool init() { return true; }

    engine::Weak<engine::Node> captionLabel;
    engine::Weak<engine::Node> numberLabel;
    engine::Weak<engine::Sprite> ballSprite;
    int bShown = 0;
    engine::Weak<ballDetails> ball;
};

class callItem : public engine::Object {
public:
    static constexpr int LINE1 = 1;
    static constexpr int LINE2 = 2;
    static constexpr int LINE3 = 3;
    static constexpr int EARLY5 = 4;
    static constexpr int EARLY7 = 5;
    static constexpr int EARLY10 = 6;
    static constexpr int CORNER = 7;
    static constexpr int SAFETY_TRIANGLE = 8;
    static constexpr int CENTER_COLUMN = 9;
    static constexpr int FULLHOUSE = 10;

    static engine::Ref<callItem> create(int state, const std::string& name, int type, int count,
                                        int amount, const std::string& sound,
                                        const std::string& image, const std::string& focusImage,
                                        const std::string& disabledImage) {
        return engine::create<callItem>(state, name, type, count, amount, sound, image, focusImage,
                                        disabledImage);
    }
    // An entry of a kind with its fixed name, sound and images; null for an unknown type.
    static engine::Ref<callItem> createForKind(int type, int count, int amount, int state = 0);
    bool init(int state, const std::string& name, int type, int count, int amount,
              const std::string& sound, const std::string& image, const std::string& focusImage,
              const std::string& disabledImage);

    // The ten kinds by id; null for any other value.
    static const PrizeKind* kind(int type);
    // The kind whose game-server code is exactly `code`, or null.
    static const PrizeKind* kindByServerCode(const std::string& code);
    // Kind ids in prize-table order (the panel's rows and a live ticket's slots).
    static const std::array<int, 10>& tableOrder();

    std::string name;
    std::string sound;
    std::string image, focusImage, disabledImage;
    int state = 0;   // a PrizeLayer::EntryState
    int count = 0;   // prizes of this kind still to be won
    int type = 0;
    int amount = 0;  // coins of a live win
};
