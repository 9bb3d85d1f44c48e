#pragma once
// A JSON object built member by member and written as compact text. Members keep the order in
// which they were added; a name added twice is written twice. Other member types (booleans,
// arrays, nested objects) go through the document's own interface before writing.
//
// Reading replies: the readers below take a member only when it has the expected JSON type; a
// missing member, a member of another type or an object that is no object gives the default.

#include <rapidjson/document.h>

#include <string>

class JSONX : public rapidjson::Document {
public:
    JSONX();

    // Appends a string member; name and value are copied into the document.
    void add(const std::string& name, const std::string& value);
    void addInt(const std::string& name, int value);

    // Compact text: no spaces or line breaks, strings escaped as standard JSON.
    std::string getJSON() const;

    // A string member (NULs inside kept), else `def`.
    static std::string readString(const rapidjson::Value& object, const char* name,
                                  const std::string& def = {});
    // An integer member that fits an int (1, not "1" or 1.0), else `def`.
    static int readInt(const rapidjson::Value& object, const char* name, int def);
};
