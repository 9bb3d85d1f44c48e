#include "app/game_data.h"

#include <rapidjson/document.h>

#include <initializer_list>
#include <variant>

#include "app/game_sound.h"
#include "app/java_callbacks.h"
#include "app/java_invoke.h"
#include "app/jsonx.h"
#include "app/links.h"
#include "app/settings.h"
#include "engine/audio.h"
#include "engine/json_members.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/store.h"

gameData* gameData::mydata = nullptr;

const char* const gameData::kPrizeKeyNames[gameData::kPrizeKeys] = {
    "line1", "line2", "line3", "fullhouse", "corner", "column", "safetyTriangle", "early7",
    "early10"};

int gameData::levelTarget = 1500;
int gameData::inAppMarket = 1;
int gameData::DownloadMarket = 1;
bool gameData::bAdSupported = true;
std::string gameData::serverUrl;
std::string gameData::supportID;
std::string gameData::packageID;
std::string gameData::modulus;
std::string gameData::delement;

namespace {

using engine::KeyValueStore;

struct PrizeSlot {
    int index;
};
using Member = std::variant<int gameData::*, bool gameData::*, float gameData::*,
                            double gameData::*, std::string gameData::*, PrizeSlot>;

struct Field {
    const char* key;
    Member member;
    KeyValueStore::Value def;
};

// Every stored value: first those that save() writes, in its order, then those that only their
// writers store.
const Field kFields[] = {
    {"reward_type", &gameData::nRewardType, 0},
    {"RewardCoins", &gameData::nRewardCoins, 30},
    {"RewardSpin", &gameData::nRewardSpin, 2},
    {"openads", &gameData::nOpenAds, 0},
    {"coinsbet", &gameData::nCoinsBet, 0},
    {"gems", &gameData::nGems, 15},
    {"coin", &gameData::nCoin, 350},
    {"ticket", &gameData::nTicket, 100},
    {"key", &gameData::nKey, 2},
    {"bingo1", &gameData::nBingoTotal, 0},
    {"level", &gameData::nPlayerLevel, 1},
    {"theme", &gameData::nTheme, 1},
    {"thunder", &gameData::nThunder, 0},
    {"bonusnoti", &gameData::nBonusNoti, 1},
    {"collect1", &gameData::nCollect, 0},
    {"xp", &gameData::nXpTotal, 0},
    {"levelxp", &gameData::nLevelXp, 0},
    {"daubs", &gameData::nDaubTotal, 0},
    {"truncks", &gameData::nTrunkTotal, 0},
    {"ticketscrn", &gameData::nTicketScreen, 2},
    {"bonustime", &gameData::bonusTime, 0.0},
    {"wheelshow", &gameData::wheelShowTime, 0.0},
    {"rategametime", &gameData::rateGameTime, 0.0},
    {"bshowads", &gameData::bShowAds, true},
    {"bshowchat", &gameData::bShowChat, true},
    {"wheelspin", &gameData::nWheelSpin, 1},
    {"scratchcard", &gameData::nScratchCard, 1},
    {"dailywheelbonus", &gameData::nDailyWheelBonus, 1},
    {"pid", &gameData::strPid, std::string()},
    {"uid", &gameData::strUid, std::string()},
    {"devid", &gameData::strDevId, std::string()},
    {"name", &gameData::strName, std::string()},
    {"city", &gameData::strCity, std::string()},
    {"country", &gameData::strCountry, std::string()},
    {"pname", &gameData::strPname, std::string()},
    {"referralbonus", &gameData::nReferralBonus, 0},
    {"hostplid", &gameData::strHostPlId, std::string()},
    {"uuid", &gameData::strUuid, std::string()},
    {"subscriber", &gameData::strSubscriber, std::string()},
    {"mobileno", &gameData::strMobileNo, std::string()},
    {"pl_name", &gameData::strPlName, std::string("Player")},
    {"profile", &gameData::strProfile, std::string()},
    {"bFBLogin", &gameData::bFBLogin, false},
    {"logintype", &gameData::nLoginType, 0},
    {"newgame", &gameData::bNewGame, false},
    {"gameid", &gameData::strFriendGameId, std::string()},
    {"joingameid", &gameData::strJoinGameId, std::string()},
    {"code", &gameData::strCode, std::string()},
    {"ticketid", &gameData::strFriendTicketId, std::string()},
    {"line1", PrizeSlot{0}, 1},
    {"line2", PrizeSlot{1}, 1},
    {"line3", PrizeSlot{2}, 1},
    {"fullhouse", PrizeSlot{3}, 1},
    {"corner", PrizeSlot{4}, 1},
    {"column", PrizeSlot{5}, 1},
    {"safetyTriangle", PrizeSlot{6}, 1},
    {"early7", PrizeSlot{7}, 1},
    {"early10", PrizeSlot{8}, 1},
    {"game_friend", &gameData::bGameFriend, false},
    {"game_offline", &gameData::bGameOffline, false},
    {"game_live", &gameData::bGameLive, false},
    // Not written by save().
    {"soundeffect", &gameData::bSoundEffectOn, true},
    {"music", &gameData::bMusicOn, true},
    {"sound", &gameData::bSoundOn, true},
    {"musicvol", &gameData::musicVolume, 0.5f},
    {"effectvol", &gameData::effectVolume, 0.5f},
    {"referralkey", &gameData::strReferralKey, std::string()},
    {"referraluid", &gameData::strReferralUid, std::string()},
    {"bonustype", &gameData::nBonusType, 1},
    {"perReferralBonus", &gameData::nPerReferralBonus, 5},
};
constexpr size_t kSavedFields = 61;
static_assert(std::size(kFields) == kSavedFields + 9);

const Field& field(const std::string& key) {
    for (const auto& f : kFields)
        if (key == f.key) return f;
    // Keys below are all literals of this file.
    std::abort();
}

KeyValueStore::Value defaultOf(const Field& f) {
    if (gameData::inAppMarket == 4) {
        const std::string key = f.key;
        if (key == "gems") return 10;
        if (key == "coin") return 50;
        if (key == "ticket") return 20;
    }
    return f.def;
}

void read(gameData& d, std::initializer_list<const char*> keys) {
    auto& store = KeyValueStore::shared();
    for (const char* key : keys) {
        const Field& f = field(key);
        const auto def = defaultOf(f);
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (std::is_same_v<M, PrizeSlot>)
                    d.nPrizeCount[m.index] = store.getInt(key, std::get<int>(def));
                else if constexpr (std::is_same_v<M, int gameData::*>)
                    d.*m = store.getInt(key, std::get<int>(def));
                else if constexpr (std::is_same_v<M, bool gameData::*>)
                    d.*m = store.getBool(key, std::get<bool>(def));
                else if constexpr (std::is_same_v<M, float gameData::*>)
                    d.*m = store.getFloat(key, std::get<float>(def));
                else if constexpr (std::is_same_v<M, double gameData::*>)
                    d.*m = store.getDouble(key, std::get<double>(def));
                else
                    d.*m = store.getString(key, std::get<std::string>(def));
            },
            f.member);
    }
}

