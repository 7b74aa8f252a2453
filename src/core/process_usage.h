#pragma once

#include <string>

namespace kelmtor {

// What the running process uses: processor time so far (user + system), its
// resident memory, threads and open files. A figure the system does not give
// reads as 0.
struct ProcessUsage {
    double cpu_seconds = 0.0;
    long rss_kb = 0;
    long threads = 0;
    long open_files = 0;
};
ProcessUsage process_usage();

// Seconds since the operating system started this process (0 if unknown).
double process_age_seconds();

// Large picture buffers are allocated and freed on every frame. Left to its
// defaults, the C library gives such blocks back to the system when they are
// freed and takes them again on the next frame, which costs a page fault per
// page each time. Keeping them for reuse removes that cost; call once at
// start, before any thread exists. Does nothing where the library has no
// such knobs.
void keep_freed_picture_memory();

// Gives the free memory the C library keeps back to the system, after a large
// part of it (a model) was let go. Does nothing where the library cannot.
void return_free_memory();

}  // namespace kelmtor
