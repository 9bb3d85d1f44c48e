#pragma once
// The help popup: one of three pages as a scrolling list of text rows and rule pictures. How to
// play opens from the menu's help button, play with friends from the live game's settings screen
// and options panel (which set bRestoreAds), the pay table from the roulette.
//
// The opener creates the popup, fills it with one page builder and shows it as its popup.

#include <functional>
#include <string>

#include "app/graphics_base.h"
#include "engine/containers.h"
#include "engine/table_view.h"

// One row of a page. The text "showimage" marks a picture row, whose picture goes by the row's
// index in its page.
class helpItem : public engine::Object {
public:
    static constexpr const char* kPicture = "showimage";

    static engine::Ref<helpItem> create(const std::string& text, engine::Color3B color,
                                        float fontSize, float height) {
        return engine::create<helpItem>(text, color, fontSize, height);
    }
    bool init(const std::string& t, engine::Color3B c, float size, float h) {
        text = engine::String::create(t);
        color = c;
        fontSize = size;
        height = h;
        return true;
    }
    bool isPicture() const { return text && text->value == kPicture; }

    engine::Ref<engine::String> text;
    engine::Color3B color;
    float fontSize = 0;  // points
    float height = 0;    // layout units
};

// What closing the popup reaches outside the meta-game, filled at launch (app/links.h).
struct HelpLinks {
    // The roulette's pay table is no longer shown; said on every close, whichever page was open.
    std::function<void()> payTableClosed;
};

class HelpScene : public GraphicsBase,
                  public engine::TableViewDataSource,
                  public engine::TableViewDelegate {
public:
    static constexpr float kWidth = 1133;
    static constexpr float kHeight = 720;
    static constexpr float kPayTableWidth = 1028;
    static constexpr float kPayTableHeight = 612;
    static constexpr float kRowWidth = 958;

    static HelpLinks& links();

    static engine::Ref<HelpScene> create() { return engine::create<HelpScene>(); }
    bool init() override { return initBase(); }

    // Page builders: each sizes the popup, lays out its frame and fills helpRows; they return
    // the popup.
    HelpScene* getBackGroundLayer();   // how to play
    HelpScene* getBackGroundLayer2();  // play with friends
    HelpScene* getBackGroundLayer1();  // the roulette's pay table
    // New popups on a page, for their openers to show: how to play (the menu's help button), and
    // play with friends (the live options panel and settings screen, which hid the banner ad
    // for it: it shows again on close).
    static engine::Ref<HelpScene> howToPlayPopup();
    static engine::Ref<HelpScene> friendsHelpPopup();

    void menuCloseCallback(engine::Object* sender);
    void privacyCallback(engine::Object* sender);

    // The rule picture of a picture row at `index` of its page; "" where none belongs.
    static std::string rulePicture(size_t index);

    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    void cellTouched(engine::TableView*, engine::TableViewCell*) override {}

    // One row of a page's table (help_scene.cpp).
    struct Row;

    engine::Array<helpItem> helpRows;
    bool bRestoreAds = false;  // the banner ad shows again when the popup closes
    engine::Ref<engine::TableView> tableView;

private:
    // The 1133 x 720 frame of the two help pages, with the close and privacy buttons and title.
    void addHelpFrame();
    void fillRows(const Row* rows, size_t count);
    void addTable(engine::Size viewSize, engine::Vec2 origin);
};
