/*
 * Finds the largest moving area by comparing blurred grey pictures kept in `frame_buffer`. Each
 * call adds one; once five are there, the oldest is taken out and compared with the newest, so
 * calls must follow the order of the frames.
 */
#include "vision/motion_detector.h"

#include <opencv2/imgproc.hpp>
#include <vector>

namespace kelmtor {

MotionDetector::Result MotionDetector::get_largest_motion_box(const cv::Mat& frame) {
    cv::Mat grey;
    if (frame.channels() == 3) {
        cv::cvtColor(frame, grey, cv::COLOR_RGB2GRAY);
    } else {
        grey = frame.clone();
    }
    cv::Mat blurred;
    cv::GaussianBlur(grey, blurred, cv::Size(blur_size, blur_size), 0);
    frame_buffer.push_back(blurred);
    if (frame_buffer.size() < frame_delay) return {};
    const cv::Mat oldest = frame_buffer.front();
    frame_buffer.pop_front();
    // Pictures of different sizes cannot be subtracted, so the history restarts with this one and
    // the next comparison comes four calls later at the earliest.
    if (oldest.size() != blurred.size()) {
        frame_buffer.clear();
        frame_buffer.push_back(blurred);
        return {};
    }
    cv::Mat difference, marks;
    cv::absdiff(oldest, blurred, difference);
    cv::threshold(difference, marks, threshold, 255, cv::THRESH_BINARY);
    cv::erode(marks, marks, cv::Mat::ones(3, 3, CV_8U), cv::Point(-1, -1), 1);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(marks, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    Result result;
    cv::Mat mask = cv::Mat::zeros(blurred.size(), CV_8U);
    double largest = 0;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const double area = cv::contourArea(contours[i]);
        if (area <= min_area) continue;
        cv::drawContours(mask, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED);
        if (area > largest) {
            largest = area;
            result.box = cv::boundingRect(contours[i]);
        }
    }
    // Set even when no region was large enough: a mask without a box means that a comparison was
    // made and found nothing, while no mask means that none was made.
    result.mask = mask;
    return result;
}

}  // namespace kelmtor
