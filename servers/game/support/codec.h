#pragma once
// Frames written as single lines: hex for bytes, and text with "\\", newline and carriage return
// escaped as \\, \n and \r.

#include <string>

namespace nuvora::server {

std::string toHex(const std::string& bytes);
bool fromHex(const std::string& hex, std::string& bytes);
std::string escapeLine(const std::string& text);
std::string unescapeLine(const std::string& line);

}  // namespace nuvora::server
