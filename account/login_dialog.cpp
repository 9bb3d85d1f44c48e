#include "account/login_dialog.h"

#include <algorithm>
#include <vector>

#include "account/account_layout.h"
#include "app/java_callbacks.h"
#include "app/java_invoke.h"
#include "app/jsonx.h"
#include "app/notification_names.h"
#include "engine/notification.h"

using engine::Object;
using engine::Ref;
using engine::Size;

namespace {

using notification::kHttpResponse;

// Texts of the status line.
constexpr const char* kEnterUserAndPassword = "Enter valid username and password";
constexpr const char* kEnterEmail = "Enter valid emailid";
constexpr const char* kVerifyFailed = "Error! while aurhentication, please re-try after some time";
constexpr const char* kPasswordSent = "Password has been send to the registered email id";
constexpr const char* kPasswordNotSent =
    "Error! while retrieving password, please check that email id is correct";
constexpr const char* kAccountCreated = "Account created successfully!";
constexpr const char* kProfileNotRead = "Error! while retrieving info";
constexpr const char* kUpdated = "Updated successfully!";
constexpr const char* kNotUpdated = "Error - updating profile";

const account::ButtonStyle kButton{"%sbutton4.png", "%sbuttonfocus4.png", "%sbuttonfocus4.png",
                                   Size(150, 69), 0.3, {75, 34}};
constexpr float kBoxHeight = 55;
constexpr float kTextGap = 6;  // points between the explanatory text and the first text box
constexpr float kPlaceholderSize = 24;

// The command whose reply a dialog in `mode` waits for, or null.
const char* ownCommand(int mode) {
    switch (mode) {
        case LoginDialog::kForgotPassword: return "pwdreset";
        case LoginDialog::kSignup: return "account";
        case LoginDialog::kVerifying: return "login";
        case LoginDialog::kEditProfile: return "profile";
        case LoginDialog::kProfileSent: return "updateprofile";
        default: return nullptr;
    }
}

}  // namespace

// --- Layout -------------------------------------------------------------------------------------

struct LoginDialog::Layout {
    struct Box {
        // A pointer to member, so that the table can say which of the dialog's fields receives the
        // created box. Fields that a mode's table does not name stay null.
        Ref<engine::EditBox> LoginDialog::*box;
        const char* placeholder;
        int limit;
        float y;
        bool password = false;
    };
    struct Button {
        const char* caption;
        float x, y;
        void (LoginDialog::*tap)(Object*);
    };
    const char* text;
    float textY;
    std::vector<Box> boxes;
    Size statusBox;
    float statusY;
    std::vector<Button> buttons;
    float buttonScale = 1;
    bool dimsTheScreen = false;
};

void LoginDialog::layOut(const Layout& layout) {
    initBase(kWidth, kHeight);
    setTouchEnabled(true);
    setTouchMode(TouchMode::OneByOne);
    bDimsScreen = layout.dimsTheScreen;
    const auto w = static_cast<float>(nWidth);
    // The login dialog dims the screen around it.
    if (bDimsScreen) addGraphics(-353, -40, account::picture("%spause.png"));
    addGraphics(0, 0, account::picture("%sloginbg.png"));
    addGraphics(w / 2 - 129, -35, account::picture("%sleaderlogo.png"))->setScale(0.7f);
    // The text's 450 x 200 box, top-aligned, reaches down over the text boxes: it keeps to the part
    // above the first of them, set smaller where it would not fit.
    const float textTop = layout.textY - 100;
    float textBottom = textTop + 200;
    for (const Layout::Box& b : layout.boxes) textBottom = std::min(textBottom, b.y - kBoxHeight / 2 - kTextGap);
    const float textHeight = std::max(textBottom - textTop, 1.0f);
    account::addText(*this, w / 2, textTop + textHeight / 2, layout.text,
                     {.box = Size(450, textHeight), .units = 0.4});

    const account::BoxStyle boxStyle{Size(w - 75, kBoxHeight), "%seditbox1.png",
                                     static_cast<float>(fontUnit(0.5)), kPlaceholderSize,
                                     engine::Color3B::black()};
    for (const Layout::Box& b : layout.boxes) {
        this->*b.box = account::addTextBox(*this, w / 2, b.y, boxStyle, b.placeholder, b.limit,
                                           b.password);
        (this->*b.box)->setDelegate(this);
    }
    accountStatusLabel = account::addText(*this, w / 2, layout.statusY, "",
                                          {.box = layout.statusBox, .units = 0.4,
                                           .colour = account::kRed});
    for (const Layout::Button& b : layout.buttons)
        account::addCaptionedButton(*this, b.x, b.y, kButton, b.caption,
                                    engine::weakCall(this, b.tap))
            .setScale(layout.buttonScale);
}

