#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelmtor {

// An INI file in memory: sections in file order, each with its keys in file
// order. Keys are matched without regard to (ASCII) case and stored in lower
// case; section names are matched exactly. Values are kept as raw text, so
// anything in UTF-8 goes through a load and a save unchanged. A parsed file
// keeps its own lines: saving it again keeps the user's comments, blank lines,
// layout and order, rewrites only the values that changed, and adds new keys
// after the last key of their section and new sections at the end.
class IniDocument {
  public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };

    // Reads "[section]" headers and "key = value" or "key: value" lines; blanks
    // around keys and values are dropped; lines whose first non-blank character
    // is '#' or ';' are comments; CRLF line ends and a UTF-8 byte-order mark are
    // accepted. Lines that fit none of these (or keys before any section) are
    // skipped and counted in `skipped_lines`.
    static IniDocument parse(std::string_view text, int* skipped_lines = nullptr);

    // The parsed file's lines with the changes made since; for a document
    // built in memory, "[name]", then "key = value" lines, then an empty line,
    // per section.
    std::string serialize(std::string_view line_end = "\n") const;

    bool has_section(std::string_view section) const;
    void add_section(std::string_view section);
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    bool has_key(std::string_view section, std::string_view key) const;
    // Sets a key, adding the section at the end when it is missing.
    void set(std::string_view section, std::string_view key, std::string value);
    bool remove(std::string_view section, std::string_view key);

    const std::vector<Section>& sections() const { return sections_; }

  private:
    // One line of the parsed file: a header, a key of a section, or anything
    // else (comments, blank and unreadable lines), kept as it was.
    struct SourceLine {
        std::string text;
        int section = -1;   // the section a header or key line belongs to
        std::string key;    // empty unless a key line
        std::string value;  // the value the key line gave
        bool header = false;
    };

    Section* find(std::string_view section);
    const Section* find(std::string_view section) const;
    static std::string entry_line(const std::string& key, const std::string& value);

    std::vector<Section> sections_;
    std::vector<SourceLine> lines_;
};

std::string ascii_lower(std::string_view text);

}  // namespace kelmtor
