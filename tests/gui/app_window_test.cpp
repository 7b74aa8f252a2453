// The real program's window under the test display, looked at from outside:
// placement, what it shows, its keys, its looks and hot key, its ways out.
#include <gtest/gtest.h>
#include <unistd.h>

// Before X11's headers, whose macros (COUNT) clash with OpenCV's names.
#include <opencv2/videoio.hpp>

#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include "gui/kelmtor_process.h"
#include "platform/desktop.h"
#include "platform/x11_test_window.h"
#include "support/ordinary_user.h"
#include "support/private_display.h"

namespace kelmtor {
namespace {

using namespace test;

const std::string kPalm =
    KELMTOR_SOURCE_ROOT "/../shared/testdata/hands/video/mps_open_palm_640x360.mp4";
const std::string kAsl =
    KELMTOR_SOURCE_ROOT "/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4";
const char* kTitle = "Kelmtor Gesture Controller";

// Settings for a quiet preview: one hand, no quick-start text.
const std::string kOneHand =
    "[settings]\ntwo_hand_mode = 0\nshow_shortcuts_on_focus = 0\ntracking = 1\nopacity = 65\n"
    "always_on_top = 1\nshow_overlay = 1\nbg_video = 0\n";

struct Desk {
    X11Observer x;

    Window find(const std::string& wanted, int ms = 15000) { return x.find_titled(wanted, ms); }
    // The window, once it stands in front after its start-up (a hide and a show
    // in the first few hundred milliseconds).
    Window started(const std::string& wanted) {
        const Window w = find(wanted);
        if (w == 0 || !wait([&] { return active() == w; })) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return active() == w ? w : 0;
    }
    Window active() { return x.active_window(); }
    std::optional<double> opacity(Window w) { return x.opacity(w); }
    bool viewable(Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(x.dpy(), w, &a) && a.map_state == IsViewable;
    }
    int input_rectangles(Window w) {
        int count = 0, ordering = 0;
        XRectangle* r = XShapeGetRectangles(x.dpy(), w, ShapeInput, &count, &ordering);
        if (r) XFree(r);
        return count;
    }
    std::array<int, 4> geometry(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(x.dpy(), w, &a);
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(x.dpy(), w, x.root(), 0, 0, &rx, &ry, &child);
        return {rx, ry, a.width, a.height};
    }
    void key(KeySym sym, bool with_alt = false, bool with_shift = false) {
        Display* d = x.dpy();
        const KeyCode alt = XKeysymToKeycode(d, XK_Alt_L), shift = XKeysymToKeycode(d, XK_Shift_L);
        if (with_alt) XTestFakeKeyEvent(d, alt, True, 0);
        if (with_shift) XTestFakeKeyEvent(d, shift, True, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, 0);
        if (with_shift) XTestFakeKeyEvent(d, shift, False, 0);
        if (with_alt) XTestFakeKeyEvent(d, alt, False, 0);
        XSync(d, False);
    }
    void click(int px, int py) {
        XTestFakeMotionEvent(x.dpy(), -1, px, py, 0);
        XTestFakeButtonEvent(x.dpy(), 1, True, 0);
        XTestFakeButtonEvent(x.dpy(), 1, False, 0);
        XSync(x.dpy(), False);
    }
    std::pair<int, int> pointer() { return x.pointer(); }
    // The deepest window that takes the pointer at (px, py), the pointer moved
    // there (input shapes count: a window without one is passed through).
    Window under_pointer(int px, int py) {
        XTestFakeMotionEvent(x.dpy(), -1, px + 1, py, 0);
        XTestFakeMotionEvent(x.dpy(), -1, px, py, 0);
        XSync(x.dpy(), False);
        Window at = x.root(), root_return = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        while (XQueryPointer(x.dpy(), at, &root_return, &child, &rx, &ry, &wx, &wy, &mask) &&
               child != None)
            at = child;
        return at;
    }
    bool no_key_down() {
        char keys[32];
        XQueryKeymap(x.dpy(), keys);
        for (char k : keys)
            if (k) return false;
        return true;
    }
    void activate(Window w) { x.activate(w); }
    void request_close(Window w) { x.request_close(w); }
    bool wait(const std::function<bool()>& done, int ms = 5000) { return x.wait_until(done, ms); }
    // A mapped window the window manager leaves alone, of this size: its place.
    std::optional<std::pair<int, int>> unmanaged(int width, int height) {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<std::pair<int, int>> found;
        if (XQueryTree(x.dpy(), x.root(), &root_return, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(x.dpy(), children[i], &a) && a.override_redirect &&
                    a.map_state == IsViewable && a.width == width && a.height == height)
                    found = std::make_pair(a.x, a.y);
            }
        }
        if (children) XFree(children);
        return found;
    }
};

// Every key and button press the X server sees from any client, the
// program's synthetic ones included (XInput 2 raw events).
class InputWatch {
  public:
    InputWatch() : dpy_(XOpenDisplay(nullptr)) {
        int event = 0, error = 0, major = 2, minor = 0;
        if (!XQueryExtension(dpy_, "XInputExtension", &opcode_, &event, &error) ||
            XIQueryVersion(dpy_, &major, &minor) != Success)
            return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof(bits)), bits};
        XISelectEvents(dpy_, DefaultRootWindow(dpy_), &mask, 1);
        XSync(dpy_, False);
    }
    ~InputWatch() { XCloseDisplay(dpy_); }
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    int presses() {
        XSync(dpy_, False);
        while (XPending(dpy_) > 0) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.xcookie.type == GenericEvent && e.xcookie.extension == opcode_) ++presses_;
        }
        return presses_;
    }

  private:
    Display* dpy_;
    int opcode_ = -1;
    int presses_ = 0;
};

