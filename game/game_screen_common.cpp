#include "game/game_screen_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/network_error_layer.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/texture.h"
#include "meta/exit_layer.h"

using engine::Ref;
using engine::Vec2;

namespace {

constexpr int kBallsPerGroup = 15;
constexpr float kCounterGap = 4;  // points between the prize count and the pattern beside it
constexpr int kGroups = 6;
constexpr int kShufflePasses = 3;
constexpr size_t kHalfQueue = 45;
constexpr int kPatterns = 5;
// Compared with the queue length before the ball is removed, so the label turns red as its text
// becomes 4.
constexpr size_t kRedFromBallsLeft = 5;
constexpr float kDaubRise = 75;
constexpr float kDaubSeconds = 1.4f;

// The strip: slot "1" is the newest ball and larger than the others.
struct SlotPlace {
    // Top-left corner and edge length in layout units; the edge length is used to centre the
    // labels on the ball.
    float x, y, size;
};
constexpr SlotPlace kNewestSlot{566, 21, 135};
constexpr SlotPlace kOlderSlots[] = {{723, 47, 84}, {807, 47, 84}, {891, 47, 84}, {975, 47, 84}};

// Hidden-item icons by type (cell::kCoins to cell::kScratchCard): picture, offset from the
// cell's top-left corner, scale.
struct HiddenIcon {
    const char* file;
    float dx, dy, scale;
};
constexpr HiddenIcon kHiddenIcons[] = {
    {"coin1.png", 28, 30, 1},
    {"collectionicon.png", 10, 14, 1},
    {"keysmall.png", 22, 25, 1},
    {"bonus/wheelicon.png", 22, 25, 0.5f},
    {"bonus/roulleteicon.png", 22, 25, 0.5f},
    {"bonus/scratchcardicon1.png", -17, 30, 0.6f},
};

const std::string& slotKey(int slot) {
    static const std::array<std::string, GameScreenBase::kStripSlots + 1> keys = {"", "1", "2", "3", "4", "5"};
    return slot >= 1 && slot <= GameScreenBase::kStripSlots ? keys[static_cast<size_t>(slot)] : keys[0];
}

// The newest ball has its own larger picture: colour 3 gives "ball31.png" for it and "ball3.png"
// in the older slots.
std::string ballPicture(int colour, bool newest) {
    char name[32];
    std::snprintf(name, sizeof name, newest ? "ball%d1.png" : "ball%d.png", colour);
    return name;
}

// Accepts either label class. A null pointer or another kind of node fails both casts and is left
// alone.
void setText(engine::Node* node, const std::string& text) {
    if (auto* bm = dynamic_cast<engine::BitmapLabel*>(node))
        bm->setString(text);
    else if (auto* label = dynamic_cast<engine::Label*>(node))
        label->setString(text);
}

void showSlot(ballInfo& slot, ballDetails* ball, engine::Texture* picture) {
    slot.ball.reset(ball);
    if (auto* sprite = slot.ballSprite.get()) {
        sprite->setTexture(picture);
        sprite->setVisible(true);
    }
    for (engine::Node* label : {slot.numberLabel.get(), slot.captionLabel.get()})
        if (label) label->setVisible(true);
    setText(slot.numberLabel.get(), std::to_string(ball->number));
    setText(slot.captionLabel.get(), "");
    slot.bShown = 1;
}

// An empty hook counts as no unread lines, which keeps the badge hidden.
int unreadChatLines() {
    const auto& unread = gameLinks().unreadChatLines;
    return unread ? unread() : 0;
}

}  // namespace

GameLinks& gameLinks() {
    static GameLinks links;
    return links;
}

void setNumberText(engine::Node* label, int value) { setText(label, std::to_string(value)); }

GameScreenBase::~GameScreenBase() { engine::NotificationCenter::shared().removeAllObservers(this); }

// --- Head-up display ----------------------------------------------------------------------------

