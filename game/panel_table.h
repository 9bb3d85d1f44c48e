#pragma once
// The list of a side panel of the game screens (the prizes, the called numbers): a vertical table
// filled from the top, whose data source and delegate is the panel itself.

#include "engine/table_view.h"

// A new table of `size` for `panel`, to be added with its lower-left corner at `origin` (engine
// coordinates, y up).
template <class Panel>
engine::Ref<engine::TableView> panelTable(Panel& panel, engine::Size size, engine::Vec2 origin) {
    auto table = engine::TableView::create(&panel, size);
    table->setDirection(engine::ScrollView::Direction::Vertical);
    table->setVerticalFillOrder(engine::TableView::FillOrder::TopDown);
    table->setPosition(origin);
    table->setDelegate(&panel);
    return table;
}
