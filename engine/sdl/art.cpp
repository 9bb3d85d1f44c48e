/*
 * Turns a table of size rules and the picture names found in source text into image files.
 * parseRules checks each rule by expanding it once; plan expands the rules again into a map keyed
 * by name, adds the literals no rule covers and returns the result in name order. writePictures
 * draws what that list needs and records each name and size in a manifest, which the next run
 * compares with its own list to decide what to draw again.
 */
#include "engine/sdl/art.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <SDL_image.h>

#include "engine/sdl/card.h"
#include "engine/sdl/fonts.h"

namespace engine::sdl::art {
namespace {

// Case is ignored. Five characters are the least, so something precedes the extension, but that
// may be a slash: "a/.png" passes here and is turned down by isSafeName.
bool endsWithPicture(std::string_view s) {
    auto lower = [](std::string_view v) {
        std::string out(v);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    };
    if (s.size() < 5) return false;
    std::string tail = lower(s.substr(s.size() - 4));
    return tail == ".png" || tail == ".jpg";
}

// A placeholder at s[i] ('%'): its length and kind ('d' or 's'), or 0.
size_t placeholderAt(std::string_view s, size_t i, char& kind, int& width) {
    // For "%05d" the length is 4 and the width 5; for "%s" they are 2 and 0. A '%' with no d or s
    // after its digits gives 0, and callers then treat it as ordinary text. kind is set only on a
    // match.
    if (i >= s.size() || s[i] != '%') return 0;
    size_t j = i + 1;
    width = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') width = width * 10 + (s[j++] - '0');
    if (j < s.size() && (s[j] == 'd' || s[j] == 's')) {
        kind = s[j];
        return j - i + 1;
    }
    return 0;
}

size_t placeholderCount(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char kind;
        int width;
        if (size_t len = placeholderAt(s, i, kind, width)) {
            ++n;
            // The loop's own ++i steps over the placeholder's last character.
            i += len - 1;
        }
    }
    return n;
}

bool parseInt(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be the number: "12a" stops at the a and fails, and so does an empty
    // text.
    return ec == std::errc() && p == s.data() + s.size();
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        // Empty items are kept, so "a,,b" gives three, and an empty text gives one empty item
        // rather than none.
        out.emplace_back(s.substr(start, end == std::string_view::npos ? s.npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// The values of one field; `refs` gets the referenced field (0 when none).
bool fieldValues(const std::string& field, std::vector<std::string>& values, size_t& ref) {
    ref = 0;
    values.clear();
    // For a reference, values stays empty; expand looks the value up in the field that ref names,
    // counted from 1.
    if (!field.empty() && field[0] == '=') {
        int k = 0;
        if (!parseInt(std::string_view(field).substr(1), k) || k < 1) return false;
        ref = static_cast<size_t>(k);
        return true;
    }
    // A dash makes a range only between two whole numbers and without a comma. "left-right" and
    // "-5" fall through and become lists of one item.
    if (size_t dash = field.find('-'); dash != std::string::npos && dash > 0 && field.find(',') == std::string::npos) {
        int a = 0, b = 0;
        if (parseInt(std::string_view(field).substr(0, dash), a) && parseInt(std::string_view(field).substr(dash + 1), b)) {
            // The first dash ends a, so a is never negative and b - a cannot overflow once b < a
            // is ruled out. "1-90" gives 90 values.
            if (b < a || b - a > 10000) return false;
            for (int v = a; v <= b; ++v) values.push_back(std::to_string(v));
            return true;
        }
    }
    values = split(field, ',');
    return true;
}

std::string fill(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    size_t k = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char kind;
        int width;
        if (size_t len = placeholderAt(pattern, i, kind, width)) {
            // Needs one value per placeholder, in order; expand makes sure of that before it
            // calls.
            std::string v = values[k++];
            // "%03d" turns 7 into 007; a longer number is left whole, and %s takes no padding.
            if (kind == 'd' && static_cast<int>(v.size()) < width) v.insert(0, static_cast<size_t>(width) - v.size(), '0');
            out += v;
            i += len - 1;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> pictureLiterals(std::string_view src) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < src.size()) {
        char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {  // line comment
            i = src.find('\n', i);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            i = src.find("*/", i + 2);
            if (i == std::string_view::npos) break;
            i += 2;
            continue;
        }
        if (c == '\'') {  // a character literal ('"' must not open a string)
            size_t j = i + 1;
            while (j < src.size() && src[j] != '\'' && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (c != '"') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < src.size() && src[j] != '"' && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
        // A literal broken by a newline or the end of the text is dropped. A final backslash can
        // carry j one past the end, so the bound is tested before src[j] is read.
        if (j >= src.size() || src[j] != '"') {
            i = j;
            continue;
        }
        std::string_view lit = src.substr(i + 1, j - i - 1);
        if (endsWithPicture(lit)) out.emplace_back(lit);
        i = j + 1;
    }
    return out;
}

bool hasPlaceholder(std::string_view name) { return placeholderCount(name) > 0; }

bool isSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || !endsWithPicture(name)) return false;
    // Splitting exposes empty and dot parts, so "a//b.png" and "../b.png" are refused and a name
    // cannot climb out of the output folder.
    for (const auto& part : split(name, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    // A file name of its own, not just an extension.
    size_t slash = name.find_last_of('/');
    std::string_view base = name.substr(slash == std::string_view::npos ? 0 : slash + 1);
    if (base.size() <= 4) return false;
    // '%' is not in the set, so a name with a placeholder still in it fails. The unsigned char
    // parameter keeps isalnum defined for bytes above 127.
    return std::all_of(name.begin(), name.end(), [](unsigned char ch) {
        return std::isalnum(ch) || ch == '_' || ch == '-' || ch == '.' || ch == '/' || ch == ' ';
    });
}

// Stops at the first malformed line; rules read before it stay in the caller's vector.
bool parseRules(std::string_view text, std::vector<SizeRule>& rules, std::string& error) {
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        SizeRule r;
        std::string size;
        // Blank and comment-only lines are skipped but still counted, so the number in a message
        // matches the text.
        if (!(words >> r.pattern)) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (!(words >> size)) return fail("no size for " + r.pattern);
        size_t x = size.find('x');
        if (x == std::string::npos || !parseInt(std::string_view(size).substr(0, x), r.width) ||
            !parseInt(std::string_view(size).substr(x + 1), r.height) || r.width < 1 || r.height < 1 ||
            r.width > 4096 || r.height > 4096)
            return fail("bad size " + size);
        for (std::string f; words >> f;) r.fields.push_back(f);
        std::string why;
        // The names are dropped here; only whether there are any matters. A rule without
        // placeholders expands to its one name, so an empty result always means an error.
        if (expand(r, &why).empty()) return fail(why);
        rules.push_back(std::move(r));
    }
    return true;
}

std::vector<std::string> expand(const SizeRule& rule, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = rule.pattern + ": " + why;
        return std::vector<std::string>{};
    };
    size_t n = placeholderCount(rule.pattern);
    if (rule.fields.size() != n) return fail("takes " + std::to_string(n) + " value fields");
    std::vector<std::vector<std::string>> values(n);
    std::vector<size_t> refs(n);
    for (size_t k = 0; k < n; ++k) {
        if (!fieldValues(rule.fields[k], values[k], refs[k])) return fail("bad field " + rule.fields[k]);
        // refs count from 1 and k from 0, so refs[k] > k means the field itself or a later one:
        // for the second field "=1" passes and "=2" fails. Testing this first keeps the index of
        // the second test within fields already parsed. That second test refuses a reference to a
        // reference.
        if (refs[k] && (refs[k] > k || refs[refs[k] - 1])) return fail("=K must name an earlier field of its own");
        if (!refs[k] && values[k].empty()) return fail("empty field");
    }
    // Every combination of the fields that are not references, the last one moving fastest.
    std::vector<size_t> free;
    size_t total = 1;
    for (size_t k = 0; k < n; ++k)
        if (!refs[k]) {
            free.push_back(k);
            total *= values[k].size();
            // Tested after each factor, so the product is stopped long before it could overflow.
            if (total > 100000) return fail("makes too many names");
        }
    std::vector<std::string> out;
    std::vector<size_t> at(n, 0);
    for (;;) {
        std::vector<std::string> chosen(n);
        // A reference reads the current position of the field it names, so the two always change
        // together.
        for (size_t k = 0; k < n; ++k) chosen[k] = refs[k] ? values[refs[k] - 1][at[refs[k] - 1]] : values[k][at[k]];
        out.push_back(fill(rule.pattern, chosen));
        size_t f = free.size();
        // Counts like an odometer: a field that runs out returns to 0 and carries to the free
        // field before it, and when the first one runs out all names are made. Fields "1-2" and
        // "a,b" give 1a, 1b, 2a, 2b.
        while (f > 0) {
            size_t k = free[--f];
            if (++at[k] < values[k].size()) break;
            at[k] = 0;
            if (f == 0) return out;
        }
        // With nothing to vary, the single name just added is the whole result.
        if (free.empty()) return out;
    }
}

namespace {

std::map<std::string, Picture> ruledPictures(const std::vector<SizeRule>& rules) {
    // When two rules make the same name, the later rule's size replaces the earlier one.
    std::map<std::string, Picture> byName;
    for (const auto& r : rules)
        for (auto& name : expand(r))
            if (isSafeName(name)) byName[name] = {name, r.width, r.height};
    return byName;
}

std::vector<std::string> unsizedOf(const std::map<std::string, Picture>& ruled,
                                   const std::vector<std::string>& literals) {
    std::vector<std::string> out;
    for (const auto& lit : literals)
        if (!hasPlaceholder(lit) && isSafeName(lit) && !ruled.count(lit)) out.push_back(lit);
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

std::vector<std::string> unsized(const std::vector<SizeRule>& rules, const std::vector<std::string>& literals) {
    return unsizedOf(ruledPictures(rules), literals);
}

std::vector<Picture> plan(const std::vector<SizeRule>& rules, const std::vector<std::string>& literals) {
    std::map<std::string, Picture> byName = ruledPictures(rules);
    // unsizedOf returns a finished list before the loop starts, so adding to byName here does not
    // affect what is visited.
    for (auto& name : unsizedOf(byName, literals)) byName[name] = {name, kDefaultWidth, kDefaultHeight};
    std::vector<Picture> out;
    out.reserve(byName.size());
    for (auto& [name, p] : byName) out.push_back(p);
    return out;
}

bool writePictures(const std::string& dir, const std::vector<Picture>& pictures, FontSet& fonts,
                   int& written, std::string& error) {
    namespace fs = std::filesystem;
    written = 0;
    // Sizes from the last run by name. Without a manifest the map stays empty and every picture is
    // drawn.
    std::map<std::string, std::string> before;
    {
        std::ifstream in(fs::path(dir) / ".manifest");
        for (std::string name, size; in >> name >> size;) before[name] = size;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The new manifest is built beside the old one. If a picture fails, the old one stays in
    // place, and the next run draws again whatever it does not list at the right size.
    std::ofstream manifest(fs::path(dir) / ".manifest.new");
    if (!manifest) {
        error = "cannot write in " + dir;
        return false;
    }
    for (const auto& p : pictures) {
        std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
        fs::path file = fs::path(dir) / p.name;
        auto it = before.find(p.name);
        if (it == before.end() || it->second != size || !fs::exists(file)) {
            // Names may hold folders, as in theme3/l312.png, which must exist before the image is
            // saved.
            fs::create_directories(file.parent_path(), ec);
            SDL_Surface* card = makeCard(p.width, p.height, p.name, CardStyle::Art, fonts);
            if (!card) {
                error = "cannot make " + p.name;
                return false;
            }
            bool jpg = file.extension() == ".jpg" || file.extension() == ".JPG";
            int rc = jpg ? IMG_SaveJPG(card, file.c_str(), 90) : IMG_SavePNG(card, file.c_str());
            // Freed before the result is checked, so the failure return does not leak the surface.
            SDL_FreeSurface(card);
            if (rc != 0) {
                error = "cannot write " + file.string() + ": " + IMG_GetError();
                return false;
            }
            ++written;
        }
        // Pictures left as they were are listed too; otherwise the next run would draw them again.
        manifest << p.name << ' ' << size << '\n';
    }
    // Closing flushes the last lines to disk before the file takes the old manifest's name.
    manifest.close();
    fs::rename(fs::path(dir) / ".manifest.new", fs::path(dir) / ".manifest", ec);
    if (ec) {
        error = "cannot replace the manifest in " + dir;
        return false;
    }
    return true;
}

}  // namespace engine::sdl::art
