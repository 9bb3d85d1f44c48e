#include "app/game_data.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <variant>

#include "app/game_sound.h"
#include "app/java_callbacks.h"
#include "app/java_invoke.h"
#include "app/jsonx.h"
#include "app/links.h"
#include "app/notification_names.h"
#include "app/settings.h"
#include "engine/audio.h"
#include "engine/json_members.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/store.h"
#include "engine/store_watch.h"

gameData* gameData::mydata = nullptr;

namespace {

// The statics of gameData as a run starts.
struct Statics {
    int levelTarget = 1500;
    int inAppMarket = 1;
    int DownloadMarket = 1;
    bool bAdSupported = true;
    std::string serverUrl;
    std::string supportID;
    std::string packageID;
    std::string modulus;
    std::string delement;
};
Statics statics;

}  // namespace

int& gameData::levelTarget = statics.levelTarget;
int& gameData::inAppMarket = statics.inAppMarket;
int& gameData::DownloadMarket = statics.DownloadMarket;
bool& gameData::bAdSupported = statics.bAdSupported;
std::string& gameData::serverUrl = statics.serverUrl;
std::string& gameData::supportID = statics.supportID;
std::string& gameData::packageID = statics.packageID;
std::string& gameData::modulus = statics.modulus;
std::string& gameData::delement = statics.delement;

void gameData::resetStatics() {
    resetInstance();
    statics = {};
}

