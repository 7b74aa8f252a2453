// One holder per application directory, freed by the system when the holder's
// process ends however it ends; a later start reaches the holder and hears
// back only when it answers.
#include "core/instance_lock.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace std::chrono_literals;
using State = InstanceLock::State;
using Front = InstanceLock::Front;
using test::OrdinaryUser;
using test::TempDir;

TEST(InstanceLock, OneHolderPerFolderUntilItLetsGo) {
    TempDir dir, other;
    {
        InstanceLock first(dir.path());
        ASSERT_EQ(first.acquire(), State::acquired) << first.failure();
        EXPECT_EQ(first.file(), dir / "kelmtor.lock");
        EXPECT_EQ(test::read_text(first.file()), std::to_string(getpid()) + "\n");
        InstanceLock second(dir.path());
        EXPECT_EQ(second.acquire(), State::held_elsewhere);
        InstanceLock elsewhere(other.path());
        EXPECT_EQ(elsewhere.acquire(), State::acquired);
    }
    InstanceLock after(dir.path());
    EXPECT_EQ(after.acquire(), State::acquired);
}

// A holder killed outright leaves the file behind but not the lock.
TEST(InstanceLock, AKilledHoldersLockIsFreeAgain) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        InstanceLock lock(dir.path());
        const char byte = lock.acquire() == State::acquired ? 'y' : 'n';
        [[maybe_unused]] const auto n = write(ready[1], &byte, 1);
        for (;;) pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    InstanceLock mine(dir.path());
    EXPECT_EQ(mine.acquire(), State::held_elsewhere);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "kelmtor.lock"));
    EXPECT_EQ(mine.acquire(), State::acquired);
    close(ready[0]);
    close(ready[1]);
}

// A request reaches the holder of the same folder only; the later start hears
// back when the holder answers, and gives up after its time when it does not.
TEST(InstanceLock, AFrontRequestIsAnsweredByTheHolder) {
    TempDir dir, other;
    InstanceLock holder(dir.path());
    ASSERT_EQ(holder.acquire(), State::acquired);
    InstanceLock later(dir.path());
    EXPECT_EQ(later.request_front(":0", 200ms).outcome, Front::unreachable) << "nobody serves yet";

    enum Holder { answers, busy, drops };
    std::atomic<Holder> holder_does{answers};
    std::atomic<int> requests{0};
    std::vector<InstanceLock::Answer> kept;  // by a holder busy with something else
    ASSERT_TRUE(holder.serve_front_requests(":0", [&](InstanceLock::Answer answer) {
        ++requests;
        if (holder_does == answers) {
            std::thread(answer).detach();  // from another thread, as a window does
        } else if (holder_does == busy) {
            kept.push_back(answer);
        }
    })) << holder.failure();
    EXPECT_EQ(later.request_front(":0", 5s).outcome, Front::in_front);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(InstanceLock(other.path()).request_front(":0", 200ms).outcome, Front::unreachable);
    EXPECT_EQ(requests, 1);

    holder_does = busy;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(later.request_front(":0", 300ms).outcome, Front::unreachable);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(requests, 2);
    // A request the holder drops is a refusal at once.
    holder_does = drops;
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(later.request_front(":0", 5s).outcome, Front::unreachable);
    EXPECT_LT(std::chrono::steady_clock::now() - again, 2s);
}

// `kelmtor --toggle` asks for what the hot key does; a holder without a
// toggle of its own brings its window to the front as for any later start.
TEST(InstanceLock, AToggleReachesTheHoldersToggle) {
    TempDir dir;
    InstanceLock holder(dir.path());
    ASSERT_EQ(holder.acquire(), State::acquired);
    std::atomic<int> fronts{0}, toggles{0};
    ASSERT_TRUE(holder.serve_front_requests(
        ":0",
        [&](InstanceLock::Answer answer) {
            ++fronts;
            answer();
        },
        [&](InstanceLock::Answer answer) {
            ++toggles;
            answer();
        }));
    InstanceLock later(dir.path());
    EXPECT_EQ(later.request_front(":0", 5s, InstanceLock::Ask::toggle).outcome, Front::in_front);
    EXPECT_EQ(later.request_front(":0", 5s, InstanceLock::Ask::toggle).outcome, Front::in_front);
    EXPECT_EQ(later.request_front(":0", 5s).outcome, Front::in_front);
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(fronts, 1);

    TempDir plain_dir;
    InstanceLock plain(plain_dir.path());
    ASSERT_EQ(plain.acquire(), State::acquired);
    ASSERT_TRUE(plain.serve_front_requests(":0", [&](InstanceLock::Answer answer) {
        ++fronts;
        answer();
    }));
    EXPECT_EQ(InstanceLock(plain_dir.path()).request_front(":0", 5s, InstanceLock::Ask::toggle).outcome,
              Front::in_front);
    EXPECT_EQ(fronts, 2);
}

