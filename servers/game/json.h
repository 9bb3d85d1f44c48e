#pragma once
// Compact JSON in, compact JSON out, for the stand-in servers' messages. Every text written is
// valid UTF-8, whatever a client put into it.

#include <string>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/json_members.h"
#include "engine/utf8.h"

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
    // A member whose value is JSON text made elsewhere (by JsonOut), put in as it is.
    JsonOut& raw(std::string_view key, std::string_view json, rapidjson::Type type) {
        name(key);
        w_.RawValue(json.data(), json.size(), type);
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
        if (engine::utf8::isValid(value)) {
            w_.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
        } else {
            std::string repaired = engine::utf8::sanitize(value);
            w_.String(repaired.data(), static_cast<rapidjson::SizeType>(repaired.size()));
        }
    }

    rapidjson::StringBuffer buf_;
    rapidjson::Writer<rapidjson::StringBuffer> w_;
};

// Member readers with defaults for missing members or members of another type: the game's own.
using engine::json::intOf;
using engine::json::memberOf;
using engine::json::textOf;

}  // namespace nuvora::game_server
