#include "account/support_scene.h"

#include <algorithm>
#include <cstdio>

#include "account/account_layout.h"
#include "app/game_data.h"
#include "app/java_callbacks.h"
#include "app/java_invoke.h"
#include "app/jsonx.h"
#include "app/notification_names.h"
#include "engine/director.h"
#include "engine/notification.h"

using engine::Object;
using engine::Ref;
using engine::Size;

int SupportScene::ScreenView = kFullScreen;

void SupportScene::resetStatics() { ScreenView = kFullScreen; }

namespace {

using notification::kForumMessagePosted;
using notification::kHttpResponse;

constexpr const char* kLoading = "Loading messages...";
constexpr const char* kPageRefused = "Error! while retrieving profile";
constexpr const char* kPostTaken = "Message posted successfully";
constexpr const char* kPostRefused = "Error! while postin message!";
constexpr const char* kLoginRefused = "Error! while authentication";

const account::ButtonStyle kButton{"%sbutton1.png", "%sbuttonfocus1.png", "%sbuttondisabled1.png",
                                   Size(160, 85), 0.5, {80, 42}};
// The caption point is half of the 207 x 104 picture, (103.5, 52). showScreen() swaps the normal
// and pressed pictures to mark the chosen tab.
const account::ButtonStyle kTab{"%sbutton3.png", "%sbutton1.png", "%sbutton1.png", Size(207, 104),
                                0.5, {103.5f, 52}};
constexpr float kHeaderHeight = 123;
constexpr float kTabTop = 7;

// Takes null, so callers can pass a page that may not have been built.
void setShown(const Ref<engine::Node>& node, bool shown) {
    if (node) node->setVisible(shown);
}

}  // namespace

Ref<engine::Scene> SupportScene::scene() {
    ScreenView = kFullScreen;
    return wrapInScene(create());
}

Ref<SupportScene> SupportScene::createPostPopup() {
    ScreenView = kPostPopup;
    auto popup = create();
    if (popup) popup->getPostMessageLayer();
    return popup;
}

// closeCallback() and closeDlgCallback() unsubscribe too; this covers an object destroyed on
// another path, which the notification centre would otherwise still call.
SupportScene::~SupportScene() { engine::NotificationCenter::shared().removeAllObservers(this); }

bool SupportScene::init() {
    if (!initBase()) return false;
    // The post popup's content is built by its opener.
    if (ScreenView == kFullScreen) getBackGroundLayer();
    return true;
}

// --- The screen and its tabs --------------------------------------------------------------------

void SupportScene::getBackGroundLayer() {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    account::addStretched(*this, 0, 0, account::picture("%sbg.png"), Size(w, h));
    account::addStretched(*this, 0, 0, account::picture("%sheader.png"), Size(w, kHeaderHeight));
    nStartIndex = 0;

    const float left = (w - 621) / 2;
    struct TabButton {
        int tab;
        const char* caption;
        void (SupportScene::*tap)(Object*);
    };
    const TabButton tabs[] = {{kFeedbackTab, "Feedback", &SupportScene::feedbackTabCallback},
                              {kForumTab, "Forum", &SupportScene::forumTabCallback},
                              {-1, "Close", &SupportScene::closeCallback}};
    float x = left;
    for (const TabButton& t : tabs) {
        auto made = account::addCaptionedButton(*this, x, kTabTop, kTab, t.caption,
                                                engine::weakCall(this, t.tap));
        if (t.tab >= 0) tabButtons[t.tab] = made.button;
        x += kTabStep;
    }

    auto& centre = engine::NotificationCenter::shared();
    centre.addObserver(this, &SupportScene::requestResponse, kHttpResponse);
    centre.addObserver(this, &SupportScene::forumMessagePosted, kForumMessagePosted);
    showScreen(kFeedbackTab);
}

// A page is a plain node lying over the whole screen, so its children use screen coordinates. The
// entry in tabPages tells showScreen() that the tab is built and gives it the node to hide or
// show.
Ref<engine::Node> SupportScene::addPage(int tab) {
    auto page = engine::Node::create();
    addChild(page, nNextZ++);
    tabPages[tab] = page;
    return page;
}

// The board is 900 wide and centred. At a height of 720 it is 595 high and runs from y = 123 to
// 718. A null page puts it on this object itself, as the popup does.
void SupportScene::addBoard(engine::Node* page) {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    account::addStretched(*this, w / 2 - 450, kHeaderHeight, account::picture("%sboard.png"),
                          Size(900, h - 125), page);
}

