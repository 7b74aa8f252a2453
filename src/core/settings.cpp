/*
 * Converts settings between text and typed fields, driven by one table of rows. Each row keeps a
 * pointer to its field in a variant, and std::visit picks the parser, range test and formatter for
 * that field's type. Reading parses, then checks the range, then stores, so a refused text leaves
 * the setting as it was. The parsers alone know nothing of a row's range.
 */
#include "core/settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace kelmtor {
namespace {

// The words of the table's range column.
constexpr SettingRange any{};
constexpr SettingRange from_to(double low, double high) {
    return {low, high, {}};
}
template <typename... Choices>
constexpr SettingRange one_of(Choices... choices) {
    // Choices fill the front of the array and the remaining slots stay null: one_of("window",
    // "all") leaves six.
    return {-std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity(),
            {choices...}};
}

template <typename T>
bool in_range(const T& value, const SettingRange& range) {
    if constexpr (std::is_same_v<T, std::string>) {
        bool named = false;
        for (const char* choice : range.choices) {
            if (!choice) continue;
            named = true;
            if (value == choice) return true;
        }
        // With no choice named, as in `any`, every text passes.
        return !named;
    } else if constexpr (std::is_same_v<T, bool>) {
        return true;
    } else {
        return value >= range.low && value <= range.high;
    }
}

}  // namespace

bool setting_from_text(std::string_view text, bool& value) {
    value = text == "1";
    return true;
}

bool setting_from_text(std::string_view text, int& value) {
    const std::string s(text);
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    // The whole text must be used up: "12" passes, while "12px" stops at 'p' and is refused.
    if (s.empty() || end == s.c_str() || *end != '\0') return false;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(n);
    return true;
}

bool setting_from_text(std::string_view text, double& value) {
    const std::string s(text);
    char* end = nullptr;
    const double n = std::strtod(s.c_str(), &end);
    // strtod also accepts "inf" and "nan", and turns "1e999" into infinity; the finite test
    // refuses them all.
    if (s.empty() || end == s.c_str() || *end != '\0' || !std::isfinite(n)) return false;
    value = n;
    return true;
}

bool setting_from_text(std::string_view text, std::string& value) {
    value = std::string(text);
    return true;
}

std::string setting_text(bool value) {
    return value ? "1" : "0";
}

std::string setting_text(int value) {
    return std::to_string(value);
}

std::string setting_text(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    // to_chars writes no terminator, so the length comes from the end pointer it returns.
    return std::string(text, result.ptr);
}

std::string setting_text(const std::string& value) {
    return value;
}

bool SettingRow::take(Settings& s, std::string_view text) const {
    return std::visit(
        [&](auto member) {
            // Parsing goes into a copy, which replaces the field only once both tests have passed.
            auto value = s.*member;
            if (!setting_from_text(text, value) || !in_range(value, range)) return false;
            s.*member = std::move(value);
            return true;
        },
        field);
}

std::string SettingRow::why_not(std::string_view text) const {
    return std::visit(
        [&](auto member) -> std::string {
            using T = std::remove_cvref_t<decltype(Settings{}.*member)>;
            T value{};
            if (!setting_from_text(text, value))
                return std::is_same_v<T, int> ? "is not a whole number" : "is not a number";
            return in_range(value, range) ? "" : "is out of range";
        },
        field);
}

std::string SettingRow::text(const Settings& s) const {
    return std::visit([&](auto member) { return setting_text(s.*member); }, field);
}

std::string SettingRow::saved_text(const Settings& s) const {
    // Truncation drops the fraction toward zero, so an opacity of 65.7 is saved as "65"; a field
    // that is not a double falls through to its plain text.
    if (save == SettingSave::as_whole) {
        if (const auto* member = std::get_if<double Settings::*>(&field))
            return std::to_string(static_cast<long long>(std::trunc(s.**member)));
    }
    return text(s);
}

const std::vector<SettingRow>& setting_rows() {
    // Built on the first call and shared afterwards; the rows keep the order of the table.
    static const std::vector<SettingRow> rows{
#define KELMTOR_SETTING_ROW(key, type, first_run, fallback, range, saved) \
    {#key, first_run, fallback, range, SettingSave::saved, &Settings::default_##key},
        KELMTOR_SETTINGS(KELMTOR_SETTING_ROW)
#undef KELMTOR_SETTING_ROW
    };
    return rows;
}

}  // namespace kelmtor
