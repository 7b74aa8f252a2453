/*
 * Turns INI text into sections of key and value pairs and back into text, keeping the user's
 * comments and layout. Parsing fills two records side by side: the sections, which the getters and
 * setters work on, and the list of source lines, which they leave alone. Serializing walks the
 * source lines and looks each key up in the sections as they now stand, so edits, removals and
 * additions take effect only there. Section names match by exact case, while keys are lowercased
 * on the way in and at each look-up.
 */
#include "core/ini_document.h"

#include <algorithm>
#include <unordered_map>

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

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 text pass through unharmed.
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
    // Without this a UTF-8 byte order mark would stick to the first line and hide its '[' or
    // comment sign.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Indexes of the sections and of their keys: one look-up per line.
    std::unordered_map<std::string, int> section_index;
    // Runs parallel to doc.sections_: both grow in the same step, so one section index serves for
    // both.
    std::vector<std::unordered_map<std::string, std::size_t>> key_index;
    int current = -1;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a newline ends at the text's end; pos then passes the size and the
        // loop stops.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        pos = end + 1;
        SourceLine source{std::string(raw), -1, {}, {}, false};
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            doc.lines_.push_back(std::move(source));
            continue;
        }
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos || close == 1) {
                ++skipped;
                // After a header such as "[]" or "[abc", entries are skipped until the next good
                // header instead of landing in the section before it. Their lines are still kept
                // as text.
                current = -1;
                doc.lines_.push_back(std::move(source));
                continue;
            }
            const std::string name(line.substr(1, close - 1));
            // A header that repeats an earlier name goes on filling that first section.
            auto [it, added] = section_index.emplace(name, static_cast<int>(doc.sections_.size()));
            if (added) {
                doc.sections_.push_back(Section{name, {}});
                key_index.emplace_back();
            }
            current = it->second;
            source.section = current;
            source.header = true;
            doc.lines_.push_back(std::move(source));
            continue;
        }
        // The first of either sign splits the line: "a:b=c" gives key "a" and value "b=c".
        const auto sep = line.find_first_of("=:");
        if (current < 0 || sep == std::string_view::npos || trim(line.substr(0, sep)).empty()) {
            ++skipped;
            doc.lines_.push_back(std::move(source));
            continue;
        }
        const std::string key = ascii_lower(trim(line.substr(0, sep)));
        std::string value(trim(line.substr(sep + 1)));
        auto& entries = doc.sections_[static_cast<std::size_t>(current)].entries;
        auto [it, added] =
            key_index[static_cast<std::size_t>(current)].emplace(key, entries.size());
        if (added) {
            entries.emplace_back(key, std::move(value));
        } else {
            // For a duplicate key the last value wins, in the first one's place: "fps = 30"
            // followed by "fps = 24" leaves one entry holding 24.
            entries[it->second].second = std::move(value);
        }
        source.section = current;
        source.key = key;
        // The value as this line gave it; serialize() compares against it to tell whether the line
        // can go out unchanged.
        source.value = entries[it->second].second;
        doc.lines_.push_back(std::move(source));
    }
    if (skipped_lines) *skipped_lines = skipped;
    return doc;
}

std::string IniDocument::entry_line(const std::string& key, const std::string& value) {
    return key + " = " + value;
}

std::string IniDocument::serialize(std::string_view line_end) const {
    std::string out;
    const auto line = [&](std::string_view text) {
        out += text;
        out += line_end;
    };
    const auto whole_section = [&](const Section& section) {
        line("[" + section.name + "]");
        for (const auto& [key, value] : section.entries) line(entry_line(key, value));
        line("");
    };
    // With no source lines there is no layout to follow, so the sections are written out plainly.
    if (lines_.empty()) {
        for (const auto& section : sections_) whole_section(section);
        return out;
    }

    // Sections are only ever added, so a parsed line's section index still
    // names its section.
    const std::size_t n = sections_.size();
    std::vector<std::unordered_map<std::string_view, std::size_t>> index(n);
    std::vector<std::vector<bool>> written(n);
    for (std::size_t s = 0; s < n; ++s) {
        for (std::size_t e = 0; e < sections_[s].entries.size(); ++e)
            index[s].emplace(sections_[s].entries[e].first, e);
        written[s].assign(sections_[s].entries.size(), false);
    }
    // Only headers and entries carry a section, so a section's last line is never a trailing
    // comment or blank. Added keys thus go right below its last entry, ahead of such lines.
    std::vector<long> last_line(n, -1);
    std::size_t parsed_sections = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].section < 0) continue;
        const auto s = static_cast<std::size_t>(lines_[i].section);
        last_line[s] = static_cast<long>(i);
        // Each section found by parsing has a header line here, so indexes from this count on
        // belong to sections added later.
        parsed_sections = std::max(parsed_sections, s + 1);
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const SourceLine& l = lines_[i];
        if (l.key.empty()) {
            line(l.text);
        } else {
            const auto s = static_cast<std::size_t>(l.section);
            const auto it = index[s].find(l.key);
            // A removed key's line goes; of duplicate lines the first stays.
            if (it != index[s].end() && !written[s][it->second]) {
                const auto& [key, value] = sections_[s].entries[it->second];
                // An unchanged value keeps the user's own spelling, such as "fps=30"; a changed
                // one is written anew. With the duplicates 30 and 24, the first line becomes "fps
                // = 24" and the second is dropped.
                line(value == l.value ? l.text : entry_line(key, value));
                written[s][it->second] = true;
            }
        }
        if (l.section >= 0 &&
            last_line[static_cast<std::size_t>(l.section)] == static_cast<long>(i)) {
            // Keys added since the file was read follow their section's last line.
            const auto s = static_cast<std::size_t>(l.section);
            for (std::size_t e = 0; e < sections_[s].entries.size(); ++e) {
                if (written[s][e]) continue;
                line(entry_line(sections_[s].entries[e].first, sections_[s].entries[e].second));
                written[s][e] = true;
            }
        }
    }
    for (std::size_t s = parsed_sections; s < n; ++s) {
        const std::string blank_pair = std::string(line_end) + std::string(line_end);
        // Puts one blank line before a new section unless the text already ends in one.
        // whole_section() closes with a blank line, so several new sections in a row get no double
        // gap.
        if (out.size() < blank_pair.size() ||
            out.compare(out.size() - blank_pair.size(), blank_pair.size(), blank_pair) != 0)
            line("");
        whole_section(sections_[s]);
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

// Tells a missing key (nullopt) from one with an empty value, as "key =" gives.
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
    // Adding the section first means the find() below cannot come back null.
    add_section(section);
    Section* s = find(section);
    const std::string k = ascii_lower(key);
    for (auto& [name, v] : s->entries) {
        if (name == k) {
            v = std::move(value);
            return;
        }
    }
    // The new entry has no source line; serialize() writes it after the section's last one, unless
    // an old line with the same key is still there to take it.
    s->entries.emplace_back(k, std::move(value));
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    Section* s = find(section);
    if (!s) return false;
    const std::string k = ascii_lower(key);
    const auto it = std::find_if(s->entries.begin(), s->entries.end(),
                                 [&](const auto& e) { return e.first == k; });
    if (it == s->entries.end()) return false;
    // Later entries move down one place, which is harmless because serialize() builds its index
    // afresh. The source line stays in lines_ and is left out on writing, since its key is no
    // longer found.
    s->entries.erase(it);
    return true;
}

}  // namespace kelmtor
