// The cost of one event record once the log has reached its line limit: each
// record then reads and rewrites the whole file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/line_limit_file_handler.h"

namespace {

void BM_EventRecordAtLimit(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "kelmtor-bench-log";
    std::filesystem::create_directories(dir);
    const auto file = dir / "event.log";
    std::filesystem::remove(file);
    const auto limit = static_cast<std::size_t>(state.range(0));
    kelmtor::LineLimitFileHandler handler(file, limit);
    const std::string record = "14:03:07.045 - INFO - ACTION: Keyboard VK 0x11 (ctrl) DOWN";
    for (std::size_t i = 0; i < limit; ++i) handler.emit(record);
    for (auto _ : state) handler.emit(record);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EventRecordAtLimit)
    ->Name("log/record_at_limit")
    ->Arg(500)
    ->Arg(1500)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
