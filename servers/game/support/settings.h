#pragma once
// Settings of the stand-in servers: "name = value" lines of a file given with --settings FILE,
// then --name value or --name=value arguments, which win. Unknown names, malformed values and
// values out of range are refused, so that a misspelt setting is never silently ignored;
// --help lists every setting with its default.
//
// Each setting is declared with the variable it fills; the variable's value at declaration is
// the default, so a server's defaults live in one place (its own structs).

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace boost::program_options {
class options_description;
class variables_map;
}  // namespace boost::program_options

namespace nuvora::server {

class Settings {
public:
    explicit Settings(std::string program);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    Settings& text(const char* name, std::string& out, const char* meaning);
    Settings& required(const char* name, std::string& out, const char* meaning);
    Settings& integer(const char* name, long long& out, long long min, long long max, const char* meaning);
    // The same for any integer type.
    template <class T>
    Settings& integer(const char* name, T& out, long long min, long long max, const char* meaning) {
        auto value = std::make_shared<long long>(static_cast<long long>(out));
        integer(name, *value, min, max, meaning);
        finishers_.push_back([&out, value] { out = static_cast<T>(*value); });
        return *this;
    }
    Settings& number(const char* name, double& out, double min, double max, const char* meaning);
    // A duration given in seconds (fractions allowed).
    Settings& seconds(const char* name, std::chrono::milliseconds& out, double min, double max, const char* meaning);
    // on/off, yes/no, true/false or 1/0.
    Settings& flag(const char* name, bool& out, const char* meaning);

    enum class Outcome {
        Run,     // every variable holds its setting
        Helped,  // --help was asked for and printed: exit with status 0
        Failed,  // the errors went to `err`: exit with status 2
    };
    Outcome parse(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
    Outcome parse(int argc, char** argv);

    // Whether the setting was given at all (in the file or as an argument).
    bool given(const char* name) const;
    const std::string& program() const { return program_; }

private:
    std::string program_;
    std::unique_ptr<boost::program_options::options_description> options_;
    std::unique_ptr<boost::program_options::variables_map> values_;
    std::vector<std::function<void()>> finishers_;
};

// The exit status for an outcome other than Run.
inline int exitStatus(Settings::Outcome o) { return o == Settings::Outcome::Helped ? 0 : 2; }

}  // namespace nuvora::server
