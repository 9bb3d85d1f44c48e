#pragma once
// The panel of the numbers 1 to 90 beside a game's tickets, the called ones in green. Both games
// tell it of each called number through the "numbercalled" notification (the number's decimal
// text), which it observes from its building until it is destroyed.

#include <string>
#include <vector>

#include "app/graphics_base.h"
#include "engine/containers.h"
#include "engine/table_view.h"

// One row of the panel.
class calledNum : public engine::Object {
public:
    static engine::Ref<calledNum> create(int value) { return engine::create<calledNum>(value); }
    bool init(int v) {
        value = v;
        text = std::to_string(v);
        return true;
    }

    std::string text;
    bool bCalled = false;
    int value = 0;
};

class calledNumbersScene : public GraphicsBase,
                           public engine::TableViewDataSource,
                           public engine::TableViewDelegate {
public:
    static constexpr float kWidth = 120;
    static constexpr float kHeight = 511;
    static constexpr engine::Size kRowSize{120, 55};

    static engine::Ref<calledNumbersScene> create() { return engine::create<calledNumbersScene>(); }
    ~calledNumbersScene() override;
    bool init() override { return initBase(); }

    using GraphicsBase::getBackGroundLayer;
    // Builds the panel with the numbers in `called` (decimal texts, matched exactly) marked and
    // starts observing; returns the panel for the caller to place and add.
    calledNumbersScene* getBackGroundLayer(const std::vector<std::string>& called);
    // Every number back to not called (a live game's new ticket).
    void resetList();
    // "numbercalled": the row whose text is exactly the payload is marked.
    void numberCalled(engine::Object* payload);

    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    // A called number turns its shown row green in place.
    bool refreshCell(engine::TableView* table, engine::TableViewCell* cell, size_t index) override;

    engine::Array<calledNum> numberList;
    engine::Ref<engine::TableView> tableView;

private:
    // Marks the rows whose text is `text`; returns their indices.
    std::vector<size_t> markCalled(const std::string& text);
};
