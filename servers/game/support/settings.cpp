#include "servers/game/support/settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <boost/program_options.hpp>

namespace nuvora::server {

namespace po = boost::program_options;

namespace {

// Default stream format keeps the help and messages short: 120.0 is shown as 120, where
// std::to_string would give 120.000000.
template <class T>
std::string shown(T v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Values are checked as they are stored, so that the first bad one is named with its setting.
[[noreturn]] void outOfRange(const char* name, const std::string& expected, const std::string& got) {
    throw po::error(std::string("--") + name + ": expected " + expected + ", got " + got);
}

// Boost fills the placeholders of an error's text (%value%, %canonical_option%, ...) again and
// again until none is left, so a value or a name that holds one of them never ends. Such an error
// is worded here instead, each placeholder filled once; any other keeps Boost's own words.
class ErrorText : po::error_with_option_name {
public:
    static std::string of(const po::error& e) {
        const auto* named = dynamic_cast<const po::error_with_option_name*>(&e);
        if (!named) return e.what();
        std::map<std::string, std::string> fills = named->*(&ErrorText::m_substitutions);
        fills["canonical_option"] = (named->*(&ErrorText::get_canonical_option_name))();
        fills["prefix"] = (named->*(&ErrorText::get_canonical_option_prefix))();
        bool looping = std::any_of(fills.begin(), fills.end(),
                                   [](const auto& f) { return f.second.find('%') != std::string::npos; });
        if (!looping) return e.what();
        std::string text = named->m_error_template;
        for (const auto& [name, fallback] : named->*(&ErrorText::m_substitution_defaults)) {
            if (!fills[name].empty()) continue;
            for (size_t at = 0; (at = text.find(fallback.first, at)) != std::string::npos; at += fallback.second.size())
                text.replace(at, fallback.first.size(), fallback.second);
        }
        std::string out;
        for (size_t i = 0; i < text.size();) {
            size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
            auto fill = end == std::string::npos ? fills.end() : fills.find(text.substr(i + 1, end - i - 1));
            if (fill == fills.end()) {
                out += text[i++];
                continue;
            }
            out += fill->second;
            i = end + 1;
        }
        return out;
    }
};

// A setting given twice takes its last value, as a later line or argument overrides an earlier.
po::parsed_options lastWins(po::parsed_options parsed) {
    auto& all = parsed.options;
    for (auto it = all.begin(); it != all.end();) {
        // Drops an option when the same key comes again further on: a=1 b=2 a=3 leaves b=2 a=3.
        // Without this the library would reject the repeated a.
        bool later = std::any_of(std::next(it), all.end(), [&](const po::option& o) { return o.string_key == it->string_key; });
        it = later ? all.erase(it) : std::next(it);
    }
    return parsed;
}

}  // namespace

Settings::Settings(std::string program)
    : program_(std::move(program)),
      options_(std::make_unique<po::options_description>("Settings")),
      values_(std::make_unique<po::variables_map>()) {}

// Defined here because the header only forward-declares the two library types that the unique_ptr
// members must delete.
Settings::~Settings() = default;

Settings& Settings::text(const char* name, std::string& out, const char* meaning) {
    auto* v = po::value<std::string>(&out)->value_name("TEXT");
    // With an empty default nothing is registered; if the setting is not given, `out` simply stays
    // empty.
    if (!out.empty()) v->default_value(out);
    options_->add_options()(name, v, meaning);
    return *this;
}

Settings& Settings::required(const char* name, std::string& out, const char* meaning) {
    // required() catches an absent setting, and the notifier one that is present but empty, such
    // as a file line "cert =".
    auto* v = po::value<std::string>(&out)->value_name("TEXT")->required()->notifier([name](const std::string& s) {
        if (s.empty()) throw po::error(std::string("--") + name + ": must not be empty");
    });
    options_->add_options()(name, v, meaning);
    return *this;
}

Settings& Settings::integer(const char* name, long long& out, long long min, long long max, const char* meaning) {
    // Notifiers also run on defaults, so a default outside min..max makes parse fail even when the
    // setting is not given.
    auto* v = po::value<long long>(&out)->value_name("N")->default_value(out, shown(out))->notifier(
        [name, min, max](long long n) {
            if (n < min || n > max)
                outOfRange(name, "a whole number from " + shown(min) + " to " + shown(max), shown(n));
        });
    options_->add_options()(name, v, meaning);
    return *this;
}

Settings& Settings::number(const char* name, double& out, double min, double max, const char* meaning) {
    auto* v = po::value<double>(&out)->value_name("X")->default_value(out, shown(out))->notifier(
        [name, min, max](double x) {
            // Written as a negated range test so that NaN, which fails every comparison, is
            // refused too.
            if (!(x >= min && x <= max)) outOfRange(name, "a number from " + shown(min) + " to " + shown(max), shown(x));
        });
    options_->add_options()(name, v, meaning);
    return *this;
}

Settings& Settings::seconds(const char* name, std::chrono::milliseconds& out, double min, double max,
                            const char* meaning) {
    // The library keeps only the raw pointer to this double; the copy of `value` held by the
    // finisher keeps it alive until parse has used it.
    auto value = std::make_shared<double>(static_cast<double>(out.count()) / 1000.0);
    auto* v = po::value<double>(value.get())->value_name("SECONDS")->default_value(*value, shown(*value))->notifier(
        [name, min, max](double x) {
            if (!(x >= min && x <= max))
                outOfRange(name, "seconds from " + shown(min) + " to " + shown(max), shown(x));
        });
    options_->add_options()(name, v, meaning);
    // Rounds to the nearest millisecond, as most decimal fractions are inexact in binary and
    // truncating could lose one: 0.25 becomes 250 ms.
    finishers_.push_back([&out, value] { out = std::chrono::milliseconds(std::llround(*value * 1000.0)); });
    return *this;
}

Settings& Settings::flag(const char* name, bool& out, const char* meaning) {
    options_->add_options()(name, po::value<bool>(&out)->value_name("on|off")->default_value(out, out ? "on" : "off"),
                            meaning);
    return *this;
}

Settings::Outcome Settings::parse(int argc, char** argv) { return parse(argc, argv, std::cout, std::cerr); }

Settings::Outcome Settings::parse(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    po::options_description onlyArguments;
    std::string file;
    onlyArguments.add_options()("settings", po::value<std::string>(&file)->value_name("FILE"),
                                "read \"name = value\" lines (# starts a comment) before the arguments")(
        "help", "print this and exit");
    po::options_description all;
    all.add(onlyArguments).add(*options_);

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            out << "Usage: " << program_ << " [--settings FILE] [--name value ...]\n"
                << "Arguments win over the file; unknown names are refused.\n\n"
                << onlyArguments << "\n"
                << *options_;
            return Outcome::Helped;
        }
    }

    try {
        // Stored first, so that the file cannot change what an argument says.
        int style = po::command_line_style::default_style & ~po::command_line_style::allow_guessing;
        po::positional_options_description none;  // a stray word is an error, not ignored
        po::store(lastWins(po::command_line_parser(argc, argv).options(all).positional(none).style(style).run()),
                  *values_);
        if (values_->count("settings")) {
            file = (*values_)["settings"].as<std::string>();
            std::ifstream in(file);
            if (!in) throw po::error("cannot read the settings file " + file);
            try {
                po::store(lastWins(po::parse_config_file(in, *options_, false)), *values_);
            } catch (const po::error& e) {
                throw po::error(file + ": " + ErrorText::of(e));
            }
        }
        po::notify(*values_);
    } catch (const po::error& e) {
        err << program_ << ": " << ErrorText::of(e) << " (see --help)\n";
        return Outcome::Failed;
    }
    for (const auto& f : finishers_) f();
    return Outcome::Run;
}

bool Settings::given(const char* name) const {
    // Settings with a default are in the map even when nobody gave them, so finding the entry is
    // not enough.
    auto it = values_->find(name);
    return it != values_->end() && !it->second.defaulted();
}

}  // namespace nuvora::server
