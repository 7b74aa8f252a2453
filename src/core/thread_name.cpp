/*
 * Gives pthreads a shortened copy of the name, because Linux rejects longer names outright.
 */
#include "core/thread_name.h"

#ifndef _WIN32
#include <pthread.h>

#include <string>
#endif

namespace kelmtor {

void name_this_thread([[maybe_unused]] const char* name) {
#ifndef _WIN32
    pthread_setname_np(pthread_self(), std::string(name).substr(0, 15).c_str());
#endif
}

}  // namespace kelmtor