Ref<engine::EditBox> SupportScene::addMessageBox(float y, int limit, engine::Node* page) {
    const account::BoxStyle style{Size(770, 250), "%ssupportedit.png",
                                  static_cast<float>(fontUnit(0.5)),
                                  static_cast<float>(fontUnit(0.5)), engine::Color3B::white()};
    return account::addTextBox(*this, static_cast<float>(nWidth) / 2, y, style, "", limit, false,
                               page);
}

// A tab is built when it is first chosen and afterwards just hidden and shown, so typed text and
// loaded messages survive a change of tab.
void SupportScene::showScreen(int tab) {
    if (tab == nShownTab) return;
    if (auto shown = tabPages.find(nShownTab); shown != tabPages.end())
        setShown(shown->second, false);
    // count() has to be asked before tabPages[tab] is used, since the subscript would insert a
    // null page and the tab would then pass for built.
    if (!tabPages.count(tab)) {
        if (tab == kFeedbackTab) getSubmitLayer();
        else getListLayer();
    }
    setShown(tabPages[tab], true);
    // The chosen tab shows pressed.
    for (const auto& [t, button] : tabButtons) {
        const bool chosen = t == tab;
        // The chosen tab gets its two pictures swapped, so it looks pressed at rest and normal
        // while it is touched.
        setButtonImage(button.get(), account::picture(chosen ? kTab.pressed : kTab.normal),
                       account::picture(chosen ? kTab.normal : kTab.pressed), "");
    }
    nShownTab = tab;
}

void SupportScene::feedbackTabCallback(Object*) {
    // The tabs lie beneath an open dialog or popup and have to stay still until it closes.
    if (!bDialogOpen) showScreen(kFeedbackTab);
}

void SupportScene::forumTabCallback(Object*) {
    if (!bDialogOpen) showScreen(kForumTab);
}

void SupportScene::closeCallback(Object*) {
    if (bDialogOpen) return;
    auto& centre = engine::NotificationCenter::shared();
    centre.removeObserver(this, kHttpResponse);
    centre.removeObserver(this, kForumMessagePosted);
    engine::Director::shared().popScene();
}

// --- Feedback -----------------------------------------------------------------------------------

void SupportScene::getSubmitLayer() {
    const auto w = static_cast<float>(nWidth);
    Ref<engine::Node> page = addPage(kFeedbackTab);
    addBoard(page);
    account::addText(*this, w / 2, 180, "Post game feedback, new feature request to support team",
                     {.box = Size(600, 150), .colour = account::kRed}, page);
    account::addText(*this, w / 2 - 250, 310, "Tap to enter message", {}, page);
    feedbackBox = addMessageBox(480, kFeedbackLimit, page);
    account::addCaptionedButton(*this, w / 2 + 200, 680, kButton, "Send",
                                engine::weakCall(this, &SupportScene::sendMessageCallback), page);
    // Not on the page: it carries every post and login result, on both tabs.
    feedbackStatus = account::addText(*this, w / 2 - 150, 660, "", {.colour = account::kRed});
}

// When no player is logged in, loggedInOr() returns false after opening the login dialog, and
// loginReply() calls sendFeedback() later. The text stays in the box meanwhile.
void SupportScene::sendMessageCallback(Object*) {
    if (!bDialogOpen && loggedInOr(kSendFeedback)) sendFeedback();
}

void SupportScene::sendFeedback() {
    // The old result is cleared even when the box is empty and nothing is sent, so the line does
    // not seem to speak of the new tap.
    if (feedbackStatus) {
        feedbackStatus->setVisible(true);
        feedbackStatus->setString("");
    }
    if (feedbackBox && !feedbackBox->getText().empty())
        sendOnce(bFeedbackOut, kFeedbackMessage, feedbackBox->getText());
}

// `out` is the caller's own flag and stays raised until the answer comes, so repeated taps do not
// post the text twice. If no answer comes, the timer lowers it after kAnswerWaitSeconds and
// sending is possible again. The result tells whether a request went out.
bool SupportScene::sendOnce(bool& out, int type, const std::string& text) {
    if (out) return false;
    out = true;
    scheduleOnce(&SupportScene::answerWaitOver, kAnswerWaitSeconds);
    createMessage(gameData::supportID, gameData::getData()->strPid, type, 0, text);
    return true;
}

// Clearing both flags is harmless: the screen uses bFeedbackOut and the popup, a separate object,
// uses bPostOut.
void SupportScene::answerWaitOver(float) { bFeedbackOut = bPostOut = false; }

// --- Forum --------------------------------------------------------------------------------------

