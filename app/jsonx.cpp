#include "app/jsonx.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

JSONX::JSONX() { SetObject(); }

void JSONX::add(const std::string& name, const std::string& value) {
    auto& a = GetAllocator();
    // Lengths are explicit so that a NUL inside a text survives (written as \u0000).
    rapidjson::Value n(name.data(), static_cast<rapidjson::SizeType>(name.size()), a);
    rapidjson::Value v(value.data(), static_cast<rapidjson::SizeType>(value.size()), a);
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

std::string JSONX::readString(const rapidjson::Value& object, const char* name,
                              const std::string& def) {
    if (!object.IsObject()) return def;
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return def;
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

int JSONX::readInt(const rapidjson::Value& object, const char* name, int def) {
    if (!object.IsObject()) return def;
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsInt()) return def;
    return it->value.GetInt();
}
