// Makes footage of a hand that moves and stops, for measuring how closely the
// cursor follows: one frame of a clip (a raised index finger), scaled to the
// picture's height on a plain background as the still-hand footage has it,
// slides sideways at a few steady speeds from slow to fast, each move eased in
// and out and followed by a rest; then comes to rest again and again at one
// target, the last few pixels of each approach crept slowly and a little
// longer or shorter each time, as a hand homing in on a small target does.
// Every frame gets the motion blur of a 1/60 s exposure and fresh sensor
// noise, and is stored as Motion-JPEG, as many webcams deliver it.
//
//   kelmtor-moving-footage CLIP FRAME OUTPUT.avi PLAN.json
//
// PLAN.json tells the measuring tool what happened when, in frames:
//   {"fps": 30, "width": 1280, "height": 720, "frames": N,
//    "moves": [{"speed": camera px/s, "steady": [first, last], "stop": f, "rest_end": f}, ...],
//    "targets": [{"stop": f, "rest_end": f}, ...],
//    "rests": [[first, last], ...]}
// "steady" spans the frames at full speed (from 0.3 s after reaching it),
// "stop" is the first frame of the hand at rest after the move, "rest_end" the
// last frame of that rest; "rests" are the frames of a hand held still after
// the cursor has had half a second to come to rest.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "hand_footage.h"

using namespace kelmtor::bench;

namespace {

constexpr const char* kProgram = "kelmtor-moving-footage";
constexpr double kStep = 0.001;  // seconds: the motion is worked out at this step
constexpr double kExposure = 1.0 / 60;
constexpr double kRamp = 0.15;        // seconds to reach or leave a speed
constexpr double kSteadyAfter = 0.3;  // seconds at full speed before the lag counts
constexpr double kSettle = 0.5;       // seconds after a stop before the hand counts as at rest

// The hand's sideways place (camera pixels from the middle) over time, built
// move by move from a smooth speed profile.
class Motion {
  public:
    explicit Motion(double start) : x_{start} {}

    double now() const { return (x_.size() - 1) * kStep; }
    double place() const { return x_.back(); }

    void rest(double seconds) {
        run(seconds, [](double) { return 0.0; });
    }
    // From the speed `from` to `to` (signed, pixels per second) over `seconds`, eased.
    void ease(double seconds, double from, double to) {
        run(seconds, [=](double u) { return from + (to - from) * (1 - std::cos(M_PI * u)) / 2; });
    }
    void cruise(double seconds, double speed) {
        run(seconds, [=](double) { return speed; });
    }
    // A move to `to` at `speed`, from and back to rest. Returns the times at
    // which full speed is reached and left.
    std::pair<double, double> move(double to, double speed) {
        const double dir = to > place() ? 1.0 : -1.0;
        const double cruising = std::abs(to - place()) / speed - kRamp;
        ease(kRamp, 0, dir * speed);
        const double steady_from = now();
        cruise(cruising, dir * speed);
        const double steady_to = now();
        ease(kRamp, dir * speed, 0);
        x_.back() = to;  // the few hundredths of a pixel the steps leave
        return {steady_from, steady_to};
    }

    // The place at time t, between the worked-out steps.
    double at(double t) const {
        const double i = std::clamp(t / kStep, 0.0, static_cast<double>(x_.size() - 1));
        const auto lo = static_cast<std::size_t>(std::floor(i));
        const std::size_t hi = std::min(lo + 1, x_.size() - 1);
        return x_[lo] + (x_[hi] - x_[lo]) * (i - lo);
    }

  private:
    template <class Speed>
    void run(double seconds, Speed speed) {
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i) {
            const double v = speed((i + 0.5) / steps);
            x_.push_back(x_.back() + v * kStep);
        }
    }

    std::vector<double> x_;
};

