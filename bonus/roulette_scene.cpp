#include "bonus/roulette_scene.h"

#include <algorithm>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/notification_names.h"
#include "app/text_format.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "meta/exit_layer.h"
#include "meta/help_scene.h"
#include "meta/wallet.h"

using engine::Object;
using engine::Ref;
using engine::Vec2;

namespace {

constexpr const char* kBetsKey = "betkey";
// The index into this list identifies a chip: nChip, a tray button's tag and the argument of
// roulette::stakeOfChip all use it, so the order here must match the stakes there.
constexpr const char* kChipFiles[roulette::kChips] = {"bet5.png", "bet10.png", "bet15.png",
                                                      "bet20.png"};
constexpr float kCounterSize = 32;
constexpr float kGridLabelSize = 30;
constexpr float kHistorySize = 40;
constexpr float kBubbleRise = 100;

// The chip tray: a chip every 0.1 s from the bet button up to y 420, 480, 540 and 600.
constexpr float kTrayStep = 0.1f;
constexpr int kTrayFirstY = 420;
constexpr int kTrayGap = 60;
constexpr float kChipScale = 1.7f;

// The spin: the wheel flies to the top right at 2.8 times its size, turns six times half a
// second apart, rests 0.3 s, flies back, and the result grows and shrinks for 22 steps.
constexpr float kFlySeconds = 0.2f;
constexpr float kWheelZoom = 2.8f;
constexpr float kTurnEvery = 0.5f;
// Slightly longer than kTurnEvery, so one turn is still finishing when the next starts and the
// wheel does not halt between them.
constexpr float kTurnSeconds = 0.51f;
constexpr int kTurns = 6;
constexpr int kBallChangeTurn = 3;
constexpr float kRestSeconds = 0.3f;
constexpr float kBigEvery = 0.08f;
// Growing and shrinking balance: ticks 1 to 11 add kBigStep and ticks 12 to 22 take it off, so the
// size runs from 40 up to 480 and back to 40. Change this together with kBigGrowSteps.
constexpr int kBigSteps = 22;
constexpr int kBigGrowSteps = 12;  // grows while the step is below this, then shrinks
constexpr int kBigStart = 40;
constexpr int kBigStep = 40;
constexpr int kWheelZ = 1000;  // above the table while it flies

constexpr float kBlinkEvery = 0.5f;
// Tags 0 to 5 make six ticks, about 3 s. The value must be odd, because a sprite is shown on odd
// tags and would otherwise end hidden.
constexpr int kBlinkLastTag = 5;

// Hit margins around a spot's point: wider for a single number.
int hitMargin(const Bitdetails& spot) { return spot.numbers.size() == 1 ? 30 : 20; }

// Copies the bets to plain values in list order, the form that roulette::writeBets takes.
std::vector<roulette::StoredBet> asStored(const engine::Array<Betinfo>& bets) {
    std::vector<roulette::StoredBet> out;
    for (const auto& b : bets) out.push_back({b->row, b->spot, b->stake});
    return out;
}

}  // namespace

// --- Building the screen ------------------------------------------------------------------------

bool NewGamescene::init() {
    if (!initBase()) return false;
    bBusy = false;
    nTrayIndex = -1;
    nSpinPresses = 0;
    bSpotsShown = false;
    nWin = 0;
    nTotalBet = 0;
    setTouchEnabled(true);
    loadbets();
    chipImages.clear();
    for (const char* file : kChipFiles) chipImages.push_back(art(file));

    addBackground();
    addButtons();
    const auto gridTexts = addNumberGrid();
    addSpots();
    // A spot, and the chip on it, lies over the numbers it bets on: they stay readable above it.
    for (const auto& text : gridTexts) reorderChild(text.get(), nNextZ++);
    restoreBets();
    addWheel();
    return true;
}

