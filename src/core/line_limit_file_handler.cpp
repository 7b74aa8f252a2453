#include "core/line_limit_file_handler.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/c_runtime.h"

namespace kelmtor {
namespace {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    // The log folder (the user's state folder for an installed program) is
    // made on the first record.
    std::error_code ec;
    if (!path.parent_path().empty() && !std::filesystem::is_directory(path.parent_path(), ec))
        std::filesystem::create_directories(path.parent_path(), ec);
    return open_c_file(path, mode);
}

std::vector<std::string> read_lines(const std::filesystem::path& path, bool& ok) {
    std::vector<std::string> lines;
    std::ifstream in(path);  // text mode: the platform's line ends become '\n'
    ok = static_cast<bool>(in);
    if (!ok) return lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(std::move(line));
    // Reaching the end of the file also ends the loop, so only bad() tells a read error from a
    // normal finish.
    ok = !in.bad();
    return lines;
}

}  // namespace

LineLimitFileHandler::LineLimitFileHandler(std::filesystem::path file, std::size_t max_lines)
    : file_(std::move(file)), max_lines_(max_lines) {
    stream_ = open_file(file_, "a");
    if (!stream_) say_unwritable();
}

void LineLimitFileHandler::say_unwritable() {
    // Once: a log that cannot be written would otherwise say so for every record.
    if (said_unwritable_) return;
    said_unwritable_ = true;
    const int error = errno;
    std::fprintf(stderr, "log: cannot write %s (%s); its records are lost\n",
                 file_.string().c_str(), std::strerror(error));
}

LineLimitFileHandler::~LineLimitFileHandler() {
    if (stream_) std::fclose(stream_);
}

std::optional<std::size_t> LineLimitFileHandler::line_count() const {
    std::lock_guard lock(mutex_);
    return line_count_;
}

// Runs with mutex_ held by emit. The mutex is not recursive, so neither this nor trim may call
// line_count().
std::size_t LineLimitFileHandler::count_lines() const {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return 0;
    bool ok = false;
    const auto lines = read_lines(file_, ok);
    return ok ? lines.size() : 0;
}

void LineLimitFileHandler::emit(const std::string& record) {
    try {
        std::lock_guard lock(mutex_);
        if (!line_count_) line_count_ = count_lines();
        if (!stream_) stream_ = open_file(file_, "a");
        if (!stream_) {
            say_unwritable();
            return;
        }
        std::fwrite(record.data(), 1, record.size(), stream_);
        std::fputc('\n', stream_);
        std::fflush(stream_);
        *line_count_ += 1;
        if (max_lines_ > 0 && *line_count_ > max_lines_) trim();
    } catch (...) {
        std::fprintf(stderr, "log: failed to write a record to %s\n", file_.string().c_str());
    }
}

void LineLimitFileHandler::trim() {
    try {
        bool ok = false;
        auto lines = read_lines(file_, ok);
        if (!ok || lines.size() <= max_lines_) return;  // count ran ahead; test again next time
        std::FILE* out = open_file(file_, "w");
        if (!out) return;
        // With 501 lines and a limit of 500 this starts at index 1 and drops one line. The open
        // stream_ stays usable, since append mode writes at the file's current end.
        for (std::size_t i = lines.size() - max_lines_; i < lines.size(); ++i) {
            std::fwrite(lines[i].data(), 1, lines[i].size(), out);
            std::fputc('\n', out);
        }
        const bool written = std::fflush(out) == 0;
        std::fclose(out);
        if (written) line_count_ = max_lines_;
    } catch (...) {
        // The record is written; a failed trim is retried at the next record.
    }
}

}  // namespace kelmtor
