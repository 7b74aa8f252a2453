#include "platform/win32/win32_physical_input.h"

#include <windows.h>

#include <future>

namespace kelmtor {
namespace {

std::atomic<Win32PhysicalInput*> g_source{nullptr};

LRESULT CALLBACK mouse_hook(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION) {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
        const bool injected = (event->flags & (LLMHF_INJECTED | LLMHF_LOWER_IL_INJECTED)) != 0;
        // Moves, presses and wheel turns; a release belongs to its press.
        const bool release = message == WM_LBUTTONUP || message == WM_RBUTTONUP ||
                             message == WM_MBUTTONUP || message == WM_XBUTTONUP;
        if (!injected && !release) {
            if (Win32PhysicalInput* source = g_source.load()) source->note_pointer();
        }
    }
    return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK keyboard_hook(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const bool injected = (event->flags & (LLKHF_INJECTED | LLKHF_LOWER_IL_INJECTED)) != 0;
        if (!injected) {
            if (Win32PhysicalInput* source = g_source.load()) source->note_key();
        }
    }
    return CallNextHookEx(nullptr, code, message, data);
}

}  // namespace

std::unique_ptr<Win32PhysicalInput> Win32PhysicalInput::open(std::string* why) {
    const auto fail = [&](const std::string& reason) -> std::unique_ptr<Win32PhysicalInput> {
        if (why) *why = reason;
        return nullptr;
    };
    std::unique_ptr<Win32PhysicalInput> source(new Win32PhysicalInput());
    Win32PhysicalInput* expected = nullptr;
    if (!g_source.compare_exchange_strong(expected, source.get()))
        return fail("the real mouse and keyboard are watched already");
    // The hooks belong to the thread that sets them, which must wait for
    // messages for them to be called.
    std::promise<bool> hooked;
    auto result = hooked.get_future();
    Win32PhysicalInput* s = source.get();
    source->thread_ = std::thread([s, &hooked] {
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // make the message queue
        const HINSTANCE module = GetModuleHandleW(nullptr);
        HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouse_hook, module, 0);
        HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, module, 0);
        if (!mouse || !keyboard) {
            if (mouse) UnhookWindowsHookEx(mouse);
            if (keyboard) UnhookWindowsHookEx(keyboard);
            hooked.set_value(false);
            return;
        }
        s->thread_id_ = GetCurrentThreadId();
        hooked.set_value(true);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        UnhookWindowsHookEx(mouse);
        UnhookWindowsHookEx(keyboard);
    });
    if (!result.get()) {
        source->thread_.join();
        g_source = nullptr;
        return fail("the low-level mouse and keyboard hooks cannot be set");
    }
    return source;
}

Win32PhysicalInput::~Win32PhysicalInput() {
    if (thread_.joinable()) {
        const DWORD id = thread_id_.load();
        if (id) PostThreadMessageW(id, WM_QUIT, 0, 0);
        thread_.join();
    }
    Win32PhysicalInput* self = this;
    g_source.compare_exchange_strong(self, nullptr);
}

PhysicalInputCounts Win32PhysicalInput::counts() const {
    return {pointer_.load(), keyboard_.load()};
}

}  // namespace kelmtor
