#pragma once

// Webcam-like footage made from a clip: the clip's frames placed in a
// webcam's picture (640x480 or 1280x720, 30 frames a second), as a webcam of
// that kind takes them: a soft lens, sensor noise, Motion-JPEG compression
// (FFmpeg's encoder at its default quality: about 10 kB a 640x480 frame),
// and on request dim light (underexposed, with the noise of a raised gain and
// the smear of a longer exposure) or a backlight (a bright window behind the
// subject, the subject underexposed and veiled by glare). The same clip and
// kind always give the same footage.

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "vision/camera/footage_reader.h"

namespace kelmtor::test {

struct WebcamKind {
    std::string name;
    cv::Size size;
    double blur_sigma;      // the lens, in pixels of the footage
    double noise_sigma;     // grey levels, per pixel and colour
    double exposure = 1.0;  // scene light against a well-lit one
    double gamma = 1.0;
    bool smear = false;  // a longer exposure: each frame blended with the one before
    bool backlight = false;
};

// The kinds of webcam the footage is made for.
inline std::vector<WebcamKind> webcam_kinds() {
    return {
        {"vga", {640, 480}, 1.0, 3.0},
        {"hd", {1280, 720}, 1.8, 3.0},
        {"defocused", {640, 480}, 2.5, 3.0},
        {"dim", {640, 480}, 1.2, 7.0, 0.28, 1.15, true},
        {"backlit", {1280, 720}, 1.8, 4.0, 0.6, 1.0, false, true},
    };
}

inline WebcamKind webcam_kind(const std::string& name) {
    for (const auto& kind : webcam_kinds()) {
        if (kind.name == name) return kind;
    }
    throw std::invalid_argument("no webcam kind " + name);
}

// Places a frame of the clip in the webcam's picture: the whole frame, as
// large as it fits, on a plain wall of the frame's own mean colour, a little
// darker (the room around a close-up clip).
inline cv::Mat webcam_picture(const cv::Mat& frame, cv::Size size) {
    cv::Mat picture(size, frame.type(), cv::mean(frame) * 0.8);
    cv::Mat fitted;
    const double scale = std::min(static_cast<double>(size.width) / frame.cols,
                                  static_cast<double>(size.height) / frame.rows);
    const cv::Size inner(std::max(1, static_cast<int>(std::lround(frame.cols * scale))),
                         std::max(1, static_cast<int>(std::lround(frame.rows * scale))));
    cv::resize(frame, fitted, inner, 0, 0, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    fitted.copyTo(picture(cv::Rect((size.width - inner.width) / 2, (size.height - inner.height) / 2,
                                   inner.width, inner.height)));
    return picture;
}

// What the webcam's sensor, light and lens make of a picture of its size.
class WebcamLook {
  public:
    explicit WebcamLook(const WebcamKind& kind, unsigned seed)
        : kind_(kind), rng_(seed), noise_(kind.size, CV_32FC3) {
        if (kind.backlight) {
            // A window behind, to the upper right: full white with a soft edge.
            window_ = cv::Mat::zeros(kind.size, CV_32F);
            const int w = kind.size.width, h = kind.size.height;
            cv::rectangle(window_, cv::Rect(w * 62 / 100, 0, w, h * 70 / 100), cv::Scalar(1.0),
                          cv::FILLED);
            cv::GaussianBlur(window_, window_, cv::Size(0, 0), w / 40.0);
        }
    }

    cv::Mat look(const cv::Mat& picture) {
        cv::Mat light;
        picture.convertTo(light, CV_32FC3, 1.0 / 255.0);
        if (kind_.smear) {
            if (previous_.empty()) previous_ = light.clone();
            const cv::Mat now = light.clone();
            cv::addWeighted(light, 0.5, previous_, 0.5, 0.0, light);
            previous_ = now;
        }
        if (kind_.gamma != 1.0) cv::pow(light, kind_.gamma, light);
        light.convertTo(light, -1, kind_.exposure);
        if (kind_.backlight) {
            // Glare veils the whole picture; the window burns out.
            light.convertTo(light, -1, 0.85, 0.12);
            std::vector<cv::Mat> planes;
            cv::split(light, planes);
            for (auto& plane : planes) plane = plane + window_.mul(1.2 - plane);
            cv::merge(planes, light);
        }
        cv::GaussianBlur(light, light, cv::Size(0, 0), kind_.blur_sigma);
        rng_.fill(noise_, cv::RNG::NORMAL, 0.0, kind_.noise_sigma / 255.0);
        light += noise_;
        cv::Mat out;
        light.convertTo(out, CV_8UC3, 255.0);  // saturating
        return out;
    }

  private:
    WebcamKind kind_;
    cv::RNG rng_;
    cv::Mat noise_, previous_, window_;
};

// Writes the clip as webcam footage of the kind into `output` (Motion-JPEG
// AVI); `seconds` (when above 0) ends it early. Returns the frames written.
inline long make_webcam_footage(const std::string& clip, const WebcamKind& kind,
                                const std::string& output, double seconds = 0.0) {
    constexpr double kFps = 30.0;
    FootageReader reader({clip});
    const double clip_fps = reader.fps();
    cv::VideoWriter out(output, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), kFps,
                        kind.size);
    if (!out.isOpened()) throw std::runtime_error("cannot write " + output);
    WebcamLook look(kind, 29);
    cv::Mat frame, picture;
    long read = 0, written = 0;
    for (;; ++written) {
        const double t = static_cast<double>(written) / kFps;
        if (seconds > 0.0 && t >= seconds) break;
        // The clip's frame showing at this time (its rate is the clip's own).
        const long wanted = static_cast<long>(std::floor(t * clip_fps + 1e-6));
        bool ended = false;
        while (read <= wanted) {
            if (!reader.next(frame)) {
                ended = true;
                break;
            }
            ++read;
        }
        if (ended) break;
        picture = webcam_picture(frame, kind.size);
        out.write(look.look(picture));
    }
    return written;
}

}  // namespace kelmtor::test
