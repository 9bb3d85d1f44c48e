#pragma once
// The panel beside a game's tickets that lists the ten prize kinds with the prizes of each still
// to be won. Its list is the prize state of the game: the claim buttons are built from it, wins
// lower its counts, and the game ends when they run out. Kinds below the player's level are
// locked; a tap on a locked row tells at which level it opens.

#include <array>
#include <optional>

#include "app/graphics_base.h"
#include "engine/containers.h"
#include "engine/table_view.h"
#include "game/ticket_records.h"

class PrizeLayer : public GraphicsBase,
                   public engine::TableViewDataSource,
                   public engine::TableViewDelegate {
public:
    static constexpr float kWidth = 192;
    static constexpr float kHeight = 511;
    static constexpr engine::Size kRowSize{190, 50};
    // An entry's state (callItem::state), which its row shows. An offline game's entries are
    // open or locked; the live game's server settles them.
    enum EntryState : int {
        kStateOpen = 0,     // white; orange once no prize of the kind is left
        kStateWon = 1,      // live: the server granted the player's claim of the kind (green)
        kStateLost = 2,     // live: the server refused the player's claim of the kind (red)
        kStateSettled = 3,  // live: the server settled the kind with another flag (font colour)
        kStateLocked = 4,   // not offered in this game; shown with a lock
    };
    static constexpr engine::Color3B kOrange{255, 127, 0};

    struct DefaultPrize {
        int type;
        int count;
        int amount;
        int fromLevel;  // first level at which the kind is offered
    };
    // The rows in table order.
    static const std::array<DefaultPrize, 10>& defaults();

    static engine::Ref<PrizeLayer> create() { return engine::create<PrizeLayer>(); }

    bool init() override { return initBase(); }
    // Builds the panel for a player level and returns it; the caller places and adds it.
    PrizeLayer* selectTicketScreenLayer(int level);
    // Shows the list as it is now (after counts or states changed).
    void reloadTable();
    // The prizes still to be won of the kinds on offer (every one but the locked).
    int prizesOffered() const;

    // Table view callbacks.
    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    bool refreshCell(engine::TableView* table, engine::TableViewCell* cell, size_t index) override;
    void cellTouched(engine::TableView* table, engine::TableViewCell* cell) override;

    // A row: 190 by 50, or less high where the list would not fit the table.
    engine::Size rowSize() const;

    // The colour of a row's text: red, green, white (orange with no prize left); none keeps the
    // font's own.
    static std::optional<engine::Color3B> rowColour(const callItem& entry);

    engine::Array<callItem> prizeList;
    int nLevel = 0;
    engine::Ref<engine::TableView> tableView;

private:
    // A row's text, colour and lock from its entry.
    static void showEntry(engine::TableViewCell* cell, const callItem& entry);
};
