#include "meta/theme_scene.h"

#include <cmath>
#include <cstdio>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/progress.h"
#include "engine/store.h"
#include "meta/collection_layer.h"

using engine::Ref;
using engine::Size;
using engine::Vec2;

namespace {

// The anchor is the lower left corner, so `at` is where that corner lies on the card. Layers used
// on a card are 1 for the picture, 2 for the lock or the bar's frame, 3 for the bar and 5 for the
// check mark.
Ref<engine::Sprite> cardPicture(engine::Node* card, const std::string& file, Vec2 at, int z,
                                float scale = 1) {
    auto sprite = engine::Sprite::create(file);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(at);
    sprite->setScale(scale);
    card->addChild(sprite, z);
    return sprite;
}

}  // namespace

const char* const ThemeScene::kThemePictures[kThemes] = {
    "themecity.png",       "themeparty.png",    "themebeach.png",     "themeSoccer.png",
    "themeforest.png",     "halloweentheme.png", "airporttheme.png",  "themexmas.png",
    "themewater.png",      "themecandy.png",    "themecruise.png",    "themegolf.png",
    "themecandy1.png",     "themegarden.png",   "themehotel.png",     "themeCircus.png",
    "themeaquarium.png",   "themevacation.png", "themebirthday.png",  "basketballtheme.png",
    "baseballtheme.png",
};

// Built on first use, so it can be filled without depending on the order in which static objects
// are set up.
ThemeLinks& ThemeScene::links() {
    static ThemeLinks instance;
    return instance;
}

Ref<engine::Scene> ThemeScene::scene() { return wrapInScene(create()); }

// Index 3 needs level 20: level 19 is locked, level 20 is not. An index outside the table counts
// as unlocked, so callers that go on to use the index check its range themselves.
bool ThemeScene::isLocked(int index, int level) {
    return index >= 1 && index < kThemes && level < nThemeLeve[index];
}

bool ThemeScene::init() {
    if (!initBase()) return false;
    // The one player state of the run (taken again at every set-up, so never a stale one).
    data = gameData::getData();
    const int w = nWidth;
    const int h = nHeight;

    addGraphics(0, 0, "bgtheme.jpg");
    addGraphics(0, 0, "rays.png");
    addGraphics(0, 0, "leaderboard/pause.png");
    addGraphics(static_cast<float>(w / 2 - 143), static_cast<float>(h / 2 - 360), "bingotheme.png");
    addGraphics(static_cast<float>(w / 2 - 176), static_cast<float>(h / 2 - 270),
                "txtchoosetheme.png");

    auto table = engine::TableView::create(this, Size(kTableWidth, kTableHeight));
    table->setDirection(engine::ScrollView::Direction::Horizontal);
    table->setPosition(static_cast<float>(w / 2 - 574), static_cast<float>(h / 2 - 350));
    table->setDelegate(this);
    addNode(table, nullptr);
    table->reloadData();
    tableView.reset(table.get());

    bPaging = false;
    if (data->nTheme > 3) {
        // The chosen card becomes the last visible one (a stored theme beyond 21 shows the end).
        table->setContentOffset(
            table->clampOffset(Vec2(kTableWidth - kCardWidth * static_cast<float>(data->nTheme), 0)));
    }

    const float arrowY = static_cast<float>(h - 394);
    addButton(static_cast<float>(w / 2 - 632), arrowY, "left.png", "", "",
              engine::weakCall(this, &ThemeScene::leftCallback));
    addButton(static_cast<float>(w / 2 + 579), arrowY, "right.png", "", "",
              engine::weakCall(this, &ThemeScene::rightCallback));

    if (!isFirst) javaInvoke::showAd(javaInvoke::kInterstitialAd);
    return true;
}

void ThemeScene::onEnterTransitionDidFinish() {
    GraphicsBase::onEnterTransitionDidFinish();
    if (!isFirst) return;
    // Cleared before the music starts, so that a later entry, even of this same scene, doesn't
    // start it again.
    isFirst = false;
    startMusic();
}

void ThemeScene::startMusic() {
    auto& audio = engine::AudioEngine::shared();
    auto& store = engine::KeyValueStore::shared();
    audio.preloadBackgroundMusic(gameSound::pref + gameSound::kMusicFile);
    audio.setEffectsVolume(0.5f);
    audio.setBackgroundMusicVolume(0.5f);
    store.setFloat("effectvol", data->effectVolume);
    audio.setEffectsVolume(data->effectVolume);
    store.setFloat("musicvol", data->musicVolume);
    audio.setBackgroundMusicVolume(data->musicVolume);
    // Started only after the player's stored volumes have replaced the 0.5 set above, so neither
    // the music nor the greeting begins at the wrong loudness.
    gameSound::restartMusic();
    gameSound::playEffect("welcome");
}

void ThemeScene::onKeyReleased(int code) {
    // While a dialog is open the back key must not leave the app from underneath it.
    if (code != engine::keys::kBack || bDialogOpen) return;
    if (gameData::bAdSupported) {
        if (const auto& offer = links().pushExitOffer; isLinked(offer, "ThemeScene", "exit offer"))
            offer();
    } else if (gameData::DownloadMarket == 4) {
        javaInvoke::showExitAd();
    } else {
        engine::Director::shared().end();
    }
}

