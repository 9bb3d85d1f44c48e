#pragma once
// The debug log kept in a file: each line as the platform log shows it (priority and tag).
//
// The file is capped: a line that would take it past the cap first moves it to NAME.1 (the
// previous NAME.1 goes) and starts a new one, so the log never holds much more than twice the
// cap on disk, however long or often the program runs. Runs append, each after a header line.

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/log.h"

namespace engine {

class LogFile {
public:
    static constexpr std::uintmax_t kDefaultCap = 1024 * 1024;

    explicit LogFile(std::string path, std::uintmax_t cap = kDefaultCap)
        : path_(std::move(path)), cap_(cap) {}
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the folder when missing and opens the file for appending; false with the reason.
    bool open(std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    // One line, flushed, so that a crash keeps what led to it. Lines that cannot be written are
    // dropped: the log must never stop the game.
    void write(const LogLine& line);
    void writeText(const std::string& text);

    const std::string& path() const { return path_; }
    std::string rotatedPath() const { return path_ + ".1"; }

private:
    void rotate();

    std::string path_;
    std::uintmax_t cap_;
    std::FILE* file_ = nullptr;
    std::uintmax_t size_ = 0;
};

}  // namespace engine
