// The profile picture the Java side wrote goes to the upload server as one multipart file; the
// picture's public address there becomes the player's "profile", which the game server hears as
// the player's picture.

#include <rapidjson/document.h>

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/settings.h"
#include "engine/files.h"
#include "engine/json_members.h"
#include "engine/log.h"
#include "live/user_info.h"

namespace {

constexpr const char* kCrLf = "\r\n";

}  // namespace

std::string UserInfo::uploadBody(const std::vector<uint8_t>& file) {
    std::string body;
    body.reserve(256 + file.size());
    body += kCrLf;
    body += "--";
    body += kBoundary;
    body += kCrLf;
    body += "Content-Disposition: form-data; name=\"ionicfile\"; filename=\"";
    body += kPictureFile;
    body += "\"";
    body += kCrLf;
    body += "Content-Type: application/octet-stream";
    body += kCrLf;
    body += kCrLf;
    body.append(file.begin(), file.end());
    body += kCrLf;
    body += "--";
    body += kBoundary;
    body += "--";
    body += kCrLf;
    return body;
}

bool UserInfo::plainFileName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

void UserInfo::uploadImage() {
    const std::string path = javaInvoke::getFileDir() + "/" + kPictureFile;
    const std::vector<uint8_t> file = engine::FileUtils::shared().getDataFromFile(path);
    // An empty file part would be stored as a picture of nothing.
    if (file.empty()) {
        engine::log("UserInfo: no picture at %s, nothing uploaded", path.c_str());
        bubble("Error - Failed to save pic!", engine::Color3B::red());
        return;
    }
    const AppSettings& settings = AppSettings::shared();
    auto& client = engine::net::HttpClient::shared();
    engine::net::HttpSettings http = client.settings();
    http.tls.caFile = settings.tlsCaFile;
    client.setSettings(http);

    engine::net::HttpRequest request;
    request.method = engine::net::HttpRequest::Method::Post;
    request.url = settings.uploadServer + kUploadPath;
    request.headers.push_back(std::string("Content-Type: multipart/form-data; boundary=") + kBoundary);
    request.tag = kUploadTag;
    request.body = uploadBody(file);
    // The photo itself stays out of the log.
    engine::log("UserInfo: uploading %zu bytes of picture", request.body.size());
    request.handler = [screen = engine::Weak<UserInfo>(this)](const engine::net::HttpResponse& r) {
        uploadAnswered(screen, r);
    };
    client.send(std::move(request));
}

void UserInfo::uploadAnswered(engine::Weak<UserInfo> screen, const engine::net::HttpResponse& r) {
    engine::log("UserInfo: %s answered %d", r.tag.c_str(), r.status);
    std::string name;
    if (r.status == 200) {
        rapidjson::Document d;
        d.Parse(r.body.c_str(), r.body.size());
        if (!d.HasParseError()) name = engine::json::textOf(d, "filename");
    }
    // Only a plain file name goes into the address; anything else is a failed upload.
    if (!plainFileName(name)) {
        engine::log("UserInfo: picture upload failed");
        if (UserInfo* s = screen.get()) s->bubble("Error - Failed to save pic!", engine::Color3B::red());
        return;
    }
    engine::log("FilerUploaded: %s", name.c_str());
    gameData& p = *gameData::getData();
    p.strProfile = AppSettings::shared().uploadServer + kPublicPath + name;
    p.save();
    UserInfo* s = screen.get();
    if (!s) return;
    s->strFileName = name;
    s->refreshPicture(275, 40);
    s->bubble("Profile pic saved successfully!", engine::Color3B::green());
}
