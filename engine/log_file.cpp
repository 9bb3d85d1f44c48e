/*
 * Appends lines to a file while counting its bytes in size_, so the cap is checked without asking
 * the file system each time. Writes do nothing until open has succeeded.
 */
#include "engine/log_file.h"

#include <filesystem>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

LogFile::~LogFile() {
    if (file_) std::fclose(file_);
}

bool LogFile::open(std::string& error) {
    std::error_code ec;
    fs::path path(path_);
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) {
        error = "cannot write " + path_;
        return false;
    }
    const auto size = fs::file_size(path, ec);
    // An unreadable size counts as 0.
    size_ = ec ? 0 : size;
    return true;
}

void LogFile::write(const LogLine& line) { writeText(formatLogLine(line)); }

void LogFile::writeText(const std::string& text) {
    if (!file_) return;
    const std::uintmax_t bytes = text.size() + 1;
    // With a cap of 100 and size_ at 95, five characters plus newline make 101 and rotate first.
    // An empty file takes even an oversized line.
    if (size_ > 0 && size_ + bytes > cap_) rotate();
    // The reopening in rotate can fail.
    if (!file_) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fputc('\n', file_) != EOF)
        size_ += bytes;
    std::fflush(file_);
}

void LogFile::rotate() {
    std::fclose(file_);
    std::error_code ec;
    fs::rename(path_, rotatedPath(), ec);
    // Should the move fail, start the file again rather than let it grow.
    file_ = std::fopen(path_.c_str(), ec ? "w" : "a");
    size_ = 0;
}

}  // namespace engine
