#include "app/settings.h"

#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

#include "engine/files.h"
#include "engine/json_members.h"
#include "engine/log.h"

namespace {

// Pairs a JSON name with the AppSettings member it fills; a setting without a row in kMembers
// cannot come from a file.
struct Member {
    const char* name;
    std::string AppSettings::*field;
};

const Member kMembers[] = {
    {"gameServerHost", &AppSettings::gameServerHost},
    {"gameServerPort", &AppSettings::gameServerPort},
    {"gameServerAccessKey", &AppSettings::gameServerAccessKey},
    {"supportId", &AppSettings::supportId},
    {"packageId", &AppSettings::packageId},
    {"keyModulus", &AppSettings::keyModulus},
    {"keyExponent", &AppSettings::keyExponent},
    {"uploadServer", &AppSettings::uploadServer},
    {"tlsCaFile", &AppSettings::tlsCaFile},
    {"chatHost", &AppSettings::chatHost},
    {"referralHost", &AppSettings::referralHost},
};

}  // namespace

AppSettings& AppSettings::shared() {
    static AppSettings settings;
    return settings;
}

void AppSettings::resetShared() { shared() = {}; }

bool AppSettings::applyJson(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    // Checked before the loop, so rejected text changes no setting.
    if (doc.HasParseError() || !doc.IsObject()) return false;
    for (const auto& m : kMembers) {
        const rapidjson::Value* v = engine::json::memberOf(doc, m.name);
        if (!v) continue;
        if (!v->IsString()) {
            engine::log("settings: %s is not a string, ignored", m.name);
            continue;
        }
        // An empty string counts as a value and replaces the lower layer's.
        this->*m.field = std::string(v->GetString(), v->GetStringLength());
    }
    return true;
}

bool AppSettings::applyFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::log("settings: cannot read %s", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!applyJson(text.str())) {
        engine::log("settings: %s is not a JSON object, ignored", path.c_str());
        return false;
    }
    engine::log("settings: read %s", path.c_str());
    return true;
}

AppSettings& AppSettings::loadAtLaunch() {
    AppSettings& s = shared();
    // Drops whatever an earlier load left, while references from shared() stay valid.
    s = AppSettings();
    const std::string shipped = engine::FileUtils::shared().fullPathForFilename(kDefaultFile);
    if (!shipped.empty()) s.applyFile(shipped);
    std::string dir = engine::FileUtils::shared().getWritablePath();
    if (!dir.empty()) {
        if (dir.back() != '/') dir += '/';
        const std::string deployed = dir + kDeploymentFile;
        // Tested first because the deployment file is optional; applyFile would log its absence as
        // a failure.
        if (std::ifstream(deployed).good()) s.applyFile(deployed);
    }
    return s;
}

std::string AppSettings::serverUrl() const {
    return "wss://" + gameServerHost + ":" + gameServerPort;
}
