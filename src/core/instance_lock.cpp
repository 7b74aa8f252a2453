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
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

// The channel's name: a hash (FNV-1a) of the lock file's full path, so that
// each application directory has its own (the lock in the runtime folder
// that stands in for a read-only folder takes it too).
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
    std::snprintf(name, sizeof name, "kelmtor-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

std::string system_error_text(int code) {
    return std::system_category().message(code);
}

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
    : folder_file_(app_dir / "kelmtor.lock"),
      file_(folder_file_),
      channel_name_(channel_name_for(folder_file_)) {}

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
        folder_problem_ = utf8_from_path(file_.parent_path()) + ": " + failure_;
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

// The events live in the session's own namespace ("Local\\"): a start in
// another session (another user, another desktop) never reaches them.
bool InstanceLock::serve_front_requests(const std::string&,
                                        std::function<void(Answer)> on_request,
                                        std::function<void(Answer)>) {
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

std::string InstanceLock::channel_address() const {
    return "Local\\" + channel_name_;
}

// Windows has its hot key: a toggle asks for the front like any later start.
InstanceLock::FrontAnswer InstanceLock::request_front(const std::string&,
                                                      std::chrono::milliseconds timeout,
                                                      Ask) const {
    request_failure_.clear();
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
    if (!answered) request_failure_ = "no answer";
    return {answered ? Front::in_front : Front::unreachable, {}};
}

#else

namespace {

constexpr char kRequest = 'f';    // "f<display>\n": bring the window to the front
constexpr char kToggle = 't';     // "t<display>\n": what the hot key does
constexpr char kInFront = 'k';    // "k": done
constexpr char kElsewhere = 'o';  // "o<display>\n": the holder runs on that display
constexpr std::size_t kMaxMessage = 512;
// Connections that have not sent their request yet: each gets this long, and
// no more of them are kept waiting (the oldest goes first).
constexpr auto kRequestTime = std::chrono::seconds(1);
constexpr std::size_t kMaxWaiting = 16;

std::string errno_text() {
    return system_error_text(errno);
}

// Whether `folder` is a folder (not a link to one) of this user's that no one
// else may enter; `why` says what is wrong with it otherwise.
bool is_private_folder(const fs::path& folder, std::string& why) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        why = utf8_from_path(folder) + ": " + errno_text();
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = utf8_from_path(folder) + " is not a folder";
    } else if (st.st_uid != geteuid()) {
        why = utf8_from_path(folder) + " belongs to another user";
    } else if ((st.st_mode & 077) != 0) {
        why = utf8_from_path(folder) + " is open to other users";
    } else {
        return true;
    }
    return false;
}

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is the user's
// own and closed to others, else "kelmtor-<uid>" in the temporary folder,
// made with mode 0700 if need be. Empty, with `why`, when neither will do.
fs::path private_runtime_folder(std::string& why) {
    std::string problem;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        if (is_private_folder(runtime, problem)) return runtime;
    }
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    const fs::path own = temp / ("kelmtor-" + std::to_string(geteuid()));
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        why = utf8_from_path(own) + ": " + errno_text();
        return {};
    }
    if (!is_private_folder(own, why)) return {};
    return own;
}

// The path of a socket as an address; false when it is too long for one.
bool socket_address(const fs::path& file, sockaddr_un& address, socklen_t& length) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string text = file.string();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
    return true;
}

// Whether the process at the other end of a connected socket runs as this user.
bool peer_is_this_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == geteuid();
}

// A display name as one line of the protocol: no line breaks, not too long.
std::string one_line(const std::string& text) {
    std::string out = text.substr(0, kMaxMessage - 3);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    return out;
}

// A connection of the holder's, closed with the object (once answered or given up).
struct Connection {
    int fd;
    explicit Connection(int f) : fd(f) {}
    ~Connection() { close(fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void say(const std::string& text) const {
        [[maybe_unused]] const auto n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
};

// A later start that has connected and not yet said what it wants.
struct Waiting {
    std::shared_ptr<Connection> connection;
    std::string received;
    std::chrono::steady_clock::time_point deadline;
};

// Holds a descriptor of a lock file; the lock goes with the descriptor.
int open_lock_file(const fs::path& file) {
    // Not inherited by programs this one starts (a browser would otherwise
    // keep the lock after this process has ended). A file that cannot be
    // written (a read-only folder) is locked all the same when it exists.
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        const int first = errno;
        fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) errno = first;
    }
    return fd;
}

}  // namespace

