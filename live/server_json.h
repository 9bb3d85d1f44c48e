#pragma once
// Reading the game server's messages: every member has a type, and a member that is missing,
// null or of another type takes its default. Numbers of the game travel as decimal texts.

#include <charconv>
#include <string>

#include <rapidjson/document.h>

#include "engine/json_members.h"

namespace live_json {

using engine::json::memberOf;

// A document that parses into buffers of its own first, which most frames and requests fit,
// and takes more from the heap only as it needs it.
class SmallDocument {
public:
    using Allocator = rapidjson::MemoryPoolAllocator<>;
    using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, Allocator, Allocator>;

    Document& parse(const char* text, size_t size) {
        doc_.Parse(text, size);
        return doc_;
    }

private:
    static constexpr size_t kValueBytes = 8192;
    static constexpr size_t kStackBytes = 2048;
    // The stack buffer serves two stacks: the document's, for the values being built, and after
    // it the reader's, for the texts being read (256 bytes to start, grown in place), below a
    // header that the allocator keeps at the buffer's start. A document's stack as big as the
    // buffer would leave the reader's none, and every parse would take a fresh 64 KiB chunk.
    static constexpr size_t kDocumentStackBytes = kStackBytes / 2;
    // Not cleared: the allocators hand the space out from its start, and a frame uses a little of
    // it, while clearing it all would write every byte of it for each frame.
    char values_[kValueBytes];
    char stack_[kStackBytes];
    Allocator valueAllocator_{values_, sizeof values_};
    Allocator stackAllocator_{stack_, sizeof stack_};
    Document doc_{&valueAllocator_, kDocumentStackBytes, &stackAllocator_};
};

// A JSON string, else the fallback.
inline std::string text(const rapidjson::Value& object, const char* name,
                        const std::string& fallback = {}) {
    return engine::json::textOf(object, name, fallback);
}

// True only for the JSON value true.
inline bool flag(const rapidjson::Value& object, const char* name) {
    return engine::json::boolOf(object, name, false);
}

// A JSON integer, else the fallback.
inline long long count(const rapidjson::Value& object, const char* name, long long fallback) {
    return engine::json::intOf(object, name, fallback);
}

// The member as an array or an object, or null.
inline const rapidjson::Value* array(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = memberOf(object, name);
    return v && v->IsArray() ? v : nullptr;
}
inline const rapidjson::Value* object(const rapidjson::Value& parent, const char* name) {
    const rapidjson::Value* v = memberOf(parent, name);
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
