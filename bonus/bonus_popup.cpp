/*
 * Registers the popup's handlers with the shared notification centre as it enters the screen and
 * takes them off as it leaves. The list itself stays, so entering again registers the same
 * handlers.
 */
#include "bonus/bonus_popup.h"

#include "engine/notification.h"

BonusPopup::~BonusPopup() { removeObservers(); }

void BonusPopup::onEnter() {
    GraphicsBase::onEnter();
    startObserving();
}

void BonusPopup::onExit() {
    removeObservers();
    GraphicsBase::onExit();
}

void BonusPopup::observeWhileShown(std::vector<std::pair<std::string, Handler>> observers) {
    // The old names must go first: once observers_ is replaced, removeObservers could no longer
    // find them.
    removeObservers();
    observers_ = std::move(observers);
    if (isRunning()) startObserving();
}

void BonusPopup::stopObserving() {
    removeObservers();
    observers_.clear();
}

void BonusPopup::startObserving() {
    auto& centre = engine::NotificationCenter::shared();
    for (const auto& [name, handler] : observers_)
        if (!centre.isObserving(this, name)) centre.addObserver(this, handler, name);
}

void BonusPopup::removeObservers() {
    auto& centre = engine::NotificationCenter::shared();
    for (const auto& entry : observers_) centre.removeObserver(this, entry.first);
}