Ref<GraphicsBase> GameScreenBase::buildHud(float captionY, int players) {
    auto hud = GraphicsBase::create();
    hud->initBase();
    const float w = layoutWidth;

    addGraphics(0, 0, "mainmenutopbg.png", hud);
    addGraphics(w - 188, 0, "prizeleft.png", hud);
    buildBoosterWidgets(hud);
    addButton(556, 10, "showballbase.png", "", "", Callback(), hud);
    buildStrip(hud);
    // Over the strip it names, where the screen's own layer would put it under the HUD.
    addLabel(906, captionY, "Numbers left", static_cast<float>(fontUnit(0.45)), hud);

    addButton(14, 17, "home.png", "home.png", "home.png", this, &GameScreenBase::homeCallback, hud);
    chatButton = addButton(145, 17, "chat.png", "chat.png", "chat.png", this,
                           &GameScreenBase::chatCallback, hud);
    chatBadge = addGraphics(165, 20, "chatnoti.png", hud);
    chatBadge->setScale(2);
    const int unread = unreadChatLines();
    chatCountLabel = addLabel(178, 33, std::to_string(unread), static_cast<float>(fontUnit(0.5)), hud);
    chatBadge->setVisible(unread > 0);
    chatCountLabel->setVisible(unread > 0);

    const auto counterSize = static_cast<float>(fontUnit(1 / 1.8));
    prizesLabel = addLabel(1146, 25, std::to_string(nPrizesLeft), counterSize, hud);
    prizesLabel->setColor(engine::Color3B::black());
    playersLabel = addLabel(1230, 120, std::to_string(players), counterSize, hud);
    playersLabel->setColor(engine::Color3B::black());

    patternSprite = addGraphics(0, 0, "c1.png", hud);
    patternSprite->setPosition(layoutPoint(1232, 45));
    nPattern = 0;
    // The prize count stands left of the pattern: a wide count is set smaller rather than under it.
    prizesLabel->setFitWidth(2 * (patternSprite->getBoundingBox().minX() - prizesLabel->getPositionX() - kCounterGap));

    menuLayer = hud;
    return hud;
}

void GameScreenBase::keepPrizesAboveCalledNumbers() {
    if (prizeLayer && calledPanel && prizeLayer->getParent() == this && calledPanel->getParent() == this &&
        prizeLayer->getLocalZOrder() <= calledPanel->getLocalZOrder())
        reorderChild(prizeLayer.get(), calledPanel->getLocalZOrder() + 1);
}

void GameScreenBase::addCalledNumbersPanel() {
    calledPanel = calledNumbersScene::create();
    calledPanel->getBackGroundLayer({});
    calledPanel->setPosition(layoutWidth - 325, 155);
    addNode(calledPanel, nullptr);
    keepPrizesAboveCalledNumbers();
}

void GameScreenBase::buildBoosterWidgets(GraphicsBase* hud) {
    powerButton = addButton(272, 17, "powerbg.png", "powerbg.png", "powerbg.png", this,
                            &GameScreenBase::powerCallback, hud);
    powerBox = addGraphics(280, 27, "powerbox.png", hud);
    const int thunder = gameData::getData()->nThunder;
    // The add button shows with a count of 0 at the same spot: the count draws over it.
    addPowerButton = addButton(310, 107, "addbutton.png", "addbutton.png", "addbutton.png", this,
                               &GameScreenBase::addpowerCallback, hud);
    addPowerButton->setVisible(thunder <= 0);
    powerLabel = addLabel(307, 107, std::to_string(thunder), static_cast<float>(fontUnit(0.55)), hud);
    powerLabel->setColor(thunder > 0 ? engine::Color3B::black() : engine::Color3B::red());

    powerBar = engine::ProgressBar::create("powergreen.png");
    powerBar->setType(engine::ProgressBar::Type::Bar);
    powerBar->setOrigin(engine::ProgressBar::Origin::Left);
    powerBar->setPercentage(0);
    powerBar->setPosition(446, layoutHeight - 41);
    addNode(powerBar, hud);

    chargeIcons.clear();
    for (float x : {362.0f, 422.0f, 472.0f})
        chargeIcons.push_back(addGraphics(x, 60, "poweruncharged.png", hud));
}

