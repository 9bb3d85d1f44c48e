#pragma once
// A JSON object built member by member and written as compact text. Members keep the order in
// which they were added; a name added twice is written twice. Other member types (booleans,
// arrays, nested objects) go through the document's own interface before writing.
// Replies are read with engine/json_members.h.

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
};
