// The uinput backend's event sequences, on a stand-in for /dev/uinput.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>

#include "core/simulated_clock.h"
#include "platform/evdev/evdev_keys.h"
#include "platform/uinput/uinput_devices.h"

namespace kelmtor {
namespace {

// Drives an EvdevInput through its public calls and compares the kernel events it emits with
// expected lists. Uinput is the record of what the fake device layer was asked to do: FakeUinput
// writes into it by reference, and Rig joins record, fake, UinputDevices and EvdevInput. A test
// acts on rig.input, then reads the log of one handle through rig.pointer() or rig.keyboard(). The
// record lives outside the fake because UinputDevices takes ownership of the fake, so it can still
// be read once the devices are gone. Handles count up from 10, so the pointer has to be created
// before the keyboard.
struct Uinput {
    std::map<int, UinputDeviceSpec> specs;
    std::map<int, std::vector<InputEvent>> events;
    std::vector<int> destroyed;
    // Zero-based number of the create call that fails. The default -1 matches none, because
    // created starts at 0 and only grows.
    int fail_create_at = -1;
    int created = 0;
};

class FakeUinput final : public UinputCalls {
  public:
    // Keeps a reference, so the record must outlive the fake.
    explicit FakeUinput(Uinput& state) : s_(state) {}
    int create(const UinputDeviceSpec& spec) override {
        if (s_.created == s_.fail_create_at) return -1;
        const int handle = 10 + s_.created++;
        s_.specs[handle] = spec;
        return handle;
    }
    bool emit(int handle, const std::vector<InputEvent>& events) override {
        if (!s_.specs.count(handle)) return false;
        // Successive emits run together into one log per handle. Report boundaries show only as
        // the sync events in it.
        auto& log = s_.events[handle];
        log.insert(log.end(), events.begin(), events.end());
        return true;
    }
    // Notes the handle and leaves specs and events alone, so a test can check what was sent just
    // before removal.
    void destroy(int handle) override { s_.destroyed.push_back(handle); }
    std::string error() const override { return "/dev/uinput: Permission denied"; }

  private:
    Uinput& s_;
};

// The handles FakeUinput gives to the first and second create call. Creating the devices in
// another order would swap the two logs.
constexpr int kPointer = 10, kKeyboard = 11;
const InputEvent kSync{EV_SYN, SYN_REPORT, 0};

// The value is 1 for a press and 0 for a release.
InputEvent key(int code, int value) {
    return {EV_KEY, static_cast<std::uint16_t>(code), value};
}

// Member order matters: input comes last and is destroyed first, while the record, clock and area
// it uses still exist. The fake and the area callback point into this object, so a Rig has to stay
// where it was built.
struct Rig {
    Uinput state;
    SimulatedClock clock;
    std::optional<ScreenRect> area = ScreenRect{0, 0, 1920, 1080};
    // Counts calls of the area callback, which shows whether a move used the remembered desktop
    // size or asked for it again.
    int area_asked = 0;
    std::unique_ptr<EvdevInput> input;

