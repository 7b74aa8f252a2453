#pragma once

#include <opencv2/core.hpp>

namespace kelmtor {

// False for a picture with nothing in it: black, one flat colour, or nearly
// so (the motion mask blacks out still scenes). Cheap: a 64-pixel-wide grey
// thumbnail is enough to tell.
bool has_visible_content(const cv::Mat& rgb);

}  // namespace kelmtor