void NewGamescene::addBackground() {
    addGraphics(0, 0, art("roulletbg1.png"));
    addGraphics(0, 0, art("table.png"));
    addGraphics(410, 0, art("scorebg.png"));
    addGraphics(490, 40, art("win.png"));
    addGraphics(740, 5, art("cradit.png"));
    addGraphics(1000, 40, art("win.png"));
    addGraphics(70, 320, art("box.png"));
    addBMLabel(590, 140, "Win", kCounterSize);
    addBMLabel(855, 140, "Credits", kCounterSize);
    addBMLabel(1100, 140, "Bet", kCounterSize);
    // These three labels are kept as members because later steps rewrite them: win and credits
    // during a spin, the bet total whenever the bets change.
    winLabel = addBMLabel(590, 80, "0", kCounterSize);
    creditsLabel = addBMLabel(855, 60, std::to_string(gameData::getData()->nCoin), kCounterSize);
    betLabel = addBMLabel(1100, 80, "0", kCounterSize);
}

// The buttons stay enabled throughout; each handler checks the state flags itself and ignores a
// press that comes at the wrong time.
void NewGamescene::addButtons() {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    addButton(80, h - 160, art("spin.png"), "", "", this, &NewGamescene::Rotatecallback);
    addButton(180, h - 160, art("bet.png"), "", "", this, &NewGamescene::betcallback);
    addButton(280, h - 160, art("refresh.png"), "", "", this, &NewGamescene::Refreshcallback);
    addGraphics(620, h - 130, art("black.png"));
    addGraphics(740, h - 130, art("red.png"));
    addButton(w - 100, h - 110, art("home.png"), "", "", this, &NewGamescene::quitGameCallback);
    addButton(w - 80, 200, art("n_about.png"), "", "", this, &NewGamescene::paytableCallback)
        ->setScale(1.5f);
    addBMLabel(w / 2, h - 20,
               "- INF: The betting coins are Bingo Coins and Win you can use in Bingo game -",
               static_cast<float>(fontUnit(0.4)));
}

std::vector<Ref<engine::BitmapLabel>> NewGamescene::addNumberGrid() {
    std::vector<Ref<engine::BitmapLabel>> texts;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 12; ++c) {
            const int n = roulette::numberAt(r, c);
            const auto x = static_cast<float>(55 * c);
            const auto y = static_cast<float>(115 * r);
            addGraphics(390 + x, 275 + y, art(roulette::isRed(n) ? "redbox.png" : "blackbox.png"));
            auto label = addBMLabel(413 + x, 325 + y, std::to_string(n), kGridLabelSize);
            label->setRotation(-90);
            numberLabels[n] = label;
            texts.push_back(label);
        }
    addGraphics(320, 270, art("blocks.png"));
    auto zero = addBMLabel(350, 440, "0", kGridLabelSize);
    zero->setRotation(-90);
    numberLabels[0] = zero;
    texts.push_back(zero);
    const struct {
        float x, y;
        const char* text;
    } outside[] = {{1075, 445, "2in 1"}, {1075, 335, "2in 1"}, {1075, 555, "2in 1"},
                   {510, 635, "1st 12"}, {720, 635, "2nd 12"}, {930, 635, "3rd 12"},
                   {442, 690, "1st 18"}, {555, 690, "Even"},   {885, 690, "Odd"},
                   {1000, 690, "19to36 "}};
    for (const auto& o : outside) texts.push_back(addBMLabel(o.x, o.y, o.text, kGridLabelSize));
    return texts;
}

void NewGamescene::addSpots() {
    spotRows.clear();
    // Row and position in this table are the address under which a bet is stored. Reordering the
    // table would move bets already stored to other spots.
    for (const auto& row : roulette::spotRows()) {
        engine::Array<Bitdetails> spots;
        for (const roulette::Spot& s : row) {
            auto spot = Bitdetails::create();
            spot->x = s.x;
            spot->y = s.y;
            spot->numbers = s.numbers;
            spot->sprite = addGraphics(static_cast<float>(s.x), static_cast<float>(s.y),
                                       art("betspot.png"));
            // The marker stays hidden until the player opens the chip tray or a bet is placed on
            // the spot.
            spot->sprite->setVisible(false);
            spots.push_back(spot);
        }
        spotRows.push_back(std::move(spots));
    }
}

