#pragma once

namespace kelmtor {

// Keys and buttons pressed through XTest stay down in the X server when the
// process that pressed them dies. The guardian is a small process of its own,
// started before the program's first X connection, that is told every press
// and release through a pipe. When the pipe closes (the program ended in any
// way: exit, a crash, SIGKILL) it releases whatever is still held and ends.
class X11KeyGuardian {
  public:
    // Starts the guardian for the display (null: $DISPLAY); without one the
    // program simply has no guardian.
    explicit X11KeyGuardian(const char* display_name);
    ~X11KeyGuardian();
    X11KeyGuardian(const X11KeyGuardian&) = delete;
    X11KeyGuardian& operator=(const X11KeyGuardian&) = delete;

    // A key (X keycode) or a button (1-3) went down or up.
    void key(unsigned keycode, bool down) { tell('k', keycode, down); }
    void button(unsigned number, bool down) { tell('b', number, down); }
    bool running() const { return pipe_ >= 0; }

  private:
    void tell(char kind, unsigned code, bool down);

    int pipe_ = -1;
    int pid_ = -1;
};

}  // namespace kelmtor
