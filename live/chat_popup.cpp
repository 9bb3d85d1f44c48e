#include "live/chat_popup.h"

#include <cstdio>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/notification_names.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/utf8.h"

using engine::Ref;
using engine::Size;
using engine::Vec2;

namespace {

// The chat as a run starts: no lines, the public chat.
struct ChatState {
    engine::Array<chatItem> arrayText;
    int nMessages = 0;
    int bPrivateMsg = 0;
    MorvaChat::TableChannel tableChannel;
    std::string strMessage;
    int showAds = 1;
    engine::Weak<MorvaChat> self;
} chat;

}  // namespace

engine::Array<chatItem>& MorvaChat::arrayText = chat.arrayText;
int& MorvaChat::nMessages = chat.nMessages;
int& MorvaChat::bPrivateMsg = chat.bPrivateMsg;
MorvaChat::TableChannel& MorvaChat::tableChannel = chat.tableChannel;
std::string& MorvaChat::strMessage = chat.strMessage;
int& MorvaChat::showAds = chat.showAds;
engine::Weak<MorvaChat>& MorvaChat::self = chat.self;

void MorvaChat::resetStatics() { chat = {}; }

namespace {

constexpr const char* kEditBase = "leaderboard/chateditbase.png";
constexpr float kBoxHeight = 55;
constexpr float kBoxesBelowTop = 100;  // box centres, from the popup's top
constexpr float kNameBoxX = 320;
constexpr float kMessageBoxFromMiddle = 260;
constexpr float kBoxSqueeze = 0.95f;
constexpr Vec2 kTableOrigin{85, 60};
constexpr const char* kEllipsis = "...";

float rowFontSize() { return static_cast<float>(GraphicsBase::fontUnit(0.6)); }

std::string nameText(const std::string& name) {
    char text[96];
    // snprintf cuts the result at 95 bytes. The fixed wording takes 22 of them, so a name of up to
    // 73 bytes keeps the whole hint after it.
    std::snprintf(text, sizeof text, MorvaChat::kNameFormat, name.c_str());
    return text;
}

bool fits(const std::string& text, float height) {
    // The row width goes into the measurement and only the resulting height is compared with the
    // row.
    const Size extent = engine::textMetrics().measure(text, GraphicsBase::fontName, rowFontSize(),
                                                      MorvaChat::kRowWidth);
    return extent.height <= height;
}

}  // namespace

bool chatItem::init(const std::string& line, engine::Color3B c) {
    strText = engine::String::create(line);
    colour = c;
    // The length is counted in bytes, not characters: 39 bytes give the 80-high row and 40 give
    // the 170-high one, so 20 two-byte characters already get the tall row.
    fHeight = line.size() < kLongFromBytes ? kShortHeight : kLongHeight;
    return true;
}

// --- The list ----------------------------------------------------------------------------------

void MorvaChat::addLine(const std::string& received) {
    // The game server's lines come as they were sent; the row draws only well-formed text.
    const std::string line = engine::utf8::sanitize(received);
    if (nMessages >= 0) ++nMessages;
    const auto colour =
        line == strMessage ? engine::Color3B::white() : engine::Color3B::green();
    arrayText.push_back(chatItem::create(line, colour));
    if (arrayText.size() > kMaxLines)
        arrayText.erase(arrayText.begin(),
                        arrayText.begin() + static_cast<long>(arrayText.size() - kMaxLines));
    engine::NotificationCenter::shared().postNotification(notification::kUpdateMessage, "");
}

void MorvaChat::enterPublicChat() {
    bPrivateMsg = 0;
    tableChannel = nullptr;
    arrayText.clear();
    nMessages = 0;
}

void MorvaChat::enterTableChat(TableChannel channel) {
    bPrivateMsg = 1;
    tableChannel = std::move(channel);
    arrayText.clear();
    nMessages = 0;
}

void MorvaChat::removeObserver() {
    // The weak pointer is empty when no popup exists, and bOpen is false once observing has
    // stopped, so repeated calls do nothing.
    if (MorvaChat* open = self.get(); open && open->bOpen) open->stopObserving();
}

std::string MorvaChat::rowText(const std::string& line, float rowHeight) {
    if (fits(line, rowHeight)) return line;
    // The longest start of the line, whole characters only, that fits with the ellipsis.
    const std::u32string chars = engine::utf8::decode(line);
    // Binary search for the longest prefix that fits; it relies on longer text never measuring
    // lower. Rounding mid up is what ends the loop: with lo 3 and hi 4 it tries 4, while rounding
    // down would try 3 forever. For ten characters of which six fit, it tries 5 (fits), 8 (no), 6
    // (fits), 7 (no) and stops at 6. If not even one character fits, lo stays 0 and the row shows
    // just the ellipsis.
    size_t lo = 0, hi = chars.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(engine::utf8::encode(chars.substr(0, mid)) + kEllipsis, rowHeight))
            lo = mid;
        else
            hi = mid - 1;
    }
    return engine::utf8::encode(chars.substr(0, lo)) + kEllipsis;
}

// --- The popup ---------------------------------------------------------------------------------

bool MorvaChat::init() {
    if (!initBase(kWidth, kHeight)) return false;
    self.reset(this);
    return true;
}

// Notifications hold this object as a target, so every registration has to be gone before it is.
MorvaChat::~MorvaChat() { engine::NotificationCenter::shared().removeAllObservers(this); }