void GameScreenBase::buildStrip(GraphicsBase* hud) {
    for (int c = 0; c < kGroups - 1; ++c)
        addBallDetails(c + 1, kBallsPerGroup * c, kBallsPerGroup * c + kBallsPerGroup);
    addBallDetails(1, kBallsPerGroup * (kGroups - 1), kBallsPerGroup * kGroups);
    buildDrawQueue();

    // The strip's pictures are looked up now, not when a ball of a new colour comes.
    for (int colour = 1; colour < static_cast<int>(ballPictures_.size()); ++colour) {
        ballPictureOf(colour, true);
        ballPictureOf(colour, false);
    }
    ballSlots.clear();
    ballSlots[slotKey(1)] = addBallGraphics(kNewestSlot.x, kNewestSlot.y, kNewestSlot.size,
                                            "ball11.png", static_cast<float>(fontUnit(0.95)), hud);
    int slot = 2;
    for (const SlotPlace& p : kOlderSlots)
        ballSlots[slotKey(slot++)] =
            addBallGraphics(p.x, p.y, p.size, "ball1.png", static_cast<float>(fontUnit(0.65)), hud);
    for (int s = 1; s <= kStripSlots; ++s)
        strip_[static_cast<size_t>(s - 1)] = ballSlots[slotKey(s)].get();
}

// The six groups of fifteen interleaved (1, 16, 31, 46, 61, 76, 2, ...), then mixed only by
// swaps between the second half and the first: a partial shuffle, as the game has always drawn.
void GameScreenBase::buildDrawQueue() {
    ballQueue.clear();
    for (int i = 0; i < kBallsPerGroup; ++i)
        for (int g = 0; g < kGroups; ++g) {
            const auto index = static_cast<size_t>(i + kBallsPerGroup * g);
            if (index < allBalls.size()) ballQueue.push_back(allBalls[index]);
        }
    // Without a second half there is nothing to swap, and the random index below needs at least 45
    // balls in the queue.
    if (ballQueue.size() <= kHalfQueue) return;
    // Each pass swaps every position from 45 to 89 with a random one from 0 to 44, which makes 135
    // swaps in all. A ball in the first half moves only when its position is picked.
    for (int pass = 0; pass < kShufflePasses; ++pass)
        for (size_t p = kHalfQueue; p < ballQueue.size(); ++p)
            std::swap(ballQueue[p], ballQueue[engine::arc4random() % kHalfQueue]);
}

// `from` is exclusive and `to` inclusive: (2, 15, 30) creates the balls 16 to 30.
void GameScreenBase::addBallDetails(int colour, int from, int to) {
    for (int n = from + 1; n <= to; ++n) {
        auto ball = ballDetails::create(n, gameSound::pref);
        ball->colour = colour;
        ball->bDrawn = 0;
        allBalls.push_back(ball);
        ballMap[std::to_string(n)] = ball;
        // Stores a plain pointer for quick lookup, so it is valid only as long as the ball stays
        // in allBalls or ballMap.
        if (n >= 1 && n <= 90) ballByNumber[static_cast<size_t>(n)] = ball.get();
    }
}

Ref<ballInfo> GameScreenBase::addBallGraphics(float x, float y, float size, const char* image,
                                              float fontSize, GraphicsBase* layer) {
    auto slot = ballInfo::create();
    auto sprite = addGraphics(x, y, image, layer);
    auto caption = addBMLabel(x + size / 2, y + size / 2 + size / 3, "", fontSize, layer);
    // The "25" is a placeholder; the labels stay hidden until showSlot writes the real number.
    auto number = addBMLabel(x + size / 2, y + size / 2 + 10, "25", fontSize, layer);
    for (engine::Node* n : {static_cast<engine::Node*>(sprite.get()),
                            static_cast<engine::Node*>(caption.get()),
                            static_cast<engine::Node*>(number.get())})
        n->setVisible(false);
    caption->setColor(engine::Color3B::black());
    number->setColor(engine::Color3B::black());
    slot->ballSprite.reset(sprite.get());
    slot->captionLabel.reset(caption.get());
    slot->numberLabel.reset(number.get());
    slot->bShown = 0;
    return slot;
}

