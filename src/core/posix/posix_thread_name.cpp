/*
 * Names the calling thread, cut to 15 bytes because Linux refuses longer names outright.
 */
#include <pthread.h>

#include <string>

#include "core/thread_name.h"

namespace kelmtor {

void name_this_thread(const char* name) {
    pthread_setname_np(pthread_self(), std::string(name).substr(0, 15).c_str());
}

}  // namespace kelmtor
