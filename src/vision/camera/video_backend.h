#pragma once

namespace kelmtor {

// Keeps OpenCV's and its video libraries' own console chatter off the user's
// console; call before the first capture is opened.
void quiet_video_libraries();

// Runs OpenCV's picture work on the thread that asks for it. The pictures are
// small and the worker and the window each have a core: OpenCV's own thread
// pool only added waiting threads that spin after every call.
void picture_work_on_calling_threads();

}  // namespace kelmtor
