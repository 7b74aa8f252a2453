/*
 * Carries out window operations in a sway session by fetching the layout tree afresh on each call,
 * finding the wanted node and sending a command addressed to its container id. X11 windows keep
 * their X window id; others get the container id with kContainerBit set, which keeps the two kinds
 * apart. One mutex covers the connection and the remembered workspaces: the public operations take
 * it, while find, focused and run expect it to be held already. Titles and activation fall back to
 * the base window system when sway does not know the window.
 */
#include "platform/wayland_windows/sway_windows.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace kelmtor {
namespace {

using nlohmann::json;

// Every window of the tree (views: nodes with an app_id or an X window), and
// whether it lies in the scratchpad workspace "__i3_scratch".
void views_of(const json& node, bool in_scratchpad,
              const std::function<void(const json&, bool)>& see) {
    // The flag is handed down the recursion, so a view counts as in the scratchpad however deep it
    // lies beneath that workspace.
    const bool scratch = in_scratchpad || (node.value("type", "") == "workspace" &&
                                           node.value("name", "") == "__i3_scratch");
    const bool is_view =
        node.contains("app_id") || (node.contains("window") && node["window"].is_number());
    if (is_view && (node.value("type", "") == "con" || node.value("type", "") == "floating_con"))
        see(node, scratch);
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children) && node[children].is_array())
            for (const json& child : node[children]) views_of(child, scratch, see);
}

// A command argument in sway's quotes.
std::string quoted(const std::string& text) {
    // Only the quote and the backslash are escaped: a"b comes out as "a\"b", so a quote within a
    // name does not end the argument early.
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + '"';
}

constexpr const char* kDesktopPrefix = "Desktop (";

}  // namespace

std::string SwayWindows::desktop_workspace(const std::string& output) {
    return kDesktopPrefix + output + ")";
}

std::optional<SwayWindows::View> SwayWindows::find(WindowId window) {
    // Id 0 stands for no window, while the id with all bits set asks for whichever view has the
    // focus; focused() relies on that.
    if (window == 0) return std::nullopt;
    const auto text = ipc_->tree();
    if (!text) return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of a
    // throw.
    const json tree = json::parse(*text, nullptr, false);
    if (tree.is_discarded()) return std::nullopt;
    std::optional<View> found;
    views_of(tree, false, [&](const json& node, bool scratch) {
        View view;
        view.container = node.value("id", 0L);
        const bool x11 = node.contains("window") && node["window"].is_number();
        // An X11 view keeps its X id; a Wayland view in container 7 gets 2^48 + 7, beyond the 32
        // bits of an X id.
        view.id = x11 ? node["window"].get<WindowId>()
                      : kContainerBit | static_cast<WindowId>(view.container);
        view.title = node.contains("name") && node["name"].is_string()
                         ? node["name"].get<std::string>()
                         : "";
        view.focused = node.value("focused", false);
        // A view that sway reports as visible does not count as minimised, even beneath the
        // scratchpad workspace.
        view.in_scratchpad = scratch && !node.value("visible", false);
        view.fullscreen = node.value("fullscreen_mode", 0) != 0;
        if ((window == ~WindowId{0} && view.focused) || view.id == window) found = view;
    });
    return found;
}

std::optional<SwayWindows::View> SwayWindows::focused() {
    return find(~WindowId{0});
}

bool SwayWindows::run(const View& view, const std::string& commands) {
    // The criteria in brackets hold for commands joined by commas but end at a semicolon, so
    // callers that chain commands for one window must use commas.
    return ipc_->command("[con_id=" + std::to_string(view.container) + "] " + commands);
}

WindowId SwayWindows::foreground_window() {
    std::lock_guard lock(mutex_);
    const auto view = focused();
    return view ? view->id : 0;
}

std::optional<std::string> SwayWindows::window_title(WindowId window) {
    {
        // The inner scope releases the mutex before the base class is asked.
        std::lock_guard lock(mutex_);
        if (const auto view = find(window)) return view->title;
    }
    // An id with this bit was made from a container id and names no X window, so the base has
    // nothing to look up.
    if (window & kContainerBit) return std::nullopt;
    return ForwardingWindows::window_title(window);
}

bool SwayWindows::is_minimized(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto view = find(window);
    return view && view->in_scratchpad;
}

bool SwayWindows::minimize(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto view = find(window);
    return view && run(*view, "move scratchpad");
}

// sway tiles its windows and has no maximised state: full screen stands for it.
bool SwayWindows::maximize(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto view = find(window);
    if (!view) return false;
    // A window shown from the scratchpad is floating, so it is tiled again before it goes full
    // screen.
    if (view->in_scratchpad && !run(*view, "scratchpad show, floating disable")) return false;
    return run(*view, "fullscreen enable");
}

bool SwayWindows::restore(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto view = find(window);
    if (!view) return false;
    if (view->in_scratchpad) return run(*view, "scratchpad show, floating disable");
    // A window that is neither minimised nor full screen needs no command and counts as restored.
    return !view->fullscreen || run(*view, "fullscreen disable");
}

bool SwayWindows::request_close(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto view = find(window);
    return view && run(*view, "kill");
}