// A start on another display is told where the running one is, and the
// running one's window stays where it is.
TEST(InstanceLock, AStartOnAnotherDisplayHearsWhereTheHolderRuns) {
    TempDir dir;
    InstanceLock holder(dir.path());
    ASSERT_EQ(holder.acquire(), State::acquired);
    std::atomic<int> requests{0};
    ASSERT_TRUE(holder.serve_front_requests(":5", [&](InstanceLock::Answer answer) {
        ++requests;
        answer();
    }));
    const auto elsewhere = InstanceLock(dir.path()).request_front(":6", 5s);
    EXPECT_EQ(elsewhere.outcome, Front::other_display);
    EXPECT_EQ(elsewhere.display, ":5");
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(InstanceLock(dir.path()).request_front(":5", 5s).outcome, Front::in_front);
    EXPECT_EQ(requests, 1);
}

// Connections that never say anything are let go after their time and never
// keep a later start waiting behind them.
TEST(InstanceLock, IdleConnectionsDoNotHoldUpALaterStart) {
    TempDir dir;
    InstanceLock holder(dir.path());
    ASSERT_EQ(holder.acquire(), State::acquired);
    ASSERT_TRUE(holder.serve_front_requests(":0", [](InstanceLock::Answer answer) { answer(); }));
    std::vector<int> idle;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = holder.channel_address();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    for (int i = 0; i < 40; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(InstanceLock(dir.path()).request_front(":0", 3s).outcome, Front::in_front);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The holder hangs up on every idle one.
    for (int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 5000), 1);
        char byte = 0;
        EXPECT_EQ(recv(fd, &byte, 1, 0), 0);
        close(fd);
    }
}

// Once the holder is gone, nobody answers and its channel is free again.
TEST(InstanceLock, TheChannelEndsWithTheHolder) {
    TempDir dir;
    {
        InstanceLock holder(dir.path());
        ASSERT_EQ(holder.acquire(), State::acquired);
        ASSERT_TRUE(
            holder.serve_front_requests(":0", [](InstanceLock::Answer answer) { answer(); }));
        EXPECT_EQ(InstanceLock(dir.path()).request_front(":0", 5s).outcome, Front::in_front);
    }
    EXPECT_EQ(InstanceLock(dir.path()).request_front(":0", 200ms).outcome, Front::unreachable);
    InstanceLock next(dir.path());
    ASSERT_EQ(next.acquire(), State::acquired);
    EXPECT_TRUE(next.serve_front_requests(":0", [](InstanceLock::Answer answer) { answer(); }))
        << next.failure();
    EXPECT_EQ(InstanceLock(dir.path()).request_front(":0", 5s).outcome, Front::in_front);
}

// ---- another user ----

// A child process killed and reaped when the test leaves, however it leaves.
struct Reaped {
    pid_t pid;
    ~Reaped() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// What another user on the same machine tries against a holder's channel:
// taking its name before the holder starts, asking it to come to the front,
// and keeping it busy with connections that say nothing. None of it reaches
// the holder, and the holder's own later start is answered as ever.
TEST(InstanceLock, AnotherUserCanNeitherTakeNorReachTheChannel) {
    OrdinaryUser owner, other;
    if (!owner.ok() || !other.ok()) GTEST_SKIP() << "only root can make users for this test";
    const auto folder = owner.home() / ".config" / "kelmtor";

    // The other user first: takes whatever name it can for that folder and
    // answers everything, from a process that stays.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t squatter = fork();
    if (squatter == 0) {
        if (!other.become()) _exit(1);
        InstanceLock squat(folder);
        const bool serving = squat.serve_front_requests(":0", [](InstanceLock::Answer a) { a(); });
        const char byte = serving ? 'y' : 'n';
        [[maybe_unused]] const auto n = write(ready[1], &byte, 1);
        for (;;) pause();
    }
    const Reaped squatting{squatter};
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);

