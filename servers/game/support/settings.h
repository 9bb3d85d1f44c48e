#pragma once
// Settings of the stand-in servers: "name = value" lines of a file given with --settings FILE,
// then --name=value or --name value arguments, which win. Unknown names are refused, so that a
// misspelt setting is not silently ignored.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nuvora::server {

class Settings {
public:
    explicit Settings(std::set<std::string> known) : known_(std::move(known)) {}

    bool parse(int argc, char** argv);

    bool has(const std::string& name) const { return values_.count(name) != 0; }
    std::string text(const std::string& name, const std::string& fallback = "") const;
    // Out-of-range or malformed values are recorded as errors and yield the fallback.
    long integer(const std::string& name, long fallback, long min, long max);
    double number(const std::string& name, double fallback, double min, double max);
    bool flag(const std::string& name, bool fallback = false);
    void require(const std::string& name);

    const std::vector<std::string>& errors() const { return errors_; }
    // Prints the errors to standard error; true when there were none.
    bool report(const char* program) const;

private:
    bool set(const std::string& name, const std::string& value, const std::string& where);
    bool readFile(const std::string& path);

    std::set<std::string> known_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> errors_;
};

}  // namespace nuvora::server
