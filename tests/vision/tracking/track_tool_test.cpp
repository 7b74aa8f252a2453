// The command-line tracker as a user runs it: JSON on its output, clear errors.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/footage.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>

namespace kelmtor {
namespace {

// Runs the command-line tracker through a shell and checks its exit status and printed text. Each
// test passes an argument string to the runner, which collects the output and the status, then
// parses the JSON or searches the text for an error. Tests that need broken input write it to a
// temporary directory first. The expected statuses differ by cause: 2 for a bad confidence value,
// 1 for input that could not be read in full.
struct ToolRun {
    std::string out;
    int status = -1;
};

ToolRun run_tool(const std::string& args) {
    ToolRun run;
    // Error output is merged into the captured text, so tests can look for messages in it, and
    // those that parse JSON must first skip to its opening brace.
    const std::string command = std::string(KELMTOR_TRACK_TOOL) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    // The output is read to its end before this call, which waits for the child: a child blocked
    // on a full pipe would never exit.
    const int status = pclose(pipe);
    // The exit code is only meaningful after a normal exit; otherwise -1 keeps the run from
    // passing as 0, 1 or 2.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(TrackTool, PrintsEachImagesHands) {
    const auto images = test::testdata_dir() / "hands" / "images";
    const ToolRun run = run_tool((images / "tfjs_two_open_hands.jpg").string() + " " +
                                 (images / "mps_grvideo_frame010.jpg").string() + " 2>/dev/null");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto json = nlohmann::json::parse(run.out.substr(run.out.find('{')));
    const auto& results = json.at("results");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].at("width"), 720);
    EXPECT_EQ(results[0].at("height"), 382);
    ASSERT_EQ(results[0].at("hands").size(), 2u);
    EXPECT_EQ(results[0].at("hands")[0].at("label"), "Right");
    EXPECT_EQ(results[0].at("hands")[0].at("landmarks").size(), 21u);
    EXPECT_EQ(results[0].at("hands")[0].at("landmarks")[0].size(), 3u);
    // A picture without a hand still gets its entry, with an empty list rather than an error.
    EXPECT_TRUE(results[1].at("hands").empty());
}

TEST(TrackTool, MissingInputIsNamed) {
    const ToolRun run = run_tool("/nonexistent/hand.png");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("/nonexistent/hand.png"), std::string::npos) << run.out;
}

TEST(TrackTool, BadOptionsAreRefused) {
    EXPECT_NE(run_tool("--complexity 3 x.png").status, 0);
    EXPECT_NE(run_tool("").status, 0);
    // Covers values that parse as numbers but are not finite, values just outside 0 to 1, and
    // text. Status 2, not 1, shows that the option was refused rather than the picture.
    for (const char* c : {"nan", "inf", "-0.1", "1.5", "x"}) {
        EXPECT_EQ(run_tool(std::string("--min-detection-confidence ") + c + " x.png").status, 2)
            << c;
        EXPECT_EQ(run_tool(std::string("--min-tracking-confidence ") + c + " x.png").status, 2)
            << c;
    }
}

// One bad picture among good ones: an error entry for it, the others' hands
// kept, a failed status at the end; a name that is not UTF-8 printed escaped;
// a cut JPEG reported as damaged.
TEST(TrackTool, ABadPictureCostsOnlyItsOwnResult) {
    test::TempDir dir;
    const auto images = test::testdata_dir() / "hands" / "images";
    std::ofstream(dir / "not-a-picture.png") << "hello";
    // The byte E9 opens a three-byte sequence in UTF-8, but a dot follows it, so the name is
    // invalid there.
    const std::string strange = (dir / "caf\xe9.jpg").string();
    std::filesystem::copy_file(images / "mps_thumb_up.jpg", strange);
    {
        std::ifstream in(images / "mps_thumb_up.jpg", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Half the bytes keep the JPEG's header, so the file still looks like a picture and fails
        // only in its image data.
        std::ofstream(dir / "cut.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const ToolRun run = run_tool((images / "tfjs_two_open_hands.jpg").string() + " " +
                                 (dir / "not-a-picture.png").string() + " '" + strange + "' " +
                                 (dir / "cut.jpg").string() + " 2>/dev/null");
    EXPECT_EQ(run.status, 1);
    const auto json = nlohmann::json::parse(run.out.substr(run.out.find('{')));
    const auto& results = json.at("results");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].at("hands").size(), 2u);
    EXPECT_TRUE(results[1].contains("error"));
    // The doubled backslash makes this four plain characters, \xE9, in place of the raw byte,
    // which JSON text could not hold.
    EXPECT_EQ(results[2].at("file"), (dir / "caf\\xE9.jpg").string());
    EXPECT_EQ(results[2].at("hands").size(), 1u);
    EXPECT_NE(results[3].at("error").get<std::string>().find("damaged"), std::string::npos);
}

// A file that is no video, or a video with fewer frames than it announces.
TEST(TrackTool, VideoErrorsAreErrors) {
    test::TempDir dir;
    std::ofstream(dir / "notes.txt") << "not a video\n";
    const ToolRun text = run_tool("--video " + (dir / "notes.txt").string());
    EXPECT_EQ(text.status, 1) << text.out;
    EXPECT_EQ(text.out.find("\"results\""), std::string::npos);
    const auto clip = test::testdata_dir() / "hands" / "video" / "mps_open_palm_640x360.mp4";
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Its index comes first: cut short, it still announces all 202 frames.
    std::ofstream(dir / "cut.mp4", std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);
    // The copy keeps 60% of the bytes, so the video opens and the failure comes only once frames
    // run out.
    const ToolRun cut = run_tool("--video --complexity 0 " + (dir / "cut.mp4").string());
    EXPECT_EQ(cut.status, 1) << cut.out;
    EXPECT_NE(cut.out.find("the video ended after"), std::string::npos) << cut.out;
}

}  // namespace
}  // namespace kelmtor