bool SwayWindows::activate(WindowId window) {
    {
        std::lock_guard lock(mutex_);
        // If sway knows the window, its answer is final; the base is tried only for windows
        // missing from the tree.
        if (const auto view = find(window)) return run(*view, "focus");
    }
    return ForwardingWindows::activate(window);
}

bool SwayWindows::focus_previous_window(bool backwards, WindowId passed_over) {
    // Lists the windows with the most recently focused first, then focuses the second one, or the
    // last one when going backwards. With A, B, C in that order, forwards gives B and backwards
    // gives C; if passed_over is B, forwards gives C. A passed_over of 0 leaves none out.
    std::lock_guard lock(mutex_);
    const auto text = ipc_->tree();
    if (!text) return false;
    const json tree = json::parse(*text, nullptr, false);
    if (tree.is_discarded()) return false;
    // Every window, each container's children in the order they last had the
    // focus; the minimised (in the scratchpad) left out.
    std::vector<std::pair<long, WindowId>> order;
    const std::function<void(const json&)> visit = [&](const json& node) {
        if (node.value("type", "") == "workspace" && node.value("name", "") == "__i3_scratch")
            return;
        const bool is_view =
            node.contains("app_id") || (node.contains("window") && node["window"].is_number());
        if (is_view) {
            const long container = node.value("id", 0L);
            const bool x11 = node.contains("window") && node["window"].is_number();
            order.push_back({container, x11 ? node["window"].get<WindowId>()
                                            : kContainerBit | static_cast<WindowId>(container)});
        }
        std::vector<const json*> children;
        for (const char* list : {"nodes", "floating_nodes"})
            if (node.contains(list) && node[list].is_array())
                for (const json& child : node[list]) children.push_back(&child);
        std::vector<const json*> sorted;
        // The node's focus array holds child ids, the latest focused first. Each match moves to
        // sorted and is set to null, so the loop after this one adds only the children the array
        // did not mention, and none is visited twice.
        if (node.contains("focus") && node["focus"].is_array()) {
            for (const json& id : node["focus"])
                for (auto& child : children)
                    if (child && id.is_number() && child->value("id", 0L) == id.get<long>()) {
                        sorted.push_back(child);
                        child = nullptr;
                    }
        }
        for (const json* child : children)
            if (child) sorted.push_back(child);
        for (const json* child : sorted) visit(*child);
    };
    visit(tree);
    std::erase_if(order,
                  [&](const auto& view) { return passed_over != 0 && view.second == passed_over; });
    // One window or none: nothing to switch to, as with the keys.
    if (order.size() < 2) return true;
    // The pair's first member is the container id, which the command needs, and not the window id.
    const long target = backwards ? order.back().first : order[1].first;
    return ipc_->command("[con_id=" + std::to_string(target) + "] focus");
}

bool SwayWindows::show_desktop() {
    std::lock_guard lock(mutex_);
    const auto text = ipc_->workspaces();
    if (!text) return false;
    const json list = json::parse(*text, nullptr, false);
    // A discarded parse is not an array either, so this also catches malformed JSON.
    if (!list.is_array()) return false;
    std::vector<std::pair<std::string, std::string>> visible;
    std::optional<std::pair<std::string, std::string>> focused;
    for (const json& ws : list) {
        if (!ws.is_object() || !ws.contains("name") || !ws["name"].is_string() ||
            !ws.contains("output") || !ws["output"].is_string())
            continue;
        std::pair<std::string, std::string> place{ws["output"].get<std::string>(),
                                                  ws["name"].get<std::string>()};
        if (ws.value("focused", false)) {
            focused = place;
        } else if (ws.value("visible", false)) {
            visible.push_back(std::move(place));
        }
    }
    if (!focused) return false;

    std::string commands;
    // Searching from position 0 makes this a test for the prefix. The focused workspace alone
    // decides the direction: on "Desktop (DP-1)" the call goes back, on "2" it goes to the
    // desktop.
    if (focused->second.rfind(kDesktopPrefix, 0) == 0) {
        // The desktop shows: back to what each monitor showed (a workspace
        // that was empty is gone, and is made again on its monitor). Without
        // a word of it (another Kelmtor went there), back to the workspace before.
        if (shown_before_.empty()) return ipc_->command("workspace back_and_forth");
        for (const auto& [output, name] : shown_before_) {
            if (!commands.empty()) commands += "; ";
            // sway makes a missing workspace on the focused output, so the output has to be
            // focused first.
            commands += "focus output " + quoted(output) + "; workspace " + quoted(name);
        }
        shown_before_.clear();
        return ipc_->command(commands);
    }
    // Every other monitor first, the focused one last, so that it keeps the focus.
    visible.push_back(*focused);
    for (const auto& [output, name] : visible) {
        if (!commands.empty()) commands += "; ";
        commands +=
            "focus output " + quoted(output) + "; workspace " + quoted(desktop_workspace(output));
    }
    if (!ipc_->command(commands)) return false;
    // Remembered only once sway has accepted the switch, with the focused workspace last, so that
    // going back replays the same order and ends on it.
    shown_before_ = std::move(visible);
    return true;
}

}  // namespace kelmtor