namespace {

using engine::KeyValueStore;

// One of the nine prize counts.
struct PrizeSlot {
    int index;
};
using Member = std::variant<int gameData::*, bool gameData::*, float gameData::*,
                            double gameData::*, std::string gameData::*, PrizeSlot>;
// A default, of its member's type (an int for a prize count).
using Default = std::variant<int, bool, float, double, const char*>;

// A value that save() leaves to its own writer, which stores it at once.
constexpr int kOwnWriter = 0;
// What an empty player name becomes.
constexpr const char* kPlayerName = "Player";

struct Field {
    const char* key;
    Member member;
    Default def;
    int savedAt;  // its place in the order of save(), from 1, or kOwnWriter
    std::optional<int> marketFourDefault = std::nullopt;  // the default when inAppMarket is 4
};

// Every stored value, in the order in which load() reads them.
constexpr Field kFields[] = {
    // Balances, rewards and progress (with inAppMarket 4, lower start balances).
    {"gems", &gameData::nGems, 15, 6, 10},
    {"coin", &gameData::nCoin, 350, 7, 50},
    {"ticket", &gameData::nTicket, 100, 8, 20},
    {"reward_type", &gameData::nRewardType, 0, 1},
    {"RewardCoins", &gameData::nRewardCoins, 30, 2},
    {"RewardSpin", &gameData::nRewardSpin, 2, 3},
    {"openads", &gameData::nOpenAds, 0, 4},
    {"coinsbet", &gameData::nCoinsBet, 0, 5},
    {"key", &gameData::nKey, 2, 9},
    {"bingo1", &gameData::nBingoTotal, 0, 10},
    {"level", &gameData::nPlayerLevel, 1, 11},
    {"theme", &gameData::nTheme, 1, 12},
    {"thunder", &gameData::nThunder, 0, 13},
    {"bonusnoti", &gameData::nBonusNoti, 1, 14},
    {"collect1", &gameData::nCollect, 0, 15},
    {"xp", &gameData::nXpTotal, 0, 16},
    {"levelxp", &gameData::nLevelXp, 0, 17},
    {"daubs", &gameData::nDaubTotal, 0, 18},
    {"truncks", &gameData::nTrunkTotal, 0, 19},
    {"ticketscrn", &gameData::nTicketScreen, 2, 20},
    // Times.
    {"bonustime", &gameData::bonusTime, 0.0, 21},
    {"rategametime", &gameData::rateGameTime, 0.0, 23},
    {"wheelshow", &gameData::wheelShowTime, 0.0, 22},
    // Switches, volumes and the free bonus games.
    {"soundeffect", &gameData::bSoundEffectOn, true, kOwnWriter},
    {"music", &gameData::bMusicOn, true, kOwnWriter},
    {"sound", &gameData::bSoundOn, true, kOwnWriter},
    {"musicvol", &gameData::musicVolume, 0.5f, kOwnWriter},
    {"effectvol", &gameData::effectVolume, 0.5f, kOwnWriter},
    {"bshowads", &gameData::bShowAds, true, 24},
    {"bshowchat", &gameData::bShowChat, true, 25},
    {"wheelspin", &gameData::nWheelSpin, 1, 26},
    {"scratchcard", &gameData::nScratchCard, 1, 27},
    {"dailywheelbonus", &gameData::nDailyWheelBonus, 1, 28},
    // The account and the referral.
    {"pid", &gameData::strPid, "", 29},
    {"uid", &gameData::strUid, "", 30},
    {"pname", &gameData::strPname, "", 35},
    {"devid", &gameData::strDevId, "", 31},
    {"name", &gameData::strName, "", 32},
    {"city", &gameData::strCity, "", 33},
    {"country", &gameData::strCountry, "", 34},
    {"referralkey", &gameData::strReferralKey, "", kOwnWriter},
    {"referraluid", &gameData::strReferralUid, "", kOwnWriter},
    {"bonustype", &gameData::nBonusType, 1, kOwnWriter},
    {"referralbonus", &gameData::nReferralBonus, 0, 36},
    {"perReferralBonus", &gameData::nPerReferralBonus, 5, kOwnWriter},
    // The live game's identity.
    {"newgame", &gameData::bNewGame, false, 45},
    {"gameid", &gameData::strFriendGameId, "", 46},
    {"hostplid", &gameData::strHostPlId, "", 37},
    {"joingameid", &gameData::strJoinGameId, "", 47},
    {"code", &gameData::strCode, "", 48},
    {"ticketid", &gameData::strFriendTicketId, "", 49},
    {"uuid", &gameData::strUuid, "", 38},
    {"subscriber", &gameData::strSubscriber, "", 39},
    {"mobileno", &gameData::strMobileNo, "", 40},
    {"pl_name", &gameData::strPlName, kPlayerName, 41},
    {"profile", &gameData::strProfile, "", 42},
    {"bFBLogin", &gameData::bFBLogin, false, 43},
    {"logintype", &gameData::nLoginType, gameData::kNoLogin, 44},
    // The prize counts of a friends game, and the first games reported.
    {"line1", PrizeSlot{0}, 1, 50},
    {"line2", PrizeSlot{1}, 1, 51},
    {"line3", PrizeSlot{2}, 1, 52},
    {"fullhouse", PrizeSlot{3}, 1, 53},
    {"corner", PrizeSlot{4}, 1, 54},
    {"column", PrizeSlot{5}, 1, 55},
    {"safetyTriangle", PrizeSlot{6}, 1, 56},
    {"early7", PrizeSlot{7}, 1, 57},
    {"early10", PrizeSlot{8}, 1, 58},
    {"game_friend", &gameData::bGameFriend, false, 59},
    {"game_offline", &gameData::bGameOffline, false, 60},
    {"game_live", &gameData::bGameLive, false, 61},
};

constexpr size_t kSavedFields = static_cast<size_t>(
    std::ranges::count_if(kFields, [](const Field& f) { return f.savedAt != kOwnWriter; }));

constexpr bool savePlacesTakenOnceEach() {
    std::array<bool, kSavedFields> taken{};
    for (const Field& f : kFields) {
        if (f.savedAt == kOwnWriter) continue;
        if (f.savedAt < 1 || f.savedAt > static_cast<int>(kSavedFields)) return false;
        const auto place = static_cast<size_t>(f.savedAt - 1);
        if (taken[place]) return false;
        taken[place] = true;
    }
    return true;
}
static_assert(savePlacesTakenOnceEach(), "each saved value needs a place of its own in save()");

constexpr bool fieldsFitTheirMembers() {
    for (const Field& f : kFields) {
        const PrizeSlot* slot = std::get_if<PrizeSlot>(&f.member);
        if (slot && (slot->index < 0 || slot->index >= gameData::kPrizeKeys)) return false;
        const size_t kind = slot ? 0 : f.member.index();
        if (kind != f.def.index() || (f.marketFourDefault && kind != 0)) return false;
    }
    return true;
}
static_assert(fieldsFitTheirMembers(), "a default of another type than its member, or no such prize");

// kFields in the order of save().
constexpr std::array<const Field*, kSavedFields> kSaveOrder = [] {
    std::array<const Field*, kSavedFields> order{};
    for (const Field& f : kFields)
        if (f.savedAt != kOwnWriter) order[static_cast<size_t>(f.savedAt - 1)] = &f;
    return order;
}();

// Their members alone, in the same order: what a save compares, packed together, so that a save
// on a cold cache reads a few lines of them rather than every field's whole entry.
constexpr std::array<Member, kSavedFields> kSaveMembers = [] {
    std::array<Member, kSavedFields> members{};
    for (size_t i = 0; i < kSavedFields; ++i) members[i] = kSaveOrder[i]->member;
    return members;
}();

void read(gameData& d, const Field& f) {
    auto& store = KeyValueStore::shared();
    const Default def =
        f.marketFourDefault && gameData::inAppMarket == 4 ? Default(*f.marketFourDefault) : f.def;
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, PrizeSlot>)
                d.nPrizeCount[m.index] = store.getInt(f.key, std::get<int>(def));
            else if constexpr (std::is_same_v<M, int gameData::*>)
                d.*m = store.getInt(f.key, std::get<int>(def));
            else if constexpr (std::is_same_v<M, bool gameData::*>)
                d.*m = store.getBool(f.key, std::get<bool>(def));
            else if constexpr (std::is_same_v<M, float gameData::*>)
                d.*m = store.getFloat(f.key, std::get<float>(def));
            else if constexpr (std::is_same_v<M, double gameData::*>)
                d.*m = store.getDouble(f.key, std::get<double>(def));
            else
                d.*m = store.getString(f.key, std::get<const char*>(def));
        },
        f.member);
}

