/*
 * Follows hands through a sequence of pictures. Each call to `process` starts from the regions the
 * previous call left in `regions_`, fills free places with new palms, and runs the landmark model
 * on each region. The landmarks of a hand that passes give both the result and the region for the
 * next call, so pictures must come in order, with `reset` between unrelated ones.
 */
#include "vision/inference/hands_model.h"

#include <algorithm>
#include <limits>

#include "vision/scene/scene_content.h"

namespace kelmtor {
namespace {

constexpr float kSameHand = 0.5f;  // overlap above which two regions hold the same hand

// Whether `r` holds the same hand as one of the first `count` regions.
bool overlaps_any(const NormalizedRect& r, const std::vector<NormalizedRect>& regions,
                  std::size_t count = std::numeric_limits<std::size_t>::max()) {
    // The default count is the largest possible one and is cut here to the whole list.
    count = std::min(count, regions.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (rect_iou(r, regions[i]) > kSameHand) return true;
    }
    return false;
}

}  // namespace

HandsModel::HandsModel(const HandsOptions& options)
    : options_(options),
      palms_(options.model_complexity, options.min_detection_confidence),
      landmarker_(options.model_complexity) {}

HandResults HandsModel::process(const cv::Mat& rgb, const SearchArea& search) {
    HandResults results;
    if (!has_visible_content(rgb)) {
        // Forgetting the regions means that the next picture with content starts from palm
        // detection.
        regions_.clear();
        return results;
    }
    const int w = rgb.cols;
    const int h = rgb.rows;

    // Followed hands first, in their order, then new palms that overlap none.
    std::vector<NormalizedRect> regions;
    for (const auto& r : regions_) {
        // Of two followed regions that overlap too much, the earlier stays, which keeps the order
        // of the hands.
        if (!overlaps_any(r, regions)) regions.push_back(r);
    }
    if (static_cast<int>(regions.size()) < options_.max_num_hands && !(search && search->empty())) {
        ++detector_runs_;
        auto palms = palms_.detect(rgb);
        if (search) {
            std::erase_if(palms, [&](const Detection& palm) {
                const cv::Point2f centre((palm.xmin + palm.width / 2) * static_cast<float>(w),
                                         (palm.ymin + palm.height / 2) * static_cast<float>(h));
                // The left and top edges count as inside, the right and bottom edges do not.
                return !cv::Rect2f(*search).contains(centre);
            });
        }
        // The cut comes before the overlap test, so palms lying on followed hands take up places
        // in it too.
        if (static_cast<int>(palms.size()) > options_.max_num_hands)
            palms.resize(options_.max_num_hands);
        // New palms are compared with the followed regions alone, not with one another. Two that
        // land on the same hand are sorted out after the landmark model has run.
        const std::size_t followed = regions.size();
        for (const auto& palm : palms) {
            const NormalizedRect r = PalmDetector::hand_region(palm, w, h);
            if (!overlaps_any(r, regions, followed) &&
                static_cast<int>(regions.size()) < options_.max_num_hands) {
                regions.push_back(r);
            }
        }
    }

    // Refilled hand by hand below; if an inference throws, it holds the hands read up to then.
    regions_.clear();
    for (const auto& region : regions) {
        const HandLandmarker::Hand hand = landmarker_.run(rgb, region);
        if (hand.presence < options_.min_tracking_confidence) continue;
        const NormalizedRect next = HandLandmarker::next_region(hand.landmarks, w, h);
        if (overlaps_any(next, regions_)) continue;  // two regions converged on one hand
        // The region and the three result lists grow together, so one index means the same hand in
        // all of them.
        regions_.push_back(next);
        results.multi_hand_landmarks.push_back(hand.landmarks);
        results.multi_hand_world_landmarks.push_back(hand.world_landmarks);
        // The score speaks for "Left", so the other side gets the complement: 0.3 becomes "Right"
        // with 0.7, and exactly 0.5 becomes "Right" with 0.5.
        const bool left = hand.left_score > 0.5f;
        results.multi_handedness.push_back(
            {Classification{left ? 0 : 1, left ? hand.left_score : 1.0f - hand.left_score,
                            left ? "Left" : "Right"}});
    }
    return results;
}

}  // namespace kelmtor