namespace {

template <class Build>
Ref<LoginDialog> built(Build build) {
    auto dialog = LoginDialog::create();
    if (dialog) build(*dialog);
    return dialog;
}

}  // namespace

Ref<LoginDialog> LoginDialog::createLogin(bool observe) {
    return built([observe](LoginDialog& d) { d.getLoginLayer(observe); });
}

Ref<LoginDialog> LoginDialog::createForgotPassword() {
    return built([](LoginDialog& d) { d.getForgotPasswordLayer(); });
}

Ref<LoginDialog> LoginDialog::createSignup() {
    return built([](LoginDialog& d) { d.getSignupLayer(); });
}

Ref<LoginDialog> LoginDialog::createEditProfile(const std::string& pid) {
    return built([&pid](LoginDialog& d) { d.getEditProfileLayer(pid); });
}

// Covers a dialog that goes away without closeCallback(): the notification centre would otherwise
// still hold an observer that no longer exists.
LoginDialog::~LoginDialog() { engine::NotificationCenter::shared().removeAllObservers(this); }

LoginDialog* LoginDialog::getLoginLayer(bool observe) {
    bObserving = false;
    nMode = kLogin;
    // With false the submit button sends "login" without subscribing, and the reply is left to
    // another observer. Modify Profile subscribes by itself whatever this value is.
    bObserveOnSubmit = observe;
    layOut({.text = "Enter Morva User Name and Password. If you do not have, signup to get it",
            .textY = 310,
            .boxes = {{&LoginDialog::userBox, "Enter User Name", 10, 340},
                      {&LoginDialog::passwordBox, "Enter Password", 10, 420, true}},
            .statusBox = Size(450, 200),
            .statusY = 560,
            .buttons = {{"Login", 49, 510, &LoginDialog::loginCallback},
                        {"Close", 207, 510, &LoginDialog::closeCallback},
                        {"Modify Profile", 385, 510, &LoginDialog::editprofileCallback},
                        {"Signup", 102, 600, &LoginDialog::signupCallback},
                        {"Forgot Password", 272, 600, &LoginDialog::forgotPwdCallback}},
            .dimsTheScreen = true});
    return this;
}

// Builds the e-mail box alone, so the other box fields stay null and text() reads them as empty.
LoginDialog* LoginDialog::getForgotPasswordLayer() {
    bObserving = false;
    nMode = kForgotPassword;
    bObserveOnSubmit = true;
    layOut({.text = "Enter registered email address. Password will be send to email address",
            .textY = 330,
            .boxes = {{&LoginDialog::emailBox, "Enter emailid", 64, 360}},
            .statusBox = Size(450, 200),
            .statusY = 540,
            .buttons = {{"Recover Password", 88, 530, &LoginDialog::loginCallback},
                        {"Close", 287, 530, &LoginDialog::closeCallback}}});
    return this;
}

LoginDialog* LoginDialog::getSignupLayer() {
    bObserving = false;
    nMode = kSignup;
    bObserveOnSubmit = true;
    layOut({.text = "Morva Account, You can use this account in other Morva Games also",
            .textY = 310,
            .boxes = {{&LoginDialog::displayNameBox, "Enter Display Name", 20, 315},
                      {&LoginDialog::userBox, "Enter User Name", 10, 385},
                      {&LoginDialog::passwordBox, "Enter Password", 10, 455, true},
                      {&LoginDialog::emailBox, "Enter Emailid", 64, 525}},
            .statusBox = Size(450, 100),
            .statusY = 610,
            .buttons = {{"Create", 88, 590, &LoginDialog::loginCallback},
                        {"Close", 287, 590, &LoginDialog::closeCallback}}});
    return this;
}

LoginDialog* LoginDialog::getEditProfileLayer(const std::string& pid) {
    bObserving = false;
    nMode = kEditProfile;
    bObserveOnSubmit = true;
    strAccountPid = pid;
    // Pending makes the Modify button do nothing until the profile has arrived; requestResponse()
    // moves it on to Done or Failed.
    profileRead = ProfileRead::Pending;
    layOut({.text = "Modify Morva Account info",
            .textY = 320,
            .boxes = {{&LoginDialog::displayNameBox, "Enter Display Name", 20, 285},
                      {&LoginDialog::cityBox, "Enter City name", 10, 345},
                      {&LoginDialog::countryBox, "Enter Country Name", 10, 405},
                      {&LoginDialog::passwordBox, "Enter Password", 10, 465, true},
                      {&LoginDialog::emailBox, "Enter Emailid", 64, 525}},
            .statusBox = Size(450, 100),
            .statusY = 610,
            .buttons = {{"Modify", 88, 585, &LoginDialog::loginCallback},
                        {"Close", 287, 585, &LoginDialog::closeCallback}},
            .buttonScale = 0.7f});
    // Subscribes before getProfile() sends, so that the answer finds its observer. The other
    // builders send nothing and leave subscribing to the button.
    observe();
    getProfile(pid);
    return this;
}

