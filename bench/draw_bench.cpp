// Drawing the busiest screen in software: the offline game with four tickets, two per screen (a
// theme background, the HUD with its balls and counters, the prize panel, and per ticket its
// background, header, caption, 27 cell buttons and 15 numbers). The budget is 4 ms a frame.

#if defined(NUVORA_HAVE_WINDOW)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/game_data.h"
#include "bonus/roulette_scene.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/progress.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/sdl/offscreen.h"
#include "engine/sdl/setup.h"

namespace {

using engine::Ref;

// Layout coordinates: from the top left of the screen, y down.
Ref<engine::Sprite> picture(engine::Node* parent, const std::string& file, float x, float y, int z = 0) {
    auto s = engine::Sprite::create(file);
    s->setAnchorPoint({0, 1});  // placed by the top-left corner, as the layout gives it
    // Turns the layout's downward y into the engine's upward y on the 800-point-high screen: a
    // layout y of 27 becomes 773.
    s->setPosition(x, 800 - y);
    parent->addChild(s, z);
    return s;
}

// Unlike picture, this keeps the label's default anchor, so callers pass that point and not the
// top-left corner. The z of 5 puts the text above sibling pictures, which default to 0.
Ref<engine::Label> label(engine::Node* parent, const std::string& text, float size, float x, float y) {
    auto l = engine::Label::create(text, "Arial Bold", size);
    l->setPosition(x, 800 - y);
    parent->addChild(l, 5);
    return l;
}

Ref<engine::MenuItemImage> button(engine::Menu* menu, const std::string& normal, const std::string& pressed,
                                  float x, float y) {
    // The callback is empty because the benchmark draws buttons and never presses them.
    auto b = engine::MenuItemImage::create(normal, pressed, "", [](engine::Object*) {});
    b->setAnchorPoint({0, 1});
    b->setPosition(x, 800 - y);
    menu->addChild(b);
    return b;
}

// One ticket layer at (x, y) in engine points (y up, lower-left corners), scaled about the centre
// of its 500 x 552 content as the two-per-screen view does.
void ticket(engine::Node* screen, int index, float x, float y, bool shown) {
    auto layer = engine::Layer::create();
    layer->setContentSize({500, 552});
    layer->setScale(0.8f, 0.7f);
    // A hidden ticket is still built in full, so the node tree is the same size in both benchmarks
    // and only visibility differs.
    layer->setVisible(shown);
    screen->addChild(layer, 2);
    // Takes engine points, so y is not flipped here as it is in picture.
    auto lowerLeft = [&](const std::string& file, float px, float py) {
        auto s = engine::Sprite::create(file);
        s->setAnchorPoint({0, 0});
        s->setPosition(px, py);
        layer->addChild(s);
    };
    lowerLeft("mainticketbg.png", x, y);
    lowerLeft("ticketheader.png", x + 7, y + 10);
    auto caption = engine::BitmapLabel::create("Nuvora Ticket No. 00" + std::to_string(1200 + index), "fonts/font.fnt");
    caption->setScale(0.3f);
    caption->setPosition(x + 457, y + 36);
    layer->addChild(caption, 3);
    auto menu = engine::Menu::create();
    layer->addChild(menu, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c) {
            // Cells step by 100 points, and the row base is cut to a whole number. A ticket at
            // (135, 80) gets columns from 138 to 938 and rows at 142, 242 and 342.
            float cx = x + 3 + 100 * static_cast<float>(c), cy = static_cast<float>(static_cast<int>(y + 62)) + 100 * static_cast<float>(r);
            auto cell = engine::MenuItemImage::create("tile2.png", "tile1.png", "cellgreen.png", [](engine::Object*) {});
            cell->setAnchorPoint({0, 0});
            cell->setPosition(cx, cy);
            menu->addChild(cell);
            // c stays below 9, so the remainder is c itself: columns 0 to 4 carry a number in each
            // of the three rows, which makes 15.
            if (c % 9 < 5) {  // 15 numbers a ticket
                // The index shifts the texts from ticket to ticket: row 2, column 4 reads 1 + 40 +
                // 2 = 43 on ticket 0 and 46 on ticket 3.
                auto n = engine::BitmapLabel::create(std::to_string(1 + c * 10 + r + index), "fonts/font.fnt");
                n->setScale(0.6f);
                n->setPosition(cx + 50, cy + 60);
                layer->addChild(n, 4);
            }
        }
    auto buttons = engine::Menu::create();
    layer->addChild(buttons, 5);
    auto call = engine::MenuItemImage::create("call.png", "callfocus.png", "", [](engine::Object*) {});
    call->setAnchorPoint({0, 0});
    call->setScale(0.85f);
    call->setPosition(x - 122 + 60, y + 10 - 83);
    buttons->addChild(call);
}

// Builds the whole scene once. The z values under screen set the stacking: background -1, tickets
// 2, HUD 3, prize panel 4, arrows 5. The tickets are added last yet lie beneath the HUD, because z
// outranks the order of adding.
Ref<engine::Scene> offlineGame(bool allTicketsShown) {
    auto scene = engine::Scene::create();
    auto screen = engine::Layer::create();
    scene->addChild(screen);
    auto bg = picture(screen.get(), "citybg.png", 0, 0, -1);
    bg->stretchTo({1280, 800});
    // HUD
    auto hud = engine::Layer::create();
    screen->addChild(hud, 3);
    picture(hud.get(), "mainmenutopbg.png", 0, 0);
    picture(hud.get(), "prizeleft.png", 1280 - 188, 0);
    picture(hud.get(), "powerbox.png", 280, 27);
    label(hud.get(), "3", 35, 307, 107);
    auto bar = engine::ProgressBar::create("powergreen.png");
    bar->setPosition(446, 800 - 41);
    bar->setPercentage(40);
    hud->addChild(bar);
    for (float cx : {362.0f, 422.0f, 472.0f}) picture(hud.get(), "poweruncharged.png", cx, 60);
    auto hudMenu = engine::Menu::create();
    hud->addChild(hudMenu);
    button(hudMenu.get(), "powerbg.png", "", 272, 17);
    button(hudMenu.get(), "showballbase.png", "", 556, 10);
    button(hudMenu.get(), "home.png", "", 14, 17);
    button(hudMenu.get(), "chat.png", "", 145, 17);
    label(hud.get(), "Numbers left", 29, 906, 15);
    label(hud.get(), "68", 35, 1146, 25);
    label(hud.get(), "4", 35, 1230, 120);
    // The top-left corner lands at (1184, -3), so the picture starts 3 points above the screen's
    // top edge.
    picture(hud.get(), "c1.png", 1232 - 48, 45 - 48);
    // Last five balls
    picture(hud.get(), "ball11.png", 566, 21);
    label(hud.get(), "47", 60, 566 + 67, 21 + 67);
    float xs[] = {723, 807, 891, 975};
    for (int i = 0; i < 4; ++i) {
        picture(hud.get(), "ball" + std::to_string(i + 1) + ".png", xs[i], 47);
        // The texts read 12, 29, 46 and 63, each placed 42 points in from its ball's corner.
        label(hud.get(), std::to_string(12 + i * 17), 41, xs[i] + 42, 47 + 42);
    }
    // Prize panel
    auto prizes = engine::Layer::create();
    prizes->setPosition(1280 - 165, 155);
    screen->addChild(prizes, 4);
    for (int i = 0; i < 6; ++i) {
        auto row = engine::Sprite::create("prizepanel.png");
        row->setAnchorPoint({0, 0});
        row->setPosition(0, 60.0f * static_cast<float>(i));
        prizes->addChild(row);
        auto name = engine::BitmapLabel::create("Line " + std::to_string(i + 1) + "  2", "fonts/font.fnt", 190,
                                                engine::TextHAlign::Center);
        name->setScale(0.25f);
        name->setPosition(60, 60.0f * static_cast<float>(i) + 27);
        prizes->addChild(name);
    }
    auto arrows = engine::Menu::create();
    screen->addChild(arrows, 5);
    button(arrows.get(), "arrowup.png", "", 10, 160);
    button(arrows.get(), "arrowdown.png", "", 10, 420);
    // Four tickets, two per screen
    ticket(screen.get(), 0, 135, 80, true);
    ticket(screen.get(), 1, 135, 530, true);
    // Tickets 2 and 3 take the same two places as 0 and 1. When shown they are drawn over the
    // first pair, which adds drawing work without changing the layout.
    ticket(screen.get(), 2, 135, 80, allTicketsShown);
    ticket(screen.get(), 3, 135, 530, allTicketsShown);
    return scene;
}

// Times out.draw() alone. The director, texture cache and file lookup are shared by the whole
// process, so they are reset before the scene is built and again at the end; otherwise one
// benchmark's state would carry into the next.
void drawScreen(benchmark::State& state, bool allTicketsShown) {
    engine::Director::shared().reset();
    engine::TextureCache::shared().removeAllTextures();
    engine::FileUtils::shared().reset();
    // The asset root has to follow the reset above and precede offlineGame, which names its
    // pictures by bare file name.
    engine::FileUtils::shared().setAssetRoot(engine::sdl::programmerArtFolder());
    engine::sdl::installTextMetrics();
    engine::sdl::OffscreenRenderer out(1280, 800);
    if (!out.ok()) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed.
        state.SkipWithError("no software renderer");
        return;
    }
    engine::Director::shared().runWithScene(offlineGame(allTicketsShown));
    engine::Director::shared().stepFrame();
    out.draw();  // pictures and texts read once
    // To look at what is measured.
    if (const char* shot = std::getenv("NUVORA_DRAW_BENCH_SHOT"))
        out.savePng(std::string(shot) + (allTicketsShown ? "-four.png" : "-two.png"));
    // Counted ahead of the loop so that walking the tree is not part of the measured time.
    size_t nodes = engine::Director::nodesInDrawOrder(engine::Director::shared().getRunningScene(), true).size();
    // No frame is stepped in here, so each iteration redraws the same unchanged scene and the
    // result holds no update cost.
    for (auto _ : state) out.draw();
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["pictures"] = static_cast<double>(out.scene()->cachedPictures());
    // The counters above are read first, since this tears down the scene they describe.
    engine::Director::shared().reset();
    engine::TextureCache::shared().removeAllTextures();
    engine::FileUtils::shared().reset();
    engine::setTextMetrics(nullptr);
}

