#include "live/user_info.h"

#include <charconv>
#include <climits>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "app/notification_names.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "live/bingo_main1.h"

using engine::Color3B;
using engine::Ref;
using engine::Size;

namespace {

// The values one settings screen hands the next, as a run starts.
struct Handover {
    int nLaunch = UserInfo::kFirst;
    int nLaunch1 = UserInfo::kFirst;
    int nLaunch2 = UserInfo::kFirst;
    bool bPrivate = true;
} handover;

}  // namespace

int& UserInfo::nLaunch = handover.nLaunch;
int& UserInfo::nLaunch1 = handover.nLaunch1;
int& UserInfo::nLaunch2 = handover.nLaunch2;
bool& UserInfo::bPrivate = handover.bPrivate;

void UserInfo::resetStatics() { handover = {}; }

namespace {

// The result is dereferenced unchecked, so the player data must exist before a settings screen is
// built.
gameData& player() { return *gameData::getData(); }

const Color3B kGreen = Color3B::green();
const Color3B kRed = Color3B::red();
const Color3B kBlack = Color3B::black();
const Color3B kBlue{0, 0, 255};
constexpr float kLabelGap = 10;  // points kept between a label and the box or edge beside it

// The first screen's observers, in the order they are added.
const char* const kFirstObservers[] = {notification::kFacebookLogin, notification::kSubscriberDone,
                                       notification::kCloseFirst, notification::kGameStarted};

// The prize boxes in screen order, as indexes of gameData::nPrizeCount.
constexpr int kPrizeOrder[gameData::kPrizeKeys] = {0, 1, 2, 3, 4, 6, 5, 7, 8};

// A null payload or one that is not a String gives "", which matches none of the answers the
// handlers compare with.
std::string textOf(engine::Object* payload) {
    auto* text = dynamic_cast<engine::String*>(payload);
    return text ? text->value : std::string();
}

// Puts a 1 before the extension: "join.png" gives "join1.png". A name without a dot just gets the
// 1 at its end. Each picture given to addImageButton needs a partner named this way.
std::string pressedName(const std::string& picture) {
    const auto dot = picture.rfind('.');
    return dot == std::string::npos ? picture + "1" : picture.substr(0, dot) + "1" + picture.substr(dot);
}

// A picture of the screen's folder: the "%s" of `pattern` is the folder.
std::string inFolder(const char* pattern) {
    // The pattern must contain "%s": find() would otherwise return npos and replace() would throw.
    // "%sboard.png" becomes "leaderboard/board.png".
    std::string name = pattern;
    name.replace(name.find("%s"), 2, UserInfo::pref);
    return name;
}

}  // namespace

UserInfoLinks& UserInfo::links() {
    static UserInfoLinks instance;
    return instance;
}

Ref<engine::Scene> UserInfo::scene() { return wrapInScene(create()); }

Ref<engine::Scene> UserInfo::scene(int launch) {
    nLaunch = launch;
    return scene();
}

Ref<engine::Scene> UserInfo::scene(int launch, bool privateGame) {
    bPrivate = privateGame;
    return scene(launch);
}

// The observers are registered with a plain pointer to this screen, so they have to go with it,
// even when it is destroyed without passing through one of its close handlers.
UserInfo::~UserInfo() { engine::NotificationCenter::shared().removeAllObservers(this); }

void UserInfo::post(const char* name, const std::string& text) {
    engine::NotificationCenter::shared().postNotification(name, text);
}

