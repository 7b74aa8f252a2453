#include "pipeline/display_frame.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace kelmtor {

DisplayFrame::DisplayFrame(cv::Size picture, cv::Size display)
    : picture_(picture), display_(display.empty() ? picture : display) {
    if (!picture_.empty()) {
        scale_x_ = static_cast<double>(display_.width) / picture_.width;
        scale_y_ = static_cast<double>(display_.height) / picture_.height;
    }
}

cv::Rect DisplayFrame::to_picture(const cv::Rect& r) const {
    const int x0 = static_cast<int>(std::floor(r.x / scale_x_));
    const int y0 = static_cast<int>(std::floor(r.y / scale_y_));
    const int x1 = static_cast<int>(std::ceil((r.x + r.width) / scale_x_));
    const int y1 = static_cast<int>(std::ceil((r.y + r.height) / scale_y_));
    return cv::Rect(cv::Point(x0, y0), cv::Point(x1, y1)) & cv::Rect(cv::Point(), picture_);
}

cv::Rect DisplayFrame::to_display(const cv::Rect& r) const {
    const int x0 = static_cast<int>(std::floor(r.x * scale_x_));
    const int y0 = static_cast<int>(std::floor(r.y * scale_y_));
    const int x1 = static_cast<int>(std::ceil((r.x + r.width) * scale_x_));
    const int y1 = static_cast<int>(std::ceil((r.y + r.height) * scale_y_));
    return cv::Rect(cv::Point(x0, y0), cv::Point(x1, y1)) & cv::Rect(cv::Point(), display_);
}

cv::Mat DisplayFrame::region(const cv::Mat& picture, const cv::Rect& wanted) const {
    const cv::Rect area = wanted & cv::Rect(cv::Point(), display_);
    if (area.empty() || picture.empty()) return {};
    if (picture.size() == display_) return picture(area);
    // Scaling the whole picture samples display pixel X at picture x =
    // (X + 0.5) / scale - 0.5. Scaling a part that starts at picture column
    // x0 by the same factor samples its pixel k at x0 + (k + 0.5) / scale -
    // 0.5: display pixel X is the part's pixel X - x0 * scale. The part takes
    // one picture pixel more on each side than the region needs, so that the
    // interpolation at its edges sees the same neighbours.
    const auto first = [](int from, double scale) {
        return std::max(0, static_cast<int>(std::floor((from + 0.5) / scale - 0.5)) - 1);
    };
    const auto last = [](int to, int size, double scale) {
        return std::min(size, static_cast<int>(std::ceil((to - 0.5) / scale - 0.5)) + 2);
    };
    const int x0 = first(area.x, scale_x_), x1 = last(area.br().x, picture.cols, scale_x_);
    const int y0 = first(area.y, scale_y_), y1 = last(area.br().y, picture.rows, scale_y_);
    cv::Mat scaled;
    cv::resize(picture(cv::Rect(x0, y0, x1 - x0, y1 - y0)), scaled, cv::Size(), scale_x_, scale_y_,
               cv::INTER_LINEAR);
    const int ox = std::clamp(static_cast<int>(std::lround(area.x - x0 * scale_x_)), 0,
                              std::max(0, scaled.cols - area.width));
    const int oy = std::clamp(static_cast<int>(std::lround(area.y - y0 * scale_y_)), 0,
                              std::max(0, scaled.rows - area.height));
    cv::Mat part = scaled(cv::Rect(ox, oy, std::min(area.width, scaled.cols - ox),
                                   std::min(area.height, scaled.rows - oy)));
    if (part.size() == area.size()) return part;
    // At the far edge the scaled part may fall a pixel short: the last
    // column or row repeats, as scaling the whole picture does there.
    cv::Mat whole;
    cv::copyMakeBorder(part, whole, 0, area.height - part.rows, 0, area.width - part.cols,
                       cv::BORDER_REPLICATE);
    return whole;
}

}  // namespace kelmtor
