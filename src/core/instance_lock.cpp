#include "core/instance_lock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "core/paths.h"
#include "core/thread_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#endif

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

// The channel's name: a hash (FNV-1a) of the lock file's full path, so that
// each application directory has its own.
std::string channel_name_for(const fs::path& file) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(file, ec);
    if (ec) full = fs::absolute(file, ec);
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : utf8_from_path(full)) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "kelmtor-front-%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

std::string system_error_text(int code) {
    return std::system_category().message(code);
}

#ifndef _WIN32

constexpr char kRequest = 'f';
constexpr char kAnswer = 'k';

// An address in Linux's abstract socket namespace: nothing on the disk, gone
// with the process that bound it.
socklen_t abstract_address(const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool readable_within(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, static_cast<int>(timeout.count()));
        if (n < 0 && errno == EINTR) continue;
        return n == 1 && (p.revents & POLLIN);
    }
}

#endif

}  // namespace

#ifdef _WIN32

// The serving thread, ended and joined with the object.
struct InstanceLock::Channel {
    HANDLE request = nullptr;
    std::shared_ptr<void> answer;  // outlives the channel in answers not given yet
    std::atomic<bool> stopped{false};
    std::thread server;
    ~Channel() {
        stopped = true;
        if (server.joinable()) {
            SetEvent(request);
            server.join();
        }
        if (request) CloseHandle(request);
    }
};

namespace {
std::wstring event_name(const std::string& channel, const char* part) {
    const std::string name = "Local\\" + channel + part;
    return std::wstring(name.begin(), name.end());
}
}  // namespace

InstanceLock::InstanceLock(const fs::path& app_dir)
    : file_(app_dir / "kelmtor.lock"), channel_name_(channel_name_for(file_)) {}

InstanceLock::~InstanceLock() {
    channel_.reset();
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

InstanceLock::State InstanceLock::acquire() {
    // A first run of an installed program may find no folder for its files yet.
    std::error_code made;
    fs::create_directories(file_.parent_path(), made);
    // Sharing read and write lets later starts open the file; the lock on its
    // first byte is what they cannot take.
    const HANDLE file = CreateFileW(file_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure_ = system_error_text(static_cast<int>(GetLastError()));
        return State::failed;
    }
    OVERLAPPED at_start{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at_start)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION) return State::held_elsewhere;
        failure_ = system_error_text(static_cast<int>(error));
        return State::failed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    SetEndOfFile(file);
    return State::acquired;
}

bool InstanceLock::serve_front_requests(std::function<void(Answer)> on_request) {
    auto channel = std::make_unique<Channel>();
    channel->request = CreateEventW(nullptr, FALSE, FALSE, event_name(channel_name_, "").c_str());
    const HANDLE answer =
        CreateEventW(nullptr, FALSE, FALSE, event_name(channel_name_, "-answer").c_str());
    if (answer) channel->answer = std::shared_ptr<void>(answer, CloseHandle);
    if (!channel->request || !answer) {
        failure_ = system_error_text(static_cast<int>(GetLastError()));
        return false;
    }
    channel->server = std::thread([c = channel.get(), on_request = std::move(on_request)] {
        name_this_thread("instance");
        while (WaitForSingleObject(c->request, INFINITE) == WAIT_OBJECT_0 && !c->stopped) {
            on_request([answer = c->answer] { SetEvent(answer.get()); });
        }
    });
    channel_ = std::move(channel);
    return true;
}

bool InstanceLock::request_front(std::chrono::milliseconds timeout) const {
    const HANDLE request =
        OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name(channel_name_, "").c_str());
    const HANDLE answer =
        OpenEventW(SYNCHRONIZE, FALSE, event_name(channel_name_, "-answer").c_str());
    bool answered = false;
    if (request && answer) {
        // The holder may take the foreground from this process, which the
        // user has just started.
        AllowSetForegroundWindow(ASFW_ANY);
        answered =
            SetEvent(request) &&
            WaitForSingleObject(answer, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
    }
    if (request) CloseHandle(request);
    if (answer) CloseHandle(answer);
    return answered;
}

#else

// The serving thread, ended and joined with the object.
struct InstanceLock::Channel {
    int listener = -1;
    std::thread server;
    ~Channel() {
        if (listener < 0) return;
        shutdown(listener, SHUT_RDWR);  // wakes the server's wait for a connection
        if (server.joinable()) server.join();
        close(listener);
    }
};

namespace {

// A connection between a later start and the holder; closed with the object
// (on the holder's side once answered or given up).
struct Connection {
    int fd;
    explicit Connection(int f) : fd(f) {}
    ~Connection() { close(fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void answer() const { [[maybe_unused]] const auto n = send(fd, &kAnswer, 1, MSG_NOSIGNAL); }
};

}  // namespace

InstanceLock::InstanceLock(const fs::path& app_dir)
    : file_(app_dir / "kelmtor.lock"), channel_name_(channel_name_for(file_)) {}

InstanceLock::~InstanceLock() {
    channel_.reset();
    if (handle_ != -1) close(static_cast<int>(handle_));
}

InstanceLock::State InstanceLock::acquire() {
    // A first run of an installed program may find no folder for its files yet.
    std::error_code made;
    fs::create_directories(file_.parent_path(), made);
    // Not inherited by programs this one starts (a browser would otherwise
    // keep the lock after this process has ended).
    const int fd = open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure_ = system_error_text(errno);
        return State::failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return State::held_elsewhere;
        failure_ = system_error_text(error);
        return State::failed;
    }
    handle_ = fd;
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const auto n = write(fd, pid.data(), pid.size());
    }
    return State::acquired;
}

bool InstanceLock::serve_front_requests(std::function<void(Answer)> on_request) {
    auto channel = std::make_unique<Channel>();
    channel->listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t length = abstract_address(channel_name_, address);
    if (channel->listener < 0 ||
        bind(channel->listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(channel->listener, 4) != 0) {
        failure_ = system_error_text(errno);
        return false;
    }
    channel->server =
        std::thread([listener = channel->listener, on_request = std::move(on_request)] {
            name_this_thread("instance");
            for (;;) {
                const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    return;  // shut down
                }
                auto requester = std::make_shared<Connection>(fd);
                char byte = 0;
                if (readable_within(fd, std::chrono::seconds(1)) && recv(fd, &byte, 1, 0) == 1 &&
                    byte == kRequest) {
                    on_request([requester] { requester->answer(); });
                }
            }
        });
    channel_ = std::move(channel);
    return true;
}

bool InstanceLock::request_front(std::chrono::milliseconds timeout) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const Connection connection(fd);
    sockaddr_un address;
    const socklen_t length = abstract_address(channel_name_, address);
    char byte = 0;
    return connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
           send(fd, &kRequest, 1, MSG_NOSIGNAL) == 1 && readable_within(fd, timeout) &&
           recv(fd, &byte, 1, 0) == 1 && byte == kAnswer;
}

#endif

}  // namespace kelmtor
