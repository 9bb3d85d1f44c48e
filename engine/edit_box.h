#pragma once
// A one-box text field over a stretched background picture.
//
// A tap on the box starts editing: the box becomes the focused one (EditBox::focused(), at most
// one at a time) and the keyboard side (the window's text input, the headless driver) feeds it
// through insertText(), deleteBackward() and pressReturn(); a hardware Enter or Backspace does the
// same while it is focused. A touch that starts anywhere outside the focused box ends editing.
//
// setText() sets the text as given (no length limit, no textChanged event: a delegate that writes
// the text back from textChanged does not loop). Typed text is limited to getMaxLength() characters
// (code points, not bytes); malformed UTF-8 is stored as U+FFFD.
//
// Events, in order: editingDidBegin; textChanged after each typed change; on return,
// editingDidEnd then editingReturn; on a tap elsewhere or endEditing(), editingDidEnd alone.

#include <string>

#include "engine/node.h"
#include "engine/scene.h"
#include "engine/sprite.h"

namespace engine {

class EditBox;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editingDidBegin(EditBox*) {}
    virtual void editingDidEnd(EditBox*) {}
    virtual void textChanged(EditBox*, const std::string&) {}
    virtual void editingReturn(EditBox*) {}
};

class EditBox : public Node {
public:
    enum class ReturnKey { Default, Done, Send, Search, Go, Next };
    // SingleLine: a newline typed is a press of return.
    enum class InputMode { Any, SingleLine, EmailAddress, Numeric, PhoneNumber, Url, Decimal };
    // Password: shown as bullets. The capitalisation flags are hints for the keyboard.
    enum class InputFlag { None, Password, Sensitive, WordCaps, SentenceCaps, AllCaps };
    static constexpr const char* kMask = "\u2022";

    static Ref<EditBox> create(Size size, const std::string& background) {
        return engine::create<EditBox>(size, Scale9Sprite::create(background));
    }
    static Ref<EditBox> create(Size size, Ref<Scale9Sprite> background) {
        return engine::create<EditBox>(size, std::move(background));
    }
    bool init(Size size, Ref<Scale9Sprite> background);
    ~EditBox() override;

    // The box being edited, or null.
    static EditBox* focused();

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceholder(const std::string& text) { placeholder_ = text; }
    const std::string& getPlaceholder() const { return placeholder_; }

    void setFont(const std::string& name, float size) { fontName_ = name; fontSize_ = size; }
    const std::string& getFontName() const { return fontName_; }
    float getFontSize() const { return fontSize_; }
    void setFontColor(Color3B c) { fontColor_ = c; }
    Color3B getFontColor() const { return fontColor_; }
    void setPlaceholderFont(const std::string& name, float size) { placeholderFontName_ = name; placeholderFontSize_ = size; }
    const std::string& getPlaceholderFontName() const { return placeholderFontName_; }
    float getPlaceholderFontSize() const { return placeholderFontSize_; }
    void setPlaceholderFontColor(Color3B c) { placeholderColor_ = c; }
    Color3B getPlaceholderFontColor() const { return placeholderColor_; }

    // 0 or below: no limit.
    void setMaxLength(int chars) { maxLength_ = chars; }
    int getMaxLength() const { return maxLength_; }
    void setReturnType(ReturnKey k) { returnKey_ = k; }
    ReturnKey getReturnType() const { return returnKey_; }
    void setInputMode(InputMode m) { inputMode_ = m; }
    InputMode getInputMode() const { return inputMode_; }
    void setInputFlag(InputFlag f) { inputFlag_ = f; }
    InputFlag getInputFlag() const { return inputFlag_; }
    bool isPassword() const { return inputFlag_ == InputFlag::Password; }

    // Held weakly: a delegate that has gone hears nothing.
    void setDelegate(WeakInterface<EditBoxDelegate> d) { delegate_ = std::move(d); }
    EditBoxDelegate* getDelegate() const { return delegate_.get(); }
    // A disabled box ignores taps and stops editing.
    void setEnabled(bool e);
    bool isEnabled() const { return enabled_; }
    bool isEnabledForInput() const override { return enabled_; }
    Scale9Sprite* background() const { return background_.get(); }

    // --- Editing (the keyboard side) -------------------------------------------------------------
    void beginEditing();
    void endEditing();
    bool isEditing() const { return editing_; }
    // Typed text at the end; false when the box is not being edited. Returns true even when the
    // limit let nothing in.
    bool insertText(const std::string& text);
    void deleteBackward();
    void pressReturn();

    // What the box shows: the placeholder while empty, bullets for a password, else the text.
    std::string displayText() const override;
    bool isShowingPlaceholder() const { return text_.empty(); }
    const char* kindName() const override { return "editbox"; }

    TouchMode touchMode() const override { return TouchMode::OneByOne; }
    bool onTouchBegan(const Touch& t) override;
    void onTouchEnded(const Touch& t) override;
    void onTouchCancelled(const Touch&) override { pressed_ = false; }
    bool isKeyboardTarget() const override { return editing_; }
    void onKeyPressed(int code) override;
    void onExit() override;

private:
    bool hit(Vec2 world) const;

    Ref<Scale9Sprite> background_;
    std::string text_, placeholder_;
    std::string fontName_, placeholderFontName_;
    float fontSize_ = 20, placeholderFontSize_ = 20;
    Color3B fontColor_ = Color3B::white(), placeholderColor_ = {128, 128, 128};
    int maxLength_ = 0;
    ReturnKey returnKey_ = ReturnKey::Default;
    InputMode inputMode_ = InputMode::Any;
    InputFlag inputFlag_ = InputFlag::None;
    WeakInterface<EditBoxDelegate> delegate_;
    bool enabled_ = true;
    bool editing_ = false;
    bool pressed_ = false;
    int touchId_ = 0;
};

}  // namespace engine
