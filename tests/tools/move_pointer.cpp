// Moves the X pointer through XTest, as a mouse would, for the tests of
// programs that see the X server's input as the user's (Wine's Windows
// programs among them):
//   kelmtor_move_pointer X Y
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    XTestFakeMotionEvent(d, -1, x, y, 0);  // one move
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
