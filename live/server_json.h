#pragma once
// Reading the game server's messages: every member has a type, and a member that is missing,
// null or of another type takes its default. Numbers of the game travel as decimal texts.

#include <charconv>
#include <string>

#include <rapidjson/document.h>

namespace live_json {

inline const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A JSON string, else "".
inline std::string text(const rapidjson::Value& object, const char* name,
                        const std::string& fallback = {}) {
    const rapidjson::Value* v = member(object, name);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

// True only for the JSON value true.
inline bool flag(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    return v && v->IsBool() && v->GetBool();
}

// A JSON integer, else the fallback.
inline long long count(const rapidjson::Value& object, const char* name, long long fallback) {
    const rapidjson::Value* v = member(object, name);
    return v && v->IsInt64() ? v->GetInt64() : fallback;
}

// The member as an array or an object, or null.
inline const rapidjson::Value* array(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    return v && v->IsArray() ? v : nullptr;
}
inline const rapidjson::Value* object(const rapidjson::Value& parent, const char* name) {
    const rapidjson::Value* v = member(parent, name);
    return v && v->IsObject() ? v : nullptr;
}

// A decimal text as an integer; anything that is not wholly a number (or does not fit) is 0.
inline int number(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end ? value : 0;
}

// An element of an array as a text, "" for any other type.
inline std::string text(const rapidjson::Value& element) {
    return element.IsString() ? std::string(element.GetString(), element.GetStringLength())
                              : std::string();
}

}  // namespace live_json
