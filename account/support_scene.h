#pragma once
// The support screen: a feedback tab that sends a message to the support team, and a forum tab
// that pages through the game's forum messages on the web service and posts new ones in a popup.
//
// Pushed over the menu and popped by its Close tab. Sending and posting need the player's
// web-service id ("pid"); without one the account dialog opens first and the action goes on by
// itself after a successful login. The post popup is a second SupportScene shown over the
// screen (SupportScene::ScreenView kPostPopup while it is built or shown).
//
// One feedback and one forum post at a time: a Send or Post while the last one has no answer
// yet sends nothing (for kAnswerWaitSeconds: a reply that never comes does not block it for
// good). A post joins the list shown only once the service has taken it.

#include <map>
#include <string>
#include <vector>

#include "account/login_dialog.h"
#include "app/graphics_base.h"
#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/table_view.h"

// One forum message, kept by the message list.
class supportmessage : public engine::Object {
public:
    // The two texts, an empty author pid and both numbers 0: a message posted from this screen.
    static engine::Ref<supportmessage> create(const std::string& message, const std::string& name) {
        return engine::create<supportmessage>(message, name);
    }
    bool init(std::string message, std::string name) {
        strMessage = std::move(message);
        strAuthor = std::move(name);
        return true;
    }

    int nMessageId = 0;        // "id"
    std::string strMessage;    // "msg"
    std::string strAuthor;     // "name"
    std::string strAuthorPid;  // "pid"
    int nThid = 0;             // "thid"
};

class SupportScene : public GraphicsBase,
                     public engine::TableViewDataSource,
                     public engine::TableViewDelegate {
public:
    enum Tab { kFeedbackTab = 0, kForumTab = 2 };
    enum Pending { kNothingPending = 0, kOpenPost = 1, kSendFeedback = 2 };
    enum MessageType { kForumMessage = 1, kFeedbackMessage = 2 };
    static constexpr int kPageSize = 10;
    static constexpr int kFeedbackLimit = 255;
    static constexpr int kPostLimit = 115;
    static constexpr float kRowWidth = 770;
    static constexpr float kRowHeight = 125;
    static constexpr float kTabStep = 207;
    static constexpr float kAnswerWaitSeconds = 30;

    // What the next instance built is (ScreenView).
    enum View { kFullScreen = 0, kPostPopup = 1 };
    static int ScreenView;
    // ScreenView back to how a run starts.
    static void resetStatics();
    static constexpr const char* pref = "leaderboard/";

    // An instance of the View that ScreenView names.
    static engine::Ref<SupportScene> create() { return engine::create<SupportScene>(); }
    // A new scene holding a new support screen.
    static engine::Ref<engine::Scene> scene();
    // A new post popup, built and ready to open over the screen.
    static engine::Ref<SupportScene> createPostPopup();
    ~SupportScene() override;
    bool init() override;

    // Building.
    void getBackGroundLayer();
    void showScreen(int tab);
    void getSubmitLayer();
    void getListLayer();
    void getPostMessageLayer();

    // Buttons of the screen.
    void feedbackTabCallback(engine::Object* sender);
    void forumTabCallback(engine::Object* sender);
    void closeCallback(engine::Object* sender);
    void sendMessageCallback(engine::Object* sender);
    void prevCallback(engine::Object* sender);
    void nextCallback(engine::Object* sender);
    void postMessageCallback(engine::Object* sender);
    // Buttons of the post popup.
    void postMessageDlgCallback(engine::Object* sender);
    void closeDlgCallback(engine::Object* sender);

    // "httpresponse": the screen's replies, or in the popup its own post's.
    void requestResponse(engine::Object* payload);
    // "forummsgposted"
    void forumMessagePosted(engine::Object* payload);

    // Requests.
    void getMessages(const std::string& game, int type, int thid, int index, int count);
    void createMessage(const std::string& game, const std::string& pid, int type, int thid,
                       const std::string& message);

    // The post popup takes every touch: the screen beneath hears none.
    bool onTouchBegan(const engine::Touch& touch) override;

    // The forum table.
    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;

    int nStartIndex = 0;
    std::vector<engine::Ref<supportmessage>> messageList;
    int nPendingAction = kNothingPending;
    engine::Weak<LoginDialog> loginDialog;
    engine::Ref<engine::EditBox> feedbackBox;
    engine::Ref<engine::Label> feedbackStatus;
    engine::Ref<engine::Label> forumStatus;
    engine::Ref<engine::MenuItemImage> prevButton;
    engine::Ref<engine::MenuItemImage> nextButton;
    engine::Ref<engine::TableView> messageTable;
    std::map<int, engine::Ref<engine::Node>> tabPages;  // by tab, built once
    std::map<int, engine::Ref<engine::MenuItemImage>> tabButtons;
    int nShownTab = -1;
    bool bFeedbackOut = false;  // a feedback is waiting for its answer

    // The post popup.
    bool bPostPopup = false;
    engine::Ref<engine::EditBox> postBox;
    engine::Ref<engine::Label> postStatus;
    bool bPostOut = false;  // a post is waiting for its answer
    std::string strPostSent;

private:
    // Whether the player has a pid; without one the login dialog opens and `action` waits.
    bool loggedInOr(int action);
    void openLoginDialog();
    void openPostPopup();
    void sendFeedback();
    void requestPage();
    void loginReply(const std::string& data, bool ok);
    void messagesReply(const std::string& data, bool ok);
    void postReply(bool ok);
    // Sends a message while none is waiting for its answer; false when one is.
    bool sendOnce(bool& out, int type, const std::string& text);
    // The answer to what sendOnce sent: a next one may go, and `status` says how this one went.
    void answered(bool& out, engine::Label* status, bool ok);
    void answerWaitOver(float dt);
    engine::Ref<engine::Node> addPage(int tab);
    void addBoard(engine::Node* page);
    engine::Ref<engine::EditBox> addMessageBox(float y, int limit, engine::Node* page);
};
