#pragma once

namespace kelmtor {

// The video library that plays footage files (an OpenCV capture API number):
// FFmpeg on Linux; on Windows whatever OpenCV has (its own Motion-JPEG reader).
int video_file_backend();

// Keeps OpenCV's and its video libraries' own console chatter off the user's
// console; call before the first capture is opened.
void quiet_video_libraries();

}  // namespace kelmtor
