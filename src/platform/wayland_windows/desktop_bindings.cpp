/*
 * Reads a desktop's own shortcut settings and turns them into the program's key codes.
 * session_binding_sources supplies two readers, one that runs a program and one that loads a file;
 * the parsers take plain text and touch neither. A setting's value is cut into single shortcuts,
 * each shortcut into lower-case names, and combination maps the names to codes. From the two
 * functions that pick the first binding, nullopt means the value does not have the expected form,
 * while an empty vector means it was read and holds no shortcut that can be pressed.
 */
#include "platform/wayland_windows/desktop_bindings.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/desktop_input.h"

extern char** environ;

namespace kelmtor {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a signed char holds for bytes outside ASCII.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result is a view into the caller's characters, valid only as long as they are.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A modifier by the name either desktop gives it.
std::optional<int> modifier_named(const std::string& name) {
    if (name == "super" || name == "meta" || name == "mod4" || name == "win") return vk::win;
    if (name == "primary" || name == "control" || name == "ctrl") return vk::ctrl;
    if (name == "shift") return vk::shift;
    if (name == "alt" || name == "mod1") return vk::alt;
    return std::nullopt;
}

// A key by its X key symbol's name (GNOME) or Qt's (KDE), in lower case.
std::optional<int> key_named(const std::string& name) {
    static const std::pair<const char*, const char*> kAliases[] = {
        {"page_up", "pageup"},     {"prior", "pageup"},  {"pgup", "pageup"},
        {"page_down", "pagedown"}, {"next", "pagedown"}, {"pgdown", "pagedown"},
        {"escape", "esc"},         {"return", "enter"},  {"del", "delete"},
        {"print", "printscreen"},  {"ins", "insert"},
    };
    for (const auto& [alias, ours] : kAliases)
        if (name == alias) return key_code(ours);
    // A modifier is refused as the final key, so "Ctrl+Shift" gives no combination, whatever
    // key_code makes of "shift".
    if (modifier_named(name)) return std::nullopt;
    return key_code(name);
}

// Modifiers first, then the one key; none when a part is unknown.
std::optional<std::vector<int>> combination(const std::vector<std::string>& modifiers,
                                            const std::string& key) {
    std::vector<int> keys;
    for (const auto& m : modifiers) {
        const auto code = modifier_named(m);
        if (!code) return std::nullopt;
        // Two names for one modifier count once: "<Primary><Control>x" holds ctrl a single time.
        if (std::find(keys.begin(), keys.end(), *code) == keys.end()) keys.push_back(*code);
    }
    const auto code = key_named(key);
    if (!code) return std::nullopt;
    keys.push_back(*code);
    return keys;
}

// Runs `argv` (found on PATH) and gives what it printed, within a second and a half.
std::optional<std::string> output_of(const std::vector<std::string>& argv) {
    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy that adddup2 makes
    // as its standard output does not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before reading starts: while it is open, read would never
    // report the end of the output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string text;
    // One deadline covers the whole loop, and the time left is worked out afresh on each turn, so
    // output that trickles in cannot stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    bool complete = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Only a read of zero bytes, the end of the output, counts as complete. A timeout, a
            // read error or too much text leaves this false, and what was gathered is dropped.
            complete = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > (1u << 16)) break;
    }
    close(out[0]);
    // An unfinished child is killed first, so that the wait below does not last as long as it
    // would have run; the wait then reaps it.
    if (!complete) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

}  // namespace