// Stored bets go back on the table in table order; entries that name no spot, stake what no chip
// is worth, or repeat a spot already restored are dropped, and the stored list is written again
// from what the table holds, so that each bet is charged and paid once and a tap can take it off.
void NewGamescene::restoreBets() {
    const std::string stored = engine::KeyValueStore::shared().getString(kBetsKey, "");
    // The loaded bets are moved aside because placeBet appends to savedBets; looping over that
    // list while it grows would invalidate the iteration and list the bets twice.
    const engine::Array<Betinfo> loaded = std::move(savedBets);
    savedBets.clear();
    for (size_t r = 0; r < spotRows.size(); ++r)
        for (size_t s = 0; s < spotRows[r].size(); ++s) {
            const auto row = static_cast<int>(r), position = static_cast<int>(s);
            for (const auto& bet : loaded) {
                if (bet->row != row || bet->spot != position ||
                    !roulette::isPlaceable({bet->row, bet->spot, bet->stake}))
                    continue;
                // placeBet stakes the chip held in nChip, so it is set to the stored one first.
                // The last restored bet therefore also decides which chip is selected when the
                // screen opens.
                nChip = roulette::chipOfStake(bet->stake);
                placeBet(*spotRows[r][s], row, position);
                // One bet per spot: leaving the loop here drops later entries for the same spot.
                break;
            }
        }
    betLabel->setString(std::to_string(nTotalBet));
    if (!stored.empty() && roulette::writeBets(asStored(savedBets)) != stored) {
        engine::log("roulette: stored bets written again from the table");
        savebets();
    }
}

void NewGamescene::addWheel() {
    const auto h = static_cast<float>(nHeight);
    auto layer = [&]() {
        auto l = engine::Layer::create();
        l->setContentSize(engine::Size(333, 334));
        l->setPosition(210, h - 180);
        return l;
    };
    auto sprite = [&](engine::Node* parent, const char* file, float scale) {
        auto s = engine::Sprite::create(art(file));
        s->setScale(scale);
        s->setPosition(0, 0);
        parent->addChild(s);
        return s;
    };
    wheelLayer = layer();
    sprite(wheelLayer.get(), "1.png", 0.7f);
    // The two parts that turn turn together: drawn once as one picture, turned as one.
    wheelDisc = engine::Node::create();
    wheelDisc->setCachedAsPicture(true);
    wheelLayer->addChild(wheelDisc);
    wheelTop = sprite(wheelDisc.get(), "3.png", 0.7f);
    wheelInner = sprite(wheelDisc.get(), "4.png", 0.57f);
    addChild(wheelLayer, nNextZ++);
    ballLayer = layer();
    ballSprite = sprite(ballLayer.get(), "6.png", 0.7f);
    addChild(ballLayer, nNextZ++);
}

// --- Stored bets --------------------------------------------------------------------------------

void NewGamescene::loadbets() {
    savedBets.clear();
    for (const auto& b : roulette::readBets(engine::KeyValueStore::shared().getString(kBetsKey, "")))
        savedBets.push_back(Betinfo::create(b.row, b.spot, b.stake));
}

// Writes savedBets alone and does not look at the spots, so the list must already agree with the
// table. placeBet and removeBet leave the call to their callers.
void NewGamescene::savebets() {
    engine::KeyValueStore::shared().setString(kBetsKey, roulette::writeBets(asStored(savedBets)));
}

// --- The table ----------------------------------------------------------------------------------

Bitdetails* NewGamescene::spotAt(int tx, int ty) const {
    for (const auto& row : spotRows)
        for (const auto& spot : row) {
            const int e = hitMargin(*spot);
            // The box reaches 10 further down than up. A single-number spot at (100, 200) takes x
            // 70 to 130 and y 170 to 240; a wider bet there takes x 80 to 120 and y 180 to 230.
            if (spot->x - e <= tx && tx <= spot->x + e && spot->y - e <= ty &&
                ty <= spot->y + e + 10)
                return spot.get();
        }
    return nullptr;
}

