#include "meta/gems_buy_layer.h"

#include <string>

#include "app/game_data.h"
#include "app/notification_names.h"
#include "app/text_format.h"
#include "engine/notification.h"
#include "meta/wallet.h"

using engine::Object;
using engine::Ref;

namespace {
// The kinds are not stored here; the init function that reads a table supplies them. The values
// are whole numbers, so the casts to int in buy lose nothing.
struct Rate {
    float cost;
    float amount;
};
// In gems and coins: the first pack gives 40 coins a gem, the last 54. The order is that of the
// cards, and a pack's place is the index its button carries.
constexpr Rate kCoinRates[GemsBuyLayer::kPacks] = {{5, 200},  {10, 450},  {20, 1000},
                                                   {40, 2100}, {50, 2600}, {100, 5400}};
// In coins and tickets: the price of a ticket falls from 75 coins in the first pack to 60 in the
// last.
constexpr Rate kTicketRates[GemsBuyLayer::kPacks] = {{75, 1},   {140, 2},   {330, 5},
                                                     {650, 10}, {1240, 20}, {3000, 50}};
// Cards: the first three down the left column, the others down the right.
constexpr float kCardRows[3] = {199, 367, 535};
}  // namespace

Ref<item> GemsBuyLayer::getItem(int costKind, int productKind, float cost, float amount) {
    return engine::create<item>(costKind, productKind, cost, amount);
}

void GemsBuyLayer::initCoinInventory() {
    // Emptied first, so that building the popup again does not append a second set of packs.
    coinItems.clear();
    for (const Rate& r : kCoinRates) coinItems.push_back(getItem(kGems, kCoins, r.cost, r.amount));
}

void GemsBuyLayer::initTicketInventory() {
    ticketItems.clear();
    for (const Rate& r : kTicketRates)
        ticketItems.push_back(getItem(kCoins, kTickets, r.cost, r.amount));
}

const char* GemsBuyLayer::getImage(int kind) {
    switch (kind) {
        case kCoins: return "coins.png";
        case kTickets: return "ticketsmall.png";
        default: return "gems.png";
    }
}

Ref<GemsBuyLayer> GemsBuyLayer::popup(int tab) {
    auto exchange = create();
    if (exchange) exchange->getBuyScreenLayer(tab);
    return exchange;
}

GemsBuyLayer* GemsBuyLayer::getBuyScreenLayer(int tab) {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    setPosition(0, 0);
    initCoinInventory();
    initTicketInventory();

    addGraphics(w / 2 - 566, h / 2 - 360, "buybg.png");
    addButton(w / 2 + 520, h / 2 - 383, "closebutton.png", "closebutton.png", "closebutton.png",
              this, &GemsBuyLayer::closeScreenCallback);
    coinTab = addButton(w / 2 - 146, 80, "coinnormal.png", "coinpress.png", "coinpress.png", this,
                        &GemsBuyLayer::ItemSelectCallback);
    coinTab->setTag(kCoinsTab);
    ticketTab = addButton(w / 2 + 196, 80, "ticketnormal.png", "ticketpress.png",
                          "ticketpress.png", this, &GemsBuyLayer::ItemSelectCallback);
    ticketTab->setTag(kTicketsTab);

    // The tab buttons and both pack lists must exist by now, since populateItems uses them. A
    // value other than kCoinsTab shows the ticket packs.
    nTab = tab;
    populateItems();
    return this;
}

void GemsBuyLayer::populateItems() {
    // The old cards must leave the screen before the array forgets them, or they would stay under
    // the new ones.
    for (const auto& card : cards) card->removeFromParentAndCleanup(true);
    cards.clear();
    // The tab shown keeps its pressed face.
    if (nTab == kCoinsTab) {
        coinTab->selected();
        ticketTab->unselected();
    } else {
        ticketTab->selected();
        coinTab->unselected();
    }
    const engine::Array<item>& packs = nTab == kCoinsTab ? coinItems : ticketItems;
    const auto w = static_cast<float>(nWidth);
    for (int i = 0; i < kPacks; ++i) {
        auto card = getItemLayer(*packs[static_cast<size_t>(i)], i);
        // Packs 0 to 2 go left and 3 to 5 right, with i % 3 as the row: pack 4 is the right
        // column's second card, at 367.
        const float x = i < 3 ? w / 2 - 477 : w / 2 + 20;
        // A card layer sits by its lower-left corner.
        card->setPosition(layoutPoint(x, kCardRows[i % 3] + kCardHeight));
        addNode(card, nullptr);
        cards.push_back(card);
    }
}

Ref<GraphicsBase> GemsBuyLayer::getItemLayer(const item& pack, int index) {
    auto card = GraphicsBase::create();
    card->initBase(kCardWidth, kCardHeight);
    card->addGraphics(0, 0, "bgprobg.png");
    card->addGraphics(0, 0, "buyinner1.png");
    card->addGraphics(0, 0, "buyinner2.png");
    // The button calls this popup, not the card. The same index is used on both tabs, and nTab
    // tells which list it means.
    card->addButton(0, 0, "buy.png", "buypress.png", "buypress.png", this,
                    &GemsBuyLayer::buyCallback)
        ->setTag(index);
    card->addGraphics(30, 45, getImage(pack.productKind));
    card->addGraphics(214, 80, getImage(pack.costKind));
    const auto size = static_cast<float>(fontUnit(0.4));
    card->addLabel(187, 45, textFormat("Cost %.0f", static_cast<double>(pack.cost)), fontName, size);
    card->addLabel(134, 111, textFormat("%.0f", static_cast<double>(pack.amount)), fontName, size);
    return card;
}

void GemsBuyLayer::ItemSelectCallback(Object* sender) {
    auto* tab = dynamic_cast<engine::Node*>(sender);
    if (!tab) return;
    nTab = tab->getTag();
    populateItems();
}

void GemsBuyLayer::buyCallback(Object* sender) {
    if (auto* card = dynamic_cast<engine::Node*>(sender)) buy(card->getTag());
}

void GemsBuyLayer::buy(int index) {
    const engine::Array<item>& packs = nTab == kCoinsTab ? coinItems : ticketItems;
    if (index < 0 || index >= static_cast<int>(packs.size())) return;
    const item& pack = *packs[static_cast<size_t>(index)];
    gameData* data = gameData::getData();
    const int cost = static_cast<int>(pack.cost);
    const int amount = static_cast<int>(pack.amount);
    // Gems buy coins on the coins tab, coins buy tickets on the other.
    const bool coinsTab = nTab == kCoinsTab;
    int& funds = coinsTab ? data->nGems : data->nCoin;
    int& bought = coinsTab ? data->nCoin : data->nTicket;
    if (wallet::spend(funds, cost)) {
        wallet::credit(bought, amount);
        data->save();
        showBubble("Successfully purchased");
    } else {
        showBubble(coinsTab ? "Gems are not sufficient!" : "Coins are not sufficient!");
    }
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory);
}

void GemsBuyLayer::showBubble(const char* text) {
    showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2), text,
                      static_cast<float>(fontUnit(1)), kBubbleRise);
}

void GemsBuyLayer::closeScreenCallback(Object*) { closePopup(); }