bool UserInfo::init() {
    if (!initBase()) return false;
    gameData& p = player();
    fLabelSize = static_cast<float>(fontUnit(kLabelFactor));

    stretchOver("theme" + std::to_string(p.nTheme) + "/citybg.png");

    strSubscriberAtOpen = p.strSubscriber;
    strMobileAtOpen = p.strMobileNo;
    strPlNameAtOpen = p.strPlName;
    nLoginTypeAtOpen = p.nLoginType;

    auto& centre = engine::NotificationCenter::shared();
    switch (nLaunch) {
    case kJoin:
        nBuiltMode = kJoin;
        centre.addObserver(this, &UserInfo::gameJoinedResponse, notification::kGameJoined);
        getJoinLayer();
        break;
    case kPrizes:
        nBuiltMode = kPrizes;
        getPrizeLayer();
        break;
    case kName:
        nBuiltMode = kName;
        centre.addObserver(this, &UserInfo::profilePicResponse, notification::kProfilePicture);
        getSubmitLayer();
        break;
    default:
        nBuiltMode = kFirst;
        centre.addObserver(this, &UserInfo::fbLoginResponse, notification::kFacebookLogin);
        centre.addObserver(this, &UserInfo::subscriberResponse, notification::kSubscriberDone);
        centre.addObserver(this, &UserInfo::CloseFirst, notification::kCloseFirst);
        centre.addObserver(this, &UserInfo::gameStartedResponse, notification::kGameStarted);
        getFirstLayer();
        break;
    }
    return true;
}

// --- Building blocks ----------------------------------------------------------------------------

void UserInfo::stretchOver(const std::string& picture, int opacity) {
    // Width and height are scaled separately, so the picture fills the whole layout even if its
    // proportions differ. A picture without a size keeps its scale, which avoids a division by
    // zero.
    auto sprite = engine::Sprite::create(picture);
    const Size s = sprite->getContentSize();
    if (s.width > 0 && s.height > 0)
        sprite->setScale(layoutWidth * layoutScaleX / s.width, layoutHeight * layoutScaleY / s.height);
    sprite->setPosition(layoutPoint(layoutWidth / 2, layoutHeight / 2));
    sprite->setOpacity(static_cast<uint8_t>(opacity));
    addNode(sprite, nullptr);
}

// A size of 0 or less means the default fLabelSize, which lets callers pass 0 when they only want
// to give a box.
Ref<engine::Label> UserInfo::addPlainLabel(float x, float y, const std::string& text,
                                           Color3B colour, float size, Size box) {
    auto label = engine::Label::create(text, fontName, size > 0 ? size : fLabelSize, box,
                                       engine::TextHAlign::Center, engine::TextVAlign::Center);
    label->setPosition(layoutPoint(x, y));
    label->setColor(colour);
    addNode(label, nullptr);
    return label;
}

Ref<engine::Label> UserInfo::addLabelBefore(float x, float y, const std::string& text, Color3B colour,
                                            float boxLeft) {
    auto label = addPlainLabel(x, y, text, colour);
    // Centred at x: it keeps clear of the box that starts at boxLeft, set smaller where it would not.
    label->setFitWidth(2 * (boxLeft - x - kLabelGap));
    return label;
}

Ref<engine::EditBox> UserInfo::addTextBox(float x, float y, Size size,
                                          const std::string& placeholder,
                                          const std::string& text) {
    auto box = engine::EditBox::create(size, inFolder("%seditbox1.png"));
    box->setPosition(layoutPoint(x, y));
    // The font size is cut to whole points, and the placeholder gets three quarters of that: 40.9
    // gives 40 for the text and 30 for the placeholder.
    const float points = static_cast<float>(static_cast<int>(fLabelSize));
    box->setFont(fontName, points);
    box->setFontColor(kBlack);
    box->setPlaceholderFont(fontName, points * 0.75f);
    box->setPlaceholderFontColor(kBlack);
    // The limit holds for names, pass codes and prize counts alike, as all of them use this box.
    box->setMaxLength(20);
    box->setReturnType(engine::EditBox::ReturnKey::Done);
    box->setInputFlag(engine::EditBox::InputFlag::SentenceCaps);
    box->setPlaceholder(placeholder);
    box->setText(text);
    box->setDelegate(engine::WeakInterface<engine::EditBoxDelegate>(this));
    addNode(box, nullptr);
    return box;
}

Ref<engine::MenuItemImage> UserInfo::addImageButton(float x, float y, const std::string& picture,
                                                    void (UserInfo::*handler)(engine::Object*),
                                                    float scale) {
    const std::string pressed = pressedName(picture);
    auto button = addButton(x, y, picture, pressed, pressed, this, handler);
    // Multiplies the scale that addButton left on the button instead of replacing it, so any
    // fitting done there is kept.
    if (scale != 1) button->setScale(button->getScaleX() * scale, button->getScaleY() * scale);
    return button;
}