// The first `limit` frames of a clip as a Motion-JPEG AVI file playing at
// `fps`; the frames written.
int write_slow_copy(const std::string& clip, const std::string& avi, double fps, int limit) {
    cv::VideoCapture in(clip);
    cv::VideoWriter out;
    int frames = 0;
    for (cv::Mat frame; frames < limit && in.read(frame); ++frames) {
        if (!out.isOpened() &&
            !out.open(avi, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps,
                      frame.size()))
            return -1;
        out.write(frame);
    }
    return frames;
}

using Pixels = ScreenImage;

Pixels screen() {
    auto desktop = create_desktop();
    return desktop->screen().capture_screen().value_or(ScreenImage{});
}
std::array<int, 3> at(const Pixels& s, int px, int py) {
    const auto* p = &s.rgb[(static_cast<std::size_t>(py) * s.width + px) * 3];
    return {p[0], p[1], p[2]};
}

// The keys and buttons the program pressed and did not release itself, by its
// own records in the event log ("ACTION: Keyboard VK 0x12 (alt) DOWN", "ACTION:
// Mouse LEFT DOWN" and their UP). What the desktop shows after the end says
// less: the key guardian lets go of whatever a program left held.
std::string left_held(const std::string& event_log) {
    std::map<std::string, int> held;
    std::istringstream lines(event_log);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("ACTION: ");
        if (at == std::string::npos) continue;
        const std::string action = line.substr(at + 8);
        for (const char* end : {" DOWN", " UP"}) {
            const std::size_t n = std::strlen(end);
            if (action.size() > n && action.compare(action.size() - n, n, end) == 0 &&
                (action.rfind("Keyboard VK", 0) == 0 || action.rfind("Mouse LEFT", 0) == 0))
                held[action.substr(0, action.size() - n)] += std::string(end) == " DOWN" ? 1 : -1;
        }
    }
    std::string out;
    for (const auto& [key, n] : held)
        if (n != 0) out += key + " ";
    return out;
}

int count_occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// Placed centred 65 pixels above the bottom of the 1920x1080 screen: 705 x 423
// (398 of preview, 25 of header strip), without a frame, above other windows,
// in front and focused; "x" ends it in order.
TEST(AppWindow, OpensAtHomeSolidInFrontAndExitsOnX) {
    Desk desk;
    KelmtorProcess app({"--source", kPalm});
    const Window w = desk.started(kTitle);
    ASSERT_NE(w, 0u) << "in front and focused\n" << app.output();
    EXPECT_EQ(desk.geometry(w), (std::array<int, 4>{607, 592, 705, 423}));
    const auto motif = desk.x.atoms(w, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[2], 0u) << "no decorations";
    EXPECT_TRUE(desk.x.has_state(w, "_NET_WM_STATE_ABOVE"));
    desk.key(XK_X, false, true);  // Shift+X is x too
    EXPECT_EQ(app.wait_exit(), 0);
    EXPECT_NE(app.output().find("KELMTOR APPLICATION CLOSED"), std::string::npos);
    EXPECT_NE(app.event_log().find("APP: KELMTOR APPLICATION CLOSED"), std::string::npos);
    EXPECT_EQ(left_held(app.event_log()), "");
    EXPECT_TRUE(desk.no_key_down());
}