void NewGamescene::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (bBusy || bDialogOpen) return;
    for (const engine::Touch& touch : touches) {
        // Index 3 means that all four chips are out. A tap then sends the tray back, even if it
        // hits no spot, and still places or removes a bet if it does.
        if (nTrayIndex > 2) retractTray();
        const Vec2 p = touch.location;
        // From screen to layout coordinates: the visible origin and the scale are taken out, and y
        // is flipped because the layout counts from the top.
        const int tx = static_cast<int>((p.x - visibleOrigin.x) / layoutScaleX);
        const int ty = static_cast<int>((layoutHeight - (p.y - visibleOrigin.y)) / layoutScaleY);
        Bitdetails* hit = spotAt(tx, ty);
        if (!hit) continue;
        // A spot does not know its own row and position, so they are looked up by pointer for the
        // stored bet.
        for (size_t r = 0; r < spotRows.size(); ++r)
            for (size_t s = 0; s < spotRows[r].size(); ++s) {
                if (spotRows[r][s].get() != hit) continue;
                if (hit->bHasBet)
                    removeBet(*hit, static_cast<int>(r), static_cast<int>(s));
                else
                    placeBet(*hit, static_cast<int>(r), static_cast<int>(s));
            }
        // Stored after each tap that hits a spot, so the bets survive the app being closed.
        savebets();
        betLabel->setString(std::to_string(nTotalBet));
    }
}

void NewGamescene::placeBet(Bitdetails& spot, int row, int position) {
    setImage(spot.sprite.get(), chipImages[static_cast<size_t>(nChip)]);
    spot.sprite->setVisible(true);
    spot.bHasBet = true;
    spot.stake = roulette::stakeOfChip(nChip);
    // The spot must be empty on entry: a second bet would overwrite its stake while the total and
    // the list kept both.
    nTotalBet += spot.stake;
    savedBets.push_back(Betinfo::create(row, position, spot.stake));
}

void NewGamescene::removeBet(Bitdetails& spot, int row, int position) {
    spot.bHasBet = false;
    setImage(spot.sprite.get(), art("betspot.png"));
    spot.sprite->setVisible(true);
    // Takes off the stake remembered by the spot, not the value of the chip selected now, which
    // may have changed since the bet was placed.
    nTotalBet -= spot.stake;
    const auto same = std::find_if(savedBets.begin(), savedBets.end(), [&](const auto& b) {
        return b->row == row && b->spot == position && b->stake == spot.stake;
    });
    if (same != savedBets.end()) savedBets.erase(same);
}

void NewGamescene::showEmptySpots() {
    for (const auto& row : spotRows)
        for (const auto& spot : row)
            if (!spot->bHasBet) {
                // The picture is set again because a spot that held a bet until resetBets still
                // carries its chip image.
                setImage(spot->sprite.get(), art("betspot.png"));
                spot->sprite->setVisible(true);
            }
}

void NewGamescene::hideEmptySpots() {
    bSpotsShown = false;
    for (const auto& row : spotRows)
        for (const auto& spot : row)
            if (!spot->bHasBet) spot->sprite->setVisible(false);
}

void NewGamescene::removeHighlight(Bitdetails& spot) {
    if (!spot.winSprite) return;
    // Taken off the blink list first; otherwise blinkTick would hold on to a sprite that has left
    // the screen and keep toggling it.
    std::erase(blinkList, spot.winSprite);
    spot.winSprite->removeFromParent();
    spot.winSprite = nullptr;
    spot.bHighlighted = false;
}

void NewGamescene::clearHighlights() {
    for (const auto& row : spotRows)
        for (const auto& spot : row) removeHighlight(*spot);
}

void NewGamescene::showCounters() {
    winLabel->setString(std::to_string(nWin));
    creditsLabel->setString(std::to_string(gameData::getData()->nCoin));
}

// --- The chip tray ------------------------------------------------------------------------------

void NewGamescene::betcallback(Object*) {
    if (bBusy) return;
    gameSound::playEffect("click");
    // Repeated presses go through three steps: the first opens tray and markers, the second sends
    // the tray back, and the third hides the markers. Choosing a chip replaces the second.
    if (nTrayIndex > 2) {
        retractTray();
        return;
    }
    if (bSpotsShown) {
        hideEmptySpots();
        return;
    }
    bSpotsShown = true;
    showEmptySpots();
    setTouchEnabled(false);
    nTrayIndex = -1;
    nTrayY = kTrayFirstY;
    // The tray holds the screen until its last chip is out: no spin starts meanwhile.
    bBusy = true;
    // The repeat count leaves out the first run, so kChips - 1 repeats make one tick per chip.
    // trayTick unlocks the screen on the last.
    schedule(&NewGamescene::trayTick, kTrayStep, roulette::kChips - 1, kTrayStep);
}

