// The wlroots virtual pointer and keyboard's request sequences, without a compositor.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <sstream>

#include "core/simulated_clock.h"
#include "platform/wayland/wlr_virtual_devices.h"

namespace kelmtor {
namespace {

struct Requests {
    std::vector<std::string> log;
    std::optional<ScreenRect> outputs = ScreenRect{0, 0, 1280, 720};
    bool connected = true;
};

class FakeWlr final : public WlrVirtualCalls {
  public:
    explicit FakeWlr(Requests& r) : r_(r) {}
    void motion(std::uint32_t t, double dx, double dy) override { say(t, "motion", dx, dy); }
    void motion_absolute(std::uint32_t t, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                         std::uint32_t h) override {
        say(t, "motion_absolute", x, y, w, h);
    }
    void button(std::uint32_t t, std::uint32_t b, bool pressed) override {
        say(t, "button", b, pressed);
    }
    void axis(std::uint32_t t, std::uint32_t a, double v) override { say(t, "axis", a, v); }
    void axis_discrete(std::uint32_t t, std::uint32_t a, double v, std::int32_t d) override {
        say(t, "axis_discrete", a, v, d);
    }
    void axis_source_wheel() override { r_.log.push_back("axis_source wheel"); }
    void frame() override { r_.log.push_back("frame"); }
    void key(std::uint32_t t, std::uint32_t k, bool pressed) override { say(t, "key", k, pressed); }
    void modifiers(std::uint32_t d, std::uint32_t l, std::uint32_t k, std::uint32_t g) override {
        r_.log.push_back("modifiers " + std::to_string(d) + " " + std::to_string(l) + " " +
                         std::to_string(k) + " " + std::to_string(g));
    }
    bool flush() override {
        r_.log.push_back("flush");
        return r_.connected;
    }
    void settle(double) override { r_.log.push_back("settle"); }
    std::optional<ScreenRect> outputs_area() override { return r_.outputs; }

  private:
    template <typename... Args>
    void say(std::uint32_t time, const char* what, Args... args) {
        std::ostringstream line;
        line << what;
        ((line << ' ' << args), ...);
        line << " @" << time;
        r_.log.push_back(line.str());
    }
    Requests& r_;
};

struct Rig {
    Requests requests;
    SimulatedClock clock;
    std::optional<ScreenRect> asked_area;
    EvdevInput input{std::make_unique<WlrVirtualDevices>(std::make_unique<FakeWlr>(requests), clock),
                     [this] { return asked_area; }, clock};
};

TEST(WlrVirtualDevices, AnAbsoluteMoveNamesThePixelsMiddleWithinTheOutputs) {
    Rig rig;
    rig.clock.set(2.5);
    rig.requests.outputs = ScreenRect{-1920, 0, 3200, 1080};  // a monitor left of the primary one
    ASSERT_TRUE(rig.input.set_cursor_pos(-1920, 0));
    ASSERT_TRUE(rig.input.set_cursor_pos(1279, 1079));
    EXPECT_EQ(rig.requests.log,
              (std::vector<std::string>{"motion_absolute 1 1 6400 2160 @1002500", "frame", "flush",
                                        "motion_absolute 6399 2159 6400 2160 @1002500", "frame",
                                        "flush"}));
}

TEST(WlrVirtualDevices, WithoutOutputsTheDesktopsSizeComesFromTheSource) {
    Rig rig;
    rig.requests.outputs.reset();
    EXPECT_FALSE(rig.input.set_cursor_pos(5, 5));
    rig.asked_area = ScreenRect{0, 0, 100, 100};
    rig.clock.set(1.0);
    ASSERT_TRUE(rig.input.set_cursor_pos(5, 5));
    EXPECT_EQ(rig.requests.log.at(0), "motion_absolute 11 11 200 200 @1001000");
}

TEST(WlrVirtualDevices, ButtonsKeysAndRelativeMovesAreEachOneFrame) {
    Rig rig;
    rig.input.mouse_button(MouseButton::left, true);
    rig.input.mouse_button(MouseButton::left, false);
    rig.input.key_combination({vk::ctrl, 'V'});
    rig.input.move_pointer_relative(1, 0);
    const std::vector<std::string> expected{
        "button 272 1 @1000000", "frame", "flush", "button 272 0 @1000000", "frame", "flush",
        "key 29 1 @1000000",     "modifiers 4 0 0 0", "flush", "key 47 1 @1000000", "flush",
        "key 47 0 @1000000",     "flush", "key 29 0 @1000000", "modifiers 0 0 0 0", "flush",
        "motion 1 0 @1000000",   "frame", "flush"};
    EXPECT_EQ(rig.requests.log, expected);
}

TEST(WlrVirtualDevices, ModifiersFollowTheModifierKeysHeld) {
    Rig rig;
    rig.input.key_event(vk::ctrl, true);
    rig.input.key_event(vk::shift, true);
    rig.input.key_event(vk::ctrl, true);  // again: no change of state
    rig.input.key_event(vk::alt, true);
    rig.input.key_event(vk::win, true);
    rig.input.key_event(vk::shift, false);
    rig.input.release_held_input();
    std::vector<std::string> states;
    for (const std::string& line : rig.requests.log)
        if (line.rfind("modifiers", 0) == 0) states.push_back(line);
    EXPECT_EQ(states, (std::vector<std::string>{"modifiers 4 0 0 0", "modifiers 5 0 0 0",
                                                "modifiers 13 0 0 0", "modifiers 77 0 0 0",
                                                "modifiers 76 0 0 0", "modifiers 12 0 0 0",
                                                "modifiers 4 0 0 0", "modifiers 0 0 0 0"}));
}

TEST(WlrVirtualDevices, TheWheelScrollsUpwardsAsNegativeValuesWithWholeNotchesCounted) {
    Rig rig;
    rig.input.scroll(60);
    rig.input.scroll(60);
    rig.input.scroll(-240);
    rig.input.scroll_horizontal(120);
    const std::vector<std::string> expected{
        "axis 0 -7.5 @1000000",             "axis_source wheel", "frame", "flush",
        "axis_discrete 0 -7.5 -1 @1000000", "axis_source wheel", "frame", "flush",
        "axis_discrete 0 30 2 @1000000",    "axis_source wheel", "frame", "flush",
        "axis_discrete 1 15 1 @1000000",    "axis_source wheel", "frame", "flush"};
    EXPECT_EQ(rig.requests.log, expected);
}

// A press that failed may have reached the compositor before the connection
// went: letting go covers it too.
TEST(WlrVirtualDevices, ALostConnectionFailsEveryCallAndLettingGoStillTries) {
    Rig rig;
    rig.input.key_event(vk::shift, true);
    rig.requests.connected = false;
    EXPECT_FALSE(rig.input.key_event(vk::ctrl, true));
    EXPECT_FALSE(rig.input.set_cursor_pos(1, 1));
    EXPECT_FALSE(rig.input.scroll(120));
    rig.requests.log.clear();
    rig.input.release_held_input();
    EXPECT_EQ(rig.requests.log,
              (std::vector<std::string>{"key 29 0 @1000000", "modifiers 1 0 0 0", "flush",
                                        "key 42 0 @1000000", "modifiers 0 0 0 0", "flush",
                                        "settle"}));
}

}  // namespace
}  // namespace kelmtor
