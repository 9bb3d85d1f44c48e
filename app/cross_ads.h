#pragma once
// The cross-promotion screen: a main tile and four tiles of the maker's other apps. A small tile
// opens that app's store page through the Java side; the main tile, the close button and the
// back key go on with the start-up.

#include "app/graphics_base.h"

class CrossAds : public GraphicsBase {
public:
    static constexpr int kTiles = 4;
    static constexpr float kSlideSeconds = 1;
    static constexpr float kPulseDelay = 1.2f;
    static constexpr float kPulseSeconds = 1;
    static constexpr float kPulseScale = 1.08f;
    static constexpr float kTileScale = 0.97f;
    static constexpr float kCloseScale = 0.6f;

    static engine::Ref<CrossAds> create() { return engine::create<CrossAds>(); }
    static engine::Ref<engine::Scene> scene();
    // The four tile pictures are in the search paths.
    static bool isAdready();

    bool init() override;
    void onKeyReleased(int code) override;

    // Close: the theme chooser when the splash poll opened this screen (app-open ads on),
    // otherwise the splash screen.
    void gotoGameScreen(engine::Object* sender);
    // A small tile: its store page, by the tile's tag.
    void showad(engine::Object* sender);

    // Not owned: the tile that pulses once the tiles have slid in.
    engine::Weak<engine::MenuItemImage> pulseTile;

private:
    void startPulse(float dt);

    int nPulse = 0;  // the tile to pulse, 0 to 3
    engine::Weak<engine::MenuItemImage> tiles[kTiles];
    bool bClosing = false;
};
