// The desktop as a bundle of roles, and the factory that builds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/desktop.h"
#include "platform/recording_desktop.h"

namespace kelmtor {
namespace {

// An input backend that answers nothing, but says who was called.
struct CountingInput final : DesktopInput {
    bool set_cursor_pos(int, int) override { return ++calls, true; }
    bool move_pointer_relative(int, int) override { return ++calls, true; }
    bool key_event(int, bool) override { return ++calls, true; }
    bool key_combination(const std::vector<int>&) override { return ++calls, true; }
    bool mouse_button(MouseButton, bool) override { return ++calls, true; }
    bool scroll(int) override { return ++calls, true; }
    bool scroll_horizontal(int) override { return ++calls, true; }
    void release_held_input() override { ++calls; }
    int calls = 0;
};

// Another input goes in the input's place; the other roles stay the desktop's,
// and the new input lives as long as a desktop holds it.
TEST(Desktop, WithInputReplacesTheInputAlone) {
    std::weak_ptr<CountingInput> watched_input;
    std::weak_ptr<RecordingDesktop> watched_real;
    {
        auto real = std::make_shared<RecordingDesktop>();
        auto input = std::make_shared<CountingInput>();
        watched_input = input;
        watched_real = real;
        const auto desktop = with_input(real, std::move(input));
        desktop->input().key_event(vk::ctrl, true);
        desktop->input().release_held_input();
        desktop->windows().minimize(7);
        desktop->session().keep_awake(true);
        EXPECT_EQ(watched_input.lock()->calls, 2);
        EXPECT_EQ(real->events(), (std::vector<std::string>{"minimize 7", "keep_awake on"}));
        EXPECT_EQ(&desktop->screen(), &real->screen());
        real.reset();
        EXPECT_FALSE(watched_real.expired()) << "the desktop keeps the one it came from";
    }
    EXPECT_TRUE(watched_input.expired());
    EXPECT_TRUE(watched_real.expired());
}

// Names the factory does not know are refused, saying which; the window
// system's own name and no name give its own input.
TEST(DesktopFactory, ChoosesTheInputByNameAndRefusesUnknownNames) {
    const auto names = input_backend_names();
    ASSERT_FALSE(names.empty());
#ifdef _WIN32
    EXPECT_EQ(names.front(), "win32");
#else
    EXPECT_EQ(names.front(), "x11");
#endif
    RecordingDesktop real;
    std::string why;
    EXPECT_EQ(open_input_backend("carrier-pigeon", real, &why), nullptr);
    EXPECT_FALSE(why.empty());

#ifndef _WIN32
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command starts one)";
#endif
    for (const std::string& own : {std::string(), names.front()}) {
        const auto desktop = create_desktop(own);
        ASSERT_NE(desktop, nullptr) << own;
        EXPECT_TRUE(desktop->screen().screen_size().has_value()) << own;
    }
    why.clear();
    EXPECT_EQ(create_desktop("carrier-pigeon", &why), nullptr);
    EXPECT_NE(why.find("carrier-pigeon"), std::string::npos) << why;
}

}  // namespace
}  // namespace kelmtor