BindingSources session_binding_sources(const EnvironmentReader& environment) {
    std::string folder;
    // A relative path is passed over like an unset one and HOME is tried next. With neither, the
    // folder stays empty and config_file gives nullopt.
    if (const auto config = environment("XDG_CONFIG_HOME");
        config && !config->empty() && config->front() == '/') {
        folder = *config;
    } else if (const auto home = environment("HOME"); home && !home->empty()) {
        folder = *home + "/.config";
    }
    BindingSources sources;
    sources.gsettings = [](const std::string& schema, const std::string& key) {
        return output_of({"gsettings", "get", schema, key});
    };
    // The folder is captured by value because the function object outlives this call.
    sources.config_file = [folder](const std::string& name) -> std::optional<std::string> {
        if (folder.empty()) return std::nullopt;
        std::ifstream in(folder + "/" + name);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    return sources;
}

std::optional<std::vector<int>> parse_gnome_accelerator(std::string_view text) {
    text = trimmed(text);
    std::vector<std::string> modifiers;
    // Peels off one "<...>" at a time: "<Primary><Shift>Delete" yields "primary" and "shift" and
    // leaves "Delete" as the key.
    while (!text.empty() && text.front() == '<') {
        const auto close = text.find('>');
        if (close == std::string_view::npos) return std::nullopt;
        modifiers.push_back(lower(text.substr(1, close - 1)));
        text.remove_prefix(close + 1);
    }
    if (text.empty()) return std::nullopt;
    return combination(modifiers, lower(text));
}

std::optional<std::vector<int>> parse_kde_shortcut(std::string_view text) {
    text = trimmed(text);
    std::vector<std::string> parts;
    // "Ctrl++" names the plus key: a part is never empty.
    std::size_t start = 0;
    while (start < text.size()) {
        // The search starts one past the part's first character, so a '+' in that place belongs to
        // the part. In "Ctrl++" the separator is found at 4; the next part starts at 5, the search
        // from 6 finds nothing, and the part is "+".
        std::size_t plus = text.find('+', start + 1);
        if (plus == std::string_view::npos) plus = text.size();
        parts.push_back(lower(text.substr(start, plus - start)));
        start = plus + 1;
    }
    if (parts.empty()) return std::nullopt;
    const std::string key = parts.back();
    parts.pop_back();
    return combination(parts, key);
}

std::optional<std::vector<int>> first_gnome_binding(std::string_view value) {
    value = trimmed(value);
    // GVariant text marks an empty string array with its type, "@as []"; without dropping the mark
    // the bracket check below would refuse it.
    if (value.rfind("@as", 0) == 0) value = trimmed(value.substr(3));
    if (value.size() < 2 || value.front() != '[' || value.back() != ']') return std::nullopt;
    value = value.substr(1, value.size() - 2);
    // Quoted strings, one after another.
    for (std::size_t at = 0; at < value.size();) {
        const char quote = value[at];
        if (quote != '\'' && quote != '"') {
            ++at;
            continue;
        }
        // A string ends at the same kind of quote that opened it, so an apostrophe inside double
        // quotes does not cut it short.
        const auto end = value.find(quote, at + 1);
        if (end == std::string_view::npos) return std::nullopt;
        // A shortcut that cannot be mapped to keys is skipped and the next string gets its turn.
        if (const auto keys = parse_gnome_accelerator(value.substr(at + 1, end - at - 1)))
            return keys;
        at = end + 1;
    }
    return std::vector<int>{};
}

std::optional<std::vector<int>> first_kde_binding(std::string_view value) {
    // Only the text before the first comma is in force; the default and the name after it are not
    // looked at.
    const auto comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view active = value.substr(0, comma);
    // The active shortcuts, each after a written tab ("\t").
    for (;;) {
        // The tab is written as two characters, a backslash and a 't', hence the step of 2 below.
        // When none is left, substr takes the whole remainder and the loop ends after trying it.
        const auto tab = active.find("\\t");
        const std::string_view one = trimmed(active.substr(0, tab));
        // "none" is skipped rather than parsed, so a value of "none,..." ends in the empty vector
        // that stands for an unbound action.
        if (!one.empty() && lower(one) != "none")
            if (const auto keys = parse_kde_shortcut(one)) return keys;
        if (tab == std::string_view::npos) break;
        active.remove_prefix(tab + 2);
    }
    return std::vector<int>{};
}

std::optional<std::string> ini_value(std::string_view text, std::string_view group,
                                     std::string_view key) {
    bool in_group = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // The length check makes the match exact: for "kwin" the line must have 6 characters,
            // so "[kwin][x]" opens a different group.
            in_group = line.size() == group.size() + 2 && line.back() == ']' &&
                       line.substr(1, group.size()) == group;
            continue;
        }
        if (!in_group) continue;
        // The line splits at its first '=', so the value may contain more of them. The first
        // matching key in the group wins.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (trimmed(line.substr(0, equals)) == key)
            return std::string(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

}  // namespace kelmtor