void SupportScene::getListLayer() {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    Ref<engine::Node> page = addPage(kForumTab);
    addBoard(page);
    account::addStretched(*this, w / 2 - 385, 135, account::picture("%spopupheader.png"),
                          Size(770, 65), page);
    account::addText(*this, w / 2 + 100, 170, "Messages",
                     {.box = Size(300, 65),
                      .units = 0.9,
                      .colour = engine::Color3B::white(),
                      .h = engine::TextHAlign::Left},
                     page);
    // messagesReply() ignores replies while this label is null, so it has to exist before
    // requestPage() is called at the end.
    forumStatus = account::addText(*this, w / 2, h / 2, kLoading,
                                   {.units = 0.8, .colour = account::kRed}, page);
    messageList.clear();

    const Size view(kRowWidth, h - 447);
    messageTable = engine::TableView::create(this, view);
    messageTable->setDirection(engine::ScrollView::Direction::Vertical);
    messageTable->setVerticalFillOrder(engine::TableView::FillOrder::TopDown);
    messageTable->setDelegate(this);
    // layoutCentre() gives the middle of the view, but the table is placed by its corner, so half
    // the view is taken off. At h = 720 the view is 273 high and the shift is 136.5.
    messageTable->setPosition(layoutCentre(w / 2 - 385, 207, view) -
                              engine::Vec2(view.width / 2, view.height / 2));
    page->addChild(messageTable, static_cast<int>(page->getChildrenCount()) + 1);

    const float y = h - 220;
    auto tap = [this](void (SupportScene::*fn)(Object*)) { return engine::weakCall(this, fn); };
    prevButton = account::addCaptionedButton(*this, w / 2 - 165, y, kButton, "<<",
                                             tap(&SupportScene::prevCallback), page)
                     .button;
    // The list starts at index 0, so there is nothing before it; nextCallback() enables the
    // button.
    prevButton->setEnabled(false);
    nextButton = account::addCaptionedButton(*this, w / 2 + 35, y, kButton, ">>",
                                             tap(&SupportScene::nextCallback), page)
                     .button;
    account::addCaptionedButton(*this, w / 2 + 235, y, kButton, "Post",
                                tap(&SupportScene::postMessageCallback), page);
    requestPage();
}

// Asks for up to kPageSize records from nStartIndex on, so callers must move the index first.
void SupportScene::requestPage() {
    getMessages(gameData::supportID, kForumMessage, 0, nStartIndex, kPageSize);
}

void SupportScene::prevCallback(Object*) {
    if (bDialogOpen) return;
    // Goes back one full page but not below 0: from kPageSize + 3 to 3, and from anything smaller
    // than kPageSize to 0.
    nStartIndex = std::max(0, nStartIndex - kPageSize);
    if (nStartIndex == 0 && prevButton) prevButton->setEnabled(false);
    if (forumStatus) forumStatus->setString(kLoading);
    requestPage();
}

void SupportScene::nextCallback(Object*) {
    if (bDialogOpen) return;
    // The records shown are the service's: its page and the posts it took since.
    nStartIndex += static_cast<int>(messageList.size());
    if (forumStatus) forumStatus->setString(kLoading);
    requestPage();
    if (prevButton) prevButton->setEnabled(true);
}

void SupportScene::postMessageCallback(Object*) {
    if (!bDialogOpen && loggedInOr(kOpenPost)) openPostPopup();
}

size_t SupportScene::cellCount(engine::TableView*) { return messageList.size(); }

Size SupportScene::cellSize(engine::TableView*, size_t) { return {kRowWidth, kRowHeight}; }

Ref<engine::TableViewCell> SupportScene::cellAt(engine::TableView* table, size_t index) {
    // Without a table to reuse cells from, a new one is made.
    Ref<engine::TableViewCell> cell =
        table ? table->dequeueOrCreateCell() : engine::TableViewCell::create();
    // An index past the end, possible when the list has become shorter, gives a cell without new
    // content instead of reading outside the list.
    if (index >= messageList.size()) return cell;
    const supportmessage& m = *messageList[index];

    // Row coordinates: y down from the row's top.
    // Odd rows (the first, the third...) the first stripe.
    char file[64];
    std::snprintf(file, sizeof file, "%sliststripe%d.png", pref, index % 2 == 0 ? 1 : 2);
    auto stripe = engine::Sprite::create(file);
    const Size own = stripe->getContentSize();
    // With the anchor in the corner the stripe grows from the row's origin, so the two scales make
    // it cover the row exactly.
    stripe->setAnchorPoint({0, 0});
    if (own.width > 0 && own.height > 0)
        stripe->setScale(kRowWidth / own.width, kRowHeight / own.height);
    cell->addChild(stripe, 0);

    auto text = [&](const std::string& s, float x, float width, engine::Color3B colour) {
        auto label = engine::Label::create(s, fontName, static_cast<float>(fontUnit(0.4)),
                                           Size(width, kRowHeight), engine::TextHAlign::Left,
                                           engine::TextVAlign::Center);
        label->setColor(colour);
        label->setPosition(x, kRowHeight - 62.5f);
        cell->addChild(label, 1);
    };
    text(m.strAuthor + " >", 160, 290, account::kBlue);
    text(m.strMessage, 480, 580, engine::Color3B::black());
    return cell;
}

