// The manual pages the build makes from the programs' --help: each page
// names every option its program's --help lists, and no option the program
// does not list (a section written beside the help can go stale).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace test;

struct Program {
    const char* name;
    const char* binary;
};

std::string run(std::vector<std::string> argv, int* status) {
    const TempDir out;
    ChildProcess child(std::move(argv), {.output = out / "out.txt", .with_errors = true, .cwd = {}, .env = {}});
    *status = child.wait_exit(60);
    return read_text(out / "out.txt");
}

// The options a text names: words that begin with one or two dashes and a
// letter, after a space, a bracket, a bar, a comma or a quote.
std::set<std::string> options_in(const std::string& text) {
    static const std::regex option(R"((?:^|[\s\[(|,`"])(--?[A-Za-z][A-Za-z0-9-]*))");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert((*it)[1].str());
    return found;
}

// A page's text with roff's escapes for dashes and fonts taken out.
std::string plain(const std::string& roff) {
    std::string text = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return text;
}

class ManualPage : public ::testing::TestWithParam<Program> {};

TEST_P(ManualPage, NamesTheOptionsOfTheProgramsHelp) {
    const Program& p = GetParam();
    int status = -1;
    const std::string help = run({p.binary, "--help"}, &status);
    ASSERT_EQ(status, 0) << help;
    const std::string page =
        run({"/usr/bin/gzip", "-dc", KELMTOR_MAN_DIR "/" + std::string(p.name) + ".1.gz"}, &status);
    ASSERT_EQ(status, 0) << page;
    const std::string text = plain(page);

    const std::set<std::string> in_help = options_in(help);
    EXPECT_TRUE(in_help.count("--help")) << help;
    for (const auto& option : in_help)
        EXPECT_TRUE(options_in(text).count(option)) << option << " is not in the page of " << p.name;
    for (const auto& option : options_in(text))
        EXPECT_TRUE(in_help.count(option))
            << option << " is in the page of " << p.name << " but not in its --help";

    // A page man shows: its title, its name line and the options as a section.
    EXPECT_EQ(page.find(".TH "), page.find('\n') + 1) << page.substr(0, 200);
    EXPECT_NE(text.find(std::string(p.name) + " - "), std::string::npos) << "the NAME line";
    EXPECT_NE(page.find(".SH OPTIONS"), std::string::npos);
    EXPECT_NE(page.find(".SH SYNOPSIS"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPage,
                         ::testing::Values(Program{"kelmtor", KELMTOR_BINARY},
                                           Program{"kelmtor-track", KELMTOR_TRACK_BINARY},
                                           Program{"kelmtor-replay", KELMTOR_REPLAY_BINARY}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace kelmtor
