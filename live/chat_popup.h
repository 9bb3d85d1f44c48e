#pragma once
// The chat: one list of lines for the whole run, and the popup that shows it, opened by the chat
// buttons of the menu and of both game screens.
//
// Two channels. Outside a live game the chat is the chat server's public room, reached through
// the Java side (VxAdapter): typed lines go out with javaInvoke::sendChatMsg and come back as the
// "datarecvd" notification. Inside a live game (bPrivateMsg 1) it is the table's chat: typed lines
// go to the channel the live game opened, which sends them as its "msg" request. Either way a line joins the list only when it comes back in:
// gameData::messageRecieved hands every incoming line to MorvaChat::addLine.
//
// Chat lines are other people's words: a line that is not UTF-8 is repaired, a row shows only as
// much of a long line as its box holds, and the list keeps the newest kMaxLines lines.

#include <functional>
#include <string>

#include "app/graphics_base.h"
#include "engine/containers.h"
#include "engine/edit_box.h"
#include "engine/table_view.h"

// One line of the list.
class chatItem : public engine::Object {
public:
    static constexpr size_t kLongFromBytes = 40;  // from this many bytes a line gets the tall row
    static constexpr float kShortHeight = 80;
    static constexpr float kLongHeight = 170;

    static engine::Ref<chatItem> create(const std::string& line, engine::Color3B colour) {
        return engine::create<chatItem>(line, colour);
    }
    bool init(const std::string& line, engine::Color3B c);

    engine::Ref<engine::String> strText;  // the line as received
    engine::Color3B colour;               // white: the player's own last text; green: others'
    float fHeight = 0;                    // the row's height
};

class MorvaChat : public GraphicsBase,
                  public engine::EditBoxDelegate,
                  public engine::TableViewDataSource,
                  public engine::TableViewDelegate {
public:
    static constexpr float kWidth = 1133;
    static constexpr float kHeight = 720;
    static constexpr float kRowWidth = 1050;
    static constexpr float kTableHeight = 492;
    // The list keeps this many of the newest lines; older ones go.
    static constexpr size_t kMaxLines = 300;
    static constexpr int kNameChars = 10;
    static constexpr int kMessageChars = 64;
    static constexpr const char* kNameFormat = "Name: %s (Tap to change)";
    static constexpr const char* kMessagePlaceholder = "Tap to enter message";

    // nMessages while a popup is open: nothing is counted then.
    static constexpr int kNotCounting = -1;

    // The chat's state for the whole run (one record in chat_popup.cpp, reset with
    // resetStatics).
    // The lines, oldest first.
    static engine::Array<chatItem>& arrayText;
    // Unread lines for the badges, or kNotCounting.
    static int& nMessages;
    // 1 while the live game is the current game: lines go to its table, and the chat server's
    // are dropped.
    static int& bPrivateMsg;
    // Where a line typed at the table goes: the live game's table, while it is there.
    using TableChannel = std::function<void(const std::string& text)>;
    static TableChannel& tableChannel;
    // The player's last confirmed text of either box.
    static std::string& strMessage;
    // 0 while a popup opened over a game screen, which shows no ads under it.
    static int& showAds;
    // The open popup, if any.
    static engine::Weak<MorvaChat>& self;
    // The statics back to how a run starts.
    static void resetStatics();

    static engine::Ref<MorvaChat> create() { return engine::create<MorvaChat>(); }
    bool init() override;
    ~MorvaChat() override;

    // The one way in for incoming lines: counted while no popup is open, coloured, appended,
    // then "updatemessage".
    static void addLine(const std::string& line);
    // The menu's and the live game's set-up: the chat of that screen starts empty.
    static void enterPublicChat();
    static void enterTableChat(TableChannel channel = {});
    // The open popup stops hearing new lines (its screen is about to go).
    static void removeObserver();

    // Builds the popup: frame, the two boxes, the list scrolled to its newest line.
    MorvaChat* getBackGroundLayer();
    void menuCloseCallback(engine::Object* sender);
    void messageUpdate(engine::Object* payload);  // "updatemessage"

    // What a row shows of a line: all of it, or as much as fits its box with "..." after.
    static std::string rowText(const std::string& line, float rowHeight);

    // Edit boxes.
    void editingDidBegin(engine::EditBox* box) override;
    void editingReturn(engine::EditBox* box) override;
    // The table.
    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    void cellTouched(engine::TableView*, engine::TableViewCell*) override {}

    engine::Ref<engine::EditBox> nameBox;
    engine::Ref<engine::EditBox> messageBox;
    engine::Ref<engine::TableView> chatTable;
    bool bOpen = false;

private:
    engine::Ref<engine::EditBox> addBox(float x, float y, int maxChars);
    void showName();
    void sendMessage(const std::string& text);
    void stopObserving();
};
