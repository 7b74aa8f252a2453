// The Win32 backend, proven under Wine from outside the backend: windows the
// test creates record what reaches them, and the system's own state is read back.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/win32/win32_desktop.h"

namespace kelmtor {
namespace {

// One message as a test window received it, copied so that a test can look at it after the
// dispatch is over.
struct Received {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool ctrl_down;  // Ctrl's state when the message arrived
};

// Shared by all test windows: record appends to it and TestWindow::got picks out one window's
// messages. SetUp and focus empty it, so counts start from there.
std::vector<Received> g_received;

// The window procedure of every TestWindow. Input messages are noted and go no further; the rest
// get the system's default handling, apart from closing and painting.
LRESULT CALLBACK record(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            // GetKeyState follows the messages this thread has taken from its queue, not the
            // keyboard at this instant. It therefore tells whether Ctrl was down at this point in
            // the input, even when the test pumps later.
            g_received.push_back(
                {hwnd, message, wparam, lparam, (GetKeyState(VK_CONTROL) & 0x8000) != 0});
            return 0;
        // DefWindowProcW would destroy the window here, yet WindowOperations still asks for its
        // top-level window after the close request.
        case WM_CLOSE:
            g_received.push_back({hwnd, message, wparam, lparam, false});
            return 0;  // the test decides when its windows go
        // The capture test looks for this colour. Its three parts differ, so swapped red and blue
        // would show. BeginPaint also marks the area as painted; without it WM_PAINT would keep
        // coming and pump would not run dry.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HBRUSH brush = CreateSolidBrush(RGB(0x33, 0x66, 0xcc));
            FillRect(dc, &ps.rcPaint, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// Handles what is queued for the calling thread and returns without waiting for more. Windows get
// their messages on the thread that created them, so it must run on the test's thread.
void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps before each check, since many conditions come true only once a window has handled its
// messages. A condition that is always false turns this into a pause during which messages still
// flow, as focus uses it.
bool wait_until(const std::function<bool()>& done, int milliseconds = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look after the deadline, so that something that happened during the last sleep
    // still counts.
    pump();
    return done();
}

// Waits until `done` has held for a while on end: Wine's window manager acts
// on a window late and may undo a state the window already reports.
bool holds_on(const std::function<bool()>& done, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::optional<std::chrono::steady_clock::time_point> since;
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (!done()) {
            since.reset();
        } else if (!since) {
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - *since > std::chrono::milliseconds(500)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Waits until the foreground window has stayed the same for a while.
void settle_foreground() {
    HWND last = GetForegroundWindow();
    auto since = std::chrono::steady_clock::now();
    // The limit is fixed once, while since starts again at every change. A foreground that never
    // rests for 300 ms ends the wait after about 3 seconds, with no failure reported.
    const auto end = since + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        const HWND now = GetForegroundWindow();
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class TestWindow {
  public:
    explicit TestWindow(const wchar_t* title, int x = 100, int y = 100) {
        // A window class can be registered under one name only once per process, so the static
        // runs this for the first window and later ones reuse it.
        static const ATOM cls = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = record;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"KelmtorTestWindow";
            wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            return RegisterClassW(&wc);
        }();
        (void)cls;
        hwnd = CreateWindowExW(0, L"KelmtorTestWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x,
                               y, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        UpdateWindow(hwnd);
        wait_until([&] { return IsWindowVisible(hwnd) != FALSE; });
    }
    // Messages still queued are handled here, before the next test empties g_received.
    ~TestWindow() {
        DestroyWindow(hwnd);
        pump();
    }
    WindowId id() const { return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(hwnd)); }
    std::vector<Received> got(UINT message) const {
        std::vector<Received> out;
        for (const auto& r : g_received) {
            if (r.window == hwnd && r.message == message) out.push_back(r);
        }
        return out;
    }
    // A client area starts at 0,0, so right and bottom are its width and height. The result is in
    // screen coordinates, as set_cursor_pos and the captured picture need.
    POINT centre() const {
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT p{rc.right / 2, rc.bottom / 2};
        ClientToScreen(hwnd, &p);
        return p;
    }
    HWND hwnd = nullptr;
};

class Win32DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override { g_received.clear(); }
    // Makes the window ready for input: in front for the keys and under the pointer for buttons
    // and wheels. The short pause lets messages caused by the activation and the pointer's move
    // arrive, so that clearing afterwards leaves only what the test sends. A failed ASSERT leaves
    // this helper but not the test that called it.
    void focus(TestWindow& w) {
        settle_foreground();
        ASSERT_TRUE(desktop.activate(w.id()));
        ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == w.hwnd; }));
        const POINT c = w.centre();
        desktop.set_cursor_pos(c.x, c.y);
        wait_until([] { return false; }, 50);
        g_received.clear();
    }
    Win32Desktop desktop;
};

TEST(Win32Coordinates, AbsoluteCoordinatesLandOnTheExactPixel) {
    for (int size : {1024, 1366, 1920, 2560, 3840}) {
        for (int pixel : {0, 1, size / 3, size / 2, size - 2, size - 1}) {
            const long long c = Win32Desktop::absolute_coordinate(pixel, size);
            // Scales back from the 65536 steps that span the screen, rounding down. For pixel 1 of
            // 1920 any value from 35 to 68 passes: 34 * 1920 / 65536 gives 0 and 69 gives 2.
            EXPECT_EQ(c * size / 65536, pixel) << size << " " << pixel;
        }
    }
}

TEST_F(Win32DesktopTest, PointerLandsWhereAsked) {
    const auto size = desktop.screen_size();
    ASSERT_TRUE(size.has_value());
    for (const POINT target :
         {POINT{100, 200}, POINT{0, 0}, POINT{size->width - 1, size->height - 1},
          POINT{size->width / 3, 777}}) {
        ASSERT_TRUE(desktop.set_cursor_pos(target.x, target.y));
        POINT p{};
        // The move may take effect after the call returns, so the position is polled; p keeps the
        // last one read for the failure message.
        EXPECT_TRUE(wait_until([&] {
            return GetCursorPos(&p) && p.x == target.x && p.y == target.y;
        })) << target.x
            << "," << target.y << " landed on " << p.x << "," << p.y;
    }
}

// The monitor list against the system's own metrics: the primary monitor
// first, at the origin and of the primary screen's size, and all of them
// spanning the virtual desktop; every monitor's corners take the pointer.
TEST_F(Win32DesktopTest, MonitorsSpanTheVirtualDesktopWithThePrimaryFirst) {
    const auto monitors = desktop.monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[0].area,
              (ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    EXPECT_FALSE(monitors[0].name.empty());
    // Zero is a fair start because the primary monitor sits at the origin. Monitors left of it or
    // above it have negative coordinates: one 1280 wide to the left of a 1920 primary gives left
    // -1280, right 1920 and a span of 3200.
    int left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenRect& a = monitors[i].area;
        EXPECT_EQ(monitors[i].primary, i == 0);
        left = std::min(left, a.x);
        top = std::min(top, a.y);
        right = std::max(right, a.x + a.width);
        bottom = std::max(bottom, a.y + a.height);
        for (const POINT target : {POINT{a.x, a.y}, POINT{a.x + a.width - 1, a.y + a.height - 1}}) {
            ASSERT_TRUE(desktop.set_cursor_pos(target.x, target.y));
            POINT p{};
            EXPECT_TRUE(wait_until([&] {
                return GetCursorPos(&p) && p.x == target.x && p.y == target.y;
            })) << monitors[i].name
                << ": " << target.x << "," << target.y << " landed on " << p.x << "," << p.y;
        }
    }
    EXPECT_EQ(
        (ScreenRect{left, top, right - left, bottom - top}),
        (ScreenRect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)}));
}

