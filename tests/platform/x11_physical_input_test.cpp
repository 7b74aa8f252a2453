// The real mouse and keyboard on X11, under Xvfb: its own "Xvfb mouse" and
// "Xvfb keyboard" stand in for the user's devices (XTEST's device requests
// make them send events as if moved or pressed), while the program's own
// injected input, and another client's, comes through the XTEST devices.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with it

#include "platform/x11/x11_physical_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "platform/x11/x11_desktop.h"

namespace kelmtor {

void PrintTo(const PhysicalInputCounts& c, std::ostream* os) {
    *os << "{pointer " << c.pointer << ", keyboard " << c.keyboard << "}";
}

namespace {

// A client of the test display that moves and presses the server's own
// devices, and injects through XTEST as any program would.
class Devices {
  public:
    Devices() : dpy_(XOpenDisplay(nullptr)) {
        if (!dpy_) return;
        int count = 0;
        XDeviceInfo* devices = XListInputDevices(dpy_, &count);
        for (int i = 0; i < count; ++i) {
            const std::string name = devices[i].name ? devices[i].name : "";
            if (name == "Xvfb mouse") mouse_ = XOpenDevice(dpy_, devices[i].id);
            if (name == "Xvfb keyboard") keyboard_ = XOpenDevice(dpy_, devices[i].id);
        }
        XFreeDeviceList(devices);
        shift_ = XKeysymToKeycode(dpy_, XK_Shift_L);
    }
    ~Devices() {
        if (mouse_) XCloseDevice(dpy_, mouse_);
        if (keyboard_) XCloseDevice(dpy_, keyboard_);
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ready() const { return dpy_ && mouse_ && keyboard_; }
    Display* dpy() const { return dpy_; }

    // As if the user moved the mouse a little, clicked, or pressed Shift.
    void move_mouse() {
        int axes[2] = {2, 1};
        XTestFakeDeviceMotionEvent(dpy_, mouse_, True, 0, axes, 2, 0);
        XSync(dpy_, False);
    }
    void click_mouse() {
        XTestFakeDeviceButtonEvent(dpy_, mouse_, 1, True, nullptr, 0, 0);
        XTestFakeDeviceButtonEvent(dpy_, mouse_, 1, False, nullptr, 0, 0);
        XSync(dpy_, False);
    }
    void press_key() {
        XTestFakeDeviceKeyEvent(dpy_, keyboard_, shift_, True, nullptr, 0, 0);
        XTestFakeDeviceKeyEvent(dpy_, keyboard_, shift_, False, nullptr, 0, 0);
        XSync(dpy_, False);
    }
    // What another program's automation sends: core XTEST events.
    void inject() {
        XTestFakeRelativeMotionEvent(dpy_, 3, 3, 0);
        XTestFakeButtonEvent(dpy_, 1, True, 0);
        XTestFakeButtonEvent(dpy_, 1, False, 0);
        XTestFakeKeyEvent(dpy_, shift_, True, 0);
        XTestFakeKeyEvent(dpy_, shift_, False, 0);
        XSync(dpy_, False);
    }

  private:
    Display* dpy_;
    XDevice* mouse_ = nullptr;
    XDevice* keyboard_ = nullptr;
    unsigned shift_ = 0;
};

// Waits (up to 5 s) until the source's counts reach `expected`; its own
// thread reads the events.
PhysicalInputCounts counts_once_at(const PhysicalInput& source, PhysicalInputCounts expected) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        const PhysicalInputCounts c = source.counts();
        if (c.pointer >= expected.pointer && c.keyboard >= expected.keyboard) return c;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return source.counts();
}

class X11PhysicalInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command starts one)";
        ASSERT_TRUE(devices.ready()) << "the X server has no Xvfb mouse and keyboard";
        std::string why;
        source = X11PhysicalInput::open(nullptr, &why);
        ASSERT_NE(source, nullptr) << why;
    }

    Devices devices;
    std::unique_ptr<X11PhysicalInput> source;
};

