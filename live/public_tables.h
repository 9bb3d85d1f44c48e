#pragma once
// The public tables: the list of tables that the game server offers, as cards side by side with
// each table's name, players and the countdown to its next game or the numbers called so far;
// and the panel of the players at the live table. Both show what the server's messages said.

#include <memory>
#include <string>

#include "app/graphics_base.h"
#include "engine/containers.h"
#include "engine/table_view.h"

// One public table of the server's list.
class publicGame : public engine::Object {
public:
    // The name comes first, as the list's readers have always called it.
    static engine::Ref<publicGame> createObject(const std::string& name, const std::string& tableId,
                                                int playing, int players, long long startTime,
                                                int balls) {
        return engine::create<publicGame>(name, tableId, playing, players, startTime, balls);
    }
    bool init(const std::string& name, const std::string& tableId, int playing, int players,
              long long startTime, int balls) {
        strName = name;
        strTableId = tableId;
        nPlaying = playing;
        nPlayers = players;
        nStartTime = startTime;
        nBalls = balls;
        return true;
    }

    std::string strTableId;
    std::string strName;
    int nPlayers = 0;
    long long nStartTime = 0;  // seconds since the epoch
    int nPlaying = 0;          // 1 once a game runs (or its start time has passed)
    int nBalls = 0;
};

using PublicGames = engine::Array<publicGame>;

// The list popup. It shows the live screen's own array of tables, so a later list from the server
// shows in an open popup.
class PGLayer : public GraphicsBase,
                public engine::TableViewDataSource,
                public engine::TableViewDelegate {
public:
    static constexpr engine::Size kCellSize{287, 364};
    static constexpr engine::Size kTableSize{867, 360};
    static constexpr float kPage = 287;
    static constexpr float kLastPageOffset = -861;  // three cards, whatever the number of tables
    static constexpr float kPagingSeconds = 0.2f;
    static constexpr float kCloseDelay = 0.5f;

    static engine::Ref<PGLayer> create() { return engine::create<PGLayer>(); }
    bool init() override { return initBase(); }

    // Builds the list on `tables`, which it shares; the opener scales, places and adds it.
    PGLayer* PGScreenLayer(std::shared_ptr<PublicGames> tables);
    // Rebuilds every card from the records (the refresh and a new list from the server).
    void reloadCards();

    void closeScreenCallback(engine::Object* sender);
    void leftCallback(engine::Object* sender);
    void rightCallback(engine::Object* sender);
    void updateTime(float dt);
    void gotoGameScene(float dt);

    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    void cellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void scrolled(engine::ScrollView* view) override;

    std::shared_ptr<PublicGames> publicGames;
    engine::Ref<engine::BitmapLabel> titleLabel;
    bool bPaging = false;
    float pageTarget = 0;
    bool bJoining = false;
    engine::Ref<engine::TableView> tableView;

private:
    void page(float step);
};

// One player of the panel.
class plDetails : public engine::Object {
public:
    static engine::Ref<plDetails> create(const std::string& name, const std::string& id,
                                         const std::string& extra) {
        return engine::create<plDetails>(name, id, extra);
    }
    bool init(const std::string& name, const std::string& id, const std::string& extra) {
        strName = name;
        strId = id;
        strExtra = extra;
        return true;
    }

    std::string strName;  // as shown (the caller has cut it)
    std::string strId;
    std::string strExtra;
};

// The players at the live table, a narrow list at the left of the live screen.
class PlayerLayer : public GraphicsBase,
                    public engine::TableViewDataSource,
                    public engine::TableViewDelegate {
public:
    static constexpr engine::Size kRowSize{160, 50};

    static engine::Ref<PlayerLayer> create() { return engine::create<PlayerLayer>(); }
    bool init() override { return initBase(); }

    // Builds the panel (the argument is not used); the live screen places and adds it.
    PlayerLayer* selectTicketScreenLayer(int unused);
    // Nothing happens for an id already listed.
    void addPlayer(const std::string& name, const std::string& id, const std::string& extra);
    // Every entry with the id goes.
    void removePlayer(const std::string& id);
    void clearList();

    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;

    engine::Array<plDetails> playerList;
    engine::Ref<engine::TableView> tableView;
    engine::Size tableSize{160, 360};
};
