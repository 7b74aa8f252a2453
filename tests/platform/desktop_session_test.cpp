/*
 * Feeds is_wayland_session small made-up environments through a reader function backed by a map,
 * in place of the real process variables, and compares the answer with the one each row expects.
 */
#include "platform/desktop_session.h"

#include <gtest/gtest.h>

#include <map>

namespace kelmtor {
namespace {

struct SessionCase {
    const char* name;
    std::map<std::string, std::string> environment;
    bool wayland;
};

class DesktopSession : public ::testing::TestWithParam<SessionCase> {};

// The session type decides when it is given; a Wayland display alone
// (a session manager that sets no type) counts too.
TEST_P(DesktopSession, TellsAWaylandSessionOnly) {
    const SessionCase& c = GetParam();
    // A name missing from the map gives nullopt, while a name set to nothing gives an empty
    // string, so the two stay distinct: EmptyWaylandDisplay hands over a value that is present but
    // empty, and still expects false.
    const EnvironmentReader reader = [&c](const std::string& name) -> std::optional<std::string> {
        const auto it = c.environment.find(name);
        if (it == c.environment.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(is_wayland_session(reader), c.wayland);
}

// The rows pin which variable wins: with type x11 and display wayland-0 both set the answer is
// false, and an X11 DISPLAY beside type wayland leaves it true.
INSTANTIATE_TEST_SUITE_P(
    Sessions, DesktopSession,
    ::testing::Values(SessionCase{"Nothing", {}, false},
                      SessionCase{"X11", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, false},
                      SessionCase{"Tty", {{"XDG_SESSION_TYPE", "tty"}}, false},
                      SessionCase{
                          "Wayland", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, true},
                      SessionCase{"WaylandDisplayOnly", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
                      SessionCase{"EmptyWaylandDisplay", {{"WAYLAND_DISPLAY", ""}}, false},
                      SessionCase{"X11InsideAWaylandDesktop",
                                  {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelmtor
