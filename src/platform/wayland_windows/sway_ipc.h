#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kelmtor {

// A connection to sway's IPC socket ($SWAYSOCK): commands and the layout tree.
class SwayIpc {
  public:
    // Null when the socket does not answer as sway's.
    static std::unique_ptr<SwayIpc> connect(const std::string& socket_path);
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // Runs sway commands ("[con_id=7] kill"); true when every one succeeded.
    bool command(const std::string& commands);
    // The layout tree as sway's JSON; empty when the answer did not come.
    std::optional<std::string> tree();
    // The workspaces (name, output, visible, focused) as sway's JSON.
    std::optional<std::string> workspaces();

  private:
    explicit SwayIpc(int fd) : fd_(fd) {}
    std::optional<std::string> ask(std::uint32_t type, const std::string& payload);

    int fd_ = -1;
};

}  // namespace kelmtor
