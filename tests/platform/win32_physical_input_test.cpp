// The real mouse and keyboard on Windows, under Wine: what the X server
// delivers to Wine (here moved and pressed through XTest by helper programs
// of the Linux build, which Wine starts as it starts Windows programs) is a
// user's input to Windows programs, while SendInput's is injected.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_physical_input.h"

namespace kelmtor {

void PrintTo(const PhysicalInputCounts& c, std::ostream* os) {
    *os << "{pointer " << c.pointer << ", keyboard " << c.keyboard << "}";
}

namespace {

LRESULT CALLBACK plain(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool wait_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Starts a helper of the Linux build. (Wine gives a Unix program's process
// no handle to wait on: what the helper does is waited for instead.)
bool start_tool(const std::string& command_line) {
    std::string line = std::string(KELMTOR_LINUX_TOOLS_DIR) + "/" + command_line;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

// The events come in order: once the real key press (or mouse move) sent
// after the injected input has been seen, so has all of that input. Under
// Wine a move of the X pointer that Wine itself asked for (SendInput's
// moves, and the first placing of the pointer) can come back from the X
// server as a move of the user's, one at most, at any time: on Windows itself
// the system flags those too. So the pointer's count may be one more.
TEST(Win32PhysicalInput, RealInputCountsAndSendInputsDoesNot) {
    if (std::string(KELMTOR_LINUX_TOOLS_DIR).empty())
        GTEST_SKIP() << "the Linux build's input tools are not given";
    std::string why;
    auto source = Win32PhysicalInput::open(&why);
    ASSERT_NE(source, nullptr) << why;
    EXPECT_EQ(Win32PhysicalInput::open(), nullptr) << "one at a time";

    // A window of ours under the pointer, with the focus: Wine is given the
    // X server's events for its own windows.
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"kelmtor-physical-input-test";
    RegisterClassW(&wc);
    HWND window =
        CreateWindowExW(0, wc.lpszClassName, L"physical input", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        100, 100, 600, 400, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    Win32Desktop desktop;
    desktop.set_cursor_pos(300, 300);
    wait_until([&] { return GetForegroundWindow() == window; });
    ASSERT_TRUE(start_tool("kelmtor_move_pointer 350 320"));
    ASSERT_TRUE(wait_until([&] { return source->counts().pointer >= 1; }));

    desktop.key_event(vk::shift, true);
    desktop.key_event(vk::shift, false);
    desktop.key_combination({vk::ctrl, vk::c});
    ASSERT_TRUE(start_tool("kelmtor_press_key Shift_L"));
    ASSERT_TRUE(wait_until([&] { return source->counts().keyboard >= 1; }));
    EXPECT_EQ(source->counts().keyboard, 1u);

    const PhysicalInputCounts before = source->counts();
    desktop.mouse_button(MouseButton::left, true);
    desktop.mouse_button(MouseButton::left, false);
    desktop.mouse_button(MouseButton::right, true);
    desktop.mouse_button(MouseButton::right, false);
    desktop.scroll(120);
    desktop.scroll_horizontal(-120);
    ASSERT_TRUE(start_tool("kelmtor_move_pointer 360 330"));
    ASSERT_TRUE(wait_until([&] { return source->counts().pointer > before.pointer; }));
    EXPECT_LE(source->counts().pointer, before.pointer + 2) << "the four presses and turns";
    EXPECT_EQ(source->counts().keyboard, 1u);

    DestroyWindow(window);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    source.reset();
    EXPECT_NE(Win32PhysicalInput::open(), nullptr) << "free again once the first is gone";
}

}  // namespace
}  // namespace kelmtor
#endif