void write(const gameData& d, const Field& f) {
    auto& store = KeyValueStore::shared();
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, PrizeSlot>)
                store.setInt(f.key, d.nPrizeCount[m.index]);
            else if constexpr (std::is_same_v<M, int gameData::*>)
                store.setInt(f.key, d.*m);
            else if constexpr (std::is_same_v<M, bool gameData::*>)
                store.setBool(f.key, d.*m);
            else if constexpr (std::is_same_v<M, float gameData::*>)
                store.setFloat(f.key, d.*m);
            else if constexpr (std::is_same_v<M, double gameData::*>)
                store.setDouble(f.key, d.*m);
            else
                store.setString(f.key, d.*m);
        },
        f.member);
}

}  // namespace

gameData* gameData::getData() {
    if (mydata) return mydata;
    auto instance = engine::create<gameData>();
    instance->retain();  // lives for the rest of the process
    mydata = instance.get();
    applySettings(AppSettings::shared());
    mydata->load();
    mydata->bNetworkUp = true;
    mydata->bNetworkPopup = true;
    mydata->nChatConnected = 0;
    auto& nc = engine::NotificationCenter::shared();
    nc.addObserver(mydata, &gameData::networkNotification, "networkconnection");
    nc.addObserver(mydata, static_cast<void (gameData::*)(engine::Object*)>(&gameData::messageRecieved),
                   "datarecvd");
    nc.addObserver(mydata, &gameData::appSettingsParse, "httpresponse");
    return mydata;
}

void gameData::resetInstance() {
    if (!mydata) return;
    engine::NotificationCenter::shared().removeAllObservers(mydata);
    mydata->release();
    mydata = nullptr;
}

void gameData::applySettings(const AppSettings& settings) {
    serverUrl = settings.serverUrl();
    supportID = settings.supportId;
    packageID = settings.packageId;
    modulus = settings.keyModulus;
    delement = settings.keyExponent;
}