void NewGamescene::trayTick(float) {
    // Starts from -1, so the first tick handles chip 0. The index doubles as the state of the
    // tray: 3 when fully out, -1 when gone.
    ++nTrayIndex;
    const auto h = static_cast<float>(nHeight);
    auto chip = Bitdetail2::create();
    const std::string& face = chipImages[static_cast<size_t>(nTrayIndex)];
    chip->button = addButton(210, h - 160, face, "", "", this, &NewGamescene::Getbittype);
    // Getbittype reads the chosen chip from this tag.
    chip->button->setTag(nTrayIndex);
    chip->button->setScale(kChipScale);
    const Vec2 to = layoutCentre(210, static_cast<float>(nTrayY), chip->button->getContentSize());
    chip->button->runAction(engine::MoveTo::create(kTrayStep, to));
    trayChips.push_back(chip);
    nTrayY += kTrayGap;
    if (nTrayIndex >= roulette::kChips - 1) {
        bBusy = false;
        setTouchEnabled(true);
    }
}

void NewGamescene::Getbittype(Object* sender) {
    // A chip tapped while the tray still opens or already goes waits for the tray.
    if (bBusy) return;
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (!item) return;
    // Clamped so that nChip stays a valid index into chipImages.
    nChip = std::clamp(item->getTag(), 0, roulette::kChips - 1);
    retractTray();
}

void NewGamescene::retractTray() {
    bBusy = true;
    const auto h = static_cast<float>(nHeight);
    for (const auto& chip : trayChips) {
        engine::MenuItemImage* button = chip->button.get();
        // A second retraction can arrive while chips are still moving, for instance with several
        // touches at once. Dropping the running sequence keeps each chip from having two return
        // callbacks.
        button->stopAllActions();
        const Vec2 to = layoutCentre(210, h - 160, button->getContentSize());
        Bitdetail2* raw = chip.get();
        button->runAction(engine::Sequence::create(
            engine::MoveTo::create(kTrayStep, to),
            engine::CallFunc::create(
                engine::weakCall(this, [raw](NewGamescene& s) { s.chipBack(raw); }))));
    }
}

void NewGamescene::chipBack(Bitdetail2* chip) {
    const auto it = std::find_if(trayChips.begin(), trayChips.end(),
                                 [chip](const auto& c) { return c.get() == chip; });
    // The pointer is only compared until the chip is found in the list, so a chip that is already
    // gone ends here without being touched.
    if (it == trayChips.end()) return;
    // Keeps the chip alive after it is erased from the list, as its button is still needed below.
    Ref<Bitdetail2> keep = *it;
    trayChips.erase(it);
    // The button sits alone in its menu: both go.
    if (engine::Node* menu = keep->button->getParent()) menu->removeFromParent();
    // Counts 3, 2, 1, 0 down to -1, so the fourth chip back releases the screen. If a spin started
    // with the tray out, bSpinning is true and the lock stays.
    if (--nTrayIndex < 0) bBusy = bSpinning;
}

// --- Spinning -----------------------------------------------------------------------------------

void NewGamescene::Rotatecallback(Object*) {
    // Not under a popup: a spin under the reset question would take the stake of bets that its
    // Yes then clears.
    if (bDialogOpen) return;
    gameData& data = *gameData::getData();
    if (data.nCoin < nTotalBet) {
        showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2),
                          "Coins are not sufficient!", static_cast<float>(fontUnit(1)),
                          kBubbleRise);
        return;
    }
    if (bBusy) return;
    if (++nSpinPresses % kAdEvery == 0) {
        javaInvoke::showAd(javaInvoke::kInterstitialAd);
        return;
    }

    if (bSpotsShown) hideEmptySpots();
    if (nTrayIndex > 2) retractTray();
    if (resultMarker) {
        std::erase(blinkList, resultMarker);
        resultMarker->removeFromParent();
        resultMarker = nullptr;
    }
    bBusy = true;
    bSpinning = true;
    clearHighlights();
    setTouchEnabled(false);

    // Charged, drawn and paid in one write; the rest only shows it.
    chargedBets.clear();
    for (const auto& row : spotRows)
        for (const auto& spot : row)
            if (spot->bHasBet) chargedBets.emplace_back(spot, spot->stake);
    nResult = static_cast<int>(engine::arc4random() % roulette::kNumbers);
    nWin = winFor(nResult);
    wallet::spend(data.nCoin, nTotalBet);  // held: checked before the spin
    wallet::credit(data.nCoin, nWin);
    data.save();
    engine::log("roulette: result %d, bet %d, won %d", nResult, nTotalBet, nWin);
    winLabel->setString("0");
    creditsLabel->setString(std::to_string(data.nCoin - nWin));

    const auto h = static_cast<float>(nHeight);
    reorderChild(wheelLayer.get(), kWheelZ);
    reorderChild(ballLayer.get(), kWheelZ + 1);
    auto fly = [&] {
        return engine::Spawn::create(engine::MoveTo::create(kFlySeconds, Vec2(970, h - 80)),
                                     engine::ScaleTo::create(kFlySeconds, kWheelZoom));
    };
    ballLayer->runAction(fly());
    wheelLayer->runAction(engine::Sequence::create(
        fly(), engine::CallFunc::create(engine::weakCall(this, [](NewGamescene& s) {
            s.nTurnTicks = 0;
            s.schedule(&NewGamescene::turnTick, kTurnEvery, kTurns - 1, kTurnEvery);
        }))));
}