void GameScreenBase::showBallInStrip(ballDetails* ball) {
    if (!ball) return;
    for (size_t s = strip_.size() - 1; s >= 1; --s) {
        ballInfo* from = strip_[s - 1];
        ballInfo* to = strip_[s];
        if (!from || !to || !from->bShown) continue;
        if (ballDetails* older = from->ball.get())
            showSlot(*to, older, ballPictureOf(older->colour, false));
    }
    if (ballInfo* newest = strip_[0]) showSlot(*newest, ball, ballPictureOf(ball->colour, true));
}

engine::Texture* GameScreenBase::ballPictureOf(int colour, bool newest) {
    // Looked up in the texture cache once a colour, then held for every ball after.
    auto& held = newest ? newestBallPictures_ : ballPictures_;
    const size_t i = colour >= 0 && static_cast<size_t>(colour) < held.size() ? static_cast<size_t>(colour) : 0;
    if (!held[i]) held[i] = engine::TextureCache::shared().addImage(ballPicture(colour, newest));
    return held[i].get();
}

void GameScreenBase::moveToDrawn(ballDetails* ball) {
    auto it = std::find(ballQueue.begin(), ballQueue.end(), Ref<ballDetails>(ball));
    // A ball that has already left the queue changes nothing, so a repeated call neither lowers
    // the count nor lists the ball twice.
    if (it == ballQueue.end()) return;
    const size_t queued = ballQueue.size();
    setNumberText(numbersLeftLabel, static_cast<int>(queued) - 1);
    if (queued == kRedFromBallsLeft && numbersLeftLabel)
        numbersLeftLabel->setColor(engine::Color3B::red());
    ball->bDrawn = 1;
    // Copied to the drawn list before the erase, which invalidates the iterator.
    drawnBalls.push_back(*it);
    ballQueue.erase(it);
}

void GameScreenBase::sayNumber(const ballDetails* ball) {
    if (ball && gameSound::bSound)
        engine::AudioEngine::shared().playEffect(ball->strSound, false, 1, 0, 1);
}

ballDetails* GameScreenBase::ballOf(int number) const {
    // The common range is answered from the array without building a text key. Other numbers go
    // through the map and usually end as null, so callers must check the result.
    if (number >= 1 && number <= 90) return ballByNumber[static_cast<size_t>(number)];
    auto it = ballMap.find(std::to_string(number));
    return it == ballMap.end() ? nullptr : it->second.get();
}

// --- Tickets ------------------------------------------------------------------------------------