TEST_F(Win32DesktopTest, AWindowsPlaceIsItsOuterRectangle) {
    TestWindow w(L"placed", 230, 140);
    // The size given to CreateWindowExW includes the title bar and borders, so 400 by 300 must
    // come back whole, not the smaller client area.
    EXPECT_EQ(desktop.window_rect(w.id()), (ScreenRect{230, 140, 400, 300}));
    EXPECT_EQ(desktop.window_rect(0), std::nullopt);
}

TEST_F(Win32DesktopTest, KeysReachTheFocusedWindowWithTheirModifiersAndExtendedBit) {
    TestWindow w(L"keys");
    focus(w);
    desktop.key_event(vk::ctrl, true);
    desktop.key_event(vk::c, true);
    desktop.key_event(vk::c, false);
    desktop.key_event(vk::ctrl, false);
    desktop.key_combination({vk::left});
    // Three releases are due: C, Ctrl and the left arrow. The arrow's is sent last, so by then the
    // key presses before it have arrived too.
    ASSERT_TRUE(wait_until([&] { return w.got(WM_KEYUP).size() >= 3; }));
    const auto downs = w.got(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].wparam, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_EQ(downs[1].wparam, static_cast<WPARAM>('C'));
    EXPECT_TRUE(downs[1].ctrl_down);
    EXPECT_EQ(downs[2].wparam, static_cast<WPARAM>(VK_LEFT));
    // Bit 24 tells the arrow keys from the numeric pad's keys, which share their scan codes.
    EXPECT_TRUE(downs[2].lparam & (1 << 24)) << "arrows carry the extended-key bit";
    EXPECT_FALSE(downs[1].lparam & (1 << 24));
}