    // With the default empty layout, letters and digits take their US keys, as the UinputKeys
    // cases expect.
    explicit Rig(KeyLayout layout = {}) {
        auto devices = UinputDevices::open(std::make_unique<FakeUinput>(state));
        input = std::make_unique<EvdevInput>(
            std::move(devices),
            [this] {
                ++area_asked;
                return area;
            },
            clock, std::move(layout));
    }
    // Indexing creates an empty log if nothing was sent, so tests can call empty() or clear()
    // before the first event.
    std::vector<InputEvent>& pointer() { return state.events[kPointer]; }
    std::vector<InputEvent>& keyboard() { return state.events[kKeyboard]; }
};

TEST(UinputDevices, DeclareAnAbsoluteMouseAndAKeyboardOfEveryKeySent) {
    Rig rig;
    // Stops here unless both devices exist: the lookups below use operator[], which would quietly
    // add an empty spec for an absent handle.
    ASSERT_EQ(rig.state.specs.size(), 2u);
    const UinputDeviceSpec& pointer = rig.state.specs[kPointer];
    ASSERT_EQ(pointer.absolute_axes.size(), 2u);
    for (const AbsoluteAxis& axis : pointer.absolute_axes) {
        EXPECT_EQ(axis.minimum, 0);
        EXPECT_EQ(axis.maximum, UinputDevices::kAxisRange - 1);
    }
    // A mouse to libinput: the left button, and no touch or pen bits that
    // would make it a touch screen or a tablet.
    const auto& buttons = pointer.keys;
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), BTN_LEFT), buttons.end());
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), BTN_RIGHT), buttons.end());
    for (int bit : {BTN_TOUCH, BTN_TOOL_PEN, BTN_TOOL_FINGER, BTN_STYLUS})
        EXPECT_EQ(std::find(buttons.begin(), buttons.end(), bit), buttons.end()) << bit;
    for (int axis : {REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
        EXPECT_NE(std::find(pointer.relative_axes.begin(), pointer.relative_axes.end(), axis),
                  pointer.relative_axes.end());
    // A keyboard to udev: every key from Esc on, with all those the program sends.
    const auto& keys = rig.state.specs[kKeyboard].keys;
    // KEY_ESC is 1 and KEY_S is 31, so this covers the whole run of codes 1 to 31.
    for (int key = KEY_ESC; key <= KEY_S; ++key)
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    // The kernel drops events whose code was not declared when the device was created, so a key
    // absent here could be sent without any effect.
    for (int key : evdev_keys_sent())
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    for (int key : keys) EXPECT_LT(key, BTN_MISC) << "no buttons on the keyboard";
}

TEST(UinputDevices, AreRemovedWithTheInputAfterItLetsGoOfWhatItHolds) {
    Rig rig;
    rig.input->key_event(vk::ctrl, true);
    rig.input->mouse_button(MouseButton::left, true);
    // Destroying the input has to release Ctrl and the left button first and remove the devices
    // afterwards. The record belongs to the rig and survives the reset.
    rig.input.reset();
    EXPECT_EQ(rig.keyboard().back(), kSync);
    // A release is a key event followed by its sync, so the last release sits at size - 2.
    EXPECT_EQ(rig.keyboard()[rig.keyboard().size() - 2], key(KEY_LEFTCTRL, 0));
    EXPECT_EQ(rig.pointer()[rig.pointer().size() - 2], key(BTN_LEFT, 0));
    // Removal runs in the reverse of creation: keyboard 11, then pointer 10.
    EXPECT_EQ(rig.state.destroyed, (std::vector<int>{kKeyboard, kPointer}));
}

TEST(UinputDevices, ASecondDeviceThatCannotBeMadeTakesTheFirstWithIt) {
    Uinput state;
    // Create call 0 succeeds with handle 10 and call 1 returns -1. open then has to destroy 10,
    // return null and pass on the text of error().
    state.fail_create_at = 1;
    std::string error;
    EXPECT_EQ(UinputDevices::open(std::make_unique<FakeUinput>(state), &error), nullptr);
    EXPECT_EQ(error, "/dev/uinput: Permission denied");
    EXPECT_EQ(state.destroyed, std::vector<int>{kPointer});
}

// The compositor turns an axis value v into pixel floor(v * width / range),
// with range the axis's span (32768) or its maximum (32767): either way every
// pixel of the desktop comes back as itself.
TEST(UinputDevices, EveryPixelOfTheDesktopComesBackAsItself) {
    // The cases include widths that do not divide the axis evenly, an origin left of and above
    // zero, a single pixel, and 7680 columns, where a pixel has little more than four axis values
    // (32768 / 7680).
    const ScreenRect desktops[] = {{0, 0, 1920, 1080}, {0, 0, 1366, 768}, {-1280, -200, 3200, 1280},
                                   {0, 0, 7680, 2160}, {0, 0, 1, 1}};
    for (const ScreenRect& desktop : desktops) {
        // A fresh rig per desktop, because a known size is kept for a second and this clock stands
        // still. Setting area after construction is early enough: the size is first asked for at
        // the first move.
        Rig rig;
        rig.area = desktop;
        // One loop walks both axes, and the shorter one waits at its last pixel. At 1920x1080, i =
        // 1500 gives x = 1500 and y = 1079. The repeated y also checks that a value altered to get
        // past the kernel still lands on the same pixel.
        for (int i = 0; i < std::max(desktop.width, desktop.height); ++i) {
            const int x = desktop.x + std::min(i, desktop.width - 1);
            const int y = desktop.y + std::min(i, desktop.height - 1);
            rig.pointer().clear();
            ASSERT_TRUE(rig.input->set_cursor_pos(x, y));
            std::map<int, int> axes;
            for (const InputEvent& e : rig.pointer())
                if (e.type == EV_ABS) axes[e.code] = e.value;
            ASSERT_EQ(rig.pointer().back(), kSync);
            for (const int range : {UinputDevices::kAxisRange, UinputDevices::kAxisRange - 1}) {
                // The origin is added after the division, so the dividend is not negative and
                // integer division is the floor even with desktop.x at -1280. For x = 700 of 1920,
                // the axis value 11947 gives 700 with either range.
                ASSERT_EQ(desktop.x + static_cast<long>(axes[ABS_X]) * desktop.width / range, x)
                    << "desktop width " << desktop.width << " range " << range;
                ASSERT_EQ(desktop.y + static_cast<long>(axes[ABS_Y]) * desktop.height / range, y)
                    << "desktop height " << desktop.height << " range " << range;
            }
        }
    }
}

TEST(UinputDevices, AMoveBackToTheSamePixelStillReachesTheKernel) {
    // The kernel drops an axis event that repeats the value before it.
    Rig rig;
    ASSERT_TRUE(rig.input->set_cursor_pos(700, 300));
    ASSERT_TRUE(rig.input->set_cursor_pos(700, 300));
    // Two reports of X, Y and sync, so entries 0 and 3 are the two X values.
    ASSERT_EQ(rig.pointer().size(), 6u);
    // At 1920 wide, pixel 700 owns the axis values 11947 to 11963, which leaves room for a
    // different value that still means 700.
    EXPECT_NE(rig.pointer()[0].value, rig.pointer()[3].value);
    EXPECT_EQ(rig.pointer()[3].value * 1920 / UinputDevices::kAxisRange, 700);
}

TEST(UinputDevices, PositionsOffTheDesktopStopAtItsEdge) {
    Rig rig;
    rig.area = ScreenRect{0, 0, 800, 600};
    // Both coordinates are clamped to the desktop: 5000 becomes column 799 and -40 becomes row 0.
    ASSERT_TRUE(rig.input->set_cursor_pos(5000, -40));
    EXPECT_EQ(rig.pointer()[0].value * 800 / UinputDevices::kAxisRange, 799);
    EXPECT_EQ(rig.pointer()[1].value * 600 / UinputDevices::kAxisRange, 0);
}

TEST(UinputDevices, WithoutTheDesktopsSizeThePointerStaysAndTheSizeIsAskedOnceASecond) {
    Rig rig;
    rig.area.reset();
    EXPECT_FALSE(rig.input->set_cursor_pos(10, 10));
    EXPECT_FALSE(rig.input->set_cursor_pos(10, 10));
    EXPECT_TRUE(rig.pointer().empty());
    // The second call came at the same clock time, so the failed answer was reused. A missing size
    // is remembered just like a known one.
    EXPECT_EQ(rig.area_asked, 1);
    rig.area = ScreenRect{0, 0, 640, 480};
    rig.clock.set(1.0);
    EXPECT_TRUE(rig.input->set_cursor_pos(10, 10));
    EXPECT_EQ(rig.area_asked, 2);
    // Known now: asked again only when a second has passed.
    rig.clock.set(1.5);
    // Half a second after the last answer, the remembered 640x480 still serves.
    rig.input->set_cursor_pos(20, 10);
    EXPECT_EQ(rig.area_asked, 2);
}

TEST(UinputDevices, ARelativeMoveGoesOnFromWhereTheProgramPutThePointer) {
    Rig rig;
    // A relative move is added to the last position set through this object. Before the first
    // set_cursor_pos there is none, so the call fails.
    EXPECT_FALSE(rig.input->move_pointer_relative(1, 0));  // nowhere yet
    rig.input->set_cursor_pos(100, 50);
    rig.pointer().clear();
    ASSERT_TRUE(rig.input->move_pointer_relative(1, 0));
    // Column 100 plus 1 is sent as an absolute position, 101, on the same axis as set_cursor_pos.
    EXPECT_EQ(rig.pointer()[0].value * 1920 / UinputDevices::kAxisRange, 101);
}

// code goes into key_event, and evdev is the key expected to come out on the keyboard device.
struct KeyCase {
    int code;
    int evdev;
};

class UinputKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(UinputKeys, PressAndReleaseTheKeyOfTheCode) {
    Rig rig;
    ASSERT_TRUE(rig.input->key_event(GetParam().code, true));
    ASSERT_TRUE(rig.input->key_event(GetParam().code, false));
    EXPECT_EQ(rig.keyboard(), (std::vector<InputEvent>{key(GetParam().evdev, 1), kSync,
                                                       key(GetParam().evdev, 0), kSync}));
    // Key events must stay off the pointer device, which has its own log.
    EXPECT_TRUE(rig.pointer().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UinputKeys,
    ::testing::Values(KeyCase{vk::ctrl, KEY_LEFTCTRL}, KeyCase{vk::alt, KEY_LEFTALT},
                      KeyCase{vk::shift, KEY_LEFTSHIFT}, KeyCase{vk::win, KEY_LEFTMETA},
                      KeyCase{vk::tab, KEY_TAB}, KeyCase{vk::escape, KEY_ESC},
                      KeyCase{vk::enter, KEY_ENTER}, KeyCase{vk::printscreen, KEY_SYSRQ},
                      KeyCase{vk::media_play_pause, KEY_PLAYPAUSE},
                      KeyCase{vk::media_previous, KEY_PREVIOUSSONG},
                      KeyCase{vk::page_down, KEY_PAGEDOWN}, KeyCase{'A', KEY_A},
                      KeyCase{'Q', KEY_Q}, KeyCase{'Z', KEY_Z}, KeyCase{'M', KEY_M},
                      KeyCase{'0', KEY_0}, KeyCase{'1', KEY_1}, KeyCase{'9', KEY_9},
                      KeyCase{vk::f1, KEY_F1}, KeyCase{vk::f1 + 10, KEY_F11},
                      KeyCase{vk::f1 + 12, KEY_F13}, KeyCase{vk::f1 + 23, KEY_F24}));

// The kernel's keyboard has no keymap: the session types by its own layout,
// so a letter goes on the key that types it there. The layout is asked at
// every letter and digit (the user may switch at any time), and a release
// goes where its press went.
TEST(UinputDevices, LettersAndDigitsGoOnTheKeysThatTypeThemInTheSessionsLayout) {
    // A German layout swaps Y and Z; the French one has Z where US has W, and
    // 1 on the same key. Other letters: the layout cannot tell.
    std::map<int, int> layout{{'Z', KEY_Y}, {'Y', KEY_Z}, {'1', KEY_1}, {'Q', 0x300}};
    std::vector<int> asked;
    // The callback holds layout and asked by reference, so changing layout later acts as the user
    // switching. Both are declared before rig and therefore outlive it.
    Rig rig([&](int code) -> std::optional<int> {
        asked.push_back(code);
        const auto it = layout.find(code);
        if (it == layout.end()) return std::nullopt;
        return it->second;
    });
    // Returns the key events without their syncs and empties the log, so the next expectation
    // starts from nothing.
    const auto presses = [&] {
        std::vector<InputEvent> keys;
        for (const InputEvent& e : rig.keyboard())
            if (e.type == EV_KEY) keys.push_back(e);
        rig.keyboard().clear();
        return keys;
    };

    rig.input->key_combination({vk::ctrl, 'Z'});
    EXPECT_EQ(presses(), (std::vector<InputEvent>{key(KEY_LEFTCTRL, 1), key(KEY_Y, 1),
                                                  key(KEY_Y, 0), key(KEY_LEFTCTRL, 0)}));
    // Not known, or no key of the keyboard: a US keyboard's key.
    rig.input->key_combination({'A', 'Q', '1', vk::escape});
    // 'A' is not in the map and 'Q' maps to 0x300, which the keyboard does not have, so both fall
    // back to KEY_A and KEY_Q. '1' takes the layout's answer, and Escape goes by the fixed table.
    EXPECT_EQ(presses(), (std::vector<InputEvent>{key(KEY_A, 1), key(KEY_Q, 1), key(KEY_1, 1),
                                                  key(KEY_ESC, 1), key(KEY_ESC, 0), key(KEY_1, 0),
                                                  key(KEY_Q, 0), key(KEY_A, 0)}));
    // Asked for letters and digits only, and for presses only.
    EXPECT_EQ(asked, (std::vector<int>{'Z', 'A', 'Q', '1'}));

    // Z held while the user switches to French: it is let go where it went down.
    rig.input->key_event('Z', true);
    layout['Z'] = KEY_W;
    // The layout now says KEY_W, but the key that is down is KEY_Y. Asking again here would leave
    // KEY_Y held.
    rig.input->key_event('Z', false);
    rig.input->key_event('Z', true);
    layout['Z'] = KEY_Y;
    // Letting go of everything follows the same rule: the second press went to KEY_W, so KEY_W is
    // released although the layout says KEY_Y again.
    rig.input->release_held_input();
    EXPECT_EQ(presses(), (std::vector<InputEvent>{key(KEY_Y, 1), key(KEY_Y, 0), key(KEY_W, 1),
                                                  key(KEY_W, 0)}));
}

TEST(UinputDevices, ACodeWithoutAKeySendsNothing) {
    Rig rig;
    EXPECT_FALSE(rig.input->key_event(0x07, true));
    // Ctrl is pressed before 0x07 turns out to have no key. The call reports failure, yet must
    // still release Ctrl.
    EXPECT_FALSE(rig.input->key_combination({vk::ctrl, 0x07}));
    // The keys that exist still go, and are let go of.
    EXPECT_EQ(rig.keyboard(), (std::vector<InputEvent>{key(KEY_LEFTCTRL, 1), kSync,
                                                       key(KEY_LEFTCTRL, 0), kSync}));
}

TEST(UinputDevices, AChordIsPressedInOrderAndReleasedBackwards) {
    Rig rig;
    ASSERT_TRUE(rig.input->key_combination({vk::ctrl, vk::alt, vk::tab}));
    std::vector<InputEvent> keys;
    for (const InputEvent& e : rig.keyboard())
        if (e.type == EV_KEY) keys.push_back(e);
    EXPECT_EQ(keys, (std::vector<InputEvent>{key(KEY_LEFTCTRL, 1), key(KEY_LEFTALT, 1),
                                             key(KEY_TAB, 1), key(KEY_TAB, 0),
                                             key(KEY_LEFTALT, 0), key(KEY_LEFTCTRL, 0)}));
    // Each key is its own report, so that the compositor sees the order.
    EXPECT_EQ(rig.keyboard().size(), 2 * keys.size());
}

TEST(UinputDevices, LettingGoReleasesKeysLastPressedFirstThenButtonsOnce) {
    Rig rig;
    rig.input->key_event(vk::ctrl, true);
    rig.input->key_event(vk::shift, true);
    rig.input->key_event(vk::alt, true);
    // Alt, and the right button below, are already up when release_held_input runs, so they must
    // not appear in its output.
    rig.input->key_event(vk::alt, false);
    rig.input->mouse_button(MouseButton::left, true);
    rig.input->mouse_button(MouseButton::right, true);
    rig.input->mouse_button(MouseButton::right, false);
    rig.keyboard().clear();
    rig.pointer().clear();
    rig.input->release_held_input();
    EXPECT_EQ(rig.keyboard(), (std::vector<InputEvent>{key(KEY_LEFTSHIFT, 0), kSync,
                                                       key(KEY_LEFTCTRL, 0), kSync}));
    EXPECT_EQ(rig.pointer(), (std::vector<InputEvent>{key(BTN_LEFT, 0), kSync}));
    rig.keyboard().clear();
    rig.pointer().clear();
    // The first call emptied the set of held keys and buttons, so a repeat sends nothing, not even
    // a sync.
    rig.input->release_held_input();
    EXPECT_TRUE(rig.keyboard().empty());
    EXPECT_TRUE(rig.pointer().empty());
}

TEST(UinputDevices, TheWheelSendsEveryUnitAndAWholeNotchPer120) {
    Rig rig;
    // The first 60 is half a notch and sends just the high-resolution event. The second completes
    // 120 and adds one notch. Then -250 holds two whole notches of -120, with -10 left over.
    rig.input->scroll(60);
    rig.input->scroll(60);
    rig.input->scroll(-250);
    rig.input->scroll_horizontal(120);
    // -30 is short of a notch, so no REL_HWHEEL event goes with it.
    rig.input->scroll_horizontal(-30);
    const std::vector<InputEvent> expected{
        {EV_REL, REL_WHEEL_HI_RES, 60},   kSync,
        {EV_REL, REL_WHEEL_HI_RES, 60},   {EV_REL, REL_WHEEL, 1},   kSync,
        // A turn the other way starts its own count.
        {EV_REL, REL_WHEEL_HI_RES, -250}, {EV_REL, REL_WHEEL, -2},  kSync,
        {EV_REL, REL_HWHEEL_HI_RES, 120}, {EV_REL, REL_HWHEEL, 1},  kSync,
        {EV_REL, REL_HWHEEL_HI_RES, -30}, kSync};
    EXPECT_EQ(rig.pointer(), expected);
}

}  // namespace
}  // namespace kelmtor
