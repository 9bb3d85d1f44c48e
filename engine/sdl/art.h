#pragma once
// Programmer art: a framed card with a short name for every picture the code names, so that the
// game is readable without its assets.
//
// The pictures come from two places: the string literals of the game's sources that end in
// ".png" or ".jpg", and a table of sizes with one rule a line:
//
//     NAME WIDTHxHEIGHT [VALUES...]      # comment
//
// NAME may hold printf placeholders (%d, %0Nd, %s), each filled from one VALUES field in order:
// a range "1-90", a list "a,b,c" (an empty item is allowed: "a,,b"), or "=K" for the value of
// field K again (1-based), so "theme%d/l%d%d.png 100x100 1-21 =1 1-22" makes theme3/l312.png.
// A literal with placeholders is only made through a rule of the same NAME; a plain literal
// without a rule gets the default size.

#include <string>
#include <string_view>
#include <vector>

namespace engine::sdl {
class FontSet;
}

namespace engine::sdl::art {

inline constexpr int kDefaultWidth = 160;
inline constexpr int kDefaultHeight = 100;

struct SizeRule {
    std::string pattern;
    int width = 0, height = 0;
    std::vector<std::string> fields;  // one per placeholder, as written
};

struct Picture {
    std::string name;
    int width = 0, height = 0;
    bool operator==(const Picture&) const = default;
};

// The picture names among a source text's string literals (escapes are kept as written).
std::vector<std::string> pictureLiterals(std::string_view source);

// False with a message naming the line on a malformed rule.
bool parseRules(std::string_view text, std::vector<SizeRule>& rules, std::string& error);

// The names a rule stands for; empty (with a message) when its fields do not fit its placeholders.
std::vector<std::string> expand(const SizeRule& rule, std::string* error = nullptr);

bool hasPlaceholder(std::string_view name);
// Relative, inside the folder, and a picture file name.
bool isSafeName(std::string_view name);

// The plain literals that no rule names, sorted, each once: pictures whose size the table does
// not give yet. Unsafe names are left out.
std::vector<std::string> unsized(const std::vector<SizeRule>& rules, const std::vector<std::string>& literals);

// Every rule's names with the rule's size, then the unsized literals at the default size, sorted
// by name. Unsafe names are left out.
std::vector<Picture> plan(const std::vector<SizeRule>& rules, const std::vector<std::string>& literals);

// Writes the pictures under dir that are missing or whose size changed since the last run (kept
// in dir/.manifest). Returns false with a message when a picture cannot be written.
bool writePictures(const std::string& dir, const std::vector<Picture>& pictures, FontSet& fonts,
                   int& written, std::string& error);

}  // namespace engine::sdl::art
