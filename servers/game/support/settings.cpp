#include "servers/game/support/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace nuvora::server {
namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

bool Settings::set(const std::string& name, const std::string& value, const std::string& where) {
    if (!known_.count(name)) {
        errors_.push_back(where + ": unknown setting \"" + name + "\"");
        return false;
    }
    values_[name] = value;
    return true;
}

bool Settings::readFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        errors_.push_back("cannot read settings file " + path);
        return false;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            errors_.push_back(path + ":" + std::to_string(n) + ": expected name = value");
            continue;
        }
        set(trim(line.substr(0, eq)), trim(line.substr(eq + 1)), path + ":" + std::to_string(n));
    }
    return true;
}

bool Settings::parse(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            errors_.push_back("unexpected argument " + a);
            continue;
        }
        a = a.substr(2);
        size_t eq = a.find('=');
        if (eq != std::string::npos) {
            args.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        } else if (i + 1 < argc) {
            args.emplace_back(a, argv[++i]);
        } else {
            errors_.push_back("--" + a + " needs a value");
        }
    }
    for (const auto& [name, value] : args)
        if (name == "settings") readFile(value);
    for (const auto& [name, value] : args)
        if (name != "settings") set(name, value, "--" + name);
    return errors_.empty();
}

std::string Settings::text(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

long Settings::integer(const std::string& name, long fallback, long min, long max) {
    if (!has(name)) return fallback;
    const std::string& v = values_[name];
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || errno != 0 || n < min || n > max) {
        errors_.push_back(name + ": expected a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", got \"" + v + "\"");
        return fallback;
    }
    return n;
}

double Settings::number(const std::string& name, double fallback, double min, double max) {
    if (!has(name)) return fallback;
    const std::string& v = values_[name];
    char* end = nullptr;
    double n = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0' || !(n >= min && n <= max)) {
        errors_.push_back(name + ": expected a number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", got \"" + v + "\"");
        return fallback;
    }
    return n;
}

bool Settings::flag(const std::string& name, bool fallback) {
    if (!has(name)) return fallback;
    const std::string& v = values_[name];
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    errors_.push_back(name + ": expected on or off, got \"" + v + "\"");
    return fallback;
}

void Settings::require(const std::string& name) {
    if (text(name).empty()) errors_.push_back("the setting \"" + name + "\" is required");
}

bool Settings::report(const char* program) const {
    for (const auto& e : errors_) std::fprintf(stderr, "%s: %s\n", program, e.c_str());
    return errors_.empty();
}

}  // namespace nuvora::server
