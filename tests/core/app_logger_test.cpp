/*
 * Checks the format of log records, the split between event.log and error.log, and the line limit
 * that LineLimitFileHandler keeps. Tests write through a logger or a bare handler into a TempDir
 * and read the files back with lines_of, so most checks look at what reached the disk. The
 * handler's line_count is compared with the file as well, because it counts records and can differ
 * from the lines really there.
 */
#include "core/app_logger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

// Reads the file anew at each call, so an earlier result does not follow later writes. A final
// line break adds no empty entry: "a\n" gives one line and an empty file gives none.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(read_text(file));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST(LogRecord, FormatsLocalTimeWithTruncatedMilliseconds) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 15;
    local.tm_hour = 14;
    local.tm_min = 3;
    local.tm_sec = 7;
    // Lets mktime work out whether daylight saving time holds, so the hour prints as 14 in the
    // machine's own time zone.
    local.tm_isdst = -1;
    // 45999 microseconds are 45.999 ms: cutting gives .045, rounding would give .046.
    const auto t = std::chrono::system_clock::from_time_t(std::mktime(&local)) +
                   std::chrono::microseconds(45999);
    EXPECT_EQ(format_log_record(t, LogLevel::info, "ACTION: Mouse LEFT DOWN"),
              "14:03:07.045 - INFO - ACTION: Mouse LEFT DOWN");
    EXPECT_EQ(format_log_record(t, LogLevel::error, "x"), "14:03:07.045 - ERROR - x");
}

TEST(AppLogger, FirstEventCreatesBothFilesAndErrorsStaySeparate) {
    TempDir dir;
    AppLogger logger(dir.path());
    EXPECT_TRUE(std::filesystem::exists(dir / "event.log"));
    EXPECT_TRUE(std::filesystem::exists(dir / "error.log"));
    logger.log_event("APP: hello");
    // The file exists already, so this shows that an INFO record is kept out of it, not that it is
    // missing.
    EXPECT_EQ(read_text(dir / "error.log"), "");
    logger.log_error("boom");
    ASSERT_EQ(lines_of(dir / "event.log").size(), 1u);
    ASSERT_EQ(lines_of(dir / "error.log").size(), 1u);
    EXPECT_TRUE(lines_of(dir / "event.log")[0].ends_with(" - INFO - APP: hello"));
    EXPECT_TRUE(lines_of(dir / "error.log")[0].ends_with(" - ERROR - boom"));
}

// An installed program logs into the user's state folder, made on first use.
TEST(AppLogger, MakesItsFolderOnFirstUse) {
    TempDir dir;
    AppLogger logger(dir / "state/kelmtor");
    logger.log_event("APP: hello");
    EXPECT_EQ(lines_of(dir / "state/kelmtor/event.log").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir / "state/kelmtor/error.log"));
}

TEST(AppLogger, ErrorWithTraceAppendsTheFailure) {
    TempDir dir;
    AppLogger logger(dir.path());
    try {
        throw std::runtime_error("camera gone");
    } catch (...) {
        // No argument carries the exception, so the call has to be made inside the catch block,
        // while the exception is still the current one.
        logger.log_error("Error in vision loop:", true);
    }
    const auto lines = lines_of(dir / "error.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" - ERROR - Error in vision loop:"));
    EXPECT_EQ(lines[1], "std::runtime_error: camera gone");
}

TEST(AppLogger, SetupLoggerTwiceNeverDoublesLines) {
    TempDir dir;
    AppLogger logger(dir.path());
    auto& a = logger.setup_logger("event_logger", "event.log");
    auto& b = logger.setup_logger("event_logger", "event.log");
    // One name must give one logger; a second handler on the same file would write "once" twice.
    EXPECT_EQ(&a, &b);
    logger.log_event("once");
    EXPECT_EQ(lines_of(dir / "event.log").size(), 1u);
    auto& other = logger.setup_logger("custom", "custom.log");
    EXPECT_EQ(other.handler()->max_lines(), 0u);
}

TEST(LineLimitFileHandler, KeepsTheNewestLinesAtTheLimit) {
    TempDir dir;
    LineLimitFileHandler handler(dir / "event.log", 500);
    for (int i = 1; i <= 500; ++i) handler.emit("record " + std::to_string(i));
    EXPECT_EQ(lines_of(dir / "event.log").size(), 500u);
    // Record 501 pushes out record 1, and record 502 then pushes out record 2. The count stays at
    // 500 through both.
    handler.emit("record 501");
    auto lines = lines_of(dir / "event.log");
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "record 2");
    EXPECT_EQ(lines.back(), "record 501");
    handler.emit("record 502");
    lines = lines_of(dir / "event.log");
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "record 3");
    EXPECT_EQ(handler.line_count(), 500u);
}

