#include "app/game_data.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <functional>
#include <set>

#include "app/game_sound.h"
#include "app/settings.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/store.h"
#include "support/engine_fixture.h"
#include "support/temp_store.h"

namespace {

using engine::KeyValueStore;

// A store on disk in a fresh folder; restart() closes it and reads it back, as a new run would.
class GameDataTest : public testing_support::EngineTest {
protected:
    // The engine fixture is set up before the store is opened. A failed open is fatal here, and
    // googletest then skips the test body, so no test runs without its store.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(tempStore.open("nuvora_gamedata_"));
    }
    static KeyValueStore& store() { return KeyValueStore::shared(); }
    // A failed assertion leaves only this helper. The calling test carries on with the failure
    // recorded, so the checks after it may fail as a consequence.
    void restart() {
        ASSERT_TRUE(tempStore.reopen());
    }
    // Makes a separate object instead of using getData(), so a test can call it repeatedly and get
    // the store's present content each time.
    static engine::Ref<gameData> fresh() {
        auto d = engine::create<gameData>();
        d->load();
        return d;
    }
    // key -> stored type name
    static std::map<std::string, std::string> storedTypes() {
        rapidjson::Document doc;
        // The dump is one JSON object that maps a key to an object with a "type" member. An empty
        // store dumps as "{}" and gives an empty map.
        doc.Parse(store().dumpJson().c_str());
        std::map<std::string, std::string> out;
        for (auto& m : doc.GetObject()) out[m.name.GetString()] = m.value["type"].GetString();
        return out;
    }
    testing_support::TempStore tempStore;
};

