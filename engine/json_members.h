#pragma once
// Members of JSON objects read with a default: stored records, Java callbacks, server frames and
// web-service replies come from outside, so a member that is missing or of another type takes
// the default, and so does a number that is not a whole number within the type asked for.
// `object` need not be an object (then every member is missing).

#include <rapidjson/document.h>

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine::json {

// The member's value, or null.
inline const rapidjson::Value* memberOf(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

inline std::string textOf(const rapidjson::Value& object, const char* name,
                          std::string_view fallback = {}) {
    const rapidjson::Value* v = memberOf(object, name);
    if (!v || !v->IsString()) return std::string(fallback);
    return std::string(v->GetString(), v->GetStringLength());
}

inline bool boolOf(const rapidjson::Value& object, const char* name, bool fallback) {
    const rapidjson::Value* v = memberOf(object, name);
    return v && v->IsBool() ? v->GetBool() : fallback;
}

// A whole number that fits T (long long unless named: intOf<int>(object, "id", 1)).
template <class T = long long>
    requires(std::integral<T> && !std::same_as<T, bool>)
T intOf(const rapidjson::Value& object, const char* name, std::type_identity_t<T> fallback) {
    const rapidjson::Value* v = memberOf(object, name);
    if (!v) return fallback;
    using Limits = std::numeric_limits<T>;
    if (v->IsInt64()) {
        const int64_t n = v->GetInt64();
        if constexpr (std::is_signed_v<T>) {
            if (n >= static_cast<int64_t>(Limits::min()) && n <= static_cast<int64_t>(Limits::max()))
                return static_cast<T>(n);
        } else if (n >= 0 && static_cast<uint64_t>(n) <= static_cast<uint64_t>(Limits::max())) {
            return static_cast<T>(n);
        }
    } else if (v->IsUint64() && v->GetUint64() <= static_cast<uint64_t>(Limits::max())) {
        return static_cast<T>(v->GetUint64());
    }
    return fallback;
}

}  // namespace engine::json