Ref<GraphicsBase> GameScreenBase::buildTicketLayer(int index, float x, float y,
                                                   const TicketGeometry& g) {
    auto layer = GraphicsBase::create();
    layer->initBase();
    layer->setContentSize(engine::Size(500, 552));
    if (index < 0 || static_cast<size_t>(index) >= tickets.size()) return layer;
    ticketDetails* ticket = tickets[static_cast<size_t>(index)].get();
    const float left = x + g.shift;

    addGraphics(left, y, "mainticketbg.png", layer);
    addGraphics(left + 7, y + 10, "ticketheader.png", layer);
    int serial = static_cast<int>(engine::arc4random() % 60000);
    if (serial < 100) serial += 100;
    addBMLabel(left + 457, y + 36, "Nuvora Ticket No. 00" + std::to_string(serial),
               static_cast<float>(fontUnit(0.45)), layer);

    ticket->posX = left + 3;
    ticket->posY = y + 10;
    const float top = std::floor(y + 62);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c) {
            cell* square = ticket->cellAt(r, c);
            if (!square) continue;
            const float cx = left + 3 + 100.0f * static_cast<float>(c);
            const float cy = top + 100.0f * static_cast<float>(r);
            auto button = addButton(cx, cy, "tile2.png", "tile1.png", "cellgreen.png", this,
                                    &GameScreenBase::cellTapCallback, layer);
            button->setTag(0);
            button->setUserObject(square);
            square->button.reset(button.get());
            square->ticket.reset(ticket);
            if (square->hiddenType >= 0 &&
                square->hiddenType < static_cast<int>(std::size(kHiddenIcons))) {
                const HiddenIcon& icon = kHiddenIcons[square->hiddenType];
                auto sprite = addGraphics(cx + icon.dx, cy + icon.dy, icon.file, layer);
                if (icon.scale != 1) sprite->setScale(icon.scale);
                square->hiddenIcon.reset(sprite.get());
            }
            if (square->number != 0) {
                button->setDisabledImageFile("tile1.png");
                square->numberLabel.reset(addBMLabel(cx + 50, cy + 60,
                                                     std::to_string(square->number),
                                                     static_cast<float>(fontUnit(1)), layer)
                                              .get());
            }
        }

    ticket->buttons.clear();
    auto call = addButton(x + g.call.x, y + g.call.y, "call.png", "callfocus.png", "", this,
                          &GameScreenBase::prizeCallback, layer);
    call->setTag(ClaimTag{index, 0}.value());
    call->setScale(g.callScale);
    ticket->buttons.push_back(call);

    int placed = 0;
    if (prizeLayer)
        for (const auto& entry : prizeLayer->prizeList) {
            if (entry->state == PrizeLayer::kStateLocked) break;
            const float bx = x + g.firstClaim.x + g.claimStep * static_cast<float>(placed % 5);
            const float by = y + g.firstClaim.y + g.claimRowStep * static_cast<float>(placed / 5);
            auto claim = addButton(bx, by, entry->image, entry->focusImage, entry->disabledImage,
                                   this, &GameScreenBase::bingCallback, layer);
            claim->setTag(ClaimTag{index, entry->type}.value());
            claim->setScale(g.claimScale);
            claim->setVisible(false);
            ticket->buttons.push_back(claim);
            ++placed;
        }
    ticket->ticketLayer.reset(layer.get());
    return layer;
}

const char* GameScreenBase::hiddenItemPicture(int type) {
    if (type < 0 || type >= static_cast<int>(std::size(kHiddenIcons))) return nullptr;
    return kHiddenIcons[type].file;
}

void GameScreenBase::scaleAboutContentCentre(engine::Node* layer, float sx, float sy) {
    if (!layer) return;
    // A fresh layer: placed by its lower-left corner.
    const engine::Size size = layer->getContentSize();
    // Read before the anchor settings change, since it is a corner now and a centre afterwards. A
    // 500 by 552 layer at (100, 50) moves to (350, 326) and so covers the same area before
    // scaling. A second call would take that centre for a corner and shift the layer again.
    const Vec2 corner = layer->getPosition();
    layer->setIgnoreAnchorPointForPosition(false);
    layer->setAnchorPoint({0.5f, 0.5f});
    layer->setPosition(corner + Vec2(size.width / 2, size.height / 2));
    layer->setScale(sx, sy);
}

ticketDetails* GameScreenBase::ticketOfTag(int tag) const {
    const int index = ClaimTag::of(tag).ticket;  // below 0 for tags below -19
    if (index < 0 || static_cast<size_t>(index) >= tickets.size()) return nullptr;
    return tickets[static_cast<size_t>(index)].get();
}

int GameScreenBase::ticketIndex(const ticketDetails* ticket) const {
    for (size_t i = 0; i < tickets.size(); ++i)
        if (tickets[i].get() == ticket) return static_cast<int>(i);
    return -1;
}