// In a Wayland session where neither the compositor's virtual devices nor
// /dev/uinput can be had, the program says once, in a box beside its window,
// on the console and in the event log, that its pointer and keys reach X11
// programs only and what to do, and runs on.
TEST(AppWindow, AWaylandSessionWithoutInputDevicesIsToldOnceWhatToDo) {
    if (access("/dev/uinput", W_OK) == 0)
        GTEST_SKIP() << "/dev/uinput opens here: the program would take it";
    Desk desk;
    KelmtorProcess app({"--source", kPalm, "--frames", "60"}, kOneHand,
                       {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "kelmtor-no-such"}});
    EXPECT_NE(desk.find("Kelmtor"), 0u) << "the box\n" << app.output();
    int boxes = 0;
    for (auto w : desk.x.atoms(desk.x.root(), "_NET_CLIENT_LIST"))
        boxes += desk.x.title(w) == "Kelmtor";
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(app.wait_exit(60), 0) << app.output();
    EXPECT_EQ(count_occurrences(app.output(), "reach only X11 programs"), 1) << app.output();
    EXPECT_EQ(count_occurrences(app.event_log(),
                                "APP: In this Wayland session Kelmtor's pointer and keys"),
              1)
        << app.event_log();
    for (const char* words : {"udev rule", "log out and in again", "X11 session",
                              "passed over: wayland: no Wayland compositor answers at "
                              "kelmtor-no-such; uinput: /dev/uinput: "})
        EXPECT_NE(app.output().find(words), std::string::npos) << words << "\n" << app.output();
}

// The preview shows the tracked hand's skeleton in white on the black
// background, inside the white frame of the focused window; "k" hides the
// skeleton; the light swatch takes a colour of the light rating.
TEST(AppWindow, ShowsTheSkeletonTheFrameAndTheLightSwatch) {
    Desk desk;
    KelmtorProcess app({"--source", kPalm}, kOneHand);
    const Window w = desk.started(kTitle);
    ASSERT_NE(w, 0u) << app.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    const auto [wx, wy, ww, wh] = desk.geometry(w);
    const auto white_pixels = [&](const Pixels& s) {
        int n = 0;
        for (int y = wy + 4; y < wy + 398 - 4; ++y)
            for (int x = wx + 4; x < wx + ww - 50; ++x)
                n += at(s, x, y) == std::array{255, 255, 255};
        return n;
    };
    Pixels shot = screen();
    EXPECT_GT(white_pixels(shot), 150) << "the skeleton";
    EXPECT_EQ(at(shot, wx + 1, wy + 100), (std::array{255, 255, 255})) << "the focused frame";
    EXPECT_EQ(at(shot, wx + ww - 2, wy + 200), (std::array{255, 255, 255}));
    // The swatch: right end of the header strip, a colour of the light rating.
    const std::vector<std::array<int, 3>> ratings{
        {255, 0, 0}, {255, 165, 0}, {255, 255, 0}, {0, 255, 0}, {0, 100, 255}};
    const auto swatch = at(shot, wx + ww - 12, wy + 398 + 12);
    EXPECT_NE(std::find(ratings.begin(), ratings.end(), swatch), ratings.end())
        << swatch[0] << "," << swatch[1] << "," << swatch[2];

    desk.key(XK_k);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(white_pixels(screen()), 40) << "no skeleton after k";
    desk.key(XK_v);
    EXPECT_TRUE(desk.wait(
        [&] { return app.output().find("[V] Background Video: VISIBLE") != std::string::npos; }));
    desk.key(XK_c);
    EXPECT_TRUE(
        desk.wait([&] { return app.output().find("[C] Camera View:") != std::string::npos; }));
    desk.key(XK_q);  // no shortcut
    desk.key(XK_x);
    EXPECT_EQ(app.wait_exit(), 0);
}