// The field's value as the store keeps it.
KeyValueStore::Value valueOf(const gameData& d, const Member& member) {
    return std::visit(
        [&](auto m) -> KeyValueStore::Value {
            if constexpr (std::is_same_v<decltype(m), PrizeSlot>)
                return d.nPrizeCount[m.index];
            else
                return d.*m;
        },
        member);
}

// Whether the field still holds `last`, bit for bit as the store compares.
bool holds(const gameData& d, const Member& member, const KeyValueStore::Value& last) {
    return std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, PrizeSlot>) {
                const int* v = std::get_if<int>(&last);
                return v && *v == d.nPrizeCount[m.index];
            } else {
                using T = std::remove_cvref_t<decltype(d.*m)>;
                const T* v = std::get_if<T>(&last);
                if constexpr (std::is_floating_point_v<T>)
                    return v && std::memcmp(v, &(d.*m), sizeof(T)) == 0;
                else
                    return v && *v == d.*m;
            }
        },
        member);
}

// Stores a value of the player state under its key, with the setter of its type.
void write(const std::string& key, const KeyValueStore::Value& value) {
    auto& store = KeyValueStore::shared();
    std::visit(
        [&](const auto& v) {
            using T = std::remove_cvref_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int>)
                store.setInt(key, v);
            else if constexpr (std::is_same_v<T, bool>)
                store.setBool(key, v);
            else if constexpr (std::is_same_v<T, float>)
                store.setFloat(key, v);
            else if constexpr (std::is_same_v<T, double>)
                store.setDouble(key, v);
            else
                store.setString(key, v);
        },
        value);
}

// The keys of save(), in its order.
constexpr std::array<const char*, kSavedFields> kSaveKeys = [] {
    std::array<const char*, kSavedFields> keys{};
    for (size_t i = 0; i < kSavedFields; ++i) keys[i] = kSaveOrder[i]->key;
    return keys;
}();

}  // namespace

// What save() wrote last, in its order, and which of those keys the store changed since.
struct gameData::LastSave {
    LastSave() { KeyValueStore::shared().addWatch(watch); }
    ~LastSave() { KeyValueStore::shared().removeWatch(watch); }
    LastSave(const LastSave&) = delete;
    LastSave& operator=(const LastSave&) = delete;

    engine::StoreWatch watch{kSaveKeys};
    std::array<std::optional<KeyValueStore::Value>, kSavedFields> values;
};

gameData::gameData() : lastSave_(std::make_unique<LastSave>()) {}
gameData::~gameData() = default;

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
    nc.addObserver(mydata, &gameData::networkNotification, notification::kNetworkConnection);
    nc.addObserver(mydata, static_cast<void (gameData::*)(engine::Object*)>(&gameData::messageRecieved),
                   notification::kDataReceived);
    nc.addObserver(mydata, &gameData::appSettingsParse, notification::kHttpResponse);
    return mydata;
}

