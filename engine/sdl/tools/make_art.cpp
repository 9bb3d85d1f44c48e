// Writes programmer art: nuvora_make_art --out DIR --sizes FILE [--scan DIR]...
// Pictures named by the sources under the scanned folders, and those of the size table.
// nuvora_make_art --check --sizes FILE [--scan DIR]... writes nothing and fails when a picture
// the sources name has no size in the table.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sdl/art.h"
#include "engine/sdl/fonts.h"

namespace {

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error, so a caller that must tell the two apart checks first.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Exit code 2 marks a wrong command line; failures in the work itself return 1.
int usage() {
    std::fprintf(stderr, "usage: nuvora_make_art (--out DIR | --check) --sizes FILE [--scan DIR]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string out, sizes;
    std::vector<std::string> scan;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--check")) {
            check = true;
            continue;
        }
        // Options other than --check take the next argument as their value, so one at the very end
        // is an error.
        if (i + 1 >= argc) return usage();
        if (!std::strcmp(argv[i], "--out")) out = argv[++i];
        else if (!std::strcmp(argv[i], "--sizes")) sizes = argv[++i];
        else if (!std::strcmp(argv[i], "--scan")) scan.emplace_back(argv[++i]);
        else return usage();
    }
    // Exactly one of --out and --check must be given: with neither, both sides are true, and with
    // both, both are false, so either case ends in usage.
    if (out.empty() == !check || sizes.empty()) return usage();

    std::vector<engine::sdl::art::SizeRule> rules;
    std::string error;
    if (!fs::exists(sizes) || !engine::sdl::art::parseRules(readFile(sizes), rules, error)) {
        // error is still empty when the file does not exist, as parseRules was then not called.
        std::fprintf(stderr, "nuvora_make_art: %s: %s\n", sizes.c_str(), error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    std::vector<std::string> literals;
    for (const auto& dir : scan) {
        std::error_code ec;
        // A folder that does not exist is skipped without failing the run.
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
            auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            // No duplicates are removed here: a picture named in two files is listed at least
            // twice.
            for (auto& name : engine::sdl::art::pictureLiterals(readFile(e.path()))) literals.push_back(std::move(name));
        }
    }
    // When writing, unsized names only bring this warning and the run goes on; with --check they
    // end it with 1.
    if (auto missing = engine::sdl::art::unsized(rules, literals); !missing.empty()) {
        std::string names;
        for (const auto& name : missing) names += " " + name;
        std::fprintf(stderr,
                     "nuvora_make_art: %zu pictures without a size in %s (made %d x %d; give each a "
                     "line sized from its layout):%s\n",
                     missing.size(), sizes.c_str(), engine::sdl::art::kDefaultWidth,
                     engine::sdl::art::kDefaultHeight, names.c_str());
        if (check) return 1;
    }
    if (check) {
        std::printf("programmer art: every picture the sources name has a size\n");
        return 0;
    }
    auto pictures = engine::sdl::art::plan(rules, literals);
    auto fonts = engine::sdl::FontSet::shared();
    int written = 0;
    if (!engine::sdl::art::writePictures(out, pictures, *fonts, written, error)) {
        std::fprintf(stderr, "nuvora_make_art: %s\n", error.c_str());
        return 1;
    }
    std::printf("programmer art: %zu pictures in %s (%d written)\n", pictures.size(), out.c_str(), written);
    return 0;
}
