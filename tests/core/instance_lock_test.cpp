// One holder per application directory, freed by the system when the holder's
// process ends however it ends; a later start reaches the holder and hears
// back only when it answers.
#include "core/instance_lock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace std::chrono_literals;
using State = InstanceLock::State;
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

TEST(InstanceLock, AFolderThatCannotHoldTheFileFails) {
    TempDir dir;
    test::write_text(dir / "file", "");
    InstanceLock lock(dir / "file");
    EXPECT_EQ(lock.acquire(), State::failed);
    EXPECT_FALSE(lock.failure().empty());
}

// A request reaches the holder of the same folder only; the later start hears
// back when the holder answers, and gives up after its time when it does not.
TEST(InstanceLock, AFrontRequestIsAnsweredByTheHolder) {
    TempDir dir, other;
    InstanceLock holder(dir.path());
    ASSERT_EQ(holder.acquire(), State::acquired);
    InstanceLock later(dir.path());
    EXPECT_FALSE(later.request_front(200ms)) << "nobody serves yet";

    enum Holder { answers, busy, drops };
    std::atomic<Holder> holder_does{answers};
    std::atomic<int> requests{0};
    std::vector<InstanceLock::Answer> kept;  // by a holder busy with something else
    ASSERT_TRUE(holder.serve_front_requests([&](InstanceLock::Answer answer) {
        ++requests;
        if (holder_does == answers) {
            std::thread(answer).detach();  // from another thread, as a window does
        } else if (holder_does == busy) {
            kept.push_back(answer);
        }
    }));
    EXPECT_TRUE(later.request_front(5s));
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(InstanceLock(other.path()).request_front(200ms));
    EXPECT_EQ(requests, 1);

    holder_does = busy;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(later.request_front(300ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(requests, 2);
    // A request the holder drops is a refusal at once.
    holder_does = drops;
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(later.request_front(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - again, 2s);
}

// Once the holder is gone, nobody answers and its channel is free again.
TEST(InstanceLock, TheChannelEndsWithTheHolder) {
    TempDir dir;
    {
        InstanceLock holder(dir.path());
        ASSERT_EQ(holder.acquire(), State::acquired);
        ASSERT_TRUE(holder.serve_front_requests([](InstanceLock::Answer answer) { answer(); }));
        EXPECT_TRUE(InstanceLock(dir.path()).request_front(5s));
    }
    EXPECT_FALSE(InstanceLock(dir.path()).request_front(200ms));
    InstanceLock next(dir.path());
    ASSERT_EQ(next.acquire(), State::acquired);
    EXPECT_TRUE(next.serve_front_requests([](InstanceLock::Answer answer) { answer(); }))
        << next.failure();
    EXPECT_TRUE(InstanceLock(dir.path()).request_front(5s));
}

}  // namespace
}  // namespace kelmtor
