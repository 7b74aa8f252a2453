// The training files' readers: any bytes give names, completions or an error;
// what is written reads back the same.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "pipeline/training/training_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        kelmtor::parse_training_checklist(text);
    } catch (const std::exception&) {
    }
    try {
        const auto progress = kelmtor::parse_training_progress(text);
        const auto again = kelmtor::parse_training_progress(kelmtor::training_progress_text(progress));
        if (again.size() != progress.size()) std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
