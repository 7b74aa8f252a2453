#pragma once

namespace kelmtor {

// A compositor lets go of a virtual keyboard's keys when the program that
// made it dies, but not of its virtual pointer's buttons: the surface under
// the pointer would go on seeing a button held. The guardian is a small
// process of its own, started before the program's connection, with a virtual
// pointer of its own on a connection of its own, that is told every press and
// release through a pipe. When the pipe closes (the program ended in any way:
// exit, a crash, SIGKILL) it releases whatever is still held and ends.
class WaylandButtonGuardian {
  public:
    // Starts the guardian for the compositor of WAYLAND_DISPLAY (or
    // `display`); without one the program simply has no guardian.
    explicit WaylandButtonGuardian(const char* display = nullptr);
    ~WaylandButtonGuardian();
    WaylandButtonGuardian(const WaylandButtonGuardian&) = delete;
    WaylandButtonGuardian& operator=(const WaylandButtonGuardian&) = delete;

    // A button (BTN_*) went down or up.
    void button(unsigned code, bool down);
    bool running() const { return pipe_ >= 0; }

  private:
    int pipe_ = -1;
    int pid_ = -1;
};

}  // namespace kelmtor