// The serving thread, woken through a pipe, ended and joined with the object.
struct InstanceLock::Channel {
    int listener = -1;
    int wake[2] = {-1, -1};
    fs::path socket_file;
    std::thread server;
    ~Channel() {
        if (server.joinable()) {
            const char byte = 0;
            [[maybe_unused]] const auto n = write(wake[1], &byte, 1);
            server.join();
        }
        if (listener >= 0) {
            close(listener);
            unlink(socket_file.c_str());
        }
        for (int fd : wake)
            if (fd >= 0) close(fd);
    }
};

InstanceLock::InstanceLock(const fs::path& app_dir)
    : folder_file_(app_dir / "kelmtor.lock"),
      file_(folder_file_),
      channel_name_(channel_name_for(folder_file_)) {}

InstanceLock::~InstanceLock() {
    channel_.reset();
    if (handle_ != -1) close(static_cast<int>(handle_));
}

InstanceLock::State InstanceLock::acquire() {
    // A first run of an installed program may find no folder for its files yet.
    std::error_code made;
    fs::create_directories(folder_file_.parent_path(), made);
    file_ = folder_file_;
    int fd = open_lock_file(file_);
    if (fd < 0) {
        // A folder that cannot hold the file (read-only, full): the private
        // runtime folder holds the lock for it, named after it, so that every
        // start of the same folder meets there.
        const std::string reason = errno == ENOENT && made ? made.message() : errno_text();
        folder_problem_ = utf8_from_path(folder_file_.parent_path()) + ": " + reason;
        std::string why;
        const fs::path runtime = private_runtime_folder(why);
        if (runtime.empty()) {
            failure_ = folder_problem_ + "; " + why;
            return State::failed;
        }
        file_ = runtime / (channel_name_ + ".lock");
        fd = open_lock_file(file_);
        if (fd < 0) {
            failure_ = folder_problem_ + "; " + utf8_from_path(file_) + ": " + errno_text();
            return State::failed;
        }
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return State::held_elsewhere;
        failure_ = utf8_from_path(file_) + ": " + system_error_text(error);
        return State::failed;
    }
    handle_ = fd;
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const auto n = write(fd, pid.data(), pid.size());
    }
    return State::acquired;
}

std::string InstanceLock::channel_address() const {
    std::string why;
    const fs::path runtime = private_runtime_folder(why);
    return runtime.empty() ? std::string() : utf8_from_path(runtime / (channel_name_ + ".sock"));
}