void UserInfo::textChanged(engine::EditBox* box, const std::string& text) {
    if (box) box->setText(text);
}

void UserInfo::refreshPicture(float x, float y) {
    if (profilePic) {
        profilePic->setVisible(true);
        // The picture is rewritten under the same file name, so the cached texture has to be
        // reloaded before the sprite takes it; otherwise the old picture could stay on screen.
        engine::TextureCache::shared().reloadTexture(kPictureFile);
        setImage(profilePic.get(), kPictureFile);
    } else if (engine::FileUtils::shared().isFileExist(kPictureFile)) {
        profilePic = addGraphics(x, y, kPictureFile);
    }
}

void UserInfo::bubble(const std::string& text, Color3B colour, double fontFactor) {
    showMessageBubble(layoutWidth / 2, layoutHeight / 2, text,
                      static_cast<float>(fontUnit(fontFactor)), kBubbleRise)
        ->setColor(colour);
}

BingoMain1* UserInfo::roundBelow() {
    auto& director = engine::Director::shared();
    for (size_t i = director.sceneStackDepth(); i-- > 0;)
        if (engine::Scene* scene = director.sceneAt(i))
            for (const auto& child : scene->getChildren())
                if (auto* round = dynamic_cast<BingoMain1*>(child.get())) return round;
    return nullptr;
}

void UserInfo::addBoxScreen(const BoxScreen& screen) {
    const float w = layoutWidth;
    stretchOver(inFolder("%sboard.png"));
    if (engine::FileUtils::shared().isFileExist(kPictureFile))
        profilePic = addGraphics(275, screen.pictureY, kPictureFile);
    addLabelBefore(w / 2 - 300, screen.rowY, screen.label, kBlack, w / 2 + 100 - 250);
    codeBox = addTextBox(w / 2 + 100, screen.rowY, Size(500, 90), screen.placeholder, screen.text);
    addImageButton(w / 2 + 185, layoutHeight - screen.buttonsAbove, "closeprofile.png",
                   screen.close);
}

// Works from the same names that init() registers for the first screen; a new observer there needs
// its name in kFirstObservers too.
void UserInfo::removeFirstObservers() {
    auto& centre = engine::NotificationCenter::shared();
    for (const char* name : kFirstObservers) centre.removeObserver(this, name);
}

bool UserInfo::closesNow(Launch screen) {
    if (nBuiltMode != screen || bClosed || !getParent()) return false;
    bClosed = true;
    return true;
}

// --- First screen -------------------------------------------------------------------------------

void UserInfo::getFirstLayer() {
    gameData& p = player();
    const float w = layoutWidth;
    nLaunch1 = nLaunch;
    p.nLoginType = gameData::kOwnProfile;

    stretchOver(inFolder("%sboard.png"), 140);
    addImageButton(w / 2 - 100, 150, "modifyprofile.png", &UserInfo::showSubscriber, 1.3f);
    if (bPrivate) {
        addImageButton(w / 2 - 100, 270, "modifyprizes.png", &UserInfo::ModifyPrize, 1.3f);
        addImageButton(w / 2 - 100, 390, "newgame.png", &UserInfo::RestartGame, 1.3f);
    }
    addImageButton(w / 3 - 240, 390, "helplive.png", &UserInfo::helpCallback, 1.3f);
    addImageButton(w / 3 - 240, 510, "closeprofile.png", &UserInfo::CloseFirst, 1.3f);

    nameLabel = addPlainLabel(w / 4 - 30, 160, "Name: " + p.strPlName, kBlue, 1.3f * fLabelSize,
                              Size(500, 120));
    if (engine::FileUtils::shared().isFileExist(kPictureFile))
        profilePic = addGraphics(255, 200, kPictureFile);

    if (!bPrivate) return;
    const float x = w / 2 + 250;
    addImageButton(x, 130, "newcode.png", &UserInfo::newGameID, 1.3f);
    passCodeLabel = addPlainLabel(x + 130, p.nGameState != gameData::kConnected ? 260 : 280,
                                  "My pass code: " + p.strCode, kBlack, 0, Size(400, 70));
    addImageButton(x, 320, "sharecode.png", &UserInfo::shareGameID, 1.3f);
    addImageButton(x, 440, "joingame.png", &UserInfo::JoinGame, 1.3f);
    addPlainLabel(x + 120, 570, "Joined code: " + p.strJoinGameId, kBlack, 0, Size(400, 70));
}

