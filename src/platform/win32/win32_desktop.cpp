/*
 * Fills the desktop's input, window, screen and session roles with one object on the Win32 API.
 * Input is injected with SendInput, and accepted key and button presses are recorded under mutex_,
 * so that release_held_input can let go of whatever is still down. The hot key lives on its own
 * thread with a message loop, which unregister_hot_key stops by posting WM_QUIT and then joining.
 * Window methods work directly on the handle carried in a WindowId and keep no state about it.
 */
#include "platform/win32/win32_desktop.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <string>

namespace kelmtor {
namespace {

constexpr int kHotKeyId = 1;

// Selects the keys sent with the extended flag. It tells apart keys that share a scan code, such
// as right and left Control, or an arrow key and its twin on the numeric keypad.
bool is_extended(int code) {
    switch (code) {
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
        case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
        case VK_LWIN: case VK_RWIN: case VK_SNAPSHOT: case VK_RCONTROL: case VK_RMENU:
        case VK_MEDIA_PLAY_PAUSE: case VK_MEDIA_NEXT_TRACK: case VK_MEDIA_PREV_TRACK: case VK_MEDIA_STOP:
        case VK_VOLUME_MUTE: case VK_VOLUME_UP: case VK_VOLUME_DOWN: case VK_DIVIDE: case VK_NUMLOCK:
            return true;
        default:
            return false;
    }
}

HWND hwnd_of(WindowId window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
// An id is the handle's own value, so a null handle becomes id 0 and the other way round.
WindowId id_of(HWND hwnd) { return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(hwnd)); }

// SendInput returns how many events it inserted; anything short of count is a failure.
bool send(INPUT* inputs, UINT count) { return SendInput(count, inputs, sizeof(INPUT)) == count; }

bool send_mouse(DWORD flags, DWORD data = 0, LONG dx = 0, LONG dy = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    return send(&input, 1);
}

std::string utf8(const std::wstring& wide) {
    // An empty string has to leave here, because WideCharToMultiByte treats a length of 0 as an
    // error. Otherwise the first call measures and the second fills; as the length is given
    // explicitly, no terminating zero is counted.
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

Win32Desktop::Win32Desktop() : Desktop(*this, *this, *this, *this) {}

Win32Desktop::~Win32Desktop() {
    // Joining the hot key's thread first means its callback is no longer running when the held
    // input is released.
    unregister_hot_key();
    release_held_input();
}

int Win32Desktop::absolute_coordinate(int pixel, int size) {
    // This also keeps a size of 0 out of the division. For pixel 1 of 1920 the formula gives
    // (65536 + 1919) / 1920 = 35, which maps back to pixel 1, while 34 would land on pixel 0. The
    // product is taken in 64 bits because 32768 * 65536 no longer fits an int.
    if (size <= 1) return 0;
    // Windows maps an absolute coordinate c to pixel floor(c * size / 65536);
    // the smallest c that lands on `pixel` is the rounded-up division.
    return static_cast<int>((static_cast<long long>(pixel) * 65536 + size - 1) / size);
}

// Absolute coordinates over the virtual desktop, which spans every monitor.
bool Win32Desktop::set_cursor_pos(int x, int y) {
    // The origin is negative when a monitor lies left of or above the primary one: with left =
    // -1920, x = -1920 becomes offset 0.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK, 0,
                      absolute_coordinate(x - left, w), absolute_coordinate(y - top, h));
}

// Windows applies the user's pointer speed and acceleration to relative moves, so the cursor may
// not travel exactly dx and dy pixels.
bool Win32Desktop::move_pointer_relative(int dx, int dy) { return send_mouse(MOUSEEVENTF_MOVE, 0, dx, dy); }

// Expects the caller to hold mutex_, since it changes held_keys_. The set follows only what
// SendInput accepted: a release that failed leaves the key on record, to be tried again by
// release_held_input.
bool Win32Desktop::send_key(int code, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(code);
    // The scan code goes along with the virtual key for programs that read the former.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(code), MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (is_extended(code) ? KEYEVENTF_EXTENDEDKEY : 0);
    if (!send(&input, 1)) return false;
    if (down) {
        held_keys_.insert(code);
    } else {
        held_keys_.erase(code);
    }
    return true;
}

bool Win32Desktop::key_event(int code, bool down) {
    std::lock_guard lock(mutex_);
    return send_key(code, down);
}

bool Win32Desktop::key_combination(const std::vector<int>& codes) {
    std::lock_guard lock(mutex_);
    bool ok = true;
    // Keys go down in the order given and come up in reverse, so {Ctrl, C} gives Ctrl down, C
    // down, C up, Ctrl up. send_key stands before "&& ok" so that a failure does not skip the
    // remaining events, the releases above all. The lock is held throughout, which keeps key_event
    // from slipping in between.
    for (int code : codes) ok = send_key(code, true) && ok;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) ok = send_key(*it, false) && ok;
    return ok;
}

bool Win32Desktop::mouse_button(MouseButton button, bool down) {
    std::lock_guard lock(mutex_);
    const DWORD flag = button == MouseButton::left ? (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)
                                                   : (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
    if (!send_mouse(flag)) return false;
    if (down) {
        held_buttons_.insert(button);
    } else {
        held_buttons_.erase(button);
    }
    return true;
}

// The amount is in wheel units, 120 to a notch. A negative amount keeps its bits through the cast,
// and Windows reads them as signed again.
bool Win32Desktop::scroll(int amount) { return send_mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(amount)); }

bool Win32Desktop::scroll_horizontal(int amount) { return send_mouse(MOUSEEVENTF_HWHEEL, static_cast<DWORD>(amount)); }

void Win32Desktop::release_held_input() {
    std::lock_guard lock(mutex_);
    // The loop needs a copy, because send_key erases from held_keys_ and would invalidate the
    // iterator of a loop over the set itself.
    const std::set<int> keys = held_keys_;
    for (int code : keys) send_key(code, false);
    for (MouseButton b : held_buttons_) send_mouse(b == MouseButton::left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP);
    // send_mouse does not touch this set, so it is emptied here in one go.
    held_buttons_.clear();
}

std::optional<ScreenSize> Win32Desktop::screen_size() {
    // These metrics cover the primary monitor only, and so does capture_screen, which takes its
    // size from here.
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    if (w <= 0 || h <= 0) return std::nullopt;
    return ScreenSize{w, h};
}

std::vector<Monitor> Win32Desktop::monitors() {
    std::vector<Monitor> list;
    // The lambda captures nothing, so that it converts to the plain callback pointer; the list
    // reaches it through the LPARAM. It returns TRUE even when a monitor's details cannot be read,
    // since FALSE would end the enumeration.
    const auto add = [](HMONITOR handle, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFOEXW info{};
        info.cbSize = sizeof(info);
        if (GetMonitorInfoW(handle, &info)) {
            const RECT& r = info.rcMonitor;
            if (r.right > r.left && r.bottom > r.top) {
                reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
                    {{r.left, r.top, r.right - r.left, r.bottom - r.top},
                     (info.dwFlags & MONITORINFOF_PRIMARY) != 0,
                     utf8(info.szDevice)});
            }
        }
        return TRUE;
    };
    if (!EnumDisplayMonitors(nullptr, nullptr, add, reinterpret_cast<LPARAM>(&list))) return {};
    put_primary_first(list);
    return list;
}