// Does nothing without an instance. Observers are removed before the reference is released, so
// that no notification is still directed at the old object. The static settings keep their values
// until the next getData() copies them again.
void gameData::resetInstance() {
    if (!mydata) return;
    engine::NotificationCenter::shared().removeAllObservers(mydata);
    mydata->release();
    mydata = nullptr;
}

// Copies the values into static members, so a later change in the settings object is not seen
// until this runs again.
void gameData::applySettings(const AppSettings& settings) {
    serverUrl = settings.serverUrl();
    supportID = settings.supportId;
    packageID = settings.packageId;
    modulus = settings.keyModulus;
    delement = settings.keyExponent;
}

void gameData::load() {
    lastSave_->watch.take();  // from here on, the watch says what changed since this load
    nGameState = kConnected;
    strPublicGameId.clear();
    strPublicTicketId.clear();
    for (const Field& f : kFields) read(*this, f);
    // Neither name stays empty; the next save stores what they became.
    if (strName.empty()) strName = "User";
    if (strPlName.empty()) strPlName = kPlayerName;
    // A value read as it is stored needs no write until it changes.
    auto& store = KeyValueStore::shared();
    for (size_t i = 0; i < kSavedFields; ++i) {
        std::optional<KeyValueStore::Value> stored = store.find(kSaveOrder[i]->key);
        if (stored && !holds(*this, kSaveMembers[i], *stored)) stored.reset();
        lastSave_->values[i] = std::move(stored);
    }

    gameSound::bMusic = bMusicOn;
    gameSound::bSound = bSoundOn;
    gameSound::bEffect = bSoundEffectOn;
    engine::AudioEngine::shared().setBackgroundMusicVolume(musicVolume);
    engine::AudioEngine::shared().setEffectsVolume(effectVolume);
}

void gameData::save() {
    if (strPlName.empty()) strPlName = kPlayerName;
    const engine::StoreWatch::Changes changes = lastSave_->watch.take();
    for (size_t i = 0; i < kSavedFields; ++i) {
        std::optional<KeyValueStore::Value>& last = lastSave_->values[i];
        if (!changes.has(i) && last && holds(*this, kSaveMembers[i], *last)) continue;
        KeyValueStore::Value now = valueOf(*this, kSaveMembers[i]);
        write(kSaveOrder[i]->key, now);
        last = std::move(now);
    }
}

// The text is taken as a number: "1" means up, "0" means down. An object that is not a String
// leaves the flag as it was.
void gameData::networkNotification(engine::Object* object) {
    auto* text = dynamic_cast<engine::String*>(object);
    if (!text) return;
    bNetworkUp = text->intValue() > 0;
}

void gameData::messageRecieved(engine::Object* object) {
    if (auto* text = dynamic_cast<engine::String*>(object)) messageRecieved(text->value);
}

// Passes the line to the chat list through its link, so this class does not depend on that screen;
// without the link the line is dropped.
void gameData::messageRecieved(const std::string& line) {
    const auto& chatLine = appLinks().chatLine;
    if (isLinked(chatLine, "gameData", "chat list")) chatLine(line);
}

// --- Referral -------------------------------------------------------------------------------------

void gameData::getReferralKey(const std::string& game) {
    // The first argument is the tag by which appSettingsParse() recognises the answer. It is
    // compared exactly, capital K included, so both places must change together.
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
        engine::NotificationCenter::shared().postNotification(notification::kReferralAvailable,
                                                            std::string());
    }
}

// A default that is not empty takes the same path as a stored value and goes through Decrypt, so
// callers must pass it enciphered, not as plain text.
std::string gameData::getEncodedString(const std::string& key, const std::string& def) {
    const std::string stored = engine::KeyValueStore::shared().getString(key, def);
    std::string plain;
    if (!stored.empty()) plain = javaInvoke::Decrypt(stored, modulus, delement);
    // Deciphered values stay out of the log.
    engine::log("get key: %s, length %zu", key.c_str(), plain.size());
    return plain;
}

// Uses the same two static values that getEncodedString() hands to Decrypt, so applySettings()
// must have run before either; getData() sees to that. The log gets lengths only.
void gameData::setEncodedString(const std::string& key, const std::string& text) {
    engine::log("set key: %s, length %zu", key.c_str(), text.size());
    const std::string cipher = javaInvoke::Encrypt(text, modulus, delement);
    engine::log("set key: %s, stored length %zu", key.c_str(), cipher.size());
    engine::KeyValueStore::shared().setString(key, cipher);
}
