#pragma once
// The chooser of the next offline game's ticket count (one to four cards in a paged strip) and of
// how many tickets the game screen shows at a time. A full-screen popup over the menu: choosing
// a count leaves the menu for the countdown.

#include "app/graphics_base.h"
#include "engine/table_view.h"

class TicketSelectionLayer : public GraphicsBase,
                             public engine::TableViewDataSource,
                             public engine::TableViewDelegate {
public:
    static constexpr int kCards = 4;
    static constexpr engine::Size kCardSize{287, 364};
    static constexpr engine::Size kStripSize{867, 360};
    static constexpr engine::Vec2 kStripOrigin{210, 126};
    // Right paging stops once the offset reaches this many pages.
    static constexpr int kLastPage = 5;
    static constexpr float kPagingSeconds = 0.2f;
    static constexpr float kLeaveSeconds = 0.5f;
    // The cards of three and four tickets open at these levels.
    static constexpr int kThreeTicketsLevel = 3;
    static constexpr int kFourTicketsLevel = 5;

    // Tickets of the next offline game; the menu's play buttons set 1, the chooser the count
    // (run-long, start value in game_statics.cpp).
    static int& nTickets;

    static engine::Ref<TicketSelectionLayer> create() {
        return engine::create<TicketSelectionLayer>();
    }
    bool init() override { return initBase(); }
    // A new chooser, built, for its opener to show (the menu's play button).
    static engine::Ref<TicketSelectionLayer> popup();
    // The mode of the next game, set by the menu's play buttons: tickets dealt on the device
    // (offline) or by the game server, one ticket until the chooser says more.
    static void setGameMode(bool offline);

    // Builds the chooser and returns it; the opener shows it as its popup. The argument is unused.
    TicketSelectionLayer* selectTicketScreenLayer(int);

    void closeCallback(engine::Object* sender);
    void toggleCallback(engine::Object* sender);
    void leftCallback(engine::Object* sender);
    void rightCallback(engine::Object* sender);
    // A tap on card `index` (index + 1 tickets).
    void chooseCard(int index);
    // The chosen count's way out: to the countdown.
    void leaveForCountdown(float dt);

    // Table view callbacks.
    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    void cellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void scrolled(engine::ScrollView* view) override;

    bool bChosen = false;
    bool bPaging = false;
    float pageTarget = 0;
    int nChosenCard = -1;
    engine::Ref<engine::TableView> tableView;
    engine::Ref<engine::MenuItemImage> toggleButton;

private:
    void pageTo(float target);
};