MorvaChat* MorvaChat::getBackGroundLayer() {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    addGraphics(0, 0, "popupbg.png");
    addButton(1087, -23, "closebutton.png", "", "", this, &MorvaChat::menuCloseCallback);

    nameBox = addBox(kNameBoxX, h - kBoxesBelowTop, kNameChars);
    showName();
    nameBox->setPlaceholder(nameBox->getText());
    messageBox = addBox(w / 2 + kMessageBoxFromMiddle, h - kBoxesBelowTop, kMessageChars);
    messageBox->setPlaceholder(kMessagePlaceholder);

    nMessages = kNotCounting;

    chatTable = engine::TableView::create(this, Size(kRowWidth, kTableHeight));
    chatTable->setDirection(engine::ScrollView::Direction::Vertical);
    chatTable->setVerticalFillOrder(engine::TableView::FillOrder::TopDown);
    chatTable->setDelegate(this);
    chatTable->setPosition(kTableOrigin);
    addChild(chatTable, nNextZ++);
    chatTable->reloadData();
    chatTable->scrollToEnd();

    engine::NotificationCenter::shared().addObserver(this, &MorvaChat::messageUpdate,
                                                     notification::kUpdateMessage);
    bOpen = true;
    return this;
}

Ref<engine::EditBox> MorvaChat::addBox(float x, float y, int maxChars) {
    auto box = engine::EditBox::create(Size(kWidth - 640, kBoxHeight),
                                       engine::Scale9Sprite::create(kEditBase));
    box->setPosition(x, y);
    box->setScaleX(kBoxSqueeze);
    const auto size = static_cast<float>(fontUnit(0.5));
    box->setFont(fontName, size);
    box->setFontColor(engine::Color3B::black());
    box->setPlaceholderFont(fontName, size * 3 / 4);
    box->setPlaceholderFontColor(engine::Color3B::black());
    box->setMaxLength(maxChars);
    box->setInputMode(engine::EditBox::InputMode::SingleLine);
    box->setInputFlag(engine::EditBox::InputFlag::SentenceCaps);
    box->setReturnType(engine::EditBox::ReturnKey::Done);
    // Both boxes report to this popup, so the editing callbacks tell them apart by comparing
    // pointers.
    box->setDelegate(this);
    addChild(box, static_cast<int>(getChildrenCount()) + 1);
    return box;
}

void MorvaChat::showName() {
    if (nameBox) nameBox->setText(nameText(gameData::getData()->strName));
}

void MorvaChat::menuCloseCallback(engine::Object*) {
    // closePopup may drop the last outside reference; this one keeps the object alive for the
    // check of self after it.
    Ref<MorvaChat> keep(this);
    gameSound::playEffect("click1");
    releaseOwner();
    // Leaving -1 turns unread counting back on, starting from nothing.
    nMessages = 0;
    stopObserving();
    closePopup();
    // A popup created later would have overwritten self, and its registration must not be cleared
    // here.
    if (self.get() == this) self.reset();
}

void MorvaChat::stopObserving() {
    bOpen = false;
    engine::NotificationCenter::shared().removeObserver(this, notification::kUpdateMessage);
}

void MorvaChat::messageUpdate(engine::Object*) {
    if (!chatTable) return;
    chatTable->reloadData();
    chatTable->scrollToEnd();
}

// --- Editing -----------------------------------------------------------------------------------

void MorvaChat::editingDidBegin(engine::EditBox* box) {
    strMessage.clear();
    // The box normally shows the name inside its hint text; editing starts from the bare name, so
    // the hint does not end up in the saved name.
    if (box == nameBox.get()) box->setText(gameData::getData()->strName);
}

void MorvaChat::editingReturn(engine::EditBox* box) {
    const std::string text = box->getText();
    // Set before sending, so that addLine can match the line when it comes back and colour it
    // white.
    strMessage = text;
    if (box == nameBox.get()) {
        gameData* data = gameData::getData();
        data->strName = text;
        data->save();
        showName();
        return;
    }
    if (box != messageBox.get() || text.empty()) return;
    box->setText("");
    engine::log("msg %s", text.c_str());
    sendMessage(text);
}

void MorvaChat::sendMessage(const std::string& text) {
    gameData* data = gameData::getData();
    if (bPrivateMsg == 1) {
        // The table's chat: the live game under the popup sends it. Without it there is no table
        // to send to, and the public chat is not this screen's.
        if (ownerLayer.get() && tableChannel) tableChannel(text);
        return;
    }
    // The chat switched off: nothing goes to the Java side.
    if (!data->bShowChat) return;
    javaInvoke::sendChatMsg(data->strName, text);
}

// --- The table ---------------------------------------------------------------------------------

size_t MorvaChat::cellCount(engine::TableView*) { return arrayText.size(); }

Size MorvaChat::cellSize(engine::TableView*, size_t index) {
    // An index past the end gets height 0 here and no label in cellAt.
    const float height = index < arrayText.size() ? arrayText[index]->fHeight : 0;
    return {kRowWidth, height};
}

Ref<engine::TableViewCell> MorvaChat::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell = table->dequeueOrCreateCell();
    if (index >= arrayText.size()) return cell;
    const chatItem& item = *arrayText[index];
    // The text is shortened against the same height that cellSize reports, so the label stays
    // within its row.
    auto label = engine::Label::create(rowText(item.strText->value, item.fHeight), fontName,
                                       rowFontSize(), Size(kRowWidth, item.fHeight),
                                       engine::TextHAlign::Left, engine::TextVAlign::Bottom);
    label->setPosition(kRowWidth / 2, item.fHeight / 2);
    label->setColor(item.colour);
    cell->addChild(label, 0);
    return cell;
}