int NewGamescene::winFor(int result) const {
    int win = 0;
    // Winning bets add up, since one result can be covered by several spots.
    for (const auto& [spot, stake] : chargedBets) win += roulette::payout(spot->numbers, stake, result);
    return win;
}

void NewGamescene::turnTick(float) {
    ++nTurnTicks;
    wheelDisc->runAction(engine::RotateBy::create(kTurnSeconds, 360));
    ballSprite->runAction(engine::RotateBy::create(kTurnSeconds, -360));
    if (nTurnTicks == kBallChangeTurn) setImage(ballSprite.get(), art("7.png"));
    if (nTurnTicks >= kTurns) scheduleOnce(&NewGamescene::resultStep, kRestSeconds);
}

void NewGamescene::resultStep(float) {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    setImage(ballSprite.get(), art("6.png"));
    for (engine::Layer* layer : {wheelLayer.get(), ballLayer.get()})
        layer->runAction(
            engine::Spawn::create(engine::MoveTo::create(kFlySeconds, Vec2(210, h - 180)),
                                  engine::ScaleTo::create(kFlySeconds, 1.0f)));

    // Added without a label; spinFinished relies on this entry being the last one when it moves
    // the older results and shows the new one.
    history.push_back(Numberdetails::create(nResult));
    nBigSize = kBigStart;
    nBigTicks = 0;
    bigNumber = addLabel(w / 2 - 20, h / 2 - 20, std::to_string(nResult),
                         static_cast<float>(nBigSize));
    bigNumber->setFontSize(static_cast<float>(nBigSize));
    schedule(&NewGamescene::bigTick, kBigEvery, kBigSteps - 1, kBigEvery);

    if (auto it = numberLabels.find(nResult); it != numberLabels.end()) {
        const Vec2 centre = it->second->getPosition();
        // Label positions are in screen coordinates with y upwards, while addGraphics takes y from
        // the top, so y is flipped back.
        const float lx = centre.x - visibleOrigin.x;
        const float ly = layoutHeight - (centre.y - visibleOrigin.y);
        resultMarker = addGraphics(lx - 26, ly - 50, art("numselect.png"));
        blink(resultMarker.get());
    }
    CheckWincondition();
}

void NewGamescene::CheckWincondition() {
    // Goes through the bets charged at the press, the same list that winFor paid, so the
    // highlights match the credited win.
    for (const auto& [spot, stake] : chargedBets) {
        if (std::find(spot->numbers.begin(), spot->numbers.end(), nResult) == spot->numbers.end())
            continue;
        if (spot->winSprite) continue;
        spot->winSprite = addGraphics(static_cast<float>(spot->x + 4),
                                      static_cast<float>(spot->y + 4), art("betwinselect.png"));
        spot->winSprite->setScale(1.6f);
        spot->bHighlighted = true;
        blink(spot->winSprite.get());
    }
    showCounters();
}

void NewGamescene::bigTick(float) {
    ++nBigTicks;
    nBigSize += nBigTicks < kBigGrowSteps ? kBigStep : -kBigStep;
    if (bigNumber) bigNumber->setFontSize(static_cast<float>(nBigSize));
    if (nBigTicks >= kBigSteps) spinFinished();
}