void UserInfo::showSubscriber(engine::Object*) {
    gameData& p = player();
    nLaunch1 = nLaunch;
    nLaunch = kName;
    if (p.nLoginType == gameData::kNoLogin) {
        p.bFBLogin = false;
        p.nLoginType = gameData::kNoLogin;
        p.strSubscriber.clear();
        p.strPlName.clear();
        p.strMobileNo.clear();
        p.strProfile.clear();
        p.save();
    }
    engine::Director::shared().pushScene(scene());
}

void UserInfo::ModifyPrize(engine::Object*) {
    // Must come before scene(), which builds the new screen at once from nLaunch.
    nLaunch = kPrizes;
    engine::Director::shared().pushScene(scene());
}

void UserInfo::RestartGame(engine::Object*) {
    gameData& p = player();
    if (p.strCode.empty()) {
        bubble("Invalid pass code, generate pass code before Game Start!", kRed, 0.7);
        return;
    }
    nStateBeforeRequest = kNewGameRequested;
    p.nGameState = gameData::kPaused;
    p.save();
    post(notification::kGameCommand, gamecommand::kRestart);
}

void UserInfo::newGameID(engine::Object*) {
    post(notification::kGameCommand, gamecommand::kNewKey);
}

void UserInfo::shareGameID(engine::Object*) {
    const std::string& code = player().strCode;
    if (!code.empty())
        javaInvoke::shareGameID(code, gameData::DownloadMarket);
    else
        bubble("Invalid pass code, generate new pass code before you share!", kRed, 0.7);
}

void UserInfo::JoinGame(engine::Object*) {
    // The current mode is parked here while the join screen is open. If the first screen was
    // opened with 1, nLaunch2 holds 1 while nLaunch is 3, and leaving the join screen puts the 1
    // back.
    nLaunch2 = nLaunch;
    nLaunch = kJoin;
    engine::Director::shared().pushScene(scene());
}

void UserInfo::helpCallback(engine::Object*) {
    if (bDialogOpen) return;
    javaInvoke::showAds(0);
    const auto& factory = links().friendsHelpPopup;
    if (!isLinked(factory, "UserInfo", "help on playing with friends")) return;
    // The factory may return null, and then no popup opens.
    if (auto help = factory()) openPopup(help);
}

void UserInfo::CloseFirst(engine::Object*) {
    // "closefirst" and the button may both come; the screen closes once.
    if (!closesNow(kFirst)) return;
    removeFirstObservers();
    auto& director = engine::Director::shared();
    if (nLaunch1 == kFirstThenNewRound) {
        // The round under this screen ends as leaving it ends it, and a new one takes the place
        // of both.
        if (BingoMain1* round = roundBelow()) {
            round->CloseSocket();
            engine::NotificationCenter::shared().removeAllObservers(round);
        }
        director.replaceSceneAndUnder(BingoMain1::scene(), engine::Transition::slideInRight(0.5f));
        return;
    }
    const gameData& p = player();
    post(notification::kReconnectServer, "");
    if (p.strSubscriber != strSubscriberAtOpen || p.strMobileNo != strMobileAtOpen ||
        p.strPlName != strPlNameAtOpen || p.nLoginType != nLoginTypeAtOpen)
        post(notification::kGameCommand, gamecommand::kUpdateProfile);
    director.popScene();
    javaInvoke::showAds(1);
}

