/*
 * Sets process-wide defaults for OpenCV and its video libraries: quiet logging, and picture work
 * without extra threads. A library may read its environment variables just once, so
 * quiet_video_libraries belongs before any video is opened.
 */
#include "vision/camera/video_backend.h"

#include <cstdlib>
#include <opencv2/core/utility.hpp>
#include <opencv2/core/utils/logger.hpp>

#ifndef _WIN32
#include "vision/camera/video_decoder.h"
#endif

namespace kelmtor {
namespace {

// Sets an environment variable unless the user has set it.
void set_default(const char* name, const char* value) {
#ifdef _WIN32
    if (std::getenv(name) == nullptr) _putenv_s(name, value);
#else
    // The final 0 keeps a value that is already set.
    setenv(name, value, 0);
#endif
}

}  // namespace

void quiet_video_libraries() {
    set_default("OPENCV_LOG_LEVEL", "SILENT");
    set_default("OPENCV_FFMPEG_LOGLEVEL", "-8");
    set_default("OPENCV_VIDEOIO_PRIORITY_GSTREAMER", "0");
    set_default("GST_DEBUG", "0");
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
#ifndef _WIN32
    quiet_video_decoder();
#endif
}

void picture_work_on_calling_threads() {
    cv::setNumThreads(1);
}

}  // namespace kelmtor