TEST_F(Win32DesktopTest, ButtonsAndBothWheels) {
    TestWindow w(L"buttons");
    focus(w);
    desktop.mouse_button(MouseButton::left, true);
    desktop.mouse_button(MouseButton::left, false);
    desktop.mouse_button(MouseButton::right, true);
    desktop.mouse_button(MouseButton::right, false);
    desktop.scroll(-60);
    desktop.scroll_horizontal(99);
    // The horizontal wheel is sent last, so its arrival means the buttons and the vertical wheel
    // have been handled.
    ASSERT_TRUE(wait_until([&] { return !w.got(WM_MOUSEHWHEEL).empty(); }));
    EXPECT_EQ(w.got(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(w.got(WM_LBUTTONUP).size(), 1u);
    EXPECT_EQ(w.got(WM_RBUTTONDOWN).size(), 1u);
    ASSERT_EQ(w.got(WM_MOUSEWHEEL).size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w.got(WM_MOUSEWHEEL)[0].wparam), -60) << "sent unchanged";
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w.got(WM_MOUSEHWHEEL)[0].wparam), 99);
}

TEST_F(Win32DesktopTest, WindowOperations) {
    TestWindow other(L"other", 500, 100);
    TestWindow w(L"Grüße Kelmtor");
    EXPECT_EQ(desktop.window_title(w.id()), "Grüße Kelmtor");
    // New windows take the foreground on their own, through the window manager,
    // and it may hand it over late; let that settle first, or a late hand-over
    // wins over the activation below.
    settle_foreground();
    ASSERT_TRUE(desktop.activate(other.id()));
    EXPECT_TRUE(wait_until([&] { return desktop.foreground_window() == other.id(); }, 10000));
    ASSERT_TRUE(desktop.activate(w.id()));
    EXPECT_TRUE(wait_until([&] { return desktop.foreground_window() == w.id(); }, 10000));
    // The stacking order follows the foreground through Wine's window manager,
    // which may restack a little later.
    std::vector<WindowId> below;
    wait_until(
        [&] {
            below = desktop.windows_below(w.id());
            return !below.empty() && below[0] == other.id();
        },
        10000);
    ASSERT_FALSE(below.empty());
    EXPECT_EQ(below[0], other.id());

    desktop.minimize(w.id());
    // Minimised as the window manager sees it too, or it brings the
    // minimised state back over the maximise that follows.
    EXPECT_TRUE(holds_on([&] { return desktop.is_minimized(w.id()); }));
    desktop.maximize(w.id());
    EXPECT_TRUE(
        wait_until([&] { return !desktop.is_minimized(w.id()) && IsZoomed(w.hwnd); }, 10000));
    desktop.restore(w.id());
    EXPECT_TRUE(wait_until([&] { return !IsZoomed(w.hwnd); }, 10000));
    ASSERT_TRUE(desktop.request_close(w.id()));
    EXPECT_TRUE(wait_until([&] { return !w.got(WM_CLOSE).empty(); }, 10000));
    EXPECT_EQ(desktop.top_level(w.id()), w.id());
}