int first_frame_at(double t) {
    return static_cast<int>(std::ceil(t * kFootageFps - 1e-9));
}
int last_frame_before(double t) {
    return first_frame_at(t) - 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: kelmtor-moving-footage CLIP FRAME OUTPUT.avi PLAN.json\n");
        return 2;
    }
    const cv::Mat hand = hand_picture(kProgram, argv[1], std::strtol(argv[2], nullptr, 10));

    // Sideways moves from slow to fast (camera pixels per second; a camera
    // pixel is about 3 screen pixels on a 1920-pixel screen), each to a rest.
    struct Leg {
        double to, speed;
    };
    const std::vector<Leg> legs{{-184, 33}, {116, 100}, {-250, 300}, {250, 600}, {-250, 600}};
    constexpr double kRest = 1.5;
    Motion motion(-250);
    motion.rest(1.0);
    nlohmann::json moves = nlohmann::json::array(), targets = nlohmann::json::array();
    nlohmann::json rests = nlohmann::json::array();
    rests.push_back({first_frame_at(kSettle), last_frame_before(motion.now())});
    for (const Leg& leg : legs) {
        const auto [from, to] = motion.move(leg.to, leg.speed);
        const double stop = motion.now();
        motion.rest(kRest);
        moves.push_back({{"speed", leg.speed},
                         {"steady", {first_frame_at(from + kSteadyAfter), last_frame_before(to)}},
                         {"stop", first_frame_at(stop)},
                         {"rest_end", last_frame_before(motion.now())}});
        rests.push_back({first_frame_at(stop + kSettle), last_frame_before(motion.now())});
    }

    // Slow stops at one target: a quick approach to within 12 pixels, then a
    // creep at 12 pixels per second that ends up to 2.5 pixels short of the
    // target or past it, as the hand happens to stop.
    constexpr double kStart = -150, kTarget = 50, kCreep = 12, kCreepSpeed = 12;
    constexpr int kStops = 8;
    std::mt19937 random(31);
    std::uniform_real_distribution<double> miss(-2.5, 2.5);
    motion.move(kStart, 300);
    motion.rest(0.5);
    for (int i = 0; i < kStops; ++i) {
        const double creep = kCreep + miss(random);
        motion.ease(kRamp, 0, 300);
        // The eases cover half their time's worth of the speeds they join.
        motion.cruise(
            (kTarget - kCreep - kStart) / 300 - kRamp / 2 - kRamp * (300 + kCreepSpeed) / (2 * 300),
            300);
        motion.ease(kRamp, 300, kCreepSpeed);
        motion.cruise((creep - kRamp * kCreepSpeed / 2) / kCreepSpeed, kCreepSpeed);
        motion.ease(kRamp, kCreepSpeed, 0);
        const double stop = motion.now();
        motion.rest(1.2);
        targets.push_back(
            {{"stop", first_frame_at(stop)}, {"rest_end", last_frame_before(motion.now())}});
        rests.push_back({first_frame_at(stop + kSettle), last_frame_before(motion.now())});
        motion.move(kStart, 300);
        motion.rest(0.4);
    }

    NoisyFootageWriter out(kProgram, argv[3], 31);
    const int frames = last_frame_before(motion.now()) + 1;
    const double left = (kFootageWidth - hand.cols) / 2.0;
    cv::Mat hand_f, placed, sum;
    hand.convertTo(hand_f, CV_32FC3);
    cv::Mat picture(kFootageHeight, kFootageWidth, CV_8UC3);
    for (int f = 0; f < frames; ++f) {
        // The exposure ends at the frame's time; the hand moves during it.
        const double t = f / kFootageFps;
        const double a = motion.at(t - kExposure), b = motion.at(t);
        const int samples = std::clamp(static_cast<int>(std::ceil(std::abs(b - a))) + 1, 1, 12);
        // Only the columns the hand passes over during the exposure change.
        const int x0 = std::max(0, static_cast<int>(std::floor(left + std::min(a, b))) - 1);
        const int x1 = std::min(kFootageWidth,
                                static_cast<int>(std::ceil(left + std::max(a, b))) + hand.cols + 1);
        const cv::Rect band(x0, 0, x1 - x0, kFootageHeight);
        picture.setTo(NoisyFootageWriter::kWall);
        sum = cv::Mat::zeros(band.size(), CV_32FC3);
        for (int s = 0; s < samples; ++s) {
            const double x = samples == 1 ? b : a + (b - a) * s / (samples - 1);
            placed.create(band.size(), CV_32FC3);
            placed.setTo(NoisyFootageWriter::kWall);
            const cv::Matx23d shift(1, 0, left + x - x0, 0, 1, 0);
            cv::warpAffine(hand_f, placed, shift, placed.size(), cv::INTER_LINEAR,
                           cv::BORDER_TRANSPARENT);
            sum += placed;
        }
        sum.convertTo(picture(band), CV_8UC3, 1.0 / samples);
        out.write(picture);
    }

    std::ofstream plan(argv[4]);
    plan << nlohmann::json{{"fps", kFootageFps},
                           {"width", kFootageWidth},
                           {"height", kFootageHeight},
                           {"frames", frames},
                           {"moves", moves},
                           {"targets", targets},
                           {"rests", rests}}
                .dump(1)
         << "\n";
    if (!plan) fail(kProgram, std::string("cannot write ") + argv[4]);
    std::printf("%d frames of %dx%d at %.0f fps: %zu moves, %d stops at one target\n", frames,
                kFootageWidth, kFootageHeight, kFootageFps, legs.size(), kStops);
    return 0;
}
