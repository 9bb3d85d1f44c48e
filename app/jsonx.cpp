/*
 * Builds a JSON object by appending members to a RapidJSON document, then serialises it with that
 * library's compact writer.
 */
#include "app/jsonx.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// A new document is null, and AddMember requires an object.
JSONX::JSONX() { SetObject(); }

void JSONX::add(const std::string& name, const std::string& value) {
    auto& a = GetAllocator();
    // Lengths are explicit so that a NUL inside a text survives (written as \u0000).
    rapidjson::Value n(name.data(), static_cast<rapidjson::SizeType>(name.size()), a);
    rapidjson::Value v(value.data(), static_cast<rapidjson::SizeType>(value.size()), a);
    // AddMember moves n and v into the object and leaves both null, so neither can be reused.
    AddMember(n, v, a);
}

void JSONX::addInt(const std::string& name, int value) {
    auto& a = GetAllocator();
    rapidjson::Value n(name.data(), static_cast<rapidjson::SizeType>(name.size()), a);
    AddMember(n, rapidjson::Value(value), a);
}

std::string JSONX::getJSON() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}