TEST_F(Win32DesktopTest, LooksAndStyles) {
    TestWindow w(L"looks");
    ASSERT_TRUE(desktop.set_opacity(w.id(), 0.65));
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(w.hwnd, nullptr, &alpha, &flags));
    // 0.65 * 255 is 165.75, so the opacity has to be rounded; cutting off the fraction would give
    // 165.
    EXPECT_EQ(alpha, 166);
    ASSERT_TRUE(desktop.set_click_through(w.id(), true));
    LONG style = GetWindowLongW(w.hwnd, GWL_EXSTYLE);
    EXPECT_TRUE((style & WS_EX_TRANSPARENT) && (style & WS_EX_NOACTIVATE));
    desktop.set_click_through(w.id(), false);
    style = GetWindowLongW(w.hwnd, GWL_EXSTYLE);
    EXPECT_FALSE((style & WS_EX_TRANSPARENT) || (style & WS_EX_NOACTIVATE));
    ASSERT_TRUE(desktop.set_always_on_top(w.id(), true));
    EXPECT_TRUE(GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    desktop.set_always_on_top(w.id(), false);
    EXPECT_FALSE(GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(desktop.keep_awake(true));
    EXPECT_TRUE(desktop.keep_awake(false));
}

TEST_F(Win32DesktopTest, ClipboardHoldsTheBitmap) {
    ClipboardImage image;
    // A 1x1 24-bit bitmap: the info header and one padded row.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // Bitmap rows are padded to a multiple of 4 bytes, so the single 3-byte pixel takes 4. Its
    // bytes go in as blue, green, red.
    image.dib.resize(sizeof(header) + 4);
    std::memcpy(image.dib.data(), &header, sizeof(header));
    image.dib[sizeof(header)] = 0xcc;
    image.dib[sizeof(header) + 1] = 0x66;
    image.dib[sizeof(header) + 2] = 0x33;
    ASSERT_TRUE(desktop.set_clipboard_image(image));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    // The memory still belongs to the clipboard, so it is compared while locked and never freed
    // here. Only the image's own length is read, as the block may be larger.
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(data));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + image.dib.size()), image.dib);
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_FALSE(desktop.set_clipboard_image(ClipboardImage{}));
}

TEST_F(Win32DesktopTest, CaptureShowsWhatAWindowDrew) {
    TestWindow w(L"capture");
    focus(w);
    // Asks for a fresh painting; WM_PAINT comes only when the queue holds nothing more pressing,
    // hence the pumped pause before the capture.
    InvalidateRect(w.hwnd, nullptr, TRUE);
    wait_until([] { return false; }, 200);
    const POINT c = w.centre();
    const auto shot = desktop.capture_screen();
    ASSERT_TRUE(shot.has_value());
    // Rows follow one another with 3 bytes per pixel. In a picture 1920 wide, the point 300,250
    // starts at (250 * 1920 + 300) * 3 = 1440900.
    const std::size_t i = (static_cast<std::size_t>(c.y) * shot->width + c.x) * 3;
    EXPECT_EQ(shot->rgb[i], 0x33);
    EXPECT_EQ(shot->rgb[i + 1], 0x66);
    EXPECT_EQ(shot->rgb[i + 2], 0xcc);
}

TEST_F(Win32DesktopTest, HotKeyFiresOnceWhileHeldAndASecondRegistrationIsTaken) {
    // Atomic, so the count holds whichever thread the callback runs on.
    std::atomic<int> presses{0};
    ASSERT_EQ(desktop.register_hot_key([&] { ++presses; }), HotKeyStatus::registered);
    Win32Desktop other;
    EXPECT_EQ(other.register_hot_key([] {}), HotKeyStatus::taken);
    TestWindow w(L"hot key");  // Wine delivers the hot key while one of its windows has the focus
    focus(w);
    Win32Desktop keys;
    keys.key_event(vk::alt, true);
    for (int i = 0; i < 4; ++i) keys.key_event(vk::h, true);  // auto-repeat
    EXPECT_TRUE(wait_until([&] { return presses.load() >= 1; }));
    // Leaves time for a wrong second firing to show before the count is checked.
    wait_until([] { return false; }, 150);
    EXPECT_EQ(presses.load(), 1);
    keys.key_event(vk::h, false);
    keys.key_event(vk::alt, false);
    wait_until([] { return false; }, 150);
    keys.key_event(vk::alt, true);
    keys.key_event(vk::h, true);
    keys.key_event(vk::h, false);
    keys.key_event(vk::alt, false);
    EXPECT_TRUE(wait_until([&] { return presses.load() == 2; }));
    // The combination is held system-wide, so the second object can have it only after the first
    // gives it up.
    desktop.unregister_hot_key();
    EXPECT_EQ(other.register_hot_key([] {}), HotKeyStatus::registered);
}

}  // namespace
}  // namespace kelmtor
#endif
