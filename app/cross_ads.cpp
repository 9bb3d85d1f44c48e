/*
 * Shows four promotion tiles that slide into place, one of which, picked at random, starts to
 * pulse after a delay. init picks that tile and wires the buttons, and startPulse later finds it
 * through the stored index. A tap on a tile passes its number to the Java side and leaves the
 * screen open, while the close buttons and the back key share one exit that replaces the scene
 * once.
 */
#include "app/cross_ads.h"

#include "app/first_scene.h"
#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/splash_scene.h"
#include "engine/director.h"
#include "engine/random.h"

using engine::Vec2;

namespace {

struct Tile {
    const char* picture;
    float x, y;     // layout, top-left corner
    Vec2 slideFrom;  // engine points from its place: 1 and 3 come from above, 3 and 4 from the right
};

const Tile kTileTable[CrossAds::kTiles] = {
    {"crossad1.png", 680, 0, {0, 400}},
    {"crossad2.png", 680, 400, {0, -400}},
    {"crossad3.png", 980, 0, {200, 400}},
    {"crossad4.png", 980, 400, {200, -400}},
};

}  // namespace

engine::Ref<engine::Scene> CrossAds::scene() { return wrapInScene(create()); }

bool CrossAds::isAdready() { return crossAdTilesExist(); }

bool CrossAds::init() {
    if (!initBase()) return false;
    nPulse = static_cast<int>(engine::arc4random() % kTiles);

    auto close = engine::weakCall(this, &CrossAds::gotoGameScreen);
    // The main picture is itself a close button, not just the small one in the corner.
    addButton(0, 0, "crossadmain1.png", "", "", close);
    addButton(-5, -5, "adclose1.png", "", "", close)->setScale(kCloseScale);
    addGraphics(640, 0, "adbar1.png");
    addLabel(660, 400, "More Games", fontName, static_cast<float>(fontUnit(0.4)))
        ->setRotation(-90);  // reads upward

    for (int i = 0; i < kTiles; ++i) {
        const Tile& t = kTileTable[i];
        auto tile = addButton(t.x, t.y, t.picture, "", "",
                              engine::weakCall(this, &CrossAds::showad));
        // Tags count from 1 while tiles and nPulse count from 0, so the third table row is
        // reported as ad 3. Reordering the table changes which number goes with which picture.
        tile->setTag(i + 1);
        tiles[i].reset(tile.get());
        // The resting place must be read before the offset is applied, as it is the slide's
        // target. The fourth tile starts 200 to the right of it and 400 below.
        const Vec2 place = tile->getPosition();
        tile->setScale(kTileScale);
        tile->setPosition(place + t.slideFrom);
        tile->runAction(engine::MoveTo::create(kSlideSeconds, place));
    }
    scheduleOnce(&CrossAds::startPulse, kPulseDelay);
    return true;
}

void CrossAds::startPulse(float) {
    engine::MenuItemImage* tile = tiles[nPulse].get();
    if (!tile) return;
    pulseTile.reset(tile);
    tile->runAction(engine::pulseForever(kPulseSeconds, kPulseScale));
}

void CrossAds::onKeyReleased(int code) {
    if (code == engine::keys::kBack) gotoGameScreen(nullptr);
}

void CrossAds::gotoGameScreen(engine::Object*) {
    // One switch, however many closes arrive before it happens.
    if (bClosing) return;
    // Nothing here clears the flag, so an instance can leave only once.
    bClosing = true;
    // With app-open ads on this screen came from the splash poll, which has done its 2 s.
    auto next = gameData::getData()->bAppOpenAds ? themeChooserScene() : SplashScene::scene();
    engine::Director::shared().replaceScene(next);
}

void CrossAds::showad(engine::Object* sender) {
    auto* tile = dynamic_cast<engine::Node*>(sender);
    if (!tile) return;
    javaInvoke::showCrossAd(tile->getTag(), gameData::DownloadMarket);
}