// Only changes the face; showing or hiding the claim buttons is up to the caller.
void GameScreenBase::showCallFace(ticketDetails* ticket, bool claimsShown) {
    if (!ticket || ticket->buttons.empty()) return;
    if (claimsShown)
        setButtonImage(ticket->buttons[0], "cancel.png", "cancelfocus.png", "");
    else
        setButtonImage(ticket->buttons[0], "call.png", "callfocus.png", "");
}

void GameScreenBase::showCellFace(cell* c) {
    auto* button = c ? c->button.get() : nullptr;
    if (!button) return;
    if (c->bMarked || c->isWild())
        button->selected();
    else
        button->unselected();
}

void GameScreenBase::readDaubsFromButtons(ticketDetails* ticket) {
    if (!ticket) return;
    for (const auto& row : ticket->rows)
        for (const auto& c : row) {
            // Free squares, wild ones included, do not get their state from a tag. For the rest
            // the tag wins: a mark without tag 1 is cleared here. A cell without a button keeps
            // its mark.
            if (c->bFree) continue;
            if (auto* button = c->button.get()) c->bMarked = button->getTag() == 1;
            showCellFace(c);
        }
}

int GameScreenBase::countCorrectDaubs() const {
    int daubs = 0;
    for (const auto& ticket : tickets)
        for (const auto& row : ticket->rows)
            for (const auto& c : row) {
                // Blank and wild cells earn nothing. A daub counts from either the mark or the
                // tag, but only if its ball was drawn: with 12 and 40 daubed and only 12 drawn,
                // the result is 1.
                if (c->bFree || c->number == 0) continue;
                const auto* button = c->button.get();
                const bool daubed = c->bMarked || (button && button->getTag() == 1);
                const ballDetails* ball = ballOf(c->number);
                if (daubed && ball && ball->bDrawn == 1) ++daubs;
            }
    return daubs;
}

void GameScreenBase::addPrizePanel(int players) {
    prizeLayer->setPosition(layoutWidth - 165, 155);
    addNode(prizeLayer, nullptr);
    nPrizesLeft = prizeLayer->prizesOffered();
    setNumberText(prizesLabel, nPrizesLeft);
    setNumberText(playersLabel, players);
}

void GameScreenBase::setBoosterWidgetsVisible(bool visible) {
    for (engine::Node* n : {static_cast<engine::Node*>(powerButton.get()),
                            static_cast<engine::Node*>(powerBox.get()),
                            static_cast<engine::Node*>(powerLabel.get()),
                            static_cast<engine::Node*>(addPowerButton.get()),
                            static_cast<engine::Node*>(powerBar.get())})
        if (n) n->setVisible(visible);
    // The icons need no null check, unlike the widgets above, which are null until the display is
    // built.
    for (const auto& icon : chargeIcons) icon->setVisible(visible);
}

// --- Paging, call button, pattern, chat ------------------------------------------------------

void GameScreenBase::showTicket(int index, bool shown) {
    // Ignoring indices outside the list lets the paging code ask for the neighbours of a page
    // without checking for its ends.
    if (index < 0 || static_cast<size_t>(index) >= tickets.size()) return;
    if (auto* layer = tickets[static_cast<size_t>(index)]->ticketLayer.get()) layer->setVisible(shown);
}

void GameScreenBase::upCallback(engine::Object* sender) {
    if (bDialogOpen) return;
    auto* arrow = dynamic_cast<engine::Node*>(sender);
    if (!arrow) return;
    // The tag of both arrows is the first ticket of the visible page, so they have to be updated
    // together after each move.
    const int index = arrow->getTag();
    if (index < 1) return;  // nothing above the first page
    int first;
    if (bSingleView) {
        showTicket(index, false);
        first = index - 1;
        showTicket(first, true);
    } else {
        showTicket(index, false);
        showTicket(index + 1, false);
        showTicket(index - 1, true);
        showTicket(index - 2, true);
        // From the page of tickets 2 and 3 this shows 0 and 1, and 0 becomes the first. If the
        // page began at ticket 1, only ticket 0 is left above it.
        first = index >= 2 ? index - 2 : index - 1;
    }
    nCurrentTicket = first;
    upButton->setTag(first);
    downButton->setTag(first);
    afterPaging(true);
}

