// Presses keys through XTest, for looking at the program's windows by hand:
//   kelmtor_press_key KEYSYM-NAME [MODIFIER-KEYSYM-NAME]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const KeyCode key = XKeysymToKeycode(d, XStringToKeysym(argv[1]));
    const KeyCode mod = argc > 2 ? XKeysymToKeycode(d, XStringToKeysym(argv[2])) : 0;
    if (mod) XTestFakeKeyEvent(d, mod, True, 0);
    XTestFakeKeyEvent(d, key, True, 0);
    XTestFakeKeyEvent(d, key, False, 0);
    if (mod) XTestFakeKeyEvent(d, mod, False, 0);
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
