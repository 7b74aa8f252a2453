/*
 * Keeps a short history of grey pictures and, on request, marks what differs between the oldest
 * and the newest. Both public methods add through `push` and remove the oldest entry when it
 * returns true, so a filled history holds four entries between calls. Blurring is done only for
 * the two pictures compared.
 */
#include "vision/scene/motion_detector.h"

#include <opencv2/imgproc.hpp>
#include <vector>

namespace kelmtor {

bool MotionDetector::push(const cv::Mat& frame) {
    Entry entry;
    if (frame.channels() == 3) {
        cv::cvtColor(frame, entry.grey, cv::COLOR_RGB2GRAY);
    } else {
        // The entry outlives this call, so it needs pixels of its own in case the caller reuses
        // the frame's memory.
        entry.grey = frame.clone();
    }
    frame_buffer_.push_back(std::move(entry));
    if (frame_buffer_.size() < frame_delay) return false;
    if (frame_buffer_.front().grey.size() != frame_buffer_.back().grey.size()) {
        // The display size changed: the history starts again with this frame.
        frame_buffer_.erase(frame_buffer_.begin(), frame_buffer_.end() - 1);
        return false;
    }
    return true;
}

const cv::Mat& MotionDetector::blurred(Entry& entry) const {
    // A picture blurred as the newest may be needed again as the oldest four calls later; the
    // stored result saves the second blur.
    if (entry.blurred.empty())
        cv::GaussianBlur(entry.grey, entry.blurred, cv::Size(blur_size, blur_size), 0);
    return entry.blurred;
}

void MotionDetector::remember(const cv::Mat& frame) {
    if (push(frame)) frame_buffer_.pop_front();
}

MotionDetector::Result MotionDetector::get_largest_motion_box(const cv::Mat& frame) {
    if (!push(frame)) return {};
    // Taken by value: the copied header shares the pixels and keeps them alive when `pop_front`
    // destroys the entry.
    const cv::Mat oldest = blurred(frame_buffer_.front());
    frame_buffer_.pop_front();
    const cv::Mat& current = blurred(frame_buffer_.back());
    cv::Mat difference, marks;
    cv::absdiff(oldest, current, difference);
    // The comparison is strict: with a threshold of 10, a difference of 10 stays 0 and 11 becomes
    // 255.
    cv::threshold(difference, marks, threshold, 255, cv::THRESH_BINARY);
    cv::erode(marks, marks, cv::Mat::ones(3, 3, CV_8U), cv::Point(-1, -1), 1);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(marks, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    Result result;
    cv::Mat mask = cv::Mat::zeros(current.size(), CV_8U);
    double largest = 0;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const double area = cv::contourArea(contours[i]);
        if (area <= min_area) continue;
        // Only outer contours were collected, so filling one also covers any holes inside it.
        cv::drawContours(mask, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED);
        if (area > largest) {
            largest = area;
            result.box = cv::boundingRect(contours[i]);
        }
    }
    result.mask = mask;
    return result;
}

}  // namespace kelmtor
