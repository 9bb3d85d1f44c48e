#pragma once
// The more-games screen: the maker's other apps as icons, two rows of four a page, in pages that
// scroll sideways; an icon opens its app's store page. It is pushed over the screen below in two
// modes: the plain list from the menu's more-games button, and the exit offer from the theme
// chooser's back key, whose close button ends the app and whose cancel goes back.

#include <string>
#include <vector>

#include "app/graphics_base.h"
#include "engine/table_view.h"

// One app of the list.
class gameItem : public engine::Object {
public:
    static engine::Ref<gameItem> create(const std::string& title, const std::string& package,
                                        const std::string& icon) {
        return engine::create<gameItem>(title, package, icon);
    }
    bool init(const std::string& title, const std::string& package, const std::string& icon) {
        strTitle = title;
        strPackage = package;
        strIcon = icon;
        return true;
    }

    std::string strTitle;
    std::string strPackage;  // store package id
    std::string strIcon;     // its picture, under "games/"
};

class GamesLayer : public GraphicsBase,
                   public engine::TableViewDataSource,
                   public engine::TableViewDelegate {
public:
    static constexpr int kItems = 20;
    struct Entry {
        const char* title;
        const char* package;
        const char* icon;
    };
    static const Entry kEntries[kItems];

    // The next screen built is the exit offer; each opener sets it just before it pushes
    // (run-long, start value in meta_statics.cpp).
    static bool& bExitAd;

    static engine::Ref<GamesLayer> create() { return engine::create<GamesLayer>(); }
    static engine::Ref<engine::Scene> scene();
    // The screen in a mode, bExitAd set for it: the exit offer or the plain list.
    static engine::Ref<engine::Scene> scene(bool exitOffer);
    // Pushes the exit offer over the running screen (the theme chooser's back key).
    static void pushExitOffer();
    bool init() override;

    // The list in its fixed order.
    static std::vector<engine::Ref<gameItem>> makeItems();
    // Swaps each entry, from the last down to the first, with one drawn among all but the last
    // place. A list of one or none stays as it is.
    static void shuffle(std::vector<engine::Ref<gameItem>>& list);

    void menuCloseCallback(engine::Object* sender);
    void menuCancelCallback(engine::Object* sender);
    void gameClicked(engine::Object* sender);

    // Table view: one cell a page.
    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;

    std::vector<engine::Ref<gameItem>> items;
    int nRows = 2;
    int nColumns = 4;
    float pageWidth = 1220;
    float pageHeight = 480;
    float rowHeight = 240;    // pageHeight / nRows
    float columnWidth = 305;  // pageWidth / nColumns
    engine::Weak<engine::TableView> tableView;
    bool bExitOffer = false;  // this screen's mode, from bExitAd when it was built
};
