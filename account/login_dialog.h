#pragma once
// The account dialog of the maker's web service: log in, sign up, recover a forgotten password,
// and check the player's password before showing and changing the account's profile.
//
// A 574 x 720 popup. Each further dialog (sign-up, forgot password, edit profile) is a new
// LoginDialog opened on the owner of the dialog that opened it, which stays open beneath; the
// owner's dialog flag stays raised until the last of them closes. Requests go out through the
// web-service transport; the user name, password and e-mail address travel enciphered by the
// Java side, and none of them, nor a request or reply body, is logged.
//
// A dialog acts only on the reply of the command its own mode sends: "pwdreset" in mode 2,
// "account" in 3, "login" in 4, "profile" in 5, "updateprofile" in 6. The Login button's
// "login" (mode 1) is the support screen's to handle.

#include <string>

#include "app/game_data.h"
#include "app/graphics_base.h"
#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/scene.h"

class LoginDialog : public GraphicsBase, public engine::EditBoxDelegate {
public:
    enum Mode {
        kLogin = 1,
        kForgotPassword = 2,
        kSignup = 3,
        kVerifying = 4,    // checking user name and password before the profile is shown
        kEditProfile = 5,
        kProfileSent = 6,  // the update went out; nothing more is sent
    };
    static constexpr float kWidth = 574;
    static constexpr float kHeight = 720;
    static constexpr int kAccountType = 1;
    // Shown on the dialog when the service knows the user but not with that password.
    static constexpr const char* kWrongPassword = "User name or Password incorrect!";

    static constexpr const char* pref = "leaderboard/";
    // The key pair of the Java side's cipher: the deployment's, which the web service shares.
    static inline const std::string& modulus = gameData::modulus;
    static inline const std::string& delement = gameData::delement;

    static engine::Ref<LoginDialog> create() { return engine::create<LoginDialog>(); }
    // A new dialog built in one mode, ready to open (by the builder of that mode below).
    static engine::Ref<LoginDialog> createLogin(bool observe);
    static engine::Ref<LoginDialog> createForgotPassword();
    static engine::Ref<LoginDialog> createSignup();
    static engine::Ref<LoginDialog> createEditProfile(const std::string& pid);
    ~LoginDialog() override;
    bool init() override { return true; }

    // Builders: each turns a fresh dialog into one mode.
    LoginDialog* getLoginLayer(bool observe);
    LoginDialog* getForgotPasswordLayer();
    LoginDialog* getSignupLayer();
    // Observes at once and asks for the profile of `pid`.
    LoginDialog* getEditProfileLayer(const std::string& pid);

    // Buttons.
    void loginCallback(engine::Object* sender);  // the submit button of every mode
    void closeCallback(engine::Object* sender);
    void editprofileCallback(engine::Object* sender);
    void signupCallback(engine::Object* sender);
    void forgotPwdCallback(engine::Object* sender);

    // "httpresponse"
    void requestResponse(engine::Object* payload);

    // Requests.
    void isValid(const std::string& user, const std::string& password);
    void recoverPwd(const std::string& email);
    void createAccount(const std::string& name, const std::string& user, const std::string& email,
                       const std::string& password, int type);
    void getProfile(const std::string& pid);
    void updateProfile(const std::string& pid, const std::string& name, const std::string& email,
                       const std::string& password, const std::string& city,
                       const std::string& country);

    // The status line: a text in red, or in green for good news.
    void showStatus(const std::string& text, bool good = false);

    void textChanged(engine::EditBox* box, const std::string& text) override;
    // A dialog takes the touches that land on it, and the login dialog, which dims the screen,
    // every touch: what lies beneath (the dialogs it stacks on, the screen) hears none of them.
    bool onTouchBegan(const engine::Touch& touch) override;

    // Where the profile read of an edit-profile dialog stands: Modify sends only after a
    // successful one, so that blank boxes never overwrite the account.
    enum class ProfileRead { Pending, Failed, Done };

    int nMode = 0;
    bool bObserveOnSubmit = false;
    bool bObserving = false;
    std::string strAccountPid;
    ProfileRead profileRead = ProfileRead::Pending;
    bool bDimsScreen = false;
    engine::Ref<engine::EditBox> userBox;
    engine::Ref<engine::EditBox> passwordBox;
    engine::Ref<engine::EditBox> emailBox;
    engine::Ref<engine::EditBox> displayNameBox;
    engine::Ref<engine::EditBox> cityBox;
    engine::Ref<engine::EditBox> countryBox;
    engine::Ref<engine::Label> accountStatusLabel;

private:
    struct Layout;
    void layOut(const Layout& layout);
    void observe();
    void stopObserving();
    // Opens `dialog` on this dialog's owner, over this one.
    void openOnOwner(engine::Ref<LoginDialog> dialog);
    static std::string text(const engine::Ref<engine::EditBox>& box);
};
