#pragma once
// The names of the notifications through which screens, the player state and the bridge to the
// Java side are coupled, as the posts and the observers spell them. A name is a string the
// notification centre matches exactly, so a misspelt one compiles and is never heard: every
// post and observer names its notification from here. Some names keep their historical
// spelling ("reconnectserer"): posters and observers must agree, not be right.

namespace notification {

// Posted by the callbacks from the Java side (app/java_callbacks.cpp).
inline constexpr char kNetworkConnection[] = "networkconnection";  // "1" or "0"
inline constexpr char kHttpResponse[] = "httpresponse";            // {"data", "command"}
inline constexpr char kDataReceived[] = "datarecvd";
inline constexpr char kProfilePicture[] = "profilepic";
inline constexpr char kFacebookLogin[] = "fblogin";
inline constexpr char kGotoMenuScreen[] = "gotoMenuScreen";
inline constexpr char kEarnedRewardWheel[] = "earnedReward_wheel";
inline constexpr char kEarnedRewardScratch[] = "earnedReward_scratch";
inline constexpr char kAssignInAppAds[] = "assigninappads";
inline constexpr char kConnectionStatus[] = "connstatus";  // the chat's, "1" or "0"
inline constexpr char kUserLoggedIn[] = "userloggedin";
inline constexpr char kRankUpdate[] = "rankupdate";
inline constexpr char kChallengeStart[] = "challengestart";

// Balances changed: every screen that shows counters reads them again.
inline constexpr char kUpdateInventory[] = "updateinventory";
// An incoming chat line, for the chat badges.
inline constexpr char kUpdateMessage[] = "updatemessage";
// A referral bonus waits: the menu's badge.
inline constexpr char kReferralAvailable[] = "referralAvailable";
// The collection's shovel may be used again.
inline constexpr char kEnableShovel[] = "enableShowel";
// The reward screen's own, after each chest: its key line reads the keys again.
inline constexpr char kUpdateKeys[] = "updateinventory1";
// A number called in either game, for the called-numbers panel.
inline constexpr char kNumberCalled[] = "numbercalled";
// A forum post that the web service took, from the support screen's post popup to its list.
inline constexpr char kForumMessagePosted[] = "forummsgposted";

// The live game: requests asked of it by its buttons, its settings screen, the chat, the table
// list and the dialogs (the payload is one of gamecommand:: below), and what it tells them.
inline constexpr char kGameCommand[] = "gamecommand";
inline constexpr char kReconnectServer[] = "reconnectserer";
inline constexpr char kGameJoined[] = "gamejoined";    // "gameconnected" or "joinerror"
inline constexpr char kGameStarted[] = "gamestarted";
// The live-game settings screen's own: its first screen closes (under a successful join), and its
// name screen has closed.
inline constexpr char kCloseFirst[] = "closefirst";
inline constexpr char kSubscriberDone[] = "subscriberDone";

}  // namespace notification

// The payloads of notification::kGameCommand.
namespace gamecommand {

inline constexpr char kStart[] = "start";
inline constexpr char kRestart[] = "restart";
inline constexpr char kJoin[] = "join";
inline constexpr char kJoinPublicGame[] = "joinpg";
inline constexpr char kNewKey[] = "newkey";
inline constexpr char kUpdateProfile[] = "updateprofile";

}  // namespace gamecommand
