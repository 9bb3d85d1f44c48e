/*
 * Turns taps and keyboard input into edits of one text field. A touch that starts and ends on the
 * box calls beginEditing(), which takes the focus from another box and installs a touch hook in
 * the director; typing, backspace and return then work until endEditing() undoes both. gFocused
 * and the one named hook are shared by all boxes, so the two change together. Methods that call
 * the delegate first hold a Ref, because a handler may drop the box.
 */
#include "engine/edit_box.h"

#include "engine/director.h"
#include "engine/label.h"
#include "engine/utf8.h"

namespace engine {
namespace {
Weak<EditBox> gFocused;
const char* const kFocusHook = "editbox-focus";
}  // namespace

EditBox* EditBox::focused() { return gFocused.get(); }

bool EditBox::init(Size size, Ref<Scale9Sprite> background) {
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(size);
    if (background) {
        background_ = background;
        background->setAnchorPoint({0, 0});
        background->setPosition(0, 0);
        background->setPreferredSize(size);
        addChild(background, -1);
    }
    return true;
}

EditBox::~EditBox() {
    // Dropped while focused (editing begun outside a running tree): let go of the focus quietly.
    if (editing_ && gFocused.get() == this) {
        gFocused.reset();
        Director::shared().setTouchBeganHook(kFocusHook, nullptr);
    }
}

void EditBox::setText(const std::string& text) { text_ = utf8::sanitize(text); }

void EditBox::setEnabled(bool e) {
    enabled_ = e;
    // enabled_ is already false here, so a delegate that calls beginEditing() from editingDidEnd
    // is refused.
    if (!e) endEditing();
}

void EditBox::beginEditing() {
    if (editing_ || !enabled_) return;
    Ref<Node> keep(this);
    // Runs while the other box still owns gFocused, so that it removes its own hook and its
    // delegate hears the end before ours hears the begin.
    if (EditBox* other = focused(); other && other != this) other->endEditing();
    editing_ = true;
    gFocused.reset(this);
    // Weak, so the hook does not keep the box alive.
    Weak<EditBox> self(this);
    Director::shared().setTouchBeganHook(kFocusHook, [self](const std::vector<Touch>& touches) {
        EditBox* box = self.get();
        if (!box || !box->editing_) return;
        for (const Touch& t : touches)
            if (!box->hit(t.location)) {
                box->endEditing();
                return;
            }
    });
    if (auto d = delegate_.lock()) d->editingDidBegin(this);
}

void EditBox::endEditing() {
    if (!editing_) return;
    Ref<Node> keep(this);
    // Cleared before the delegate is called: a nested endEditing() returns at once and sends no
    // second event.
    editing_ = false;
    if (gFocused.get() == this) {
        gFocused.reset();
        Director::shared().setTouchBeganHook(kFocusHook, nullptr);
    }
    if (auto d = delegate_.lock()) d->editingDidEnd(this);
}

bool EditBox::insertText(const std::string& text) {
    if (!editing_) return false;
    Ref<Node> keep(this);
    std::u32string typed = utf8::decode(text);
    bool isReturn = false;
    if (inputMode_ == InputMode::SingleLine) {
        // Text after the first line break is dropped: "ab\ncd" adds "ab", then presses return.
        size_t nl = typed.find_first_of(U"\r\n");
        if (nl != std::u32string::npos) {
            typed.resize(nl);
            isReturn = true;
        }
    }
    if (maxLength_ > 0) {
        size_t have = utf8::length(text_), limit = static_cast<size_t>(maxLength_);
        // With a limit of 5 and 3 stored, 4 typed characters are cut to 2. setText() can exceed
        // the limit, and the have >= limit test then keeps the unsigned subtraction from wrapping.
        typed.resize(std::min(typed.size(), have >= limit ? 0 : limit - have));
    }
    if (!typed.empty()) {
        text_ += utf8::encode(typed);
        // A copy, since the delegate may call setText() while it still reads its argument.
        std::string now = text_;
        if (auto d = delegate_.lock()) d->textChanged(this, now);
    }
    if (isReturn) pressReturn();
    return true;
}

void EditBox::deleteBackward() {
    if (!editing_ || text_.empty()) return;
    Ref<Node> keep(this);
    // Works on code points, so a multi-byte character goes whole.
    std::u32string chars = utf8::decode(text_);
    chars.pop_back();
    text_ = utf8::encode(chars);
    std::string now = text_;
    if (auto d = delegate_.lock()) d->textChanged(this, now);
}

void EditBox::pressReturn() {
    if (!editing_) return;
    Ref<Node> keep(this);
    endEditing();
    // Locked again, as editingDidEnd may have released the delegate.
    if (auto d = delegate_.lock()) d->editingReturn(this);
}

std::string EditBox::displayText() const {
    if (text_.empty()) return placeholder_;
    if (!isPassword()) return text_;
    std::string out;
    for (size_t i = 0, n = utf8::length(text_); i < n; ++i) out += kMask;
    return out;
}

bool EditBox::hit(Vec2 world) const { return containsWorldPoint(world) && !isClippedAt(world); }

bool EditBox::onTouchBegan(const Touch& t) {
    // A second finger is refused while pressed_ is set, so touchId_ follows one touch.
    if (!enabled_ || pressed_ || !isVisibleInTree() || !hit(t.location)) return false;
    pressed_ = true;
    touchId_ = t.id;
    return true;
}

void EditBox::onTouchEnded(const Touch& t) {
    if (!pressed_ || t.id != touchId_) return;
    pressed_ = false;
    if (hit(t.location)) beginEditing();
}

void EditBox::onKeyPressed(int code) {
    if (!editing_) return;
    if (code == keys::kEnter) pressReturn();
    else if (code == keys::kBackspace) deleteBackward();
}

void EditBox::onExit() {
    pressed_ = false;
    endEditing();
    Node::onExit();
}

}  // namespace engine
