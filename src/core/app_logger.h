#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/line_limit_file_handler.h"

namespace kelmtor {

enum class LogLevel { debug = 10, info = 20, warning = 30, error = 40 };

const char* level_name(LogLevel level);

// "HH:MM:SS.mmm - LEVEL - message", local time, milliseconds truncated.
std::string format_log_record(std::chrono::system_clock::time_point time, LogLevel level,
                              const std::string& message);

// Text of the failure being handled (type and message), for traces in the error log.
std::string current_exception_text();

// A named logger: a level filter in front of at most one file handler.
class Logger {
  public:
    Logger(std::string name, LogLevel level) : name_(std::move(name)), level_(level) {}

    void log(LogLevel level, const std::string& message);
    void set_level(LogLevel level) { level_ = level; }
    LogLevel level() const { return level_; }
    const std::string& name() const { return name_; }
    bool has_handler() const { return handler_ != nullptr; }
    void set_handler(std::shared_ptr<LineLimitFileHandler> handler) {
        handler_ = std::move(handler);
    }
    LineLimitFileHandler* handler() const { return handler_.get(); }

  private:
    std::string name_;
    LogLevel level_;
    std::shared_ptr<LineLimitFileHandler> handler_;
};

// The two logs of the program: "event.log" (500 lines) and "error.log" (1500
// lines) in the log folder of the layout (`FilePlaces::log_dir`). One instance serves the whole
// process; other instances exist for tests that point it at another folder.
class AppLogger {
  public:
    explicit AppLogger(std::filesystem::path directory);

    // The process-wide logger, built exactly once on first use.
    static AppLogger& get_instance();

    void log_event(const std::string& message);
    void log_error(const std::string& message, bool exc_info = false);

    // Builds or fetches the named logger with a handler for `log_file` in this
    // logger's folder: limit 500 for "event.log", 1500 for "error.log", none
    // otherwise. A logger keeps its first handler, so building it twice never
    // doubles its lines.
    Logger& setup_logger(const std::string& name, const std::string& log_file,
                         LogLevel level = LogLevel::info);

    Logger& event_logger() { return *event_logger_; }
    Logger& error_logger() { return *error_logger_; }
    const std::filesystem::path& directory() const { return directory_; }

  private:
    std::filesystem::path directory_;
    std::mutex loggers_mutex_;
    std::map<std::string, std::unique_ptr<Logger>> loggers_;
    Logger* event_logger_ = nullptr;
    Logger* error_logger_ = nullptr;
};

// The logging calls used everywhere; they never fail towards the caller.
void log_event(const std::string& message);
void log_error(const std::string& message, bool exc_info = false);
Logger& setup_logger(const std::string& name, const std::string& log_file,
                     LogLevel level = LogLevel::info);

}  // namespace kelmtor