TEST_F(GameDataTest, FirstStartDefaults) {
    auto d = fresh();
    EXPECT_EQ(d->nGems, 15);
    EXPECT_EQ(d->nCoin, 350);
    EXPECT_EQ(d->nTicket, 100);
    EXPECT_EQ(d->nKey, 2);
    EXPECT_EQ(d->nPlayerLevel, 1);
    EXPECT_EQ(d->nTheme, 1);
    EXPECT_EQ(d->nTicketScreen, 2);
    EXPECT_EQ(d->strName, "User");
    EXPECT_EQ(d->strPlName, "Player");
    EXPECT_EQ(d->nRewardType, 0);
    EXPECT_EQ(d->nRewardCoins, 30);
    EXPECT_EQ(d->nRewardSpin, 2);
    EXPECT_EQ(d->nBonusNoti, 1);
    EXPECT_EQ(d->nWheelSpin, 1);
    EXPECT_EQ(d->nScratchCard, 1);
    EXPECT_EQ(d->nDailyWheelBonus, 1);
    EXPECT_EQ(d->nXpTotal, 0);
    EXPECT_EQ(d->bonusTime, 0.0);
    EXPECT_TRUE(d->bShowAds);
    EXPECT_TRUE(d->bShowChat);
    EXPECT_FALSE(d->bFBLogin);
    EXPECT_FALSE(d->bNewGame);
    EXPECT_TRUE(d->strPid.empty());
    EXPECT_TRUE(d->strProfile.empty());
    for (int p : d->nPrizeCount) EXPECT_EQ(p, 1);
    EXPECT_TRUE(d->bSoundEffectOn && d->bMusicOn && d->bSoundOn);
    EXPECT_FLOAT_EQ(d->musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(d->effectVolume, 0.5f);
    EXPECT_EQ(d->nBonusType, 1);
    EXPECT_EQ(d->nPerReferralBonus, 5);
    EXPECT_EQ(d->nReferralBonus, 0);
    EXPECT_EQ(store().dumpJson(), "{}");  // loading writes nothing
}

TEST_F(GameDataTest, MarketFourLowersOnlyTheStartBalances) {
    // The market has to be set before load(), because the start balances are chosen there. Market
    // 4 gives 50 coins instead of 350, while the keys stay at 2.
    gameData::inAppMarket = 4;
    auto d = fresh();
    EXPECT_EQ(d->nGems, 10);
    EXPECT_EQ(d->nCoin, 50);
    EXPECT_EQ(d->nTicket, 20);
    EXPECT_EQ(d->nKey, 2);
    // Stored balances win over either default.
    store().setInt("coin", 999);
    // The market is still 4 here, so without the stored 999 this load would give 50.
    EXPECT_EQ(fresh()->nCoin, 999);
}

TEST_F(GameDataTest, LoadCopiesSoundSwitchesAndVolumes) {
    store().setBool("music", false);
    store().setBool("sound", true);
    store().setBool("soundeffect", false);
    store().setFloat("musicvol", 0.25f);
    store().setFloat("effectvol", 0.75f);
    fresh();
    EXPECT_FALSE(gameSound::bMusic);
    EXPECT_TRUE(gameSound::bSound);
    EXPECT_FALSE(gameSound::bEffect);
    EXPECT_FLOAT_EQ(engine::AudioEngine::shared().getBackgroundMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(engine::AudioEngine::shared().getEffectsVolume(), 0.75f);
}

TEST_F(GameDataTest, SaveWritesExactlyTheSixtyOneKeysWithTheirTypes) {
    fresh()->save();
    const auto types = storedTypes();
    // The total catches a key added to or dropped from save(), whereas the sample below catches a
    // changed type. A new saved member needs this number raised.
    EXPECT_EQ(types.size(), 61u);
    const std::map<std::string, std::string> sample = {
        {"reward_type", "int"},    {"bonustime", "double"},   {"wheelshow", "double"},
        {"rategametime", "double"}, {"bshowads", "bool"},     {"bshowchat", "bool"},
        {"pl_name", "string"},     {"referralbonus", "int"},  {"bFBLogin", "bool"},
        {"newgame", "bool"},       {"safetyTriangle", "int"}, {"early10", "int"},
        {"game_live", "bool"},     {"ticketid", "string"},    {"truncks", "int"},
    };
    // A missing key compares as an empty type and is reported by name; calling at() on it would
    // throw and end the test at the first gap.
    for (const auto& [key, type] : sample) EXPECT_EQ(types.count(key) ? types.at(key) : "", type) << key;
    // Stored by their own writers only.
    for (const char* key : {"bonustype", "perReferralBonus", "music", "sound", "soundeffect",
                            "musicvol", "effectvol", "referralkey", "referraluid", "password"})
        EXPECT_EQ(types.count(key), 0u) << key;
    // The fallback of -1 tells a stored 0 from a key that is absent.
    EXPECT_EQ(store().getInt("referralbonus", -1), 0);  // written even when 0
    EXPECT_EQ(store().getString("name"), "User");       // the load's name is stored at the save
}

// A save skips the keys that still hold what it wrote last; whatever else changed the store in
// between, the save leaves it holding the player state, as a save of every key would.
TEST_F(GameDataTest, ASaveAfterOtherChangesLeavesTheStoreHoldingThePlayerState) {
    struct Case {
        const char* what;
        std::function<void(gameData&)> between;  // after the first save
        size_t keysWritten;                      // by the second save
    };
    const Case cases[] = {
        {"nothing", [](gameData&) {}, 0},
        {"a member changed", [](gameData& d) { d.nCoin = 400; }, 1},
        {"a member changed and back", [](gameData& d) { d.nCoin = 400; d.nCoin = 350; }, 0},
        {"another writer changed the key", [](gameData&) { store().setInt("coin", 5); }, 1},
        {"another writer stored it as text", [](gameData&) { store().setString("coin", "350"); }, 1},
        {"another writer removed the key", [](gameData&) { store().remove("coin"); }, 1},
        {"another writer changed the key and back",
         [](gameData&) { store().setInt("coin", 5); store().setInt("coin", 350); }, 0},
        {"the store was reset", [](gameData&) { store().reset(); }, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(tempStore.reopen());
        auto d = fresh();
        d->nCoin = 350;
        d->save();
        store().commit();
        c.between(*d);
        store().commit();
        const bool opened = store().isOpen();
        d->save();
        if (opened) {
            EXPECT_EQ(store().pendingCount(), c.keysWritten);
        }
        EXPECT_EQ(storedTypes().size(), 61u);
        EXPECT_EQ(storedTypes().at("coin"), "int");
        EXPECT_EQ(store().getInt("coin"), d->nCoin);
        EXPECT_EQ(store().getString("name"), "User");
    }
}

TEST_F(GameDataTest, ASaveAfterAValueWasChangedBackStoresItAgain) {
    auto d = fresh();
    d->save();
    d->nGems = 99;
    d->strCity = "Pune";
    d->save();
    d->nGems = 15;
    d->strCity.clear();
    d->save();
    EXPECT_EQ(store().getInt("gems"), 15);
    EXPECT_EQ(store().getString("city", "none"), "");
    store().commit();
    restart();
    EXPECT_EQ(fresh()->nGems, 15);
}

TEST_F(GameDataTest, ASaveOnAStoreOpenedOnAnotherFileWritesEveryKey) {
    auto d = fresh();
    d->nTicket = 42;
    d->save();
    store().commit();
    testing_support::TempStore other;
    ASSERT_TRUE(other.open("nuvora_gamedata_other_"));
    d->save();
    EXPECT_EQ(store().pendingCount(), 61u);
    EXPECT_EQ(store().getInt("ticket"), 42);
}

// A value loaded as it is stored is not written again; one loaded through a conversion is.
TEST_F(GameDataTest, ASaveAfterALoadWritesWhatTheLoadChanged) {
    fresh()->save();
    store().setString("gems", "20");  // read as the number 20, stored back as an int
    store().setString("name", "");    // read as "User"
    store().commit();
    auto d = fresh();
    d->save();
    EXPECT_EQ(store().pendingCount(), 2u);
    EXPECT_EQ(storedTypes().at("gems"), "int");
    EXPECT_EQ(store().getInt("gems"), 20);
    EXPECT_EQ(store().getString("name"), "User");
}

// The values differ from the first-start defaults checked above, so a member that is not stored or
// not read comes back as its default and fails. A new saved member needs a line in both halves of
// this test.
TEST_F(GameDataTest, RestartRestoresEverySavedValue) {
    {
        // The inner block lets go of the first object before the restart, so the second half can
        // depend only on the store.
        auto d = fresh();
        d->nRewardType = 1; d->nRewardCoins = 45; d->nRewardSpin = 3; d->nOpenAds = 7;
        d->nCoinsBet = 8; d->nGems = 16; d->nCoin = 351; d->nTicket = 101; d->nKey = 3;
        d->nBingoTotal = 4; d->nPlayerLevel = 5; d->nTheme = 21; d->nThunder = 6;
        d->nBonusNoti = 0; d->nCollect = 9; d->nXpTotal = 1234; d->nLevelXp = 234;
        d->nDaubTotal = 77; d->nTrunkTotal = 2; d->nTicketScreen = 1;
        // The fractions are exact in a double. Storing 1700000000.5 as a float or an integer would
        // lose the half, so the exact comparisons below also guard the stored type.
        d->bonusTime = 1700000000.5; d->wheelShowTime = 1700000001.25; d->rateGameTime = 3.5;
        d->bShowAds = false; d->bShowChat = false; d->nWheelSpin = 0; d->nScratchCard = 4;
        d->nDailyWheelBonus = 0; d->strPid = "p1"; d->strUid = "u1"; d->strDevId = "dev";
        d->strName = "Ann"; d->strCity = "Pune"; d->strCountry = "IN"; d->strPname = "pn";
        d->nReferralBonus = 2; d->strHostPlId = "h1"; d->strUuid = "uu"; d->strSubscriber = "s1";
        // The quotation marks and the two-byte UTF-8 letter have to survive the trip to disk and
        // back unchanged.
        d->strMobileNo = "+9100"; d->strPlName = "Ana \"Q\" \xc3\xa9"; d->strProfile = "https://x/p.png";
        d->bFBLogin = true; d->nLoginType = 2; d->bNewGame = true; d->strFriendGameId = "g1";
        d->strJoinGameId = "j1"; d->strCode = "c1"; d->strFriendTicketId = "t1";
        // The prize counts get distinct values, for example 13 at index 3, so two swapped keys
        // show up.
        for (int i = 0; i < gameData::kPrizeKeys; ++i) d->nPrizeCount[i] = 10 + i;
        d->bGameFriend = d->bGameOffline = d->bGameLive = true;
        d->save();
    }
    restart();
    auto d = fresh();
    EXPECT_EQ(d->nRewardType, 1); EXPECT_EQ(d->nRewardCoins, 45); EXPECT_EQ(d->nRewardSpin, 3);
    EXPECT_EQ(d->nOpenAds, 7); EXPECT_EQ(d->nCoinsBet, 8); EXPECT_EQ(d->nGems, 16);
    EXPECT_EQ(d->nCoin, 351); EXPECT_EQ(d->nTicket, 101); EXPECT_EQ(d->nKey, 3);
    EXPECT_EQ(d->nBingoTotal, 4); EXPECT_EQ(d->nPlayerLevel, 5); EXPECT_EQ(d->nTheme, 21);
    EXPECT_EQ(d->nThunder, 6); EXPECT_EQ(d->nBonusNoti, 0); EXPECT_EQ(d->nCollect, 9);
    EXPECT_EQ(d->nXpTotal, 1234); EXPECT_EQ(d->nLevelXp, 234); EXPECT_EQ(d->nDaubTotal, 77);
    EXPECT_EQ(d->nTrunkTotal, 2); EXPECT_EQ(d->nTicketScreen, 1);
    EXPECT_EQ(d->bonusTime, 1700000000.5); EXPECT_EQ(d->wheelShowTime, 1700000001.25);
    EXPECT_EQ(d->rateGameTime, 3.5); EXPECT_FALSE(d->bShowAds); EXPECT_FALSE(d->bShowChat);
    EXPECT_EQ(d->nWheelSpin, 0); EXPECT_EQ(d->nScratchCard, 4); EXPECT_EQ(d->nDailyWheelBonus, 0);
    EXPECT_EQ(d->strPid, "p1"); EXPECT_EQ(d->strUid, "u1"); EXPECT_EQ(d->strDevId, "dev");
    EXPECT_EQ(d->strName, "Ann"); EXPECT_EQ(d->strCity, "Pune"); EXPECT_EQ(d->strCountry, "IN");
    EXPECT_EQ(d->strPname, "pn"); EXPECT_EQ(d->nReferralBonus, 2); EXPECT_EQ(d->strHostPlId, "h1");
    EXPECT_EQ(d->strUuid, "uu"); EXPECT_EQ(d->strSubscriber, "s1"); EXPECT_EQ(d->strMobileNo, "+9100");
    EXPECT_EQ(d->strPlName, "Ana \"Q\" \xc3\xa9"); EXPECT_EQ(d->strProfile, "https://x/p.png");
    EXPECT_TRUE(d->bFBLogin); EXPECT_EQ(d->nLoginType, 2); EXPECT_TRUE(d->bNewGame);
    EXPECT_EQ(d->strFriendGameId, "g1"); EXPECT_EQ(d->strJoinGameId, "j1"); EXPECT_EQ(d->strCode, "c1");
    EXPECT_EQ(d->strFriendTicketId, "t1");
    for (int i = 0; i < gameData::kPrizeKeys; ++i) EXPECT_EQ(d->nPrizeCount[i], 10 + i) << i;
    // Read by key and not through the object: if save() and load() agreed on a wrong key name, the
    // round trip alone would still pass.
    EXPECT_EQ(store().getInt("safetyTriangle"), 16);
    EXPECT_TRUE(d->bGameFriend && d->bGameOffline && d->bGameLive);
}

TEST_F(GameDataTest, EmptyPlayerNameReadsAndSavesAsPlayer) {
    // An empty stored name counts as no name, so the load falls back to the defaults although both
    // keys exist.
    store().setString("pl_name", "");
    store().setString("name", "");
    auto d = fresh();
    EXPECT_EQ(d->strPlName, "Player");
    EXPECT_EQ(d->strName, "User");
    d->strPlName.clear();  // e.g. a social login without a name
    d->save();
    // save() replaces the empty name in the object as well as in the store, so the running game
    // and the next start show the same name.
    EXPECT_EQ(d->strPlName, "Player");
    restart();
    EXPECT_EQ(store().getString("pl_name"), "Player");
}

TEST_F(GameDataTest, ValuesOfTheirOwnWritersAreNotSaved) {
    auto d = fresh();
    // These members have keys in the store, but save() leaves them out. Changing the member alone
    // therefore lasts only for this object; code that wants to keep the value must also write its
    // key.
    d->bMusicOn = false;
    d->musicVolume = 0.1f;
    d->nBonusType = 3;
    d->nPerReferralBonus = 9;
    d->strReferralKey = "rk";
    d->save();
    restart();
    auto again = fresh();
    EXPECT_TRUE(again->bMusicOn);  // lost at the next start
    EXPECT_FLOAT_EQ(again->musicVolume, 0.5f);
    EXPECT_EQ(again->nBonusType, 1);
    EXPECT_EQ(again->nPerReferralBonus, 5);
    EXPECT_TRUE(again->strReferralKey.empty());
    // Stored by their writers, they are read back.
    store().setBool("music", false);
    // Zero differs from the default of 1, so a stored 0 must not be taken for a missing value.
    store().setInt("bonustype", 0);
    store().setString("referralkey", "rk");
    EXPECT_FALSE(fresh()->bMusicOn);
    EXPECT_EQ(fresh()->nBonusType, 0);
    EXPECT_EQ(fresh()->strReferralKey, "rk");
}

TEST_F(GameDataTest, LoadResetsTheRunTimeMembers) {
    auto d = fresh();
    d->nGameState = 2;
    d->strPublicGameId = "pg";
    d->strPublicTicketId = "pt";
    d->load();
    EXPECT_EQ(d->nGameState, 0);
    EXPECT_TRUE(d->strPublicGameId.empty());
    EXPECT_TRUE(d->strPublicTicketId.empty());
}

TEST_F(GameDataTest, OneInstanceObservingForTheWholeRun) {
    // The stored gems and the host must be in place before getData() is first called, since that
    // call creates the instance, loads it and applies the settings.
    store().setInt("gems", 42);
    AppSettings::shared().gameServerHost = "live.test";
    gameData* d = gameData::getData();
    // Resetting the settings afterwards shows that the URL was copied: it still holds live.test.
    AppSettings::shared() = AppSettings();
    EXPECT_EQ(gameData::serverUrl, "wss://live.test:9005");
    EXPECT_EQ(gameData::getData(), d);
    EXPECT_EQ(gameData::mydata, d);
    EXPECT_EQ(d->nGems, 42);
    EXPECT_TRUE(d->bNetworkUp);
    EXPECT_TRUE(d->bNetworkPopup);
    EXPECT_EQ(d->nChatConnected, 0);
    auto& nc = engine::NotificationCenter::shared();
    for (const char* name : {"networkconnection", "datarecvd", "httpresponse"})
        EXPECT_TRUE(nc.isObserving(d, name)) << name;
}

TEST_F(GameDataTest, NetworkNotification) {
    gameData* d = gameData::getData();
    auto& nc = engine::NotificationCenter::shared();
    struct Step {
        const char* text;  // null: no object
        bool up;
    };
    // The steps run on one instance, so their order matters: a notification without an object
    // keeps the previous state, down after "0" and up after "1". Text reading as a number above
    // zero means up; "-1", "abc" and the empty text mean down.
    const Step steps[] = {{"0", false}, {nullptr, false}, {"1", true}, {nullptr, true},
                          {"-1", false}, {"2", true},     {"abc", false}, {"", false}, {"1", true}};
    for (const auto& s : steps) {
        if (s.text)
            nc.postNotification("networkconnection", std::string(s.text));
        else
            nc.postNotification("networkconnection");
        EXPECT_EQ(d->bNetworkUp, s.up) << (s.text ? s.text : "null");
    }
}

TEST_F(GameDataTest, EncodedStringWithoutJavaSide) {
    auto d = fresh();
    engine::LogCapture log;
    // A key never stored: no call into Java at all.
    EXPECT_EQ(d->getEncodedString("r1", ""), "");
    for (const auto& line : log.lines()) EXPECT_NE(line.tag, "JavaInvoke") << line.text;
    store().setString("r2", "");
    EXPECT_EQ(d->getEncodedString("r2", ""), "");
    for (const auto& line : log.lines()) EXPECT_NE(line.tag, "JavaInvoke") << line.text;

    // Stored text but no Java side: the failure value, an empty result.
    store().setString("r3", "c2VjcmV0");
    // Clearing the log leaves only the lines of the next call, so a JavaInvoke line found
    // afterwards must come from r3.
    log.clear();
    EXPECT_EQ(d->getEncodedString("r3", ""), "");
    bool javaAsked = false;
    for (const auto& line : log.lines()) javaAsked |= line.tag == "JavaInvoke";
    EXPECT_TRUE(javaAsked);

    // Storing without a Java side stores an empty text and keeps the plain text out of the log.
    log.clear();
    d->setEncodedString("nt", "12,45,78 secret-row");
    EXPECT_TRUE(store().has("nt"));
    // The fallback "x" would show if the key were absent, so an empty result proves that an empty
    // text was stored.
    EXPECT_EQ(store().getString("nt", "x"), "");
    EXPECT_TRUE(log.contains("set key: nt"));
    EXPECT_FALSE(log.contains("secret-row"));
}

TEST_F(GameDataTest, SettingsGiveTheDeploymentStatics) {
    AppSettings s;
    ASSERT_TRUE(s.applyJson(R"({"gameServerHost":"game.test","supportId":"123456",)"
                            R"("packageId":"com.example.app","keyModulus":"M","keyExponent":"E"})"));
    gameData::applySettings(s);
    EXPECT_EQ(gameData::serverUrl, "wss://game.test:9005");
    EXPECT_EQ(gameData::supportID, "123456");
    EXPECT_EQ(gameData::packageID, "com.example.app");
    EXPECT_EQ(gameData::modulus, "M");
    EXPECT_EQ(gameData::delement, "E");
    // Applying default settings overwrites the earlier host instead of keeping it, so the URL goes
    // back to the local address.
    gameData::applySettings(AppSettings());
    EXPECT_EQ(gameData::serverUrl, "wss://127.0.0.1:9005");
    EXPECT_EQ(gameData::levelTarget, 1500);
    EXPECT_EQ(gameData::DownloadMarket, 1);
    EXPECT_TRUE(gameData::bAdSupported);
}

}  // namespace