std::optional<ScreenImage> Win32Desktop::capture_screen() {
    const auto size = screen_size();
    if (!size) return std::nullopt;
    HDC screen = GetDC(nullptr);
    if (!screen) return std::nullopt;
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size->width;
    info.bmiHeader.biHeight = -size->height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixels behind bits belong to the bitmap, so they must be read before it is deleted.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::optional<ScreenImage> result;
    if (memory && bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, size->width, size->height, screen, 0, 0, SRCCOPY)) {
            // GDI may batch its drawing; flushing makes sure the copy has arrived before the
            // pixels are read directly.
            GdiFlush();
            ScreenImage image{size->width, size->height, {}};
            const std::size_t pixels = static_cast<std::size_t>(size->width) * size->height;
            image.rgb.resize(pixels * 3);
            const auto* bgra = static_cast<const std::uint8_t*>(bits);
            // Each source pixel is blue, green, red and an unused byte: for i = 1 red is byte 6
            // and goes to rgb[3]. Rows of 32-bit pixels have no padding, so one flat loop covers
            // the whole image.
            for (std::size_t i = 0; i < pixels; ++i) {
                image.rgb[3 * i] = bgra[4 * i + 2];
                image.rgb[3 * i + 1] = bgra[4 * i + 1];
                image.rgb[3 * i + 2] = bgra[4 * i];
            }
            result = std::move(image);
        }
        // The bitmap must be out of the device context before it can be deleted.
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return result;
}

bool Win32Desktop::set_clipboard_image(const ClipboardImage& image) {
    if (image.dib.empty()) return false;
    if (!OpenClipboard(nullptr)) return false;
    bool ok = false;
    if (EmptyClipboard()) {
        // The clipboard takes movable memory only, which is why it is locked for the copy and
        // unlocked before it is handed over.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, image.dib.size());
        if (memory) {
            void* target = GlobalLock(memory);
            if (target) {
                std::memcpy(target, image.dib.data(), image.dib.size());
                GlobalUnlock(memory);
                ok = SetClipboardData(CF_DIB, memory) != nullptr;
            }
            if (!ok) GlobalFree(memory);  // the clipboard owns it only once set
        }
    }
    CloseClipboard();
    return ok;
}