TEST(LineLimitFileHandler, CutsALongExistingFileAtTheFirstRecord) {
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 800; ++i) text += "old " + std::to_string(i) + "\n";
    write_text(dir / "event.log", text);
    LineLimitFileHandler handler(dir / "event.log", 500);
    // The count is unknown until the first emit; constructing the handler does not count the 800
    // lines.
    EXPECT_FALSE(handler.line_count().has_value());
    handler.emit("new");
    const auto lines = lines_of(dir / "event.log");
    ASSERT_EQ(lines.size(), 500u);
    // 800 old lines and one new make 801; keeping 500 drops the first 301, so "old 302" leads.
    EXPECT_EQ(lines.front(), "old 302");
    EXPECT_EQ(lines.back(), "new");
}

TEST(LineLimitFileHandler, AMultiLineRecordCountsOnce) {
    TempDir dir;
    LineLimitFileHandler handler(dir / "error.log", 1500);
    std::string trace = "Hand tracking failed:";
    for (int i = 0; i < 20; ++i) trace += "\n  frame " + std::to_string(i);
    handler.emit(trace);
    // One heading and 20 frames make 21 lines in the file but a single record in the count.
    EXPECT_EQ(lines_of(dir / "error.log").size(), 21u);
    EXPECT_EQ(handler.line_count(), 1u);
}

TEST(LineLimitFileHandler, CountThatRanAheadLeavesTheFileAlone) {
    TempDir dir;
    LineLimitFileHandler handler(dir / "event.log", 3);
    for (int i = 0; i < 3; ++i) handler.emit("a");
    write_text(dir / "event.log", "");  // emptied from outside
    // The count goes from 3 to 4 and passes the limit while the file holds one line. Trimming must
    // go by the real lines, or "b" would be lost.
    handler.emit("b");
    EXPECT_EQ(lines_of(dir / "event.log"), std::vector<std::string>{"b"});
    EXPECT_EQ(handler.line_count(), 4u);
}

TEST(AppLogger, TwoThreadsAtTheLimitNeverInterleave) {
    TempDir dir;
    AppLogger logger(dir.path());
    const auto writer = [&](char who) {
        for (int i = 0; i < 2000; ++i) {
            logger.log_event(std::string(40, who) + " " + std::to_string(i));
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const auto lines = lines_of(dir / "event.log");
    ASSERT_EQ(lines.size(), 500u);
    // The whole line must match, so a record torn or mixed with the other thread's letters fails.
    const std::regex well_formed(R"(\d\d:\d\d:\d\d\.\d\d\d - INFO - (a{40}|b{40}) \d+)");
    for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, well_formed)) << line;
    // Each writer's records keep their order, and the newest line is a writer's last record.
    int previous[2] = {-1, -1};
    for (const auto& line : lines) {
        // The time takes 12 characters and " - INFO - " another 10, so index 22 is the first
        // letter of the message.
        const int who = line[22] == 'a' ? 0 : 1;
        const int n = std::stoi(line.substr(line.rfind(' ') + 1));
        EXPECT_GT(n, previous[who]);
        previous[who] = n;
    }
    EXPECT_TRUE(lines.back().ends_with(" 1999"));
}

}  // namespace
}  // namespace kelmtor