void gameData::load() {
    nGameState = 0;
    strPublicGameId.clear();
    strPublicTicketId.clear();

    read(*this, {"gems", "coin", "ticket", "reward_type", "RewardCoins", "RewardSpin", "openads",
                 "coinsbet", "key", "bingo1", "level", "theme", "thunder", "bonusnoti", "collect1",
                 "xp", "levelxp", "daubs", "truncks", "ticketscrn"});
    read(*this, {"bonustime", "rategametime", "wheelshow"});
    read(*this, {"soundeffect", "music", "sound", "musicvol", "effectvol", "bshowads", "bshowchat",
                 "wheelspin", "scratchcard", "dailywheelbonus"});
    read(*this, {"pid", "uid", "pname", "devid", "name", "city", "country", "referralkey",
                 "referraluid"});
    read(*this, {"bonustype", "referralbonus", "perReferralBonus"});
    if (strName.empty()) strName = "User";

    gameSound::bMusic = bMusicOn;
    gameSound::bSound = bSoundOn;
    gameSound::bEffect = bSoundEffectOn;
    engine::AudioEngine::shared().setBackgroundMusicVolume(musicVolume);
    engine::AudioEngine::shared().setEffectsVolume(effectVolume);

    read(*this, {"newgame", "gameid", "hostplid", "joingameid", "code", "ticketid", "uuid",
                 "subscriber", "mobileno", "pl_name"});
    if (strPlName.empty()) strPlName = "Player";
    read(*this, {"profile"});
    read(*this, {"bFBLogin", "logintype", "line1", "line2", "line3", "fullhouse", "corner",
                 "column", "safetyTriangle", "early7", "early10", "game_friend", "game_offline",
                 "game_live"});
}

void gameData::save() {
    if (strPlName.empty()) strPlName = "Player";
    for (size_t i = 0; i < kSavedFields; ++i) write(*this, kFields[i]);
}

void gameData::networkNotification(engine::Object* object) {
    auto* text = dynamic_cast<engine::String*>(object);
    if (!text) return;
    bNetworkUp = text->intValue() > 0;
}

void gameData::messageRecieved(engine::Object* object) {
    if (auto* text = dynamic_cast<engine::String*>(object)) messageRecieved(text->value);
}

void gameData::messageRecieved(const std::string& line) {
    const auto& chatLine = appLinks().chatLine;
    if (isLinked(chatLine, "gameData", "chat list")) chatLine(line);
}

// --- Referral -------------------------------------------------------------------------------------

void gameData::getReferralKey(const std::string& game) {
    JSONX body;
    body.add("game", game);
    javaInvoke::executeHTTPRequest("referralKey", "/users.svc/Rest/key", body.getJSON());
}

void gameData::getReferralBonus(const std::string& game, const std::string& key) {
    JSONX body;
    body.add("game", game);
    body.add("key", key);
    javaInvoke::executeHTTPRequest("referralbonus", "/users.svc/Rest/bonus", body.getJSON());
}

void gameData::appSettingsParse(engine::Object* object) {
    const httpReply reply = httpReply::from(object);
    // Every reply comes here, the account's too: its text stays out of the log.
    engine::log("command %s", reply.command.c_str());
    engine::log("strData length %zu", reply.data.size());
    const bool referralKey = reply.command == "referralKey";
    if (!referralKey && reply.command != "referralbonus") return;

    rapidjson::Document doc;
    doc.Parse(reply.data.data(), reply.data.size());
    if (doc.HasParseError() || engine::json::textOf(doc, "status") != "success") return;
    auto& store = engine::KeyValueStore::shared();
    // Both replies carry the bonus's kind and its amount per referral.
    nBonusType = engine::json::intOf<int>(doc, "type", 1);
    nPerReferralBonus = engine::json::intOf<int>(doc, "perreferral", 1);
    store.setInt("bonustype", nBonusType);
    store.setInt("perReferralBonus", nPerReferralBonus);

    if (referralKey) {
        strReferralKey = engine::json::textOf(doc, "key");
        strReferralUid = engine::json::textOf(doc, "uid");
        // The key is public (it is in the shared link); the uid claims the bonus.
        engine::log("referralKey %s", strReferralKey.c_str());
        engine::log("referralUID length %zu", strReferralUid.size());
        store.setString("referralkey", strReferralKey);
        store.setString("referraluid", strReferralUid);
        store.setInt("referralbonus", nReferralBonus);
        return;
    }

    int bonus = engine::json::intOf<int>(doc, "bonus", 0);
    if (bonus < 0 || bonus > kMaxReferralBonus) {
        engine::log("referral bonus %d refused", bonus);
        bonus = 0;
    }
    nReferralBonus = bonus;
    if (nReferralBonus >= 1) {
        store.setInt("referralbonus", nReferralBonus);
        engine::NotificationCenter::shared().postNotification("referralAvailable", std::string());
    }
}

std::string gameData::getEncodedString(const std::string& key, const std::string& def) {
    const std::string stored = engine::KeyValueStore::shared().getString(key, def);
    std::string plain;
    if (!stored.empty()) plain = javaInvoke::Decrypt(stored, modulus, delement);
    // Deciphered values stay out of the log.
    engine::log("get key: %s, length %zu", key.c_str(), plain.size());
    return plain;
}

void gameData::setEncodedString(const std::string& key, const std::string& text) {
    engine::log("set key: %s, length %zu", key.c_str(), text.size());
    const std::string cipher = javaInvoke::Encrypt(text, modulus, delement);
    engine::log("set key: %s, stored length %zu", key.c_str(), cipher.size());
    engine::KeyValueStore::shared().setString(key, cipher);
}
