// The source entries the Windows dependencies' build adds on a machine without
// any: derived from the machine's own apt sources (one-line lists and deb822
// files), and read back by apt itself, which must find a source index for
// every archive the machine installs from and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace test;
namespace fs = std::filesystem;

struct Case {
    const char* name;
    std::string sources_list;                                // /etc/apt/sources.list
    std::vector<std::pair<std::string, std::string>> parts;  // /etc/apt/sources.list.d
    // What apt reads from the written file: "site suite component" per
    // source index, sorted.
    std::vector<std::string> source_indexes;
    std::vector<std::string> written;  // lines the file must hold
    std::vector<std::string> absent;   // and must not
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

const char* kOwnFile = "kelmtor-deb-src.sources";

// The archives of the cases are written "@name@": at run time each becomes a
// folder named after it on the first archive of this machine's own apt
// sources, so every address the test hands to apt is one the machine uses.
std::string machine_archive() {
    std::vector<fs::path> files = {"/etc/apt/sources.list"};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/etc/apt/sources.list.d", ec))
        files.push_back(entry.path());
    const std::regex uri(R"((?:^URIs:\s*|^deb\s+(?:\[[^\]]*\]\s+)?)([a-z+]+://[^/\s]+))");
    for (const auto& file : files) {
        std::istringstream lines(read_text(file));
        std::smatch m;
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, m, uri)) return m[1];
    }
    return {};
}

std::string localized(std::string text, const std::string& archive) {
    static const std::regex token("@([a-z]+)@");
    return std::regex_replace(text, token, archive + "/$1");
}

std::vector<std::string> localized(std::vector<std::string> texts, const std::string& archive) {
    for (auto& text : texts) text = localized(text, archive);
    return texts;
}

const std::vector<Case> kCases = {
    {"Deb822AsOnAFreshMachine",
     "",
     {{"debian.sources",
       "Types: deb\n"
       "# @snapshot@/archive/debian/20250520T000000Z\n"
       "URIs: @mirror@/debian\n"
       "Suites: bookworm bookworm-updates\n"
       "Components: main\n"
       "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
       "\n"
       "Types: deb\n"
       "URIs: @mirror@/debian-security\n"
       "Suites: bookworm-security\n"
       "Components: main\n"
       "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"}},
     {"@mirror@/debian bookworm main", "@mirror@/debian bookworm-updates main",
      "@mirror@/debian-security bookworm-security main"},
     {"Types: deb-src", "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"},
     {"@snapshot@"}},
    {"OneLineListWithOptionsAndComments",
     "# the main archive\n"
     "deb [arch=amd64,i386 signed-by=/usr/share/keyrings/mirror.gpg] "
     "@mirror@/debian bookworm main contrib # and contrib\n"
     "# deb-src @mirror@/debian bookworm main\n"
     "\n"
     "deb [ trusted=yes ] @flat@/repo ./\n",
     {},
     {"@flat@/repo ./ ", "@mirror@/debian bookworm contrib", "@mirror@/debian bookworm main"},
     {"Signed-By: /usr/share/keyrings/mirror.gpg", "Trusted: yes"},
     {"amd64", "Architectures", "# and contrib"}},
    {"ListsAndSourcesInThePartsFolderTogether",
     "",
     {{"mirror.list", "deb @mirror@/debian bookworm main\n"},
      {"extra.sources",
       "Types: deb\n"
       "URIs: @snapshot@/archive/debian/20250520T000000Z\n"
       "Suites: bookworm\n"
       "  bookworm-updates\n"
       "Components: main non-free-firmware\n"
       "Check-Valid-Until: no\n"
       "Signed-By:\n"
       " -----BEGIN PGP PUBLIC KEY BLOCK-----\n"
       " .\n"
       " mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw\n"
       " -----END PGP PUBLIC KEY BLOCK-----\n"}},
     {"@mirror@/debian bookworm main", "@snapshot@/archive/debian/20250520T000000Z bookworm main",
      "@snapshot@/archive/debian/20250520T000000Z bookworm non-free-firmware",
      "@snapshot@/archive/debian/20250520T000000Z bookworm-updates main",
      "@snapshot@/archive/debian/20250520T000000Z bookworm-updates "
      "non-free-firmware"},
     {"Check-Valid-Until: no", " mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw"},
     {}},
    // Entries with their source twin already, disabled entries, files apt
    // does not read, and an earlier file of this build: nothing to add.
    {"NothingMissing",
     "deb @both@/debian bookworm main\n"
     "deb-src @both@/debian bookworm main\n",
     {{"both.sources",
       "Types: deb deb-src\nURIs: @twin@/debian\nSuites: bookworm\nComponents: "
       "main\n"},
      {"off.sources",
       "Enabled: no\nTypes: deb\nURIs: @off@/debian\nSuites: bookworm\n"
       "Components: main\n"},
      {"saved.list.save", "deb @saved@/debian bookworm main\n"},
      {"farm.sources.disabled",
       "Types: deb\nURIs: @farm@/debian\nSuites: bookworm\nComponents: main\n"},
      {kOwnFile, "Types: deb\nURIs: @own@/debian\nSuites: bookworm\nComponents: main\n"}},
     {},
     {},
     {"Types"}},
};

