#pragma once
// The purchase dialog of the bonus games: 20 gems buy 50 wheel spins or 40 scratch cards. It
// opens over the screen under the bonus popup (the bonus popup's owner), stays open for further
// purchases and goes by its close button or together with that screen. While it shows, the
// wheel's spin and the scratch card's play button do nothing (FortuneWheelScene::buyDialogShown).

#include "app/graphics_base.h"

class FortuneWheelDialog : public GraphicsBase {
public:
    static constexpr int kSpins = 0;
    static constexpr int kScratchCards = 1;
    static constexpr int kGemsCost = 20;
    static constexpr int kSpinsBought = 50;
    static constexpr int kCardsBought = 40;
    static constexpr float kZoomTo = 1.4f;
    static constexpr float kBubbleRise = 100;

    static engine::Ref<FortuneWheelDialog> create() {
        return engine::create<FortuneWheelDialog>();
    }
    bool init() override { return initBase(); }
    ~FortuneWheelDialog() override;

    // Builds the dialog for spins (kSpins) or scratch cards (kScratchCards) and returns it.
    FortuneWheelDialog* getDialog(int type);
    // Opens a dialog of `type` for `bonusPopup` over that popup's owner (over the popup itself
    // when it has none), marking the dialog shown; the dialog zooms in to kZoomTo.
    static void openOver(GraphicsBase* bonusPopup, int type);

    void yesCallback(engine::Object* sender);  // buys
    void noCallback(engine::Object* sender);   // closes

    void cleanup() override;

    int nType = kSpins;

private:
    // This dialog has gone (closed, or taken away with its owner): unless another has opened
    // since, the bonus games take input again.
    void dialogGone();
    // The dialog opened last.
    static engine::Weak<FortuneWheelDialog> current;
};