void UserInfo::gameStartedResponse(engine::Object* payload) {
    const std::string text = textOf(payload);
    const gameData& p = player();
    if (text == kNewKey) {
        if (passCodeLabel) passCodeLabel->setString("My pass code: " + p.strCode);
        bubble("New pass code generated!", kGreen);
    } else if (text == kGameStarted) {
        if (p.nGameState == gameData::kPlaying)
            bubble("Game Resumed successfully!", kGreen, 0.8);
        else if (p.nGameState == gameData::kPaused)
            bubble(nStateBeforeRequest == kNewGameRequested
                       ? "Share Pass Code with friends to join the game"
                       : "Game Paused successfully!",
                   kGreen, 0.8);
    }
}

// The payload is "0" for cancelled, "1" for success and "2" for an error; other texts are ignored.
// On success the name is read from the player data, so it must be stored there before the post.
void UserInfo::fbLoginResponse(engine::Object* payload) {
    const std::string text = textOf(payload);
    if (text == "0") {
        bubble("FB Login cancelled!", kRed);
    } else if (text == "1") {
        bubble("FB Login success", kGreen);
        refreshPicture(255, 200);
        if (nameLabel) nameLabel->setString(player().strPlName);
    } else if (text == "2") {
        bubble("FB Login error!", kRed);
    }
}

// Close() on the name screen posts this while the first screen still lies beneath it, so name and
// picture are up to date when that screen shows again.
void UserInfo::subscriberResponse(engine::Object*) {
    if (nameLabel) nameLabel->setString("Name: " + player().strPlName);
    refreshPicture(255, 200);
}

// --- Name screen --------------------------------------------------------------------------------

void UserInfo::getSubmitLayer() {
    addBoxScreen({.pictureY = 40, .rowY = 300, .label = "Name:", .placeholder = "Enter name",
                  .text = player().strPlName, .buttonsAbove = 355, .close = &UserInfo::Close});
    addButton(layoutWidth / 2 - 115, layoutHeight - 355, "modify1.png", "modify1_1.png",
              "modify1_1.png", this, &UserInfo::submitCallback);
}

void UserInfo::submitCallback(engine::Object*) {
    gameData& p = player();
    p.strSubscriber.clear();
    p.strMobileNo.clear();
    p.strPlName = codeBox ? codeBox->getText() : std::string();
    p.nLoginType = gameData::kOwnProfile;
    p.save();
    bubble("Changes saved successfully!", kGreen);
    post(notification::kReconnectServer, "");
    post(notification::kGameCommand, gamecommand::kUpdateProfile);
}

void UserInfo::Close(engine::Object*) {
    if (!closesNow(kName)) return;
    gameData& p = player();
    p.strSubscriber.clear();
    p.strMobileNo.clear();
    p.nLoginType = gameData::kOwnProfile;
    p.save();
    engine::NotificationCenter::shared().removeObserver(this, notification::kProfilePicture);
    post(notification::kSubscriberDone, "");
    engine::Director::shared().popScene();
}

// "true" means that the picture file has been written, and only then does the upload start; any
// other payload shows the error.
void UserInfo::profilePicResponse(engine::Object* payload) {
    if (textOf(payload) == "true")
        uploadImage();
    else
        bubble("Error - Failed to save pic!", kRed);
}

// --- Join screen --------------------------------------------------------------------------------

void UserInfo::getJoinLayer() {
    addBoxScreen({.pictureY = 140, .rowY = 400, .label = "Enter pass code:",
                  .placeholder = "Enter game pass code", .text = player().strJoinGameId,
                  .buttonsAbove = 300, .close = &UserInfo::CloseJoin});
    addImageButton(layoutWidth / 2 - 115, layoutHeight - 300, "join.png",
                   &UserInfo::JoinGameCallback);
}

void UserInfo::JoinGameCallback(engine::Object*) {
    gameData& p = player();
    p.strJoinGameId = codeBox ? codeBox->getText() : std::string();
    if (p.strJoinGameId.empty()) {
        bubble("Enter valid code to join game!", kRed);
        return;
    }
    p.save();
    nLaunch = nLaunch2;
    post(notification::kGameCommand, gamecommand::kJoin);
}

void UserInfo::CloseJoin(engine::Object*) {
    if (!closesNow(kJoin)) return;
    nLaunch = nLaunch2;
    engine::NotificationCenter::shared().removeObserver(this, notification::kGameJoined);
    engine::Director::shared().popScene();
}

