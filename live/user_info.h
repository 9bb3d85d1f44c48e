#pragma once
// The live game's profile and settings screen, pushed over the live round. One class builds four
// screens, chosen by UserInfo::nLaunch when it is built: the first screen (name, picture and, in
// a game with friends, the pass-code controls), the name screen, the join screen (a friend's game
// by pass code) and the prize screen (how many prizes of each kind a game with friends offers).
// It never talks to the game server: it changes the player state and posts "gamecommand" and
// "reconnectserer", which the live round below turns into requests.
//
// Files: user_info.cpp (the four screens), user_info_upload.cpp (the profile picture's upload).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/graphics_base.h"
#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/net/http.h"

// What the settings screen reaches in other subsystems, filled at launch (app/links.h).
struct UserInfoLinks {
    // The help popup on its play-with-friends page, the banner shown again when it closes.
    std::function<engine::Ref<GraphicsBase>()> friendsHelpPopup;
};

class BingoMain1;

class UserInfo : public GraphicsBase, public engine::EditBoxDelegate {
public:
    // Launch modes: which screen the next one built is. Any other value builds the first screen.
    enum Launch : int {
        kFirst = 0,
        kFirstThenNewRound = 1,  // the first screen, whose close opens a new live round
        kName = 2,
        kJoin = 3,
        kPrizes = 4,
    };
    // What the live round below tells the settings screens: "gamestarted" with kGameStarted or
    // kNewKey (the first screen), "gamejoined" with kGameConnected or kJoinError (the join screen).
    static constexpr char kGameStarted[] = "gamestarted";
    static constexpr char kNewKey[] = "newkey";
    static constexpr char kGameConnected[] = "gameconnected";
    static constexpr char kJoinError[] = "joinerror";

    // The values one settings screen hands the next (one record in user_info.cpp, reset with
    // resetStatics).
    static int& nLaunch;    // mode of the next screen built
    static int& nLaunch1;   // kFirstThenNewRound: the first screen's close opens a new live round
    static int& nLaunch2;   // mode restored when the join screen has done its work
    static bool& bPrivate;  // the first screen shows the pass-code controls
    static constexpr const char* pref = "leaderboard/";

    static constexpr const char* kPictureFile = "profile_pic.png";
    static constexpr const char* kUploadPath = "/api/uploadfile";
    static constexpr const char* kPublicPath = "/uploads/";
    static constexpr const char* kBoundary =
        "---------------------------14737809831466499882746641449";
    static constexpr const char* kUploadTag = "UPLOAD FILE";
    static constexpr float kLabelFactor = 0.6f;
    static constexpr float kBubbleRise = 100;

    static UserInfoLinks& links();
    // A new scene holding a settings screen built for the current nLaunch.
    static engine::Ref<engine::Scene> scene();
    // The same for `launch`, which becomes nLaunch; and for the first screen of a live round,
    // whether that round is a game with friends (bPrivate).
    static engine::Ref<engine::Scene> scene(int launch);
    static engine::Ref<engine::Scene> scene(int launch, bool privateGame);
    // The statics back to how a run starts.
    static void resetStatics();
    static engine::Ref<UserInfo> create() { return engine::create<UserInfo>(); }
    bool init() override;
    ~UserInfo() override;

    // --- First screen ---------------------------------------------------------------------------
    void showSubscriber(engine::Object* sender);
    void ModifyPrize(engine::Object* sender);
    void RestartGame(engine::Object* sender);
    void newGameID(engine::Object* sender);
    void shareGameID(engine::Object* sender);
    void JoinGame(engine::Object* sender);
    void helpCallback(engine::Object* sender);
    void CloseFirst(engine::Object* sender);
    void gameStartedResponse(engine::Object* payload);
    void fbLoginResponse(engine::Object* payload);
    void subscriberResponse(engine::Object* payload);

    // --- Name screen ----------------------------------------------------------------------------
    void submitCallback(engine::Object* sender);
    void Close(engine::Object* sender);
    void profilePicResponse(engine::Object* payload);

