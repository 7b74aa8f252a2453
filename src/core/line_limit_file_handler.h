#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace kelmtor {

// Appends formatted records to one file and keeps that file at most `max_lines`
// lines long by cutting its oldest lines. A `max_lines` of 0 means no limit.
// Records from several threads are serialised; the trim runs under the same lock.
// Nothing here throws: failures go to the standard error stream at most.
class LineLimitFileHandler {
  public:
    explicit LineLimitFileHandler(std::filesystem::path file, std::size_t max_lines = 500);
    ~LineLimitFileHandler();
    LineLimitFileHandler(const LineLimitFileHandler&) = delete;
    LineLimitFileHandler& operator=(const LineLimitFileHandler&) = delete;

    // Writes one record (which may span several lines) and trims the file.
    void emit(const std::string& record);

    const std::filesystem::path& file() const { return file_; }
    std::size_t max_lines() const { return max_lines_; }
    // The running count of the file's lines, absent until the first record.
    std::optional<std::size_t> line_count() const;

  private:
    std::size_t count_lines() const;
    void trim();
    void say_unwritable();

    std::filesystem::path file_;
    std::size_t max_lines_;
    mutable std::mutex mutex_;
    std::FILE* stream_ = nullptr;
    std::optional<std::size_t> line_count_;
    bool said_unwritable_ = false;
};

}  // namespace kelmtor
