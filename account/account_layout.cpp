/*
 * Turns layout coordinates into placed pictures, texts, buttons and text boxes, and reads JSON
 * replies without stumbling over odd members. The functions convert positions and sizes through
 * `on` and hand their nodes to place(), while the image button goes through `on.addButton`.
 * place() stacks nodes in the order of the calls, so a background has to be added before what lies
 * on it.
 */
#include "account/account_layout.h"

#include <cstdio>

#include "engine/json_members.h"

namespace account {

using engine::Ref;
using engine::Size;

// The pattern is itself the format string, so it must hold one %s and no other conversion:
// "%sbg.png" gives "leaderboard/bg.png". A result longer than 127 characters is cut short.
std::string picture(const char* pattern) {
    char name[128];
    std::snprintf(name, sizeof name, pattern, kPictureFolder);
    return name;
}

namespace {
// On a layer the z is the child count plus one, so the fourth child gets 4. Otherwise the node
// takes the counter of `on`, which then moves up by one.
void place(GraphicsBase& on, Ref<engine::Node> node, engine::Node* layer) {
    if (layer)
        layer->addChild(std::move(node), static_cast<int>(layer->getChildrenCount()) + 1);
    else
        on.addChild(std::move(node), on.nNextZ++);
}
}  // namespace

Ref<engine::Sprite> addStretched(GraphicsBase& on, float x, float y, const std::string& file,
                                 Size box, engine::Node* layer) {
    auto sprite = engine::Sprite::create(file);
    const Size own = sprite->getContentSize();
    // A picture without a size would divide by zero, so it keeps its scale. A 300 x 200 picture in
    // a 900 x 400 box is scaled by 3 and 2, each times the layout scale.
    if (own.width > 0 && own.height > 0)
        sprite->setScale(box.width / own.width * on.layoutScaleX,
                         box.height / own.height * on.layoutScaleY);
    sprite->setPosition(on.layoutCentre(x, y, box));
    place(on, sprite, layer);
    return sprite;
}

Ref<engine::Label> addText(GraphicsBase& on, float x, float y, const std::string& text,
                           const TextStyle& style, engine::Node* layer) {
    auto label = engine::Label::create(text, GraphicsBase::fontName,
                                       static_cast<float>(GraphicsBase::fontUnit(style.units)),
                                       style.box, style.h, style.v);
    label->setColor(style.colour);
    label->setPosition(on.layoutPoint(x, y));
    place(on, label, layer);
    return label;
}

void CaptionedButton::setScale(float scale) const {
    if (button) button->setScale(scale);
    if (caption) caption->setScale(scale);
}

CaptionedButton addCaptionedButton(GraphicsBase& on, float x, float y, const ButtonStyle& style,
                                   const std::string& caption, engine::MenuItem::Callback tap,
                                   engine::Node* layer) {
    CaptionedButton out;
    out.button = on.addButton(x, y, picture(style.normal), picture(style.pressed),
                              picture(style.disabled), std::move(tap), layer);
    // captionAt is added to the button's corner: a button at (49, 510) with captionAt (75, 34)
    // gets its caption at (124, 544).
    out.caption = addText(on, x + style.captionAt.x, y + style.captionAt.y, caption,
                          {.box = style.captionBox,
                           .units = style.captionUnits,
                           .v = engine::TextVAlign::Center},
                          layer);
    return out;
}

Ref<engine::EditBox> addTextBox(GraphicsBase& on, float x, float y, const BoxStyle& style,
                                const std::string& placeholder, int limit, bool password,
                                engine::Node* layer) {
    auto box = engine::EditBox::create(style.size, picture(style.background));
    box->setPosition(on.layoutPoint(x, y));
    box->setFont(GraphicsBase::fontName, style.fontSize);
    box->setFontColor(engine::Color3B::black());
    box->setPlaceholderFont(GraphicsBase::fontName, style.placeholderSize);
    box->setPlaceholderFontColor(style.placeholderColour);
    box->setPlaceholder(placeholder);
    box->setMaxLength(limit);
    box->setReturnType(engine::EditBox::ReturnKey::Done);
    box->setInputFlag(password ? engine::EditBox::InputFlag::Password
                               : engine::EditBox::InputFlag::SentenceCaps);
    place(on, box, layer);
    return box;
}

ReplyBody::ReplyBody(const std::string& data) {
    doc_.Parse(data.data(), data.size());
    // A broken body, or one whose root is an array or a plain value, becomes an empty object, so
    // that the lookups find no member instead of working on the wrong type.
    if (doc_.HasParseError() || !doc_.IsObject()) doc_.SetObject();
}

std::string ReplyBody::text(const rapidjson::Value& object, const char* name) {
    return engine::json::textOf(object, name);
}

int ReplyBody::integer(const rapidjson::Value& object, const char* name) {
    return engine::json::intOf<int>(object, name, 0);
}

// The pointer leads into doc_, so it must not outlive this ReplyBody.
const rapidjson::Value* ReplyBody::array(const char* name) const {
    const rapidjson::Value* v = engine::json::memberOf(doc_, name);
    return v && v->IsArray() ? v : nullptr;
}

}  // namespace account