void SupportScene::forumMessagePosted(Object* payload) {
    // A payload of another type, or null, gives null here and is ignored.
    auto* posted = dynamic_cast<engine::String*>(payload);
    if (!posted) return;
    // The new post goes to the top whichever page is shown, under the player's own name and
    // without the service's ids. nextCallback() counts it when it moves the start index.
    messageList.insert(messageList.begin(),
                       supportmessage::create(posted->value, gameData::getData()->strName));
    if (messageTable) messageTable->reloadData();
}

// --- The post popup -----------------------------------------------------------------------------

void SupportScene::openPostPopup() {
    if (auto popup = createPostPopup()) openPopup(popup);
}

void SupportScene::getPostMessageLayer() {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    bPostPopup = true;
    setTouchEnabled(true);
    setTouchMode(TouchMode::OneByOne);
    addBoard(nullptr);
    account::addText(*this, w / 2, 180, "Post game tips tricks in forum",
                     {.box = Size(600, 150), .colour = account::kRed});
    account::addText(*this, w / 2 - 250, 230, "Tap to enter message", {});
    postBox = addMessageBox(h / 2 - 10, kPostLimit, nullptr);
    postStatus = account::addText(*this, w / 2 - 150, 600, "", {.colour = account::kRed});
    account::addCaptionedButton(*this, w / 2, 650, kButton, "Post",
                                engine::weakCall(this, &SupportScene::postMessageDlgCallback));
    account::addCaptionedButton(*this, w / 2 + 210, 650, kButton, "Close",
                                engine::weakCall(this, &SupportScene::closeDlgCallback));
    engine::NotificationCenter::shared().addObserver(this, &SupportScene::requestResponse,
                                                     kHttpResponse);
}

// The popup takes each touch while it is visible, so nothing beneath it reacts. The screen itself
// returns false and lets touches pass.
bool SupportScene::onTouchBegan(const engine::Touch&) { return bPostPopup && isVisibleInTree(); }

void SupportScene::postMessageDlgCallback(Object*) {
    if (!postBox || postBox->getText().empty()) return;
    // The text is kept when the request goes out, because the player may edit the box before the
    // answer comes and the list must show what was posted.
    if (sendOnce(bPostOut, kForumMessage, postBox->getText())) strPostSent = postBox->getText();
}

void SupportScene::closeDlgCallback(Object*) {
    ScreenView = kFullScreen;
    engine::NotificationCenter::shared().removeObserver(this, kHttpResponse);
    closePopup();
}

// --- The account dialog -------------------------------------------------------------------------

bool SupportScene::loggedInOr(int action) {
    // An empty pid means that nobody is logged in. The action is stored before the dialog opens,
    // and a later call replaces an earlier one, so just the last wish is resumed.
    if (!gameData::getData()->strPid.empty()) return true;
    nPendingAction = action;
    openLoginDialog();
    return false;
}

void SupportScene::openLoginDialog() {
    auto dialog = LoginDialog::createLogin(false);
    if (!dialog) return;
    loginDialog.reset(dialog.get());
    openPopup(dialog);
}

// --- Replies ------------------------------------------------------------------------------------

void SupportScene::requestResponse(Object* payload) {
    const httpReply reply = httpReply::from(payload);
    const bool ok = reply.succeeded();
    if (bPostPopup) {
        // With bPostOut down the answer is passed over: it belongs to another post, or came after
        // the wait had ended.
        if (reply.command == "messagepost" && bPostOut) postReply(ok);
        return;
    }
    if (reply.command == "messages") {
        messagesReply(reply.data, ok);
    } else if (reply.command == "messagepost") {
        // The answer to a post from the popup arrives here as well, so the screen's status line
        // shows that result too.
        answered(bFeedbackOut, feedbackStatus.get(), ok);
    } else if (reply.command == "login") {
        loginReply(reply.data, ok);
    }
}

void SupportScene::answered(bool& out, engine::Label* status, bool ok) {
    out = false;
    // A timer left running would end the wait of the next send too early, and a second tap could
    // then post twice.
    unschedule(&SupportScene::answerWaitOver);
    if (!status) return;
    status->setColor(ok ? account::kGreen : account::kRed);
    status->setString(ok ? kPostTaken : kPostRefused);
}