WindowId Win32Desktop::foreground_window() { return id_of(GetForegroundWindow()); }

std::optional<std::string> Win32Desktop::window_title(WindowId window) {
    HWND hwnd = hwnd_of(window);
    if (!hwnd || !IsWindow(hwnd)) return std::nullopt;
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The title may change between the two calls, so the count returned here, and not the length
    // measured before, decides the final size.
    const int n = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    return utf8(text);
}

bool Win32Desktop::is_minimized(WindowId window) { return IsIconic(hwnd_of(window)) != FALSE; }

bool Win32Desktop::is_visible(WindowId window) { return IsWindowVisible(hwnd_of(window)) != FALSE; }

bool Win32Desktop::minimize(WindowId window) {
    HWND hwnd = hwnd_of(window);
    if (!IsWindow(hwnd)) return false;
    // ShowWindow returns whether the window was visible before, not whether it succeeded, so the
    // result of this method rests on IsWindow alone. maximize and restore work the same way.
    ShowWindow(hwnd, SW_MINIMIZE);
    return true;
}

bool Win32Desktop::maximize(WindowId window) {
    HWND hwnd = hwnd_of(window);
    if (!IsWindow(hwnd)) return false;
    ShowWindow(hwnd, SW_MAXIMIZE);
    return true;
}

bool Win32Desktop::restore(WindowId window) {
    HWND hwnd = hwnd_of(window);
    if (!IsWindow(hwnd)) return false;
    ShowWindow(hwnd, SW_RESTORE);
    return true;
}

bool Win32Desktop::request_close(WindowId window) {
    // Posting returns without waiting for the program. True means the message was queued; the
    // window may still ask the user or stay open.
    return PostMessageW(hwnd_of(window), WM_CLOSE, 0, 0) != FALSE;
}

// Windows lets a program take the foreground only in some situations; sharing
// the input state with the thread that owns the current foreground window is
// the reliable way around that.
bool Win32Desktop::activate(WindowId window) {
    HWND target = hwnd_of(window);
    if (!IsWindow(target)) return false;
    HWND foreground = GetForegroundWindow();
    if (foreground == target) return true;
    const DWORD foreground_thread = GetWindowThreadProcessId(foreground, nullptr);
    const DWORD own_thread = GetCurrentThreadId();
    // The thread id is 0 when no window has the foreground, and a thread cannot be attached to
    // itself; both cases go straight to the plain call below.
    if (foreground_thread != 0 && foreground_thread != own_thread) {
        AttachThreadInput(own_thread, foreground_thread, TRUE);
        const bool ok = SetForegroundWindow(target) != FALSE;
        // Detaching happens whether or not the switch worked, or the two threads would go on
        // sharing their input state.
        AttachThreadInput(own_thread, foreground_thread, FALSE);
        return ok;
    }
    return SetForegroundWindow(target) != FALSE;
}

std::vector<WindowId> Win32Desktop::windows_below(WindowId window) {
    std::vector<WindowId> below;
    HWND hwnd = hwnd_of(window);
    if (!IsWindow(hwnd)) return below;
    // The stacking order can change during the walk and send it round in circles, so the limit of
    // 4096 makes sure it ends.
    for (HWND next = GetWindow(hwnd, GW_HWNDNEXT); next && below.size() < 4096; next = GetWindow(next, GW_HWNDNEXT)) {
        below.push_back(id_of(next));
    }
    return below;
}

WindowId Win32Desktop::top_level(WindowId window) {
    HWND root = GetAncestor(hwnd_of(window), GA_ROOT);
    // A child window yields its outermost parent; if no root is found, the id comes back as it
    // was.
    return id_of(root ? root : hwnd_of(window));
}