// The roulette while its wheel spins, zoomed over the table: each iteration steps one frame of
// the spin (the wheel and the ball turn) and draws it. A spin that ends starts again.
void BM_DrawRouletteSpinning(benchmark::State& state) {
    auto& director = engine::Director::shared();
    director.reset();
    engine::TextureCache::shared().removeAllTextures();
    engine::FileUtils::shared().reset();
    engine::FileUtils::shared().setAssetRoot(engine::sdl::programmerArtFolder());
    engine::sdl::installTextMetrics();
    gameData::resetInstance();
    gameData::getData()->nCoin = 1'000'000;
    engine::sdl::OffscreenRenderer out(1280, 800);
    if (!out.ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    auto screen = NewGamescene::create();
    director.runWithScene(NewGamescene::wrapInScene(screen));
    const auto spin = [&] {
        screen->nSpinPresses = 0;  // no ad in place of the spin
        screen->Rotatecallback(nullptr);
        director.advance(0.25);   // the wheel flies over the table and starts to turn
    };
    spin();
    out.draw();
    if (const char* shot = std::getenv("NUVORA_DRAW_BENCH_SHOT")) out.savePng(std::string(shot) + "-roulette.png");
    for (auto _ : state) {
        state.PauseTiming();
        if (!screen->bBusy) spin();
        director.stepFrame();
        state.ResumeTiming();
        out.draw();
    }
    state.counters["pictures"] = static_cast<double>(out.scene()->cachedPictures());
    director.reset();
    engine::TextureCache::shared().removeAllTextures();
    engine::FileUtils::shared().reset();
    engine::setTextMetrics(nullptr);
}
BENCHMARK(BM_DrawRouletteSpinning)->Unit(benchmark::kMillisecond);

// Both variants build the same scene, so the gap between their times is the price of two more
// visible tickets.
void BM_DrawOfflineGameTwoTicketsShown(benchmark::State& state) { drawScreen(state, false); }
void BM_DrawOfflineGameFourTicketsShown(benchmark::State& state) { drawScreen(state, true); }

// Reported in milliseconds to compare directly with the frame budget.
BENCHMARK(BM_DrawOfflineGameTwoTicketsShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawOfflineGameFourTicketsShown)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