void SupportScene::postReply(bool ok) {
    answered(bPostOut, postStatus.get(), ok);
    // Only a post the service took joins the list.
    if (ok) engine::NotificationCenter::shared().postNotification(kForumMessagePosted, strPostSent);
}

void SupportScene::messagesReply(const std::string& data, bool ok) {
    // The label is null until the forum tab is built, and without the tab there is no list to
    // fill.
    if (!forumStatus) return;
    if (!ok) {
        forumStatus->setColor(account::kRed);
        forumStatus->setString(kPageRefused);
        return;
    }
    const account::ReplyBody body(data);
    std::vector<Ref<supportmessage>> page;
    if (const rapidjson::Value* items = body.array("itemlist")) {
        for (const auto& item : items->GetArray()) {
            // Keeps the list to one page even if the service sends more. Items that are not
            // objects are skipped and do not count; missing members become "" or 0.
            if (page.size() == kPageSize) break;
            if (!item.IsObject()) continue;
            using R = account::ReplyBody;
            auto m = supportmessage::create(R::text(item, "msg"), R::text(item, "name"));
            m->strAuthorPid = R::text(item, "pid");
            m->nThid = R::integer(item, "thid");
            m->nMessageId = R::integer(item, "id");
            page.push_back(m);
        }
    }
    // An empty page, or a reply without "itemlist", means the end was reached: the rows shown stay
    // and the next button goes off. A page with records, as after going back, turns it on again.
    if (!page.empty()) {
        messageList = std::move(page);
        if (nextButton) nextButton->setEnabled(true);
    } else if (nextButton) {
        nextButton->setEnabled(false);
    }
    if (messageTable) messageTable->reloadData();
    forumStatus->setString("");
}

void SupportScene::loginReply(const std::string& data, bool ok) {
    LoginDialog* dialog = loginDialog.get();
    // A closed dialog has no parent and must not be written to. The answer still counts: the pid
    // is stored and the pending action resumed without it.
    if (dialog && !dialog->getParent()) dialog = nullptr;  // closed
    // The dialog's own check before it shows the profile.
    if (dialog && dialog->nMode == LoginDialog::kVerifying) return;
    gameData* d = gameData::getData();
    if (!ok) {
        d->strUid.clear();
        if (feedbackStatus) feedbackStatus->setString(kLoginRefused);
        // The dialog covers the status line: it says so too.
        if (dialog) dialog->showStatus(kLoginRefused);
        return;
    }
    const account::ReplyBody body(data);
    // A wrong password leaves nPendingAction as it was, so a later correct login still resumes
    // what the player wanted.
    if (body.text("valid") != "yes") {
        if (dialog) dialog->showStatus(LoginDialog::kWrongPassword);
        return;
    }
    // Stored before the action is resumed, because sendOnce() takes the pid from here for the
    // post.
    d->strPid = body.text("pid");
    d->save();
    // The login dialog has to close before openPostPopup() below opens the next popup on this
    // screen.
    if (dialog) dialog->closeCallback(nullptr);
    loginDialog.reset();
    // Once: a second answer to a repeated Login resumes nothing.
    const int action = nPendingAction;
    // Cleared before the action runs; the local copy decides what is resumed.
    nPendingAction = kNothingPending;
    if (action == kSendFeedback)
        sendFeedback();
    else if (action == kOpenPost)
        openPostPopup();
}

// --- Requests -----------------------------------------------------------------------------------

void SupportScene::getMessages(const std::string& game, int type, int thid, int index,
                               int count) {
    JSONX body;
    body.add("game", game);
    body.addInt("type", type);
    body.addInt("thid", thid);
    body.addInt("pid", 0);
    body.addInt("index", index);
    body.addInt("count", count);
    javaInvoke::executeHTTPRequest("messages", "/Message.svc/Rest/messages", body.getJSON(),
                                   javaInvoke::Body::Private);
}

// One request serves both kinds of message: `type` tells feedback from forum posts, and sendOnce()
// passes 0 as thid for both.
void SupportScene::createMessage(const std::string& game, const std::string& pid, int type,
                                 int thid, const std::string& message) {
    JSONX body;
    body.add("game", game);
    body.addInt("type", type);
    body.addInt("thid", thid);
    body.add("pid", pid);
    body.add("message", message);
    // The pid is what the service takes for the player: kept out of the event log.
    javaInvoke::executeHTTPRequest("messagepost", "/Message.svc/Rest/message", body.getJSON(),
                                   javaInvoke::Body::Private);
}