void LoginDialog::textChanged(engine::EditBox* box, const std::string& changed) {
    if (box) box->setText(changed);
}

bool LoginDialog::onTouchBegan(const engine::Touch& touch) {
    return isVisibleInTree() && (bDimsScreen || containsWorldPoint(touch.location));
}

// Sets the colour each time, because the label is shared by good and bad news and would otherwise
// keep the colour of the last message.
void LoginDialog::showStatus(const std::string& line, bool good) {
    if (!accountStatusLabel) return;
    accountStatusLabel->setColor(good ? account::kGreen : account::kRed);
    accountStatusLabel->setString(line);
}

// A mode builds just some of the boxes; a missing one reads as empty, so the checks in the button
// handlers need no null tests of their own.
std::string LoginDialog::text(const Ref<engine::EditBox>& box) {
    return box ? box->getText() : std::string();
}

// --- Buttons ------------------------------------------------------------------------------------

void LoginDialog::loginCallback(Object*) {
    if (accountStatusLabel) accountStatusLabel->setString("");
    // Has to come before the switch, which sends the request. It does nothing when the dialog is
    // already subscribed.
    if (bObserveOnSubmit) observe();
    switch (nMode) {
        // Empty boxes are answered here without a request. Filled ones go to the service, which
        // decides whether they are correct.
        case kLogin:
            if (text(userBox).empty() || text(passwordBox).empty())
                showStatus(kEnterUserAndPassword);
            else
                isValid(text(userBox), text(passwordBox));
            break;
        case kForgotPassword:
            if (text(emailBox).empty())
                showStatus(kEnterEmail);
            else
                recoverPwd(text(emailBox));
            break;
        case kSignup:
            if (text(userBox).empty() || text(passwordBox).empty())
                showStatus(kEnterUserAndPassword);
            else
                createAccount(text(displayNameBox), text(userBox), text(emailBox),
                              text(passwordBox), kAccountType);
            break;
        case kEditProfile:
            // Only over a profile that was read, and never without an e-mail address: the
            // service would otherwise take blank boxes for the account's new values.
            if (profileRead == ProfileRead::Failed) {
                // Nothing in this dialog asks for the profile again after a failed read, so each
                // further tap shows this line again. While the read is still Pending, neither
                // branch applies and the tap sends nothing.
                showStatus(kProfileNotRead);
            } else if (profileRead == ProfileRead::Done) {
                if (text(emailBox).empty()) {
                    showStatus(kEnterEmail);
                } else {
                    // Set before sending, so that ownCommand() expects "updateprofile" when the
                    // reply comes. It also makes a further tap fall to the default case, so one
                    // dialog sends one update, whether the service takes it or not.
                    nMode = kProfileSent;
                    updateProfile(strAccountPid, text(displayNameBox), text(emailBox),
                                  text(passwordBox), text(cityBox), text(countryBox));
                }
            }
            break;
        default:
            break;
    }
}

void LoginDialog::editprofileCallback(Object*) {
    if (text(userBox).empty() || text(passwordBox).empty()) {
        showStatus(kEnterUserAndPassword);
        return;
    }
    if (accountStatusLabel) accountStatusLabel->setString("");
    observe();
    // The request is the same "login" that the Login button sends; the mode tells the two apart.
    // In kVerifying this dialog handles the reply itself, and SupportScene::loginReply() looks at
    // the mode and leaves it alone.
    nMode = kVerifying;
    isValid(text(userBox), text(passwordBox));
}

void LoginDialog::signupCallback(Object*) {
    stopObserving();
    openOnOwner(createSignup());
}

void LoginDialog::forgotPwdCallback(Object*) {
    stopObserving();
    openOnOwner(createForgotPassword());
}

void LoginDialog::closeCallback(Object*) {
    stopObserving();
    closePopup();
}

void LoginDialog::openOnOwner(Ref<LoginDialog> dialog) {
    // The owner can be gone, or not set; then nothing is opened.
    if (GraphicsBase* owner = ownerLayer.get()) owner->openPopup(dialog);
}

void LoginDialog::observe() {
    if (bObserving) return;
    engine::NotificationCenter::shared().addObserver(this, &LoginDialog::requestResponse,
                                                     kHttpResponse);
    bObserving = true;
}