    // --- Join screen ----------------------------------------------------------------------------
    void JoinGameCallback(engine::Object* sender);
    void CloseJoin(engine::Object* sender);
    void gameJoinedResponse(engine::Object* payload);

    // --- Prize screen ---------------------------------------------------------------------------
    void modifyPrize(engine::Object* sender);
    void closePrizes(engine::Object* sender);
    // A prize box's count: the leading decimal number, 0 when there is none; never below 0.
    static int prizeCount(const std::string& text);

    // --- Picture upload (user_info_upload.cpp) --------------------------------------------------
    // Sends the picture the Java side wrote, unless it is missing; returns at once.
    void uploadImage();
    // The multipart body that carries `file`.
    static std::string uploadBody(const std::vector<uint8_t>& file);
    // The upload server's "filename", when it is a plain file name that may go into an address.
    static bool plainFileName(const std::string& name);
    // Runs on the engine thread; `screen` may have gone, and the address is still stored then.
    static void uploadAnswered(engine::Weak<UserInfo> screen, const engine::net::HttpResponse& r);

    // The box's text written back as it is.
    void textChanged(engine::EditBox* box, const std::string& text) override;

    // What was asked of the game server from this screen: picks the "gamestarted" bubble.
    enum Request : int { kNoRequest = -1, kNewGameRequested = 0 };
    Request nStateBeforeRequest = kNoRequest;
    float fLabelSize = 0;
    std::vector<engine::Ref<engine::EditBox>> prizeBoxes;  // in screen order
    engine::Ref<engine::EditBox> codeBox;
    engine::Ref<engine::Label> passCodeLabel;
    engine::Ref<engine::Label> nameLabel;
    engine::Ref<engine::Sprite> profilePic;
    std::string strFileName;
    std::string strSubscriberAtOpen;
    std::string strMobileAtOpen;
    std::string strPlNameAtOpen;
    int nLoginTypeAtOpen = 0;
    // The screen built (kFirst for either first screen), and whether it has closed.
    Launch nBuiltMode = kFirst;
    bool bClosed = false;

private:
    // What the name and the join screens share: the board, the picture, one labelled box, and the
    // close button, right of the screen's own button (the caller's), `buttonsAbove` the bottom.
    struct BoxScreen {
        float pictureY = 0;
        float rowY = 0;
        const char* label = "";
        const char* placeholder = "";
        std::string text;
        float buttonsAbove = 0;
        void (UserInfo::*close)(engine::Object*) = nullptr;
    };
    void addBoxScreen(const BoxScreen& screen);
    void getFirstLayer();
    void getSubmitLayer();
    void getJoinLayer();
    void getPrizeLayer();
    void stretchOver(const std::string& picture, int opacity = 255);
    engine::Ref<engine::Label> addPlainLabel(float x, float y, const std::string& text,
                                             engine::Color3B colour, float size = 0,
                                             engine::Size box = {});
    // A plain label centred at x, left of a text box whose left edge is boxLeft.
    engine::Ref<engine::Label> addLabelBefore(float x, float y, const std::string& text,
                                              engine::Color3B colour, float boxLeft);
    engine::Ref<engine::EditBox> addTextBox(float x, float y, engine::Size size,
                                            const std::string& placeholder,
                                            const std::string& text);
    engine::Ref<engine::MenuItemImage> addImageButton(float x, float y, const std::string& picture,
                                                      void (UserInfo::*handler)(engine::Object*),
                                                      float scale = 1);
    // Shows the picture file (made visible and reloaded, or added at (x, y) when the file is there).
    void refreshPicture(float x, float y);
    void bubble(const std::string& text, engine::Color3B colour, double fontFactor = 1.0);
    void removeFirstObservers();
    // Whether this screen, built as `screen`, closes now: only once, and only while it is shown.
    bool closesNow(Launch screen);
    static void post(const char* name, const std::string& text);
    // The live round that the settings screens were pushed over, or null.
    static BingoMain1* roundBelow();
};