// The flag and the target are set before the scroll begins, because scrolled() compares against
// them to decide when paging is over.
void ThemeScene::pageTo(float target) {
    bPaging = true;
    fPageTarget = target;
    if (engine::TableView* table = tableView.get())
        table->setContentOffsetInDuration(Vec2(target, 0), kPageSeconds);
}

// Offsets run from 0 (first card at the left edge) down to kLastOffset. Rounding toward zero lands
// on a card edge: -574 goes to -287, and -300, between two edges, goes to 0. At 0 there is nothing
// further left.
void ThemeScene::leftCallback(engine::Object*) {
    engine::TableView* table = tableView.get();
    if (!table) return;
    const float x = table->getContentOffset().x;
    engine::log("fx: %.0f", x);
    if (x >= 0 || bPaging) return;
    pageTo(kCardWidth * std::trunc((x + kCardWidth) / kCardWidth));
}

// From -574 this gives -861, one card on. From -100 it gives -387 / 287, cut to -1, so the scroll
// ends at -287, the next edge. Near the end, -4800 is cut to -17 cards, exactly kLastOffset, so
// the target never passes the last card.
void ThemeScene::rightCallback(engine::Object*) {
    engine::TableView* table = tableView.get();
    if (!table) return;
    const float x = table->getContentOffset().x;
    engine::log("fx: %.0f", x);
    if (x <= kLastOffset || bPaging) return;
    pageTo(kCardWidth * std::trunc((x - kCardWidth) / kCardWidth));
}

void ThemeScene::scrolled(engine::ScrollView* view) {
    if (!view) return;
    // A drag that stops a paging scroll ends the paging too, or the arrows would stay dead.
    if (view->getContentOffset().x == fPageTarget || !view->isScrollAnimating()) bPaging = false;
}

size_t ThemeScene::cellCount(engine::TableView*) { return kThemes; }

Size ThemeScene::cellSize(engine::TableView*, size_t) { return Size(kCardWidth, kCardHeight); }

// Builds one card for the table. A locked card gets just its picture and the lock; progress is
// added to unlocked ones.
Ref<engine::TableViewCell> ThemeScene::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> card =
        table ? table->dequeueOrCreateCell() : engine::TableViewCell::create();
    const int i = static_cast<int>(index);
    if (i >= kThemes) return card;

    cardPicture(card.get(), kThemePictures[i], Vec2(1, 3), 1);
    // Without player data the level counts as 0, which locks every theme but the first.
    if (isLocked(i, data ? data->nPlayerLevel : 0)) {
        cardPicture(card.get(), "lock.png", Vec2(80, 100), 2, 0.75f);
        return card;
    }
    cardPicture(card.get(), "prog1.png", Vec2(27, 115), 2, 0.9f);
    auto bar = engine::ProgressBar::create("prog2.png");
    bar->setType(engine::ProgressBar::Type::Bar);
    bar->setOrigin(engine::ProgressBar::Origin::Left);
    bar->setAnchorPoint(Vec2(0, 0));
    bar->setPosition(15, 115);
    bar->setScale(0.9f);
    card->addChild(bar, 3);
    const int count = CollectionLayer::getCollectionCount(i + 1);
    // Divided as double, as whole numbers would give 0 until the collection is complete. 5 of 22
    // items is 22.7, cut to 22 percent.
    const int percent = static_cast<int>(static_cast<double>(count) / kItemsPerTheme * 100);
    bar->runAction(engine::ProgressTo::create(kFillSeconds, static_cast<float>(percent)));
    return card;
}

void ThemeScene::cellTouched(engine::TableView*, engine::TableViewCell* card) {
    if (bDialogOpen || !card || !data) return;
    const int i = static_cast<int>(card->getIndex());
    if (i < 0 || i >= kThemes) return;
    // A locked card only tells its unlock level; the chosen theme stays as it was.
    if (isLocked(i, data->nPlayerLevel)) {
        char text[48];
        std::snprintf(text, sizeof text, "Unlocks at Level %d", nThemeLeve[i]);
        showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2), text,
                          static_cast<float>(fontUnit(1)), 100);
        return;
    }
    // Saved by the menu's set-up.
    data->nTheme = i + 1;
    gameSound::playEffect("okbingo");
    cardPicture(card, "ticketcheck.png", Vec2(0, 30), 5);
    // The delay leaves the check mark visible before the screen changes.
    scheduleOnce(&ThemeScene::gotoMenuScene, kMenuDelay);
}

// With an unfilled link `next` is null and the chooser simply stays on screen.
void ThemeScene::gotoMenuScene(float) {
    const auto& menu = links().menuScene;
    if (auto next = isLinked(menu, "ThemeScene", "main menu") ? menu() : nullptr)
        engine::Director::shared().replaceScene(next, engine::Transition::slideInRight(0.5f));
}