// With a compositing manager: losing the focus makes it translucent and
// click-through (a click reaches the window below); Alt+H fetches it back once
// per press; "z" sends it through and hands the foreground below; "m" makes it
// practically invisible; Alt+H brings it back from there too.
TEST(AppWindow, LooksFollowTheFocusTheKeysAndTheHotKey) {
    Desk desk;
    CompositorStandIn compositor(desk.x);
    TestWindow below(desk.x, "Editor below", 300, 300, 1300, 700);
    KelmtorProcess app({"--source", kPalm}, kOneHand);
    const Window w = desk.started(kTitle);
    ASSERT_NE(w, 0u) << app.output();
    EXPECT_GT(desk.input_rectangles(w), 0);

    desk.activate(below.id());
    ASSERT_TRUE(desk.wait([&] {
        return desk.opacity(w) && std::abs(*desk.opacity(w) - 0.65) < 0.01;
    })) << "active "
        << desk.active() << " below " << below.id() << " w " << w << " opacity "
        << desk.opacity(w).value_or(-1) << "\n"
        << app.output();
    EXPECT_EQ(desk.input_rectangles(w), 0) << "the mouse passes through";
    EXPECT_TRUE(desk.wait([&] { return desk.under_pointer(607 + 300, 592 + 200) == below.id(); }))
        << "the window manager's frame passes it through too";
    desk.x.events.clear();
    desk.click(607 + 300, 592 + 200);
    EXPECT_TRUE(desk.wait([&] { return !below.received(ButtonPress).empty(); }))
        << "the click reached the window below";

    desk.key(XK_h, true);
    ASSERT_TRUE(desk.wait([&] { return desk.active() == w; }));
    EXPECT_TRUE(desk.wait([&] { return desk.opacity(w).value_or(1.0) > 0.99; }));
    EXPECT_TRUE(
        desk.wait([&] { return count_occurrences(app.output(), "Kelmtor Focused (Alt+H)") == 1; }));

    desk.key(XK_z);
    EXPECT_TRUE(desk.wait([&] { return desk.active() == below.id(); }))
        << "foreground handed below";
    EXPECT_TRUE(desk.wait([&] { return std::abs(desk.opacity(w).value_or(1) - 0.65) < 0.01; }));
    desk.key(XK_h, true);
    ASSERT_TRUE(desk.wait([&] { return desk.active() == w; }));
    EXPECT_TRUE(
        desk.wait([&] { return count_occurrences(app.output(), "Kelmtor Focused (Alt+H)") == 2; }));

    desk.key(XK_m);
    EXPECT_TRUE(desk.wait([&] { return std::abs(desk.opacity(w).value_or(1) - 0.01) < 0.005; }));
    desk.key(XK_h, true);
    EXPECT_TRUE(desk.wait([&] { return desk.opacity(w).value_or(1.0) > 0.99; }));
    EXPECT_TRUE(desk.wait([&] { return desk.active() == w; }));
    EXPECT_EQ(count_occurrences(app.output(), "Kelmtor Focused (Alt+H)"), 3);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// Without a compositing manager every window is drawn opaque: "m" withdraws
// the window instead of leaving it in full view, the overlay stands in, and
// Alt+H brings it back solid, in front and at home. Click-through keeps its
// empty input shape: clicks still reach the window below.
TEST(AppWindow, WithoutACompositorMWithdrawsTheWindow) {
    Desk desk;
    TestWindow below(desk.x, "Editor below", 300, 300, 1300, 700);
    KelmtorProcess app({"--source", kPalm}, kOneHand);
    const Window w = desk.started(kTitle);
    ASSERT_NE(w, 0u) << app.output();
    const auto home = desk.geometry(w);

    desk.key(XK_m);
    EXPECT_TRUE(desk.wait([&] { return !desk.viewable(w); })) << "withdrawn";
    EXPECT_TRUE(desk.wait([&] { return desk.unmanaged(180, 240).has_value(); }))
        << "the overlay stands in";
    desk.key(XK_h, true);
    ASSERT_TRUE(desk.wait([&] { return desk.viewable(w) && desk.active() == w; })) << app.output();
    EXPECT_TRUE(desk.wait([&] { return !desk.unmanaged(180, 240); }));
    EXPECT_EQ(desk.geometry(w), home);
    EXPECT_GT(desk.input_rectangles(w), 0) << "solid: it takes clicks";
    EXPECT_TRUE(desk.wait([&] { return desk.opacity(w).value_or(1.0) > 0.99; }));

    // The window manager may still hand the focus to the window it has just
    // mapped again; an activation must come after that.
    desk.x.settle_active_window();
    desk.activate(below.id());
    ASSERT_TRUE(desk.wait([&] { return desk.active() == below.id(); }));
    ASSERT_TRUE(desk.wait([&] { return desk.input_rectangles(w) == 0; }))
        << "click-through without a compositor\n"
        << app.output();
    EXPECT_TRUE(desk.viewable(w));
    // The window manager's frame follows the window's input shape a moment
    // later: click once the pointer falls through to the window below.
    EXPECT_TRUE(desk.wait([&] {
        return desk.under_pointer(home[0] + 300, home[1] + 200) == below.id();
    })) << "under the pointer: "
        << desk.under_pointer(home[0] + 300, home[1] + 200);
    desk.x.events.clear();
    desk.click(home[0] + 300, home[1] + 200);
    EXPECT_TRUE(desk.wait([&] { return !below.received(ButtonPress).empty(); }));
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// The mini overlay (180 x 240 in one-hand mode, centred, 60 pixels above the
// bottom, unmanaged) stands in while the window is logically minimised, and
// while it is behind another program with always-on-top off; it goes when the
// window is back.
TEST(AppWindow, TheOverlayStandsInWhileTheWindowIsHidden) {
    Desk desk;
    KelmtorProcess app({"--source", kPalm},
                       "[settings]\ntwo_hand_mode = 0\nalways_on_top = 0\nshow_overlay = 1\n");
    const Window w = desk.started(kTitle);
    ASSERT_NE(w, 0u) << app.output();
    EXPECT_FALSE(desk.unmanaged(180, 240));
    desk.key(XK_m);
    ASSERT_TRUE(desk.wait([&] { return desk.unmanaged(180, 240).has_value(); }));
    EXPECT_EQ(*desk.unmanaged(180, 240), std::make_pair(870, 780));
    desk.key(XK_h, true);
    EXPECT_TRUE(desk.wait([&] { return !desk.unmanaged(180, 240); }));

    TestWindow other(desk.x, "Another program", 200, 200, 600, 400);
    desk.x.settle_active_window();
    desk.activate(other.id());
    EXPECT_TRUE(desk.wait([&] { return desk.unmanaged(180, 240).has_value(); }))
        << "behind another program";
    desk.activate(w);
    EXPECT_TRUE(desk.wait([&] { return !desk.unmanaged(180, 240); }));
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// A signal at any moment of the start (from the first moment the program
// runs its own code: its signal watcher is its first thread) ends it at once
// and in order.
// Types text into whatever has the keyboard focus, one key at a time.
void type(Desk& desk, const std::string& text) {
    for (char c : text) {
        const KeySym sym = c == '/'   ? XK_slash
                           : c == '-' ? XK_minus
                           : c == '.' ? XK_period
                           : c == ' ' ? XK_space
                                      : XStringToKeysym(std::string(1, c).c_str());
        desk.key(sym, false, c >= 'A' && c <= 'Z');
    }
}

void select_all(Desk& desk) {
    Display* d = desk.x.dpy();
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), a = XKeysymToKeycode(d, XK_a);
    XTestFakeKeyEvent(d, ctrl, True, 0);
    XTestFakeKeyEvent(d, a, True, 0);
    XTestFakeKeyEvent(d, a, False, 0);
    XTestFakeKeyEvent(d, ctrl, False, 0);
    XSync(d, False);
}

// An ordinary user who picks a screenshot folder in a place the user may not
// write: the settings dialog stays open and nothing is saved; a folder of the
// user's own is taken.
TEST(AppWindow, AScreenshotFolderTheUserCannotWriteIsRefused) {
    OrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "only root can make users for this test";
    TempDir others;  // root's
    std::filesystem::create_directories(others / "locked");
    Desk desk;
    KelmtorProcess app({"--source", kPalm},
                       KelmtorProcess::Start{.config = kOneHand, .user = &user});
    ASSERT_NE(desk.started(kTitle), 0u) << app.output();
    const std::string before = read_text(app.dir() / "configfile.ini");
    const auto choose = [&](const std::string& folder) {
        select_all(desk);
        type(desk, folder);
        desk.key(XK_Return);
    };
    desk.key(XK_s);
    ASSERT_NE(desk.find("Settings"), 0u) << app.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    choose((others / "locked" / "shots").string());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_NE(desk.find("Settings", 200), 0u)
        << "the dialog closed on a folder the user cannot write";
    EXPECT_EQ(read_text(app.dir() / "configfile.ini"), before);

    const std::string own = (user.home() / "shots").string();
    choose(own);
    EXPECT_TRUE(desk.wait([&] { return desk.find("Settings", 50) == 0; }, 5000))
        << "a folder of the user's own is taken";
    EXPECT_NE(read_text(app.dir() / "configfile.ini").find("folder = " + own), std::string::npos)
        << read_text(app.dir() / "configfile.ini");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

TEST(AppWindow, ASignalDuringTheStartEndsItPromptly) {
    for (int after_ms : {0, 200, 600}) {
        KelmtorProcess app({"--source", kPalm});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!app.has_thread("exit-signals") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait_exit(5), 0) << "after " << after_ms << " ms\n" << app.output();
    }
}

// What cannot start says so in its exit status.
TEST(AppWindow, BadArgumentsAndUnplayableSourcesFail) {
    for (const char* frames : {"abc", "-5", "3x", "", "99999999999999999999"}) {
        KelmtorProcess app({"--source", kPalm, "--frames", frames});
        EXPECT_EQ(app.wait_exit(), 2) << frames;
        EXPECT_NE(app.output().find("Usage: kelmtor"), std::string::npos);
    }
    Desk desk;
    KelmtorProcess app({"--source", KELMTOR_SOURCE_ROOT "/README.md"});
    const Window box = desk.find("Camera Access Error");
    ASSERT_NE(box, 0u) << app.output();
    desk.request_close(box);
    EXPECT_EQ(app.wait_exit(), 1);
}

// No camera: the error box, and a status that says the start failed.
TEST(AppWindow, WithoutACameraTheBoxAndAFailedStart) {
    Desk desk;
    KelmtorProcess app({});
    const Window box = desk.find("Camera Access Error");
    ASSERT_NE(box, 0u) << app.output();
    EXPECT_EQ(desk.find(kTitle, 200), 0u);
    desk.request_close(box);
    EXPECT_EQ(app.wait_exit(), 1);
    EXPECT_EQ(app.event_log().find("KELMTOR APPLICATION STARTED"), std::string::npos);
}

// The close request and SIGTERM end it in order too: the closing line, no key
// left down, every thread joined (the process ends by itself).
TEST(AppWindow, TheCloseRequestAndSigtermEndItInOrder) {
    for (int way = 0; way < 2; ++way) {
        Desk desk;
        KelmtorProcess app(
            {"--source", kPalm});  // two hands: the palm holds modifiers now and then
        const Window w = desk.find(kTitle);
        ASSERT_NE(w, 0u) << app.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (way == 0) {
            desk.request_close(w);
        } else {
            app.signal(SIGTERM);
        }
        EXPECT_EQ(app.wait_exit(), 0) << way;
        EXPECT_NE(app.event_log().find("APP: KELMTOR APPLICATION CLOSED"), std::string::npos);
        EXPECT_EQ(left_held(app.event_log()), "") << "released by the program itself";
        EXPECT_TRUE(desk.no_key_down());
    }
}

// The hand drives the real pointer: the finger-spelling clip points with the
// index above the trackpad's top edge (the cursor's top row), first to the
// left and later to the right of the screen. The clip plays in real time, so a
// busy machine skips frames as a camera drops them: the smoothed pointer then
// falls short of where every frame would take it, and a loop of the clip may
// pass before both sides are seen.
TEST(AppWindow, TheFingertipMovesTheRealPointer) {
    Desk desk;
    XTestFakeMotionEvent(desk.x.dpy(), -1, 960, 540, 0);
    XSync(desk.x.dpy(), False);
    KelmtorProcess app({"--source", kAsl});
    ASSERT_NE(desk.find(kTitle), 0u) << app.output();
    // Along the top row, across the places of both sides.
    int left = 1920, right = -1;
    EXPECT_TRUE(desk.wait(
        [&] {
            const auto [x, y] = desk.pointer();
            if (y == 0) left = std::min(left, x), right = std::max(right, x);
            return left < 400 && right > 600;
        },
        30000))
        << "top row seen from x " << left << " to " << right;
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// The hands step aside for the real mouse: while the server's own mouse
// moves (the user's device, not XTEST's), the pointer goes only where that
// mouse takes it; the pause's time after it rests, the fingertip moves the
// pointer again.
TEST(AppWindow, TheHandsStepAsideForTheRealMouse) {
    Desk desk;
    Display* d = desk.x.dpy();
    XDevice* mouse = nullptr;
    int count = 0;
    XDeviceInfo* devices = XListInputDevices(d, &count);
    for (int i = 0; i < count && !mouse; ++i)
        if (devices[i].name && std::string(devices[i].name) == "Xvfb mouse")
            mouse = XOpenDevice(d, devices[i].id);
    XFreeDeviceList(devices);
    ASSERT_NE(mouse, nullptr) << "the X server has no Xvfb mouse";
    const auto nudge = [&] {
        int axes[2] = {1, 1};
        XTestFakeDeviceMotionEvent(d, mouse, True, 0, axes, 2, 0);
        XSync(d, False);
    };
    XTestFakeMotionEvent(d, -1, 960, 540, 0);
    XSync(d, False);
    // Five seconds' pause: a slow moment of a busy machine between two nudges
    // does not end it.
    KelmtorProcess app({"--source", kAsl}, "[settings]\npause_seconds = 5\n");
    ASSERT_NE(desk.find(kTitle), 0u) << app.output();
    // Until the fingertip is on the move: the pointer in a new place on each of
    // five looks 50 ms apart.
    std::pair<int, int> last = desk.pointer();
    int moving = 0;
    ASSERT_TRUE(desk.wait(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto now = desk.pointer();
            moving = now != last ? moving + 1 : 0;
            last = now;
            return moving >= 5;
        },
        30000))
        << "the fingertip moves the pointer";

    // Three seconds at the mouse, a nudge every 50 ms.
    nudge();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a frame on its way
    auto expected = desk.pointer();
    int strays = 0;
    for (int i = 0; i < 60; ++i) {
        nudge();
        expected = {std::min(expected.first + 1, 1919), std::min(expected.second + 1, 1079)};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (desk.pointer() != expected) ++strays, expected = desk.pointer();
    }
    EXPECT_EQ(strays, 0) << "the hands moved the pointer while the mouse was in use";
    const auto left_at = desk.pointer();
    EXPECT_TRUE(desk.wait([&] { return desk.pointer() != left_at; }, 30000))
        << "the hands take over again";
    XCloseDevice(d, mouse);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// The top-level window of this title on a server without a window manager,
// and its place (x, y, width, height).
std::optional<std::array<int, 4>> titled_window(Display* d, const std::string& wanted) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<std::array<int, 4>> found;
    if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes a{};
            if (XFetchName(d, children[i], &name) && name && wanted == name &&
                XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = std::array<int, 4>{a.x, a.y, a.width, a.height};
            if (name) XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Two monitors, the primary one (1280 x 1024) right of a 1920 x 1080 one: the
// window's home is on the primary monitor, with the geometry of its size, and
// the fingertip keeps the pointer on that monitor; with pointer_screen = all
// the same hand reaches the other monitor too.
TEST(AppWindow, OnTwoMonitorsTheHomeAndThePointerAreOnThePrimaryOrOnAll) {
    PrivateDisplay server(3200, 1080);
    ASSERT_TRUE(server.ok()) << server.log();
    ASSERT_TRUE(server.set_monitor("LEFT", {0, 0, 1920, 1080}, false, false));
    ASSERT_TRUE(server.set_monitor("RIGHT", {1920, 0, 1280, 1024}, true, true));
    Display* d = server.dpy();
    const auto sample_pointer = [&](const std::function<bool(std::pair<int, int>)>& done,
                                    std::pair<int, int>& left_most) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const auto p = server.pointer();
            if (p.first < left_most.first) left_most = p;
            if (done(p)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    {
        XTestFakeMotionEvent(d, -1, 2560, 512, 0);
        XSync(d, False);
        KelmtorProcess app({"--source", kAsl}, "", {{"DISPLAY", server.name()}});
        // 470 x 377 of preview (from a 940 x 752 display frame) and the strip,
        // centred on the primary monitor, 65 pixels above its bottom. The window
        // shows before it has its home and size: wait for them.
        const std::array<int, 4> home{2325, 557, 470, 402};
        std::optional<std::array<int, 4>> place;
        for (int i = 0; i < 600 && place != home; ++i) {
            place = titled_window(d, kTitle);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(place.has_value()) << app.output();
        EXPECT_EQ(*place, home);
        std::pair<int, int> left_most{1 << 20, 0};
        // Far left on the monitor, the hand's leftward reach, and never beyond it
        // (the clip plays in real time: on a busy machine skipped frames leave
        // the smoothed pointer short of the edges, so no edge is asked for).
        EXPECT_TRUE(sample_pointer([](auto p) { return p.first < 1920 + 300; }, left_most))
            << server.pointer().first << "," << server.pointer().second;
        EXPECT_GE(left_most.first, 1920) << "the pointer left the primary monitor";
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait_exit(), 0);
    }
    {
        XTestFakeMotionEvent(d, -1, 2560, 512, 0);
        XSync(d, False);
        KelmtorProcess app({"--source", kAsl}, "[settings]\npointer_screen = all\n",
                           {{"DISPLAY", server.name()}});
        std::pair<int, int> left_most{1 << 20, 0};
        EXPECT_TRUE(sample_pointer([](auto p) { return p.first < 1920; }, left_most))
            << server.pointer().first << "," << server.pointer().second << "\n"
            << app.output();
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait_exit(), 0);
    }
    {
        // The settings dialog opens in the middle of the primary monitor. Without
        // a window manager the keys go to the window under the pointer, which an
        // open palm leaves where it is.
        KelmtorProcess app({"--source", kPalm}, kOneHand, {{"DISPLAY", server.name()}});
        std::optional<std::array<int, 4>> place;
        for (int i = 0; i < 300 && !place; ++i) {
            place = titled_window(d, kTitle);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(place.has_value()) << app.output();
        // The key goes where the pointer is once the server has it there.
        const std::pair<int, int> over{(*place)[0] + 100, (*place)[1] + 100};
        XTestFakeMotionEvent(d, -1, over.first, over.second, 0);
        XSync(d, False);
        for (int i = 0; i < 200 && server.pointer() != over; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(server.pointer(), over);
        const KeyCode s = XKeysymToKeycode(d, XK_s);
        const auto centred = [](const std::array<int, 4>& r) {
            return std::abs(r[0] + r[2] / 2 - (1920 + 640)) <= 1 &&
                   std::abs(r[1] + r[3] / 2 - 512) <= 1;
        };
        XTestFakeKeyEvent(d, s, True, 0);
        XTestFakeKeyEvent(d, s, False, 0);
        XSync(d, False);
        // The dialog may show before it stands in its place: wait for both.
        std::optional<std::array<int, 4>> dialog;
        for (int i = 0; i < 600 && !(dialog && centred(*dialog)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            dialog = titled_window(d, "Settings");
        }
        ASSERT_TRUE(dialog.has_value()) << app.output();
        EXPECT_NEAR((*dialog)[0] + (*dialog)[2] / 2, 1920 + 640, 1);
        EXPECT_NEAR((*dialog)[1] + (*dialog)[3] / 2, 512, 1);
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait_exit(), 0);
    }
}

// Practice mode on the finger-spelling clip, through the real window: the X
// pointer stays where it was, no key or button goes down in the X server, and
// each action the gestures took is told in the console as what it would have
// done. The clip's first 240 frames (the letter I's Escape, thumb touches,
// sideways thumbs) play at 10 frames a second, slowly enough that a busy
// machine takes every frame, with every hand free to act (the close-up hand
// is cut off by the screen's shape, which holds it back otherwise).
TEST(AppWindow, PracticeModeActsOnNothingAndTellsWhatItWouldDo) {
    TempDir dir;
    const std::string clip = (dir / "slow.avi").string();
    ASSERT_EQ(write_slow_copy(kAsl, clip, 10.0, 240), 240);
    Desk desk;
    XTestFakeMotionEvent(desk.x.dpy(), -1, 960, 540, 0);
    XSync(desk.x.dpy(), False);
    InputWatch watch;
    KelmtorProcess app({"--source", clip, "--practice", "--frames", "240"},
                       read_text(std::filesystem::path(KELMTOR_SOURCE_ROOT) / "bench" / "every_hand_acts.ini"));
    ASSERT_EQ(app.wait_exit(120), 0) << app.output();
    EXPECT_EQ(desk.pointer(), std::make_pair(960, 540));
    const int pressed = watch.presses();
    EXPECT_EQ(pressed, 0) << "keys or buttons went down in the X server";
    desk.key(XK_Shift_L);
    // The server hands the press to the watch in its own time.
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        seen = watch.presses() > pressed;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen) << "the watch sees synthetic presses";

    const std::string out = app.output();
    const auto count = [&out](const std::string& text) {
        int n = 0;
        for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_NE(out.find("PRACTICE MODE"), std::string::npos);
    // Each action shows once, as what would have happened: nothing in the
    // console or the event log says it was sent.
    for (const char* would : {"] would press Esc\n", "] would press the left button\n",
                              "] would release the left button\n", "] would press Right\n"})
        EXPECT_GT(count(would), 0) << would << "\n" << out;
    EXPECT_EQ(count("] would press Esc\n"), 1) << out;
    for (const char* sent : {"ACTION: ", "] Escape (Esc)\n", "Modifier Down"}) {
        EXPECT_EQ(count(sent), 0) << sent << "\n" << out;
        EXPECT_EQ(app.event_log().find(sent), std::string::npos) << sent;
    }
}

}  // namespace
}  // namespace kelmtor
