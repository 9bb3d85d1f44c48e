#pragma once
// The key shop: six packs of keys for coins in a strip that scrolls sideways, a pack width at a
// time with the arrows. A full-screen popup that places itself, over the menu (its keys button)
// or the reward screen (more keys); it stays open until its close button.

#include "app/graphics_base.h"
#include "engine/containers.h"
#include "engine/table_view.h"

// One key pack: `keys` for `price` coins.
class keyItem : public engine::Object {
public:
    bool init(int pack_keys, int pack_price) {
        keys = pack_keys;
        price = pack_price;
        return true;
    }

    int keys = 0;
    int price = 0;
};

class KeyBuyLayer : public GraphicsBase,
                    public engine::TableViewDataSource,
                    public engine::TableViewDelegate {
public:
    static constexpr int kPacks = 6;
    static constexpr engine::Size kCellSize{287, 364};
    static constexpr engine::Size kStripSize{867, 360};
    static constexpr engine::Vec2 kStripOrigin{210, 186};
    // The right arrow stops at this offset: three pack widths in.
    static constexpr float kLastOffset = -861;
    static constexpr float kScrollSeconds = 0.2f;
    static constexpr float kBubbleRise = 100;

    static engine::Ref<KeyBuyLayer> create() { return engine::create<KeyBuyLayer>(); }
    bool init() override { return initBase(); }

    // Builds the shop and returns it; the argument is not used.
    KeyBuyLayer* KeyBuyScreenLayer(int);
    // A new shop, built, for its opener to show (it places itself): mode 0 from the menu, 1 from
    // the reward screen.
    static engine::Ref<KeyBuyLayer> popup(int mode);

    void closeScreenCallback(engine::Object* sender);
    void leftCallback(engine::Object* sender);
    void rightCallback(engine::Object* sender);
    // Buys pack `index`, as a tap on its cell does.
    void buy(int index);

    // Table view callbacks: a tapped cell buys its pack.
    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    void cellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void scrolled(engine::ScrollView* view) override;

    engine::Array<keyItem> keyItems;
    engine::Ref<engine::BitmapLabel> keysLabel;
    engine::Ref<engine::TableView> packStrip;
    bool bScrolling = false;
    float targetOffset = 0;

private:
    // Whether an arrow's move is still under way: it ends on its target or when the strip stops
    // short of it (a drag, or an offset the strip does not reach).
    bool arrowMoving();
    void scrollTo(float offset);
    void showKeys();
};
