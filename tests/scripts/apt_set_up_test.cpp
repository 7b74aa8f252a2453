// The set-up's use of apt on machines as they come: apt's lists empty (a
// fresh container image), and another package manager holding apt's lock (a
// desktop's automatic updates at boot). apt is pointed at lists and caches of
// the test's own, so the machine's own apt state is never touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace test;
namespace fs = std::filesystem;

struct ScriptRun {
    int status = -1;
    std::string output;  // standard output and error
};

// A bash command line in `dir`, with apt reading the settings of `apt_conf`.
ScriptRun run(const TempDir& dir, const fs::path& apt_conf, const std::string& command) {
    const fs::path out = dir / "output.txt";
    const std::string line = "cd '" + dir.path().string() + "' && APT_CONFIG='" +
                             apt_conf.string() + "' bash -c '" + command + "' >'" + out.string() +
                             "' 2>&1";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out)};
}

// apt settings with empty lists and caches of their own, and no sources at
// all (a refresh then has nothing to fetch).
fs::path empty_apt(const TempDir& dir) {
    for (const char* d : {"apt/lists/partial", "apt/cache/archives/partial", "apt/parts"})
        fs::create_directories(dir / d);
    write_text(dir / "apt/sources.list", "");
    const fs::path conf = dir / "apt/apt.conf";
    write_text(conf, "Dir::State::Lists \"" + (dir / "apt/lists").string() + "/\";\nDir::Cache \"" +
                         (dir / "apt/cache").string() +
                         "/\";\nDir::Cache::pkgcache \"\";\nDir::Cache::srcpkgcache \"\";\n"
                         "Dir::Etc::sourcelist \"" +
                         (dir / "apt/sources.list").string() + "\";\nDir::Etc::sourceparts \"" +
                         (dir / "apt/parts").string() + "\";\n");
    return conf;
}

// A clone of the set-up scripts in `dir`, with or without an OpenCV build in
// its cache.
void clone_scripts(const TempDir& dir, bool with_build) {
    fs::create_directories(dir / "scripts");
    for (const char* script : {"build-opencv.sh", "apt-sources.sh"})
        fs::copy_file(fs::path(KELMTOR_SOURCE_ROOT) / "scripts" / script, dir / "scripts" / script);
    if (!with_build) return;
    const fs::path prefix = dir / ".cache/opencv-linux";
    fs::create_directories(prefix / "lib/cmake/opencv4");
    write_text(prefix / "lib/cmake/opencv4/OpenCVConfig.cmake", "");
    write_text(prefix / "built-from", "4.6.0+dfsg-12 0000000000000000\n");
}

// With apt's lists empty, the OpenCV build in place is kept and said so; with
// none in place and nothing apt could fetch, the set-up says what is missing
// and fails. Neither ends without a word.
TEST(SetUpWithEmptyAptLists, KeepsTheBuildOrSaysWhatIsMissing) {
    if (geteuid() != 0) GTEST_SKIP() << "the set-up refreshes apt's lists as root";
    {
        TempDir dir;
        clone_scripts(dir, true);
        const ScriptRun r = run(dir, empty_apt(dir), "bash scripts/build-opencv.sh");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("apt's lists know no OpenCV; keeping the build of 4.6.0+dfsg-12"),
                  std::string::npos)
            << r.output;
    }
    {
        TempDir dir;
        clone_scripts(dir, false);
        const ScriptRun r = run(dir, empty_apt(dir), "bash scripts/build-opencv.sh");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("apt's lists know no OpenCV; refreshing them"), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("apt knows no libopencv-core-dev even with fresh lists"),
                  std::string::npos)
            << r.output;
    }
}

// Holds apt's lock on its lists (as a package manager at work does, with a
// lock on the lock file) for `seconds`, from a process of its own.
pid_t hold_lists_lock(const fs::path& lists, double seconds) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open((lists / "lock").c_str(), O_RDWR | O_CREAT, 0640);
        flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const char byte = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        [[maybe_unused]] const auto n = write(ready[1], &byte, 1);
        usleep(static_cast<useconds_t>(seconds * 1e6));
        _exit(0);
    }
    char byte = 0;
    const bool held = read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
    close(ready[1]);
    return held ? child : -1;
}

// While another package manager holds the lock, the set-up's apt waits for
// it and says so once, and goes on when it is free; a lock held past the
// waiting time ends it with apt's reason.
TEST(SetUpWhileAnotherPackageManagerRuns, WaitsForTheLockAndSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "the set-up refreshes apt's lists as root";
    TempDir dir;
    const fs::path conf = empty_apt(dir);
    clone_scripts(dir, false);
    const std::string update = "source scripts/apt-sources.sh; apt_get update -qq";

    const pid_t holder = hold_lists_lock(dir / "apt/lists", 5);
    ASSERT_GT(holder, 0);
    const auto start = std::chrono::steady_clock::now();
    const ScriptRun waited = run(dir, conf, "KELMTOR_APT_LOCK_WAIT=60; " + update);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(waited.status, 0) << waited.output;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_NE(waited.output.find("apt: another package manager is at work"), std::string::npos)
        << waited.output;
    EXPECT_NE(waited.output.find("waiting for it, up to 1 min"), std::string::npos)
        << waited.output;
    EXPECT_EQ(waited.output.find("waiting for it", waited.output.find("waiting for it") + 1),
              std::string::npos)
        << "said once: " << waited.output;

    const pid_t stays = hold_lists_lock(dir / "apt/lists", 30);
    ASSERT_GT(stays, 0);
    const ScriptRun gave_up = run(dir, conf, "KELMTOR_APT_LOCK_WAIT=4; " + update);
    kill(stays, SIGKILL);
    waitpid(stays, nullptr, 0);
    EXPECT_NE(gave_up.status, 0) << gave_up.output;
    EXPECT_NE(gave_up.output.find("lock"), std::string::npos) << gave_up.output;
}

}  // namespace
}  // namespace kelmtor