std::optional<ScreenRect> Win32Desktop::window_rect(WindowId window) {
    RECT r{};
    if (window == 0 || !GetWindowRect(hwnd_of(window), &r)) return std::nullopt;
    return ScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool Win32Desktop::set_always_on_top(WindowId window, bool on) {
    // The flags make Windows ignore the four zeros for position and size, and keep the window from
    // being activated.
    return SetWindowPos(hwnd_of(window), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != FALSE;
}

bool Win32Desktop::set_opacity(WindowId window, double opacity) {
    HWND hwnd = hwnd_of(window);
    if (!IsWindow(hwnd)) return false;
    const LONG style = GetWindowLongW(hwnd, GWL_EXSTYLE);
    // The layered style has to be there first, because SetLayeredWindowAttributes fails on a
    // window without it.
    SetWindowLongW(hwnd, GWL_EXSTYLE, style | WS_EX_LAYERED);
    // The lower bound keeps the window from vanishing entirely: opacity 0 becomes 0.01 * 255 + 0.5
    // = 3.05, so alpha 3, and 0.5 becomes alpha 128.
    const double clamped = std::max(0.01, std::min(1.0, opacity));
    return SetLayeredWindowAttributes(hwnd, 0, static_cast<BYTE>(clamped * 255.0 + 0.5), LWA_ALPHA) != FALSE;
}

bool Win32Desktop::set_click_through(WindowId window, bool on) {
    HWND hwnd = hwnd_of(window);
    if (!IsWindow(hwnd)) return false;
    const LONG style = GetWindowLongW(hwnd, GWL_EXSTYLE);
    const LONG bits = WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
    // Turning this off leaves WS_EX_LAYERED in place, since an opacity given by set_opacity
    // depends on it.
    SetWindowLongW(hwnd, GWL_EXSTYLE, on ? (style | bits | WS_EX_LAYERED) : (style & ~bits));
    return true;
}

// The hot key belongs to the thread that registers it: a thread of its own
// waits for its messages. MOD_NOREPEAT is not honoured everywhere, so a latch
// fires once per press and opens again when H is released.
HotKeyStatus Win32Desktop::register_hot_key(std::function<void()> on_press) {
    // Any earlier thread must be joined first: assigning to a std::thread that is still joinable
    // ends the program.
    unregister_hot_key();
    std::promise<HotKeyStatus> registered;
    auto result = registered.get_future();
    hot_key_thread_ = std::thread([this, on_press = std::move(on_press), &registered]() mutable {
        MSG msg;
        // Without a queue, PostThreadMessageW would fail and the WM_QUIT from unregister_hot_key
        // would be lost.
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // make the message queue
        if (!RegisterHotKey(nullptr, kHotKeyId, MOD_ALT | MOD_NOREPEAT, 'H')) {
            registered.set_value(GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? HotKeyStatus::taken
                                                                                  : HotKeyStatus::failed);
            return;
        }
        // The id is stored before the promise is fulfilled, so unregister_hot_key finds it as soon
        // as registration has returned.
        hot_key_thread_id_ = GetCurrentThreadId();
        registered.set_value(HotKeyStatus::registered);
        bool latched = false;
        UINT_PTR timer = 0;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_HOTKEY && msg.wParam == kHotKeyId) {
                if (!latched) {
                    latched = true;
                    // No message tells of the key's release, so a timer looks at it about every 30
                    // ms while the latch is closed.
                    timer = SetTimer(nullptr, 0, 30, nullptr);
                    try {
                        // The callback runs on this thread and must not call unregister_hot_key or
                        // register_hot_key, which would make the thread join itself. Exceptions
                        // stop here, because one that left the thread function would end the
                        // program.
                        if (on_press) on_press();
                    } catch (...) {
                    }
                }
            } else if (msg.message == WM_TIMER && latched && (GetAsyncKeyState('H') & 0x8000) == 0) {
                latched = false;
                KillTimer(nullptr, timer);
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        UnregisterHotKey(nullptr, kHotKeyId);
        hot_key_thread_id_ = 0;
    });
    // Waits until the thread has reported. After a failure the thread returns by itself, and
    // joining it leaves hot_key_thread_ free for another attempt.
    const HotKeyStatus status = result.get();
    if (status != HotKeyStatus::registered) hot_key_thread_.join();
    return status;
}

void Win32Desktop::unregister_hot_key() {
    if (!hot_key_thread_.joinable()) return;
    const DWORD id = hot_key_thread_id_.load();
    // An id of 0 means there is no message loop left to stop, and the join alone is enough.
    if (id) PostThreadMessageW(id, WM_QUIT, 0, 0);
    hot_key_thread_.join();
}

// A layered window's constant alpha is drawn by the system itself, with or
// without desktop composition.
bool Win32Desktop::shows_opacity() {
    return true;
}

bool Win32Desktop::keep_awake(bool on) {
    // ES_CONTINUOUS alone withdraws the earlier request. Windows keeps this state per thread, so
    // switching off has to come from the thread that switched on.
    const EXECUTION_STATE state = on ? (ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS;
    return SetThreadExecutionState(state) != 0;
}

std::unique_ptr<Desktop> open_win32_desktop(std::string*) {
    return std::make_unique<Win32Desktop>();
}

}  // namespace kelmtor