    // The owner's running program: holds the folder and serves, tells where
    // its channel is, and at the end how often it was asked.
    int path_pipe[2], ask_pipe[2];
    ASSERT_EQ(pipe(path_pipe), 0);
    ASSERT_EQ(pipe(ask_pipe), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        if (!owner.become()) _exit(1);
        std::filesystem::create_directories(folder);
        InstanceLock lock(folder);
        std::atomic<int> requests{0};
        const bool serving = lock.acquire() == State::acquired &&
                             lock.serve_front_requests(":0", [&](InstanceLock::Answer answer) {
                                 ++requests;
                                 answer();
                             });
        const std::string path = serving ? lock.channel_address() + "\n" : "\n";
        [[maybe_unused]] const auto n = write(path_pipe[1], path.data(), path.size());
        char go = 0;
        [[maybe_unused]] const auto m = read(ask_pipe[0], &go, 1);
        const char count = static_cast<char>('0' + requests);
        [[maybe_unused]] const auto k = write(path_pipe[1], &count, 1);
        _exit(0);
    }
    const Reaped holding{holder};
    std::string path;
    for (char c = 0; read(path_pipe[0], &c, 1) == 1 && c != '\n';) path += c;
    ASSERT_FALSE(path.empty()) << "the owner's program could not hold the folder and serve";

    // The other user knows the path and tries it, and asks as a later start
    // of that folder would (which reaches only its own squatter).
    const int knocked = other.run([&] {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(),
                    std::min(path.size(), sizeof address.sun_path - 1));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool reached =
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        InstanceLock(folder).request_front(":0", 500ms);
        return reached ? 1 : 0;
    });
    EXPECT_EQ(knocked, 0) << "another user connected to the channel";
    // The owner's own second start reaches the owner's program.
    EXPECT_EQ(owner.run([&] {
        return InstanceLock(folder).request_front(":0", 3s).outcome == Front::in_front ? 0 : 1;
    }),
              0);
    const char go = 1;
    ASSERT_EQ(write(ask_pipe[1], &go, 1), 1);
    char count = 0;
    ASSERT_EQ(read(path_pipe[0], &count, 1), 1);
    EXPECT_EQ(count, '1') << "the owner's program was asked only by the owner's start";
    for (int fd : {path_pipe[0], path_pipe[1], ask_pipe[0], ask_pipe[1]}) close(fd);
}

// ---- a folder that cannot hold the lock file ----

struct Unwritable {
    const char* name;
    bool lock_file_there;  // from an earlier run, itself read-only
    bool folder_is_a_file;
    bool no_runtime_folder;  // nor a temporary folder to make one in
    State state;
    bool in_the_folder;  // the lock file in use is the folder's own
};

std::ostream& operator<<(std::ostream& out, const Unwritable& c) {
    return out << c.name;
}

class AnUnwritableFolder : public ::testing::TestWithParam<Unwritable> {};

// A settings folder that cannot be written (a read-only home) is still
// locked: by its own lock file when one is there, else by one in the user's
// private runtime folder; a second holder is refused either way, and the
// program learns why the folder would not do.
TEST_P(AnUnwritableFolder, IsStillLockedOnce) {
    const Unwritable& c = GetParam();
    OrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "only root can make users for this test";
    const auto folder = user.home() / ".config" / "kelmtor";
    std::filesystem::create_directories(folder.parent_path());
    if (c.folder_is_a_file) {
        test::write_text(folder, "");
    } else {
        std::filesystem::create_directories(folder);
        if (c.lock_file_there) test::write_text(folder / "kelmtor.lock", "1\n");
    }
    const auto temp = user.home() / "tmp";
    std::filesystem::create_directories(temp);
    user.give(user.home());
    if (c.lock_file_there) chmod((folder / "kelmtor.lock").c_str(), 0444);
    if (!c.folder_is_a_file) chmod(folder.c_str(), 0555);
    chmod(temp.c_str(), 0555);
    const int said = user.run([&] {
        if (c.no_runtime_folder) {
            unsetenv("XDG_RUNTIME_DIR");
            setenv("TMPDIR", temp.c_str(), 1);
        }
        InstanceLock first(folder);
        const State state = first.acquire();
        if (state != c.state) return 1;
        if (state == State::failed) return first.failure().empty() ? 2 : 0;
        if ((first.file() == folder / "kelmtor.lock") != c.in_the_folder) return 3;
        if (first.folder_problem().empty() == !c.in_the_folder) return 4;
        if (InstanceLock(folder).acquire() != State::held_elsewhere) return 5;
        return 0;
    });
    EXPECT_EQ(said, 0) << "1: not the state expected; 2: no reason; 3: the lock file in the "
                          "wrong place; 4: wrong word of the folder; 5: a second holder";
}

INSTANTIATE_TEST_SUITE_P(
    InstanceLock, AnUnwritableFolder,
    ::testing::Values(
        Unwritable{"ReadOnlyWithoutTheFile", false, false, false, State::acquired, false},
        Unwritable{"ReadOnlyWithTheFile", true, false, false, State::acquired, true},
        Unwritable{"AFileInItsPlace", false, true, false, State::acquired, false},
        Unwritable{"NoRuntimeFolderEither", false, false, true, State::failed, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelmtor
