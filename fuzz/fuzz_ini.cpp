// The settings file reader: any bytes parse; what is saved reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kelmtor::IniDocument doc = kelmtor::IniDocument::parse(text);
    doc.set("settings", "opacity", "40");
    doc.set("fuzz", "key", "value");
    const kelmtor::IniDocument again = kelmtor::IniDocument::parse(doc.serialize());
    for (const auto& section : doc.sections()) {
        for (const auto& [key, value] : section.entries) {
            if (again.get(section.name, key) != value) std::abort();
        }
    }
    return 0;
}
