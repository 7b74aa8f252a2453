#include "core/thread_name.h"

namespace kelmtor {

// Windows threads stay unnamed.
void name_this_thread(const char*) {}

}  // namespace kelmtor
