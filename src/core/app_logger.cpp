/*
 * Turns messages into time-stamped records and appends them to log files in one directory, without
 * letting a logging failure reach the code that reports something. The free functions go through
 * one shared AppLogger, built on first use, whose constructor sets up the event and error loggers
 * before either can be written to. A message then passes the logger's level check, is formatted
 * and goes to that logger's file handler. The exception being handled can be added as text.
 */
#include "core/app_logger.h"

#include <cxxabi.h>
#include <cstdio>
#include <ctime>
#include <exception>
#include <typeinfo>

#include "core/c_runtime.h"
#include "core/paths.h"

namespace kelmtor {
namespace {

std::string demangle(const char* name) {
    int status = 0;
    // The returned buffer is allocated with malloc, so it is copied and then freed here; on
    // failure it is null, which free accepts, and the raw name is used.
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && text) ? text : name;
    std::free(text);
    return result;
}

std::size_t limit_for(const std::string& log_file) {
    if (log_file == "event.log") return 500;
    if (log_file == "error.log") return 1500;
    return 0;
}

}  // namespace

const char* level_name(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "DEBUG";
        case LogLevel::info:
            return "INFO";
        case LogLevel::warning:
            return "WARNING";
        case LogLevel::error:
            return "ERROR";
    }
    return "INFO";
}

std::string format_log_record(std::chrono::system_clock::time_point time, LogLevel level,
                              const std::string& message) {
    using namespace std::chrono;
    const auto since_epoch = time.time_since_epoch();
    // floor rounds down even before the epoch, so the milliseconds stay within 0 to 999: -1.25 s
    // gives -2 s and 750 ms, where truncation would give -1 s and -250 ms.
    auto secs = floor<seconds>(since_epoch);
    const auto millis = duration_cast<milliseconds>(since_epoch - secs).count();
    const std::time_t t = static_cast<std::time_t>(secs.count());
    const std::tm local = local_time(t);
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(millis));
    std::string record = stamp;
    record += " - ";
    record += level_name(level);
    record += " - ";
    record += message;
    return record;
}

std::string current_exception_text() {
    // Finds an exception only while a catch block is handling one, so call it from there.
    const std::exception_ptr failure = std::current_exception();
    if (!failure) return "NoneType: None";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // typeid on the reference gives the thrown object's own class, not std::exception.
        return demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        return "unknown failure";
    }
}

void Logger::log(LogLevel level, const std::string& message) {
    if (static_cast<int>(level) < static_cast<int>(level_) || !handler_) return;
    handler_->emit(format_log_record(std::chrono::system_clock::now(), level, message));
}

AppLogger::AppLogger(std::filesystem::path directory) : directory_(std::move(directory)) {
    event_logger_ = &setup_logger("event_logger", "event.log", LogLevel::info);
    error_logger_ = &setup_logger("error_logger", "error.log", LogLevel::error);
}

AppLogger& AppLogger::get_instance() {
    static AppLogger instance(get_file_places().log_dir);
    return instance;
}

Logger& AppLogger::setup_logger(const std::string& name, const std::string& log_file,
                                LogLevel level) {
    std::lock_guard lock(loggers_mutex_);
    // Each name keeps one Logger: a repeated call changes its level, but a handler already set
    // stays, so a different log_file is then ignored.
    auto& slot = loggers_[name];
    if (!slot) slot = std::make_unique<Logger>(name, level);
    slot->set_level(level);
    if (!slot->has_handler()) {
        slot->set_handler(
            std::make_shared<LineLimitFileHandler>(directory_ / log_file, limit_for(log_file)));
    }
    return *slot;
}

void AppLogger::log_event(const std::string& message) {
    try {
        event_logger_->log(LogLevel::info, message);
    } catch (...) {
    }
}

void AppLogger::log_error(const std::string& message, bool exc_info) {
    try {
        std::string text = message;
        if (exc_info) {
            text += '\n';
            text += current_exception_text();
        }
        error_logger_->log(LogLevel::error, text);
    } catch (...) {
    }
}

void log_event(const std::string& message) {
    try {
        AppLogger::get_instance().log_event(message);
    } catch (...) {
    }
}

void log_error(const std::string& message, bool exc_info) {
    try {
        // The try also covers get_instance(), whose first call builds the logger and may throw;
        // the next call then tries again.
        AppLogger::get_instance().log_error(message, exc_info);
    } catch (...) {
    }
}

Logger& setup_logger(const std::string& name, const std::string& log_file, LogLevel level) {
    // Unlike the two functions above, this lets exceptions through to the caller.
    return AppLogger::get_instance().setup_logger(name, log_file, level);
}

}  // namespace kelmtor