void LoginDialog::stopObserving() {
    if (!bObserving) return;
    engine::NotificationCenter::shared().removeObserver(this, kHttpResponse);
    bObserving = false;
}

// --- Replies ------------------------------------------------------------------------------------

void LoginDialog::requestResponse(Object* payload) {
    const httpReply reply = httpReply::from(payload);
    const char* own = ownCommand(nMode);
    if (!own || reply.command != own) return;
    const account::ReplyBody body(reply.data);
    const bool ok = reply.succeeded();

    switch (nMode) {
        case kVerifying:
            if (!ok) {
                showStatus(kVerifyFailed);
            } else if (body.text("valid") != "yes") {
                showStatus(kWrongPassword);
            } else {
                strAccountPid = body.text("pid");
                stopObserving();
                openOnOwner(createEditProfile(strAccountPid));
            }
            break;
        case kForgotPassword:
            if (ok)
                showStatus(kPasswordSent, true);
            else
                showStatus(kPasswordNotSent);
            break;
        case kSignup:
            if (ok)
                showStatus(kAccountCreated, true);
            else
                // The service's text is shown as it is, never read as a format.
                showStatus("Error - " + body.text("error"));
            break;
        case kEditProfile:
            stopObserving();
            if (!ok) {
                profileRead = ProfileRead::Failed;
                showStatus(kProfileNotRead);
                break;
            }
            displayNameBox->setText(body.text("name"));
            cityBox->setText(body.text("city"));
            countryBox->setText(body.text("cont"));
            // An empty field stands for none: nothing to decipher.
            for (auto [box, field] : {std::pair{emailBox.get(), "email"},
                                      std::pair{passwordBox.get(), "pass"}}) {
                const std::string sealed = body.text(field);
                box->setText(sealed.empty() ? std::string()
                                            : javaInvoke::Decrypt(sealed, modulus, delement));
            }
            profileRead = ProfileRead::Done;
            showStatus("", true);
            break;
        case kProfileSent:
            if (ok)
                showStatus(kUpdated, true);
            else
                showStatus(kNotUpdated);
            break;
        default:
            break;
    }
}

// --- Requests -----------------------------------------------------------------------------------

namespace {
// The counterpart of the Decrypt call in requestResponse(): both must use the same key pair, or a
// profile would not read back as it was written.
std::string enc(const std::string& plain) {
    return javaInvoke::Encrypt(plain, LoginDialog::modulus, LoginDialog::delement);
}

void send(const char* command, const char* path, const JSONX& body) {
    // The fields and the pid stay out of the event log, and so do the replies.
    javaInvoke::executeHTTPRequest(command, path, body.getJSON(), javaInvoke::Body::Private);
}
}  // namespace

// Used by both the Login and the Modify Profile buttons; the caller sets nMode beforehand to
// choose who handles the answer.
void LoginDialog::isValid(const std::string& user, const std::string& password) {
    JSONX body;
    body.add("uid", enc(user));
    body.add("pass", enc(password));
    send("login", "/users.svc/Rest/valid1", body);
}

void LoginDialog::recoverPwd(const std::string& email) {
    JSONX body;
    body.add("email", enc(email));
    send("pwdreset", "/users.svc/Rest/password1", body);
}

// User name, e-mail and password are enciphered, while the display name goes as typed and the type
// as a number.
void LoginDialog::createAccount(const std::string& name, const std::string& user,
                                const std::string& email, const std::string& password, int type) {
    JSONX body;
    body.add("name", name);
    body.add("email", enc(email));
    body.add("uid", enc(user));
    body.add("pass", enc(password));
    body.addInt("type", type);
    send("account", "/users.svc/Rest/account1", body);
}

// The reply is read by the kEditProfile case of requestResponse(), so the caller must be in that
// mode and subscribed.
void LoginDialog::getProfile(const std::string& pid) {
    JSONX body;
    body.add("pid", pid);
    send("profile", "/users.svc/Rest/profile1", body);
}

// The enciphered fields are the same two that requestResponse() deciphers when it reads a profile,
// "email" and "pass". Changing one side means changing the other, or the boxes would show
// enciphered text.
void LoginDialog::updateProfile(const std::string& pid, const std::string& name,
                                const std::string& email, const std::string& password,
                                const std::string& city, const std::string& country) {
    JSONX body;
    body.add("name", name);
    body.add("email", enc(email));
    body.add("pid", pid);
    body.add("pass", enc(password));
    body.add("city", city);
    body.add("cont", country);
    send("updateprofile", "/users.svc/Rest/updateprofile1", body);
}
