#include "bonus/fortune_wheel_dialog.h"

#include "app/game_data.h"
#include "app/notification_names.h"
#include "bonus/fortune_wheel_scene.h"
#include "engine/notification.h"
#include "meta/wallet.h"

using engine::Object;

namespace {
constexpr const char* kPrefix = "bonus/wheel/";
}  // namespace

engine::Weak<FortuneWheelDialog> FortuneWheelDialog::current;

FortuneWheelDialog::~FortuneWheelDialog() { dialogGone(); }

void FortuneWheelDialog::dialogGone() {
    // (Destroyed, this dialog no longer shows as the current one.)
    FortuneWheelDialog* shown = current.get();
    // The flag now belongs to the newer dialog; clearing it here would let the wheel spin
    // underneath that one.
    if (shown && shown != this) return;
    current.reset();
    FortuneWheelScene::buyDialogShown = false;
}

void FortuneWheelDialog::cleanup() {
    dialogGone();
    GraphicsBase::cleanup();
}

FortuneWheelDialog* FortuneWheelDialog::getDialog(int type) {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    // Kept for yesCallback, which picks the goods by it; any value but kScratchCards sells spins.
    nType = type;
    addGraphics(w / 2 - 393, h / 2 - 250, "quitbg.png");
    const auto size = static_cast<float>(fontUnit(0.5));
    if (type == kScratchCards) {
        addBMLabel(w / 2, h / 2 - 180, "Buy 40 Scratch Cards", size);
        addBMLabel(w / 2, h / 2, "40 Scratch Cards cost 20 Gems", size);
    } else {
        addBMLabel(w / 2, h / 2 - 150, "Buy 50 Spins", size);
        addBMLabel(w / 2, h / 2, "50 wheel spins cost 20 Gems", size);
    }
    const std::string prefix = kPrefix;
    addButton(w / 2 + 356, h / 2 - 275, prefix + "closewof.png", prefix + "closewof.png",
              prefix + "closewof.png", this, &FortuneWheelDialog::noCallback);
    addButton(w / 2 - 73, h / 2 + 130, prefix + "wofbuybuy-nor.png", prefix + "wofbuy.png",
              prefix + "wofbuy.png", this, &FortuneWheelDialog::yesCallback)
        ->setScale(1.2f);
    return this;
}

void FortuneWheelDialog::openOver(GraphicsBase* bonusPopup, int type) {
    if (!bonusPopup) return;
    GraphicsBase* owner = bonusPopup->ownerLayer.get();
    if (!owner) owner = bonusPopup;
    FortuneWheelScene::buyDialogShown = true;
    auto dialog = create();
    dialog->getDialog(type);
    // From here the end of an earlier dialog no longer clears the flag.
    current.reset(dialog.get());
    owner->openPopupZoomed(dialog, kZoomTo);
}

void FortuneWheelDialog::yesCallback(Object*) {
    gameData* data = gameData::getData();
    const auto x = static_cast<float>(nWidth / 2);
    const auto y = static_cast<float>(nHeight / 2);
    if (!wallet::spend(data->nGems, kGemsCost)) {
        showMessageBubble(x, y, "Insufficient Gems, Buy Gems to proceed",
                          static_cast<float>(fontUnit(0.6)), kBubbleRise);
        return;
    }
    if (nType == kScratchCards) {
        wallet::credit(data->nScratchCard, kCardsBought);
        showMessageBubble(x, y, "40 scratch cards purchased successfully",
                          static_cast<float>(fontUnit(0.5)), kBubbleRise);
    } else {
        wallet::credit(data->nWheelSpin, kSpinsBought);
        showMessageBubble(x, y, "50 Spins purchased successfully",
                          static_cast<float>(fontUnit(0.6)), kBubbleRise);
    }
    data->save();
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory,
                                                          std::string());
}

void FortuneWheelDialog::noCallback(Object*) {
    // cleanup and the destructor call this again; a repeat changes nothing, and a dialog opened
    // meanwhile keeps its flag.
    dialogGone();
    removeDialogZoomed(this);
}
