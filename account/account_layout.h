#pragma once
// What the account dialog and the support screen lay out alike, in layout coordinates of the
// layer they are built on (`on`): pictures of the account folder, pictures stretched to a box,
// text in a box, image buttons with a caption, and text boxes. A `layer` other than null takes
// the node instead of `on` (a tab's page lying over the whole of `on`).
//
// It also reads the web service's replies, whose members may be missing or of another type.

#include <rapidjson/document.h>

#include <string>

#include "app/graphics_base.h"
#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/menu.h"

namespace account {

// The folder of the account and support pictures.
inline constexpr const char* kPictureFolder = "leaderboard/";
// A picture name pattern ("%sloginbg.png") with the folder put in.
std::string picture(const char* pattern);

inline constexpr engine::Color3B kRed = engine::Color3B::red();
inline constexpr engine::Color3B kGreen{0, 160, 0};
inline constexpr engine::Color3B kBlue{0, 0, 255};

// A picture stretched to `box`, its top-left corner at (x, y).
engine::Ref<engine::Sprite> addStretched(GraphicsBase& on, float x, float y,
                                         const std::string& file, engine::Size box,
                                         engine::Node* layer = nullptr);

struct TextStyle {
    engine::Size box{};
    double units = 0.5;  // font units (64 points each at 1280 wide)
    engine::Color3B colour = engine::Color3B::black();
    engine::TextHAlign h = engine::TextHAlign::Center;
    engine::TextVAlign v = engine::TextVAlign::Top;
};
// "Arial Bold" text in its box, the box centred at (x, y).
engine::Ref<engine::Label> addText(GraphicsBase& on, float x, float y, const std::string& text,
                                   const TextStyle& style, engine::Node* layer = nullptr);

struct ButtonStyle {
    const char* normal;    // picture patterns, see picture()
    const char* pressed;
    const char* disabled;
    engine::Size captionBox;
    double captionUnits;
    engine::Vec2 captionAt;  // the caption's centre from the button's top-left corner
};
struct CaptionedButton {
    engine::Ref<engine::MenuItemImage> button;
    engine::Ref<engine::Label> caption;
    // Scales both about their centres, which coincide when the caption box is the button's.
    void setScale(float scale) const;
};
// An image button with its top-left corner at (x, y) and a black caption over it.
CaptionedButton addCaptionedButton(GraphicsBase& on, float x, float y, const ButtonStyle& style,
                                   const std::string& caption, engine::MenuItem::Callback tap,
                                   engine::Node* layer = nullptr);

struct BoxStyle {
    engine::Size size;
    const char* background;  // a picture pattern, stretched to the size
    float fontSize;
    float placeholderSize;
    engine::Color3B placeholderColour;
};
// A text box centred at (x, y): "Arial Bold", black text, return key "done", sentence
// capitalisation, or masked text for a password. A limit of 0 or below is none.
engine::Ref<engine::EditBox> addTextBox(GraphicsBase& on, float x, float y, const BoxStyle& style,
                                        const std::string& placeholder, int limit, bool password,
                                        engine::Node* layer = nullptr);

// The members of a reply body. A body that is not a JSON object has none.
class ReplyBody {
public:
    explicit ReplyBody(const std::string& data);
    // A string member, "" when missing or not a string.
    std::string text(const char* name) const { return text(doc_, name); }
    static std::string text(const rapidjson::Value& object, const char* name);
    // An integer member, 0 when missing or not an int.
    static int integer(const rapidjson::Value& object, const char* name);
    // An array member, or null.
    const rapidjson::Value* array(const char* name) const;

private:
    rapidjson::Document doc_;
};

}  // namespace account
