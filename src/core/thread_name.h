#pragma once

namespace kelmtor {

// Names the calling thread for profilers and debuggers (at most 15
// characters are kept). Does nothing where the system has no such name.
void name_this_thread(const char* name);

}  // namespace kelmtor
