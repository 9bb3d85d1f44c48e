#pragma once
// The exchange popup: on the coins tab gems buy coins, on the tickets tab coins buy tickets, six
// packs a tab at fixed rates. A full-screen popup over its opener (the menu's coin and ticket
// counters, the low-tickets dialog); it stays open for any number of exchanges until its close
// button. Every exchange, refused or not, posts "updateinventory".

#include "app/graphics_base.h"
#include "engine/containers.h"

// One pack of the exchange: `cost` of one kind buys `amount` of another. The kinds are
// GemsBuyLayer's kGems, kCoins and kTickets; each names its icon.
class item : public engine::Object {
public:
    bool init(int cost_kind, int product_kind, float pack_cost, float pack_amount) {
        costKind = cost_kind;
        productKind = product_kind;
        cost = pack_cost;
        amount = pack_amount;
        return true;
    }

    int costKind = 0;
    int productKind = 0;
    float cost = 0;
    float amount = 0;
};

class GemsBuyLayer : public GraphicsBase {
public:
    static constexpr int kCoinsTab = 2;    // gems buy coins
    static constexpr int kTicketsTab = 3;  // coins buy tickets
    static constexpr int kGems = 2;
    static constexpr int kCoins = 3;
    static constexpr int kTickets = 4;
    static constexpr int kPacks = 6;
    static constexpr float kCardWidth = 457;
    static constexpr float kCardHeight = 164;
    static constexpr float kBubbleRise = 100;

    static engine::Ref<GemsBuyLayer> create() { return engine::create<GemsBuyLayer>(); }
    bool init() override { return initBase(); }

    // Builds the popup on a tab (kCoinsTab or kTicketsTab) and returns it; the opener shows it.
    GemsBuyLayer* getBuyScreenLayer(int tab);
    // A new popup built on a tab, for its opener to show centred.
    static engine::Ref<GemsBuyLayer> popup(int tab);

    static engine::Ref<item> getItem(int costKind, int productKind, float cost, float amount);
    void initCoinInventory();
    void initTicketInventory();
    // The current tab's six cards, in place of those shown.
    void populateItems();
    // One card: its background, buy button (tagged with `index`), icons, cost and amount.
    engine::Ref<GraphicsBase> getItemLayer(const item& pack, int index);
    // The icon of a kind; any kind not named shows the gems.
    static const char* getImage(int kind);

    void ItemSelectCallback(engine::Object* sender);  // a tab; its tag is the tab
    void buyCallback(engine::Object* sender);         // a card; its tag is the card's index
    void closeScreenCallback(engine::Object* sender);

    // Buys pack `index` of the current tab, as a tap on its card does.
    void buy(int index);

    int nTab = kCoinsTab;
    engine::Ref<engine::MenuItemImage> coinTab;
    engine::Ref<engine::MenuItemImage> ticketTab;
    engine::Array<item> coinItems;
    engine::Array<item> ticketItems;
    engine::Array<GraphicsBase> cards;

private:
    void showBubble(const char* text);
};