void UserInfo::gameJoinedResponse(engine::Object* payload) {
    const std::string text = textOf(payload);
    if (text == kGameConnected) {
        // This screen, and the first one under it, go at once: the round they give back to says
        // it, where the player can read it.
        if (BingoMain1* round = roundBelow())
            round->showBubble("Joined game successfully!", kGreen, 1.1);
        else
            bubble("Joined game successfully!", kGreen, 1.1);
        CloseJoin(nullptr);
        post(notification::kCloseFirst, "");
    } else if (text == kJoinError) {
        bubble("Game not found!", kRed, 1.1);
    }
}

// --- Prize screen -------------------------------------------------------------------------------

void UserInfo::getPrizeLayer() {
    const float w = layoutWidth;
    const float h = layoutHeight;
    const gameData& p = player();
    stretchOver(inFolder("%sboard.png"));
    for (auto* title : {addPlainLabel(w / 2, 50, "Modify Game prizes, prize changes are refected in next game", kBlack).get(),
                        addPlainLabel(w / 2, 100, "Set count 0 if you do not want to have it in game", kRed).get()})
        title->setFitWidth(w - 2 * kLabelGap);

    struct Row {
        const char* label;
        Color3B colour;
        bool left;
        float y;
    };
    // In screen order: the left column, then the right one.
    const Row rows[gameData::kPrizeKeys] = {
        {"Line1:", kGreen, true, 170},      {"Line2:", kGreen, true, 277},
        {"Line3:", kGreen, true, 384},      {"Fullhouse:", kRed, true, 491},
        {"Corner:", kBlack, true, 598},     {"Safety Triangle:", kBlack, false, 170},
        {"Column:", kBlack, false, 277},    {"Early7:", kGreen, false, 384},
        {"Early10:", kGreen, false, 491},
    };
    prizeBoxes.clear();
    for (size_t i = 0; i < gameData::kPrizeKeys; ++i) {
        const Row& row = rows[i];
        const float labelX = row.left ? 200 : w / 2 + 100;
        addLabelBefore(labelX, row.y, row.label, row.colour, labelX + 220 - 75);
        prizeBoxes.push_back(addTextBox(labelX + 220, row.y, Size(150, 70), "count",
                                        std::to_string(p.nPrizeCount[kPrizeOrder[i]])));
    }
    addImageButton(w / 2 + 285, h - 255, "closeprofile.png", &UserInfo::closePrizes);
    addButton(w / 2 + 55, h - 255, "modify1.png", "modify1_1.png", "modify1_1.png", this,
              &UserInfo::modifyPrize);
}

int UserInfo::prizeCount(const std::string& text) {
    // Leading blanks and one plus sign are skipped by hand, because from_chars accepts neither.
    // Parsing stops at the first character that is not a digit, so " +12abc" gives 12 and "abc"
    // gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    long long value = 0;
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // On overflow from_chars leaves value unchanged, so the sign is taken from the text: twenty
    // nines give INT_MAX, the same with a minus give 0. At least one digit was read by then, so
    // begin can be dereferenced.
    if (ec == std::errc::result_out_of_range) return *begin == '-' ? 0 : INT_MAX;
    if (ec != std::errc() || value < 0) return 0;
    // A number may fit a long long and still be too big for an int: 3000000000 becomes INT_MAX.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void UserInfo::modifyPrize(engine::Object*) {
    gameData& p = player();
    // Every count starts again at 1, so a box left empty means one prize, whereas a typed 0 or a
    // text without a number means none.
    for (int& count : p.nPrizeCount) count = 1;
    for (size_t i = 0; i < prizeBoxes.size() && i < gameData::kPrizeKeys; ++i)
        if (const std::string& text = prizeBoxes[i]->getText(); !text.empty())
            p.nPrizeCount[kPrizeOrder[i]] = prizeCount(text);
    p.save();
    bubble("Prize count updated successfully!", kGreen);
}

void UserInfo::closePrizes(engine::Object*) {
    if (!closesNow(kPrizes)) return;
    engine::Director::shared().popScene();
}
