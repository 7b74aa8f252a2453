// The README's examples of what the tools print are the tools' own output:
// every fenced block that begins with "$ build/bin/..." commands is run (in a
// scratch folder, the shared footage where the README says it lies), and
// each of its excerpts, the runs of lines between "..." lines, must stand in
// the last command's output as they are, in their order.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/config_manager.h"
#include "support/reference_hands.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

struct Example {
    std::vector<std::string> commands;  // without the "$ "
    std::vector<std::vector<std::string>> excerpts;
    int line = 0;  // where it begins in the README
};

std::vector<Example> readme_examples() {
    std::istringstream readme(test::read_text(fs::path(KELMTOR_SOURCE_ROOT) / "README.md"));
    std::vector<Example> examples;
    std::optional<Example> open;
    bool in_block = false;
    int number = 0;
    for (std::string line; std::getline(readme, line);) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            if (in_block && open && !open->excerpts.empty()) examples.push_back(*open);
            in_block = !in_block;
            open.reset();
            continue;
        }
        if (!in_block) continue;
        if (line.rfind("$ build/bin/", 0) == 0 && (!open || open->excerpts.empty())) {
            if (!open) open = Example{{}, {}, number};
            open->commands.push_back(line.substr(2));
        } else if (open) {
            if (line == "...") {
                if (open->excerpts.empty() || !open->excerpts.back().empty())
                    open->excerpts.emplace_back();
            } else {
                if (open->excerpts.empty()) open->excerpts.emplace_back();
                open->excerpts.back().push_back(line);
            }
        }
    }
    for (auto& e : examples)
        if (!e.excerpts.empty() && e.excerpts.back().empty()) e.excerpts.pop_back();
    return examples;
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST(ReadmeExamples, AreWhatTheToolsPrint) {
    const auto examples = readme_examples();
    ASSERT_GE(examples.size(), 2u) << "the README's examples of the replay were not found";
    for (const auto& example : examples) {
        const test::TempDir dir;
        std::string output;
        for (const auto& command : example.commands) {
            std::string line = replaced(command, "build/bin/kelmtor-replay", KELMTOR_REPLAY_TOOL);
            line = replaced(line, "build/bin/kelmtor-track", KELMTOR_TRACK_TOOL);
            line = replaced(line, "../shared/testdata", test::testdata_dir().string());
            line = replaced(line, " bench/", " " KELMTOR_SOURCE_ROOT "/bench/");
            const std::string run = "cd '" + dir.path().string() + "' && " + line;
            const std::string script = (dir / "last-output.txt").string();
            const int status = std::system(
                (line.find('>') == std::string::npos ? run + " >'" + script + "'" : run).c_str());
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "README line " << example.line << ": " << command;
            output = test::read_text(script);
        }
        std::size_t from = 0;
        for (const auto& excerpt : example.excerpts) {
            std::string text;
            for (const auto& l : excerpt) text += l + "\n";
            const auto at = output.find(text, from);
            EXPECT_NE(at, std::string::npos)
                << "README line " << example.line << " (" << example.commands.back()
                << "): this excerpt is not what the tool prints\n"
                << text;
            if (at != std::string::npos) from = at + text.size();
        }
    }
}

// What the README says a first start shows is what the first-run settings
// give, and the window's picture names the settings scripts/screenshot.sh
// makes it with; the strip under the picture is called what it is.
TEST(ReadmeExamples, TheFirstStartAndTheWindowsPictureNameTheirSettings) {
    const std::string readme = test::read_text(fs::path(KELMTOR_SOURCE_ROOT) / "README.md");
    EXPECT_EQ(readme.find("header strip"), std::string::npos)
        << "the strip is under the picture: the status strip";
    const auto first_start = readme.find("**A first start**");
    ASSERT_NE(first_start, std::string::npos) << "the README says nothing of a first start";
    const std::string paragraph =
        readme.substr(first_start, readme.find("\n\n", first_start) - first_start);
    const test::TempDir dir;
    const ConfigManager config(dir.path());
    const auto values = config.values();
    EXPECT_NE(paragraph.find("`show_console = " + setting_text(values->default_show_console) + "`"),
              std::string::npos)
        << paragraph;
    EXPECT_NE(paragraph.find(values->default_bg_video ? "\"BG Video\" on" : "\"BG Video\" off"),
              std::string::npos)
        << paragraph;

    // The window's picture: the script's settings for it, each named beside it.
    const std::string script =
        test::read_text(fs::path(KELMTOR_SOURCE_ROOT) / "scripts" / "screenshot.sh");
    const std::string marker = "SETTINGS='[settings]\\n";
    const auto start = script.find(marker);
    ASSERT_NE(start, std::string::npos);
    const std::string settings = script.substr(
        start + marker.size(), script.find('\'', start + marker.size()) - start - marker.size());
    const auto picture = readme.find("The picture above is made by `bash scripts/screenshot.sh`");
    ASSERT_NE(picture, std::string::npos);
    const std::string told =
        replaced(readme.substr(picture, readme.find("\n\n", picture) - picture), "\n", " ");
    std::size_t from = 0;
    for (auto end = settings.find("\\n"); end != std::string::npos;
         from = end + 2, end = settings.find("\\n", from)) {
        const std::string setting = settings.substr(from, end - from);
        EXPECT_NE(told.find("`" + setting + "`"), std::string::npos) << setting << "\n" << told;
    }
}

}  // namespace
}  // namespace kelmtor
