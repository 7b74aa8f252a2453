// The command-line tracker as a user runs it: JSON on its output, clear errors.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/footage.h"

namespace kelmtor {
namespace {

struct ToolRun {
    std::string out;
    // Stays -1 unless the command exits normally.
    int status = -1;
};

// Runs the tool through the shell and returns all it printed, with the error stream merged into
// the output. The arguments are not quoted, so the shell splits them at spaces.
ToolRun run_tool(const std::string& args) {
    ToolRun run;
    const std::string command = std::string(KELMTOR_TRACK_TOOL) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(TrackTool, PrintsEachImagesHands) {
    const auto images = test::testdata_dir() / "hands" / "images";
    const ToolRun run = run_tool((images / "tfjs_two_open_hands.jpg").string() + " " +
                                 (images / "mps_grvideo_frame010.jpg").string() + " 2>/dev/null");
    ASSERT_EQ(run.status, 0) << run.out;
    // Messages may come before the JSON in the merged text, so parsing starts at the first brace.
    // Text after the closing brace would make parse throw.
    const auto json = nlohmann::json::parse(run.out.substr(run.out.find('{')));
    const auto& results = json.at("results");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].at("width"), 720);
    EXPECT_EQ(results[0].at("height"), 382);
    ASSERT_EQ(results[0].at("hands").size(), 2u);
    EXPECT_EQ(results[0].at("hands")[0].at("label"), "Right");
    EXPECT_EQ(results[0].at("hands")[0].at("landmarks").size(), 21u);
    EXPECT_EQ(results[0].at("hands")[0].at("landmarks")[0].size(), 3u);
    // A picture without hands keeps its entry, with an empty list, so the results stay in step
    // with the arguments.
    EXPECT_TRUE(results[1].at("hands").empty());
}

TEST(TrackTool, MissingInputIsNamed) {
    const ToolRun run = run_tool("/nonexistent/hand.png");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("/nonexistent/hand.png"), std::string::npos) << run.out;
}

TEST(TrackTool, BadOptionsAreRefused) {
    EXPECT_NE(run_tool("--complexity 3 x.png").status, 0);
    // Giving no picture at all is an error too, not an empty result.
    EXPECT_NE(run_tool("").status, 0);
}

}  // namespace
}  // namespace kelmtor
