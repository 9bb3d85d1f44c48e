#pragma once
// Compact JSON in, compact JSON out, for the stand-in servers' messages. Every text written is
// valid UTF-8, whatever a client put into it.

#include <string>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "servers/game/support/utf8.h"

namespace nuvora::game_server {

// Builds one compact object, member by member, in call order.
class JsonOut {
public:
    JsonOut() : w_(buf_) { w_.StartObject(); }

    JsonOut& str(std::string_view key, std::string_view value) {
        name(key);
        text(value);
        return *this;
    }
    JsonOut& boolean(std::string_view key, bool value) {
        name(key);
        w_.Bool(value);
        return *this;
    }
    JsonOut& integer(std::string_view key, long long value) {
        name(key);
        w_.Int64(value);
        return *this;
    }
    // Opens an array or object member; close it with end().
    JsonOut& array(std::string_view key) {
        name(key);
        w_.StartArray();
        return *this;
    }
    JsonOut& object(std::string_view key) {
        name(key);
        w_.StartObject();
        return *this;
    }
    // Inside an array.
    JsonOut& item(std::string_view value) {
        text(value);
        return *this;
    }
    JsonOut& itemObject() {
        w_.StartObject();
        return *this;
    }
    JsonOut& endObject() {
        w_.EndObject();
        return *this;
    }
    JsonOut& endArray() {
        w_.EndArray();
        return *this;
    }
    std::string done() {
        w_.EndObject();
        return buf_.GetString();
    }

private:
    void name(std::string_view key) { w_.Key(key.data(), static_cast<rapidjson::SizeType>(key.size())); }
    void text(std::string_view value) {
        if (server::isValidUtf8(value)) {
            w_.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
        } else {
            std::string repaired = server::repairUtf8(value);
            w_.String(repaired.data(), static_cast<rapidjson::SizeType>(repaired.size()));
        }
    }

    rapidjson::StringBuffer buf_;
    rapidjson::Writer<rapidjson::StringBuffer> w_;
};

// Member readers with defaults for missing members or members of another type.
inline std::string textOf(const rapidjson::Value& obj, const char* key) {
    if (!obj.IsObject()) return {};
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

inline long long intOf(const rapidjson::Value& obj, const char* key, long long fallback) {
    if (!obj.IsObject()) return fallback;
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsInt64()) return fallback;
    return it->value.GetInt64();
}

inline const rapidjson::Value* memberOf(const rapidjson::Value& obj, const char* key) {
    if (!obj.IsObject()) return nullptr;
    auto it = obj.FindMember(key);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

}  // namespace nuvora::game_server