// Moving the mouse, clicking and typing count, each as what it is.
TEST_F(X11PhysicalInputTest, TheRealDevicesCountEachByItsKind) {
    EXPECT_EQ(source->counts(), (PhysicalInputCounts{0, 0}));
    devices.move_mouse();
    EXPECT_EQ(counts_once_at(*source, {1, 0}), (PhysicalInputCounts{1, 0}));
    devices.click_mouse();  // the press counts, not its release
    EXPECT_EQ(counts_once_at(*source, {2, 0}), (PhysicalInputCounts{2, 0}));
    devices.press_key();
    EXPECT_EQ(counts_once_at(*source, {2, 1}), (PhysicalInputCounts{2, 1}));
}

// What the program injects through its own desktop, and what another
// program injects through XTEST, is no user at the real devices. The events
// come in order: once the mouse move and the key press sent after them have
// counted, they have all been seen.
TEST_F(X11PhysicalInputTest, InjectedInputIsLeftOut) {
    auto desktop = X11Desktop::open();
    ASSERT_NE(desktop, nullptr);
    desktop->set_cursor_pos(400, 300);
    desktop->move_pointer_relative(1, 0);
    desktop->mouse_button(MouseButton::left, true);
    desktop->mouse_button(MouseButton::left, false);
    desktop->key_event(vk::shift, true);
    desktop->key_event(vk::shift, false);
    desktop->scroll(120);
    desktop->release_held_input();
    desktop.reset();  // its connection flushed and closed
    devices.inject();
    devices.move_mouse();
    devices.press_key();
    EXPECT_EQ(counts_once_at(*source, {1, 1}), (PhysicalInputCounts{1, 1}));
}

// A change of the device hierarchy (here a second master pointer and
// keyboard, which bring XTEST devices of their own) is read again: the real
// devices still count, the new XTEST devices do not.
TEST_F(X11PhysicalInputTest, ANewDeviceHierarchyIsReadAgain) {
    XIAddMasterInfo add{XIAddMaster, const_cast<char*>("second"), True, True};
    ASSERT_EQ(
        XIChangeHierarchy(devices.dpy(), reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1),
        Success);
    XSync(devices.dpy(), False);
    devices.move_mouse();
    EXPECT_EQ(counts_once_at(*source, {1, 0}), (PhysicalInputCounts{1, 0}));
    // Inject through the new master's XTEST pointer.
    int count = 0;
    XIDeviceInfo* all = XIQueryDevice(devices.dpy(), XIAllDevices, &count);
    int second_pointer = -1;
    for (int i = 0; i < count; ++i) {
        if (std::string(all[i].name) == "second pointer") second_pointer = all[i].deviceid;
    }
    XIFreeDeviceInfo(all);
    ASSERT_GE(second_pointer, 0);
    XDevice* xtest = nullptr;
    XDeviceInfo* devices_v1 = XListInputDevices(devices.dpy(), &count);
    for (int i = 0; i < count; ++i) {
        if (std::string(devices_v1[i].name) == "second XTEST pointer")
            xtest = XOpenDevice(devices.dpy(), devices_v1[i].id);
    }
    XFreeDeviceList(devices_v1);
    ASSERT_NE(xtest, nullptr);
    int axes[2] = {1, 1};
    XTestFakeDeviceMotionEvent(devices.dpy(), xtest, True, 0, axes, 2, 0);
    XCloseDevice(devices.dpy(), xtest);
    XSync(devices.dpy(), False);
    devices.move_mouse();
    devices.press_key();
    EXPECT_EQ(counts_once_at(*source, {2, 1}), (PhysicalInputCounts{2, 1}));

    XIRemoveMasterInfo remove{XIRemoveMaster, second_pointer, XIFloating, 0, 0};
    XIChangeHierarchy(devices.dpy(), reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    XSync(devices.dpy(), False);
}

TEST(PhysicalInputDevices, InjectingDevicesAreKnownByName) {
    for (const char* name :
         {"Virtual core XTEST pointer", "Virtual core XTEST keyboard", "second XTEST pointer",
          "Kelmtor virtual pointer", "Kelmtor virtual keyboard"})
        EXPECT_TRUE(is_injecting_device(name)) << name;
    for (const char* name :
         {"Logitech USB Optical Mouse", "AT Translated Set 2 keyboard",
          "SynPS/2 Synaptics TouchPad", "Xvfb mouse", "Virtual core pointer", ""})
        EXPECT_FALSE(is_injecting_device(name)) << name;
}

}  // namespace
}  // namespace kelmtor