void GameScreenBase::downCallback(engine::Object* sender) {
    if (bDialogOpen) return;
    auto* arrow = dynamic_cast<engine::Node*>(sender);
    if (!arrow) return;
    const int index = arrow->getTag();
    const int count = static_cast<int>(tickets.size());
    // A page holds one ticket or two. With five tickets in pairs, moving down from index 2 gives
    // 4, which is still valid, and the page then shows that ticket alone.
    const int next = index + (bSingleView ? 1 : 2);
    if (index < 0 || next >= count) return;  // nothing below the last page
    showTicket(index, false);
    if (bSingleView) {
        showTicket(next, true);
        nCurrentTicket = next;
    } else {
        showTicket(index + 1, false);
        showTicket(next, true);
        showTicket(next + 1, true);
        // Going down, the current ticket is the last one visible, while going up it is the first.
        // afterPaging depends on this when it compares with the end of the list.
        nCurrentTicket = next + 1 < count ? next + 1 : next;
    }
    upButton->setTag(next);
    downButton->setTag(next);
    afterPaging(false);
}

void GameScreenBase::afterPaging(bool wentUp) {
    const int last = static_cast<int>(tickets.size()) - 1;
    // A move can only reach the end it heads for, so only that arrow may disappear; the opposite
    // one always has a page to return to.
    if (wentUp) {
        upButton->setVisible(nCurrentTicket != 0);
        downButton->setVisible(true);
    } else {
        downButton->setVisible(nCurrentTicket != last);
        upButton->setVisible(true);
    }
    if (pageTick && gameData::getData()->nTicketScreen == 1)
        setImage(pageTick, nCurrentTicket != 0 ? "tick2.png" : "tick1.png");
}

void GameScreenBase::prizeCallback(engine::Object* sender) {
    if (bDialogOpen) return;
    auto* button = dynamic_cast<engine::Node*>(sender);
    // A sender that is no node or has an unknown tag leads to a null ticket and is ignored.
    if (ticketDetails* ticket = button ? ticketOfTag(button->getTag()) : nullptr)
        hideShowButtons(ticket);
}

void GameScreenBase::changePattern(float) {
    if (gameState == kBuilding) return;  // kAnnouncing too: the same 0
    nPattern = nPattern % kPatterns + 1;
    if (patternSprite) setImage(patternSprite, "c" + std::to_string(nPattern) + ".png");
}

void GameScreenBase::messageUpdate(engine::Object*) {
    const int unread = unreadChatLines();
    const bool shown = unread >= 1;
    if (chatBadge) chatBadge->setVisible(shown);
    if (chatCountLabel) {
        chatCountLabel->setVisible(shown);
        // At zero the old text is left in place, as the label is hidden anyway.
        if (shown) chatCountLabel->setString(std::to_string(unread));
    }
}

void GameScreenBase::chatCallback(engine::Object*) {
    if (bDialogOpen) return;
    const GameLinks& links = gameLinks();
    if (gameData::getData()->nChatConnected == 0) {
        // Starting a connection does not hold up the popup, which opens below whether or not the
        // chat is connected.
        if (links.connectChat)
            links.connectChat();
        else
            engine::log("chat: no chat server in this build");
    }
    // This only hides the badge. The count stays with the hook, and the next messageUpdate shows
    // the badge again if lines are still unread.
    if (chatBadge) chatBadge->setVisible(false);
    if (chatCountLabel) chatCountLabel->setVisible(false);
    Ref<GraphicsBase> popup = links.chatPopup ? links.chatPopup() : nullptr;
    if (!popup) {
        engine::log("chat: no chat popup in this build");
        return;
    }
    openPopup(popup);
    // Squeezed across, where the unsqueezed popup would be centred, a little higher: as high as
    // keeps its close button on the screen, or the player could never close it.
    popup->setScaleX(kChatSqueeze);
    // Measured after openPopup has placed the popup. If the space above is negative the popup is
    // not raised, and more space than kChatRaise still raises it by kChatRaise only.
    const float top = popup->getPositionY() + static_cast<float>(popup->nHeight);
    const float room = static_cast<float>(nHeight) - kPopupCloseOverhang - top;
    popup->setPositionY(popup->getPositionY() + std::clamp(room, 0.0f, kChatRaise));
}

