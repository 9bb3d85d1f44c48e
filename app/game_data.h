#pragma once
// The player state: one instance for the whole run, every value under its own key in the
// engine's key-value store. Writers change a member and call save(); values of the second group
// (sound switches, volumes, referral values) are stored at once by their writers instead.

#include <memory>
#include <string>

#include "engine/object.h"

struct AppSettings;

class gameData : public engine::Object {
public:
    // The live run state (nGameState).
    enum RunState { kConnected = 0, kPlaying = 1, kPaused = 2 };
    // How the player is known (nLoginType).
    enum LoginType { kNoLogin = 0, kSocialLogin = 1, kOwnProfile = 2 };

    static gameData* mydata;

    // The instance; the first call takes AppSettings::shared() (load it first), creates the
    // instance, loads it and starts its observers.
    static gameData* getData();
    // Tests only: drops the instance and its observers, so that the next getData starts over.
    static void resetInstance();

    gameData();
    ~gameData() override;

    bool init() { return true; }
    void load();
    // Stores every value of the first group, in its order. A key that still holds what the last
    // save wrote, and that nobody changed since, is left alone: a save costs the keys it changes.
    void save();

    // Observers, kept for the whole run.
    void networkNotification(engine::Object* object);  // "networkconnection"
    void messageRecieved(engine::Object* object);      // "datarecvd"
    void messageRecieved(const std::string& line);
    void appSettingsParse(engine::Object* object);     // "httpresponse"

    // Referral requests to the web service; the replies come back to appSettingsParse. The key
    // and uid of this install ("referralKey"), and the bonus pending for the uid `key`
    // ("referralbonus").
    void getReferralKey(const std::string& game);
    void getReferralBonus(const std::string& game, const std::string& key);
    // The most a "referralbonus" reply may credit at once; a bonus outside 0 to this is refused.
    static constexpr int kMaxReferralBonus = 10000;

    // Text kept enciphered by the Java side. An empty stored text (or a missing key) gives ""
    // without asking the Java side; a Java side that does not answer gives "".
    std::string getEncodedString(const std::string& key, const std::string& def = "");
    void setEncodedString(const std::string& key, const std::string& text);

    // Takes the deployment values of this run (server URL, support and package ids, key pair).
    static void applySettings(const AppSettings& settings);

    // Saved by save(), in its order.
    int nRewardType = 0;
    int nRewardCoins = 0;
    int nRewardSpin = 0;
    int nOpenAds = 0;
    int nCoinsBet = 0;
    int nGems = 0;
    int nCoin = 0;
    int nTicket = 0;
    int nKey = 0;
    int nBingoTotal = 0;
    int nPlayerLevel = 0;
    int nTheme = 0;
    int nThunder = 0;
    int nBonusNoti = 0;
    int nCollect = 0;
    int nXpTotal = 0;
    int nLevelXp = 0;
    int nDaubTotal = 0;
    int nTrunkTotal = 0;
    int nTicketScreen = 0;
    double bonusTime = 0;
    double wheelShowTime = 0;
    double rateGameTime = 0;
    bool bShowAds = false;
    bool bShowChat = false;
    int nWheelSpin = 0;
    int nScratchCard = 0;
    int nDailyWheelBonus = 0;
    std::string strPid;
    std::string strUid;
    std::string strDevId;
    std::string strName;
    std::string strCity;
    std::string strCountry;
    std::string strPname;
    int nReferralBonus = 0;
    std::string strHostPlId;
    std::string strUuid;
    std::string strSubscriber;
    std::string strMobileNo;
    std::string strPlName;
    std::string strProfile;
    bool bFBLogin = false;
    int nLoginType = kNoLogin;  // a LoginType
    bool bNewGame = false;
    std::string strFriendGameId;
    std::string strJoinGameId;
    std::string strCode;
    std::string strFriendTicketId;
    // The host's prize counts of a friends game, in the order of their stored keys ("line1" ...
    // "early10").
    static constexpr int kPrizeKeys = 9;
    int nPrizeCount[kPrizeKeys] = {};
    bool bGameFriend = false;
    bool bGameOffline = false;
    bool bGameLive = false;

    // Loaded, but stored by their writers.
    bool bSoundEffectOn = false;
    bool bMusicOn = false;
    bool bSoundOn = false;
    float musicVolume = 0;
    float effectVolume = 0;
    std::string strReferralKey;
    std::string strReferralUid;
    int nBonusType = 0;
    int nPerReferralBonus = 0;

    // Run-time only.
    int nChatConnected = 0;
    bool bNetworkUp = false;
    bool bNetworkPopup = false;
    std::string strPublicGameId;
    std::string strPublicTicketId;
    int nGameState = kConnected;  // a RunState
    bool bAppOpenAds = false;

    // Fixed for a build (one record in game_data.cpp, which resetStatics puts back).
    static int& levelTarget;     // the level experience that reaches the next level
    static int& inAppMarket;     // the store variant: 4 lowers the start balances
    static int& DownloadMarket;  // the store variant handed to the Java side
    static bool& bAdSupported;   // ads are part of this build
    // Deployment configuration (applySettings).
    static std::string& serverUrl;
    static std::string& supportID;
    static std::string& packageID;
    static std::string& modulus;
    static std::string& delement;
    // Drops the instance and puts the statics above back to how a run starts.
    static void resetStatics();

private:
    struct LastSave;
    std::unique_ptr<LastSave> lastSave_;
};
