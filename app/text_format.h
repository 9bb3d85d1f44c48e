#pragma once
// Texts the screens show, made from printf patterns of their own ("Keys: %d", "Cost %.0f").

#include <cstdio>
#include <string>

template <class... Values>
std::string textFormat(const char* pattern, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}