void NewGamescene::spinFinished() {
    if (bigNumber) {
        bigNumber->removeFromParent();
        bigNumber = nullptr;
    }
    // The new result is already counted: the sixth makes the list 6 long, the oldest goes and five
    // remain on screen.
    if (history.size() > static_cast<size_t>(kHistory)) {
        if (history.front()->label) history.front()->label->removeFromParent();
        history.erase(history.begin());
    }
    // Older results move up by 50 to free the place at the bottom. The newest has no label yet and
    // is skipped.
    for (const auto& entry : history)
        if (entry->label)
            entry->label->runAction(engine::MoveBy::create(kTrayStep, Vec2(0, 50)));
    addHistory(history.back()->number);
    // Releases the charged bets; from here until the next press winFor would return 0.
    chargedBets.clear();
    bSpinning = false;
    setTouchEnabled(true);
    bBusy = false;
}

void NewGamescene::addHistory(int number) {
    // Odd results on the left, even ones (zero too) on the right.
    history.back()->label =
        addBMLabel(number % 2 == 1 ? 120 : 240, 570, std::to_string(number), kHistorySize);
}

// Visible on odd tags, hidden on even ones, six half-seconds from tag 0: it ends shown.
void NewGamescene::blink(engine::Sprite* sprite) {
    sprite->setTag(0);
    // The sprite's tag is its own tick counter, so sprites added at different times can share one
    // timer.
    blinkList.insert(blinkList.begin(), Ref<engine::Sprite>(sprite));
    if (!isScheduled(&NewGamescene::blinkTick))
        schedule(&NewGamescene::blinkTick, kBlinkEvery, engine::kRepeatForever, kBlinkEvery);
}

void NewGamescene::blinkTick(float) {
    // Iterates over a copy because finished sprites are erased from blinkList inside the loop.
    auto sprites = blinkList;
    for (const auto& sprite : sprites) {
        const int t = sprite->getTag();
        sprite->setVisible(t % 2 == 1);
        sprite->setTag(t + 1);
        if (t >= kBlinkLastTag) std::erase(blinkList, sprite);
    }
    // The timer stops when nothing blinks; the next call to blink starts it again.
    if (blinkList.empty()) unschedule(&NewGamescene::blinkTick);
}

// --- Reset, pay table, leaving ------------------------------------------------------------------

void NewGamescene::Refreshcallback(Object*) {
    if (bBusy || bDialogOpen) return;
    gameSound::playEffect("click");
    auto dialog = ExitLayer::create();
    dialog->getExitScreenLayer1(kResetBetsDialog);
    openPopup(dialog);
}

void NewGamescene::resetBets() {
    // Never under a spin: the bets it charged are the ones it pays.
    if (bBusy) return;
    nTotalBet = 0;
    betLabel->setString("0");
    for (const auto& row : spotRows)
        for (const auto& spot : row) {
            if (!spot->bHasBet) continue;
            spot->bHasBet = false;
            spot->stake = 0;
            spot->sprite->setVisible(false);
            // The win highlight goes along with the bet it belonged to.
            removeHighlight(*spot);
        }
    savedBets.clear();
    // Writes the emptied list, so the bets do not come back on the next visit.
    savebets();
    if (bSpotsShown) hideEmptySpots();
}

void NewGamescene::paytableCallback(Object*) {
    // While the flag is set a further tap does nothing, so a second pay table cannot be stacked on
    // the first.
    if (bPopupShown) return;
    auto help = HelpScene::create();
    help->getBackGroundLayer1();
    openPopup(help);
    bPopupShown = true;
}

void NewGamescene::quitGameCallback(Object*) { keyBackClicked1(); }

// The key code is ignored: releasing any key leaves by the same path as the home button.
void NewGamescene::onKeyReleased(int) { keyBackClicked1(); }

void NewGamescene::keyBackClicked1() {
    if (bBusy || bDialogOpen || bLeaving) return;
    bLeaving = true;  // a second tap or key before the pop must not pop the menu too
    engine::Director::shared().popScene();
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory,
                                                          std::string());
    javaInvoke::showAd(javaInvoke::kInterstitialAd);
}