class AptSourceEntries : public ::testing::TestWithParam<Case> {};

// Runs a shell command made of these pieces; paths come quoted.
int run(std::initializer_list<std::variant<const char*, fs::path>> pieces) {
    std::ostringstream command;
    for (const auto& piece : pieces) {
        if (const auto* p = std::get_if<fs::path>(&piece)) {
            command << '\'' << p->string() << '\'';
        } else {
            command << std::get<const char*>(piece);
        }
    }
    return std::system(command.str().c_str());
}

TEST_P(AptSourceEntries, AreTheDebEntriesAsSourcesAndAptReadsThem) {
    const std::string archive = machine_archive();
    if (archive.empty()) GTEST_SKIP() << "this machine lists no apt archive";
    Case c = GetParam();
    c.sources_list = localized(c.sources_list, archive);
    for (auto& part : c.parts) part.second = localized(part.second, archive);
    c.source_indexes = localized(c.source_indexes, archive);
    std::sort(c.source_indexes.begin(), c.source_indexes.end());
    c.written = localized(c.written, archive);
    c.absent = localized(c.absent, archive);
    TempDir dir;
    fs::create_directories(dir / "parts");
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "lists");
    write_text(dir / "sources.list", c.sources_list);
    for (const auto& [name, text] : c.parts) write_text(dir / "parts" / name, text);

    const fs::path written = dir / "out" / kOwnFile;
    ASSERT_EQ(run({"bash -c 'source \"$0\"; deb_src_entries \"$1\" \"$2\"' ",
                   fs::path(KELMTOR_SOURCE_ROOT "/scripts/apt-sources.sh"), " ",
                   dir / "sources.list", " ", dir / "parts", " >", written}),
              0);
    const std::string text = read_text(written);
    for (const auto& line : c.written) EXPECT_NE(text.find(line), std::string::npos) << line;
    for (const auto& word : c.absent) EXPECT_EQ(text.find(word), std::string::npos) << word;

    // apt's own reading of the file: its source indexes and nothing else.
    const fs::path targets = dir / "targets.txt";
    ASSERT_EQ(run({"apt-get -o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts=",
                   dir / "out", " -o Dir::State::lists=", dir / "lists",
                   " indextargets --no-release-info --format "
                   "'$(TARGET_OF) $(SITE) $(RELEASE) $(COMPONENT)' >",
                   targets, " 2>&1"}),
              0)
        << read_text(targets);
    std::vector<std::string> indexes;
    std::istringstream lines(read_text(targets));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        ASSERT_EQ(line.rfind("deb-src ", 0), 0u) << line;
        // A flat repository has no component.
        const auto none = line.find("$(COMPONENT)");
        if (none != std::string::npos) line.erase(none);
        indexes.push_back(line.substr(8));
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    EXPECT_EQ(indexes, c.source_indexes) << text;
}

INSTANTIATE_TEST_SUITE_P(Scripts, AptSourceEntries, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelmtor
