#include "core/ini_document.h"

#include <algorithm>

namespace kelmtor {
namespace {

std::string_view trim(std::string_view s) {
    const auto is_blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

IniDocument IniDocument::parse(std::string_view text, int* skipped_lines) {
    IniDocument doc;
    int skipped = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos || close == 1) {
                ++skipped;
                current = nullptr;
                continue;
            }
            const std::string name(line.substr(1, close - 1));
            doc.add_section(name);
            current = doc.find(name);
            continue;
        }
        const auto sep = line.find_first_of("=:");
        if (current == nullptr || sep == std::string_view::npos ||
            trim(line.substr(0, sep)).empty()) {
            ++skipped;
            continue;
        }
        const std::string key = ascii_lower(trim(line.substr(0, sep)));
        std::string value(trim(line.substr(sep + 1)));
        auto it = std::find_if(current->entries.begin(), current->entries.end(),
                               [&](const auto& e) { return e.first == key; });
        if (it != current->entries.end()) {
            it->second = std::move(value);
        } else {
            current->entries.emplace_back(key, std::move(value));
        }
    }
    if (skipped_lines) *skipped_lines = skipped;
    return doc;
}

std::string IniDocument::serialize(std::string_view line_end) const {
    std::string out;
    for (const auto& section : sections_) {
        out += "[";
        out += section.name;
        out += "]";
        out += line_end;
        for (const auto& [key, value] : section.entries) {
            out += key;
            out += " = ";
            out += value;
            out += line_end;
        }
        out += line_end;
    }
    return out;
}

IniDocument::Section* IniDocument::find(std::string_view section) {
    for (auto& s : sections_) {
        if (s.name == section) return &s;
    }
    return nullptr;
}

const IniDocument::Section* IniDocument::find(std::string_view section) const {
    for (const auto& s : sections_) {
        if (s.name == section) return &s;
    }
    return nullptr;
}

bool IniDocument::has_section(std::string_view section) const {
    return find(section) != nullptr;
}

void IniDocument::add_section(std::string_view section) {
    if (!find(section)) sections_.push_back(Section{std::string(section), {}});
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    if (!s) return std::nullopt;
    const std::string k = ascii_lower(key);
    for (const auto& [name, value] : s->entries) {
        if (name == k) return value;
    }
    return std::nullopt;
}

bool IniDocument::has_key(std::string_view section, std::string_view key) const {
    return get(section, key).has_value();
}

void IniDocument::set(std::string_view section, std::string_view key, std::string value) {
    add_section(section);
    Section* s = find(section);
    const std::string k = ascii_lower(key);
    for (auto& [name, v] : s->entries) {
        if (name == k) {
            v = std::move(value);
            return;
        }
    }
    s->entries.emplace_back(k, std::move(value));
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    Section* s = find(section);
    if (!s) return false;
    const std::string k = ascii_lower(key);
    const auto it = std::find_if(s->entries.begin(), s->entries.end(),
                                 [&](const auto& e) { return e.first == k; });
    if (it == s->entries.end()) return false;
    s->entries.erase(it);
    return true;
}

}  // namespace kelmtor