bool InstanceLock::serve_front_requests(const std::string& display,
                                        std::function<void(Answer answer)> on_request,
                                        std::function<void(Answer answer)> on_toggle) {
    std::string why;
    const fs::path runtime = private_runtime_folder(why);
    if (runtime.empty()) {
        failure_ = why;
        return false;
    }
    auto channel = std::make_unique<Channel>();
    channel->socket_file = runtime / (channel_name_ + ".sock");
    sockaddr_un address;
    socklen_t length = 0;
    if (!socket_address(channel->socket_file, address, length)) {
        failure_ = utf8_from_path(channel->socket_file) + ": the path is too long for a socket";
        return false;
    }
    if (pipe2(channel->wake, O_CLOEXEC) != 0) {
        failure_ = errno_text();
        return false;
    }
    channel->listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (channel->listener < 0) {
        failure_ = errno_text();
        return false;
    }
    // The holder of the lock owns the name: a socket left there by a holder
    // that ended without tidying up is stale.
    unlink(channel->socket_file.c_str());
    if (bind(channel->listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        chmod(channel->socket_file.c_str(), 0600) != 0 || listen(channel->listener, 16) != 0) {
        failure_ = utf8_from_path(channel->socket_file) + ": " + errno_text();
        close(channel->listener);
        channel->listener = -1;
        return false;
    }
    const std::string own_display = one_line(display);
    channel->server = std::thread([listener = channel->listener, wake = channel->wake[0],
                                   own_display, on_request = std::move(on_request),
                                   on_toggle = std::move(on_toggle)] {
        name_this_thread("instance");
        std::vector<Waiting> waiting;
        std::vector<pollfd> fds;
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            // Those that said nothing in their time are let go.
            std::erase_if(waiting, [now](const Waiting& w) { return w.deadline <= now; });
            fds.assign({{wake, POLLIN, 0}, {listener, POLLIN, 0}});
            for (const auto& w : waiting) fds.push_back({w.connection->fd, POLLIN, 0});
            int timeout = -1;
            for (const auto& w : waiting) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(w.deadline - now).count();
                timeout = timeout < 0 ? static_cast<int>(left)
                                      : std::min(timeout, static_cast<int>(left));
            }
            const int n = poll(fds.data(), fds.size(), timeout);
            if (n < 0 && errno != EINTR) return;
            if (n <= 0) continue;
            if (fds[0].revents) return;  // the holder ends
            std::vector<std::shared_ptr<Connection> > done;
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                Waiting& w = waiting[i - 2];
                char buffer[kMaxMessage];
                const auto got = recv(w.connection->fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got <= 0) {
                    if (got == 0 || (errno != EAGAIN && errno != EINTR)) w.deadline = {};
                    continue;
                }
                w.received.append(buffer, static_cast<std::size_t>(got));
                const auto end = w.received.find('\n');
                if (end == std::string::npos) {
                    if (w.received.size() >= kMaxMessage) w.deadline = {};
                    continue;
                }
                if (w.received[0] == kRequest || w.received[0] == kToggle) {
                    const std::string display = w.received.substr(1, end - 1);
                    const auto& act =
                        w.received[0] == kToggle && on_toggle ? on_toggle : on_request;
                    if (display == own_display) {
                        act([c = w.connection] { c->say(std::string(1, kInFront)); });
                    } else {
                        w.connection->say(std::string(1, kElsewhere) + own_display + "\n");
                    }
                }
                w.deadline = {};  // answered, or to be answered by the window
            }
            if (fds[1].revents & POLLIN) {
                for (;;) {
                    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd < 0) break;
                    auto connection = std::make_shared<Connection>(fd);
                    // Only the user who runs this program may ask it anything.
                    if (!peer_is_this_user(fd)) continue;
                    if (waiting.size() >= kMaxWaiting) waiting.erase(waiting.begin());
                    waiting.push_back({std::move(connection),
                                       {},
                                       std::chrono::steady_clock::now() + kRequestTime});
                }
            }
        }
    });
    channel_ = std::move(channel);
    return true;
}

InstanceLock::FrontAnswer InstanceLock::request_front(const std::string& display,
                                                      std::chrono::milliseconds timeout,
                                                      Ask ask) const {
    request_failure_.clear();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string why;
    const fs::path runtime = private_runtime_folder(why);
    if (runtime.empty()) {
        request_failure_ = why;
        return {};
    }
    sockaddr_un address;
    socklen_t length = 0;
    if (!socket_address(runtime / (channel_name_ + ".sock"), address, length)) {
        request_failure_ = "the socket's path is too long";
        return {};
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        request_failure_ = errno_text();
        return {};
    }
    const Connection connection(fd);
    const auto ms = timeout.count();
    timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        request_failure_ = errno_text();
        return {};
    }
    // Only a holder that runs as this user is believed.
    if (!peer_is_this_user(fd)) {
        request_failure_ = "the channel is held by another user";
        return {};
    }
    const std::string request =
        std::string(1, ask == Ask::toggle ? kToggle : kRequest) + one_line(display) + "\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        request_failure_ = errno_text();
        return {};
    }
    std::string answer;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buffer[kMaxMessage];
        const auto got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(got));
        if (answer[0] == kInFront) return {Front::in_front, {}};
        if (answer[0] != kElsewhere || answer.size() > kMaxMessage) break;
        if (const auto end = answer.find('\n'); end != std::string::npos)
            return {Front::other_display, answer.substr(1, end - 1)};
    }
    request_failure_ = "no answer";
    return {};
}

#endif

}  // namespace kelmtor