// --- Fly-up images and the claim animation ----------------------------------------------------

Ref<engine::Sprite> GameScreenBase::showFlyUp(const std::string& image, Vec2 world, float rise,
                                              float seconds) {
    auto sprite = engine::Sprite::create(image);
    // The position arrives in world coordinates, but the sprite becomes a child of this screen and
    // needs local ones.
    sprite->setPosition(convertToNodeSpace(world));
    sprite->setGlobalZOrder(kFlyUpZ);
    addChild(sprite, static_cast<int>(kFlyUpZ));
    rewardSprite.reset(sprite.get());
    // A plain pointer in the callback avoids a cycle in which the sprite owns an action that in
    // turn owns the sprite.
    engine::Sprite* raw = sprite.get();
    sprite->runAction(engine::Sequence::create(
        engine::MoveBy::create(seconds, Vec2(0, rise)),
        engine::CallFunc::create(
            engine::weakCall(this, [raw](GameScreenBase& s) { s.cellRewardFinished(raw); }))));
    return sprite;
}

void GameScreenBase::showDaubReward(cell* c, const std::string& image) {
    auto* button = c ? c->button.get() : nullptr;
    if (!button) return;
    // The anchor point is converted to world coordinates first, so the picture starts at the right
    // place even on a scaled ticket layer.
    showFlyUp(image, button->convertToWorldSpace(button->getAnchorPointInPoints()), kDaubRise,
              kDaubSeconds);
}

void GameScreenBase::cellRewardFinished(engine::Node* sprite) {
    if (!sprite) return;
    // A newer fly-up may have taken over rewardSprite, so it is cleared only if it still refers to
    // this one. The parent holds the sprite until the removal below.
    if (rewardSprite.get() == sprite) rewardSprite.reset();
    sprite->removeFromParentAndCleanup(true);
}

Vec2 GameScreenBase::ticketMiddle(const ticketDetails* ticket) const {
    const engine::Node* layer = ticket ? ticket->ticketLayer.get() : nullptr;
    // Without a ticket or its layer, the middle of the whole layout serves as the position.
    if (!layer) return layoutPoint(layoutWidth / 2, layoutHeight / 2);
    // The middle of the cell grid: 9 x 3 cells of 100 from (posX, posY + 52).
    const Vec2 local = layoutPoint(ticket->posX + 450, ticket->posY + 52 + 150);
    return layer->convertToWorldSpace(local);
}

void GameScreenBase::animateCells(int type, int index) {
    if (index < 0 || static_cast<size_t>(index) >= tickets.size()) return;
    // The cells are collected before the tick is scheduled, so the first tick already finds them
    // and a counter at zero.
    startCellBlink(type, tickets[static_cast<size_t>(index)]);
    schedule(&GameScreenBase::blinkCells, kBlinkInterval);
}

void GameScreenBase::blinkCells(float) {
    if (!stepCellBlink()) return;
    unschedule(&GameScreenBase::blinkCells);
    blinkEnded();
}

// --- Popups -------------------------------------------------------------------------------------

void GameScreenBase::openNetworkError() { NetworkErrorLayer::open(this); }

void GameScreenBase::openLeaveQuestion(float raise) {
    // Prevents a second question on top of an open dialog.
    if (bDialogOpen) return;
    auto dialog = ExitLayer::create();
    dialog->getExitScreenLayer(this, ExitLayer::kLeaveGame);
    openPopup(dialog);
    // Added after openPopup, so that the raise is relative to the position the popup was given
    // there.
    dialog->setPositionY(dialog->getPositionY() + raise);
}
