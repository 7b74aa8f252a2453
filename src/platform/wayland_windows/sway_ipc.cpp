/*
 * Talks to sway over its Unix socket, one request and one reply at a time. connect opens the
 * socket and tests the peer with a version query; command, tree and workspaces then go through
 * ask, which frames the request and reads back a reply of the same type. A failed or mismatched
 * exchange closes the socket, and later requests return empty at once, since nothing here
 * reconnects. There is no lock, so callers must keep requests from overlapping.
 */
#include "platform/wayland_windows/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kelmtor {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kRunCommand = 0, kGetWorkspaces = 1, kGetTree = 4, kGetVersion = 7;
// This limits each wait for more data, not the whole reply, which may take longer if it arrives in
// pieces.
constexpr int kTimeoutMs = 500;
constexpr std::uint32_t kMaxReply = 64u << 20;

bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool receive_all(int fd, char* data, std::size_t size) {
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::unique_ptr<SwayIpc> SwayIpc::connect(const std::string& socket_path) {
    sockaddr_un address{};
    if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path) return nullptr;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return nullptr;
    }
    auto ipc = std::unique_ptr<SwayIpc>(new SwayIpc(fd));
    // ipc already owns the descriptor, so the early return below closes it through the destructor.
    const auto version = ipc->ask(kGetVersion, "");
    if (!version || version->find("\"major\"") == std::string::npos) return nullptr;
    return ipc;
}

SwayIpc::~SwayIpc() {
    if (fd_ >= 0) close(fd_);
}

std::optional<std::string> SwayIpc::ask(std::uint32_t type, const std::string& payload) {
    if (fd_ < 0) return std::nullopt;
    std::string message(kMagic, sizeof kMagic);
    // Length and type go out in the machine's own byte order; with an empty payload the message is
    // 6 + 4 + 4 = 14 bytes.
    const auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    message += payload;
    char header[sizeof kMagic + 8];
    if (!send_all(fd_, message.data(), message.size()) || !receive_all(fd_, header, sizeof header) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        // A connection out of step is no use any more.
        close(fd_);
        fd_ = -1;
        return std::nullopt;
    }
    std::uint32_t reply_length = 0, reply_type = 0;
    std::memcpy(&reply_length, header + sizeof kMagic, 4);
    std::memcpy(&reply_type, header + sizeof kMagic + 4, 4);
    // The length comes from the peer, so it is checked against the 64 MiB limit before it sizes
    // the buffer.
    std::string reply(reply_length <= kMaxReply ? reply_length : 0, '\0');
    if (reply_length > kMaxReply || reply_type != type ||
        !receive_all(fd_, reply.data(), reply.size())) {
        close(fd_);
        fd_ = -1;
        return std::nullopt;
    }
    return reply;
}

bool SwayIpc::command(const std::string& commands) {
    // The reply is searched as text, in both spacings: one failed command among several makes the
    // result false, and so does a reply without any "success".
    const auto reply = ask(kRunCommand, commands);
    return reply && reply->find("\"success\": false") == std::string::npos &&
           reply->find("\"success\":false") == std::string::npos &&
           reply->find("\"success\"") != std::string::npos;
}

std::optional<std::string> SwayIpc::tree() {
    return ask(kGetTree, "");
}

std::optional<std::string> SwayIpc::workspaces() {
    return ask(kGetWorkspaces, "");
}

}  // namespace kelmtor
