// kelmtor-track: runs the hand tracker on your own pictures or footage and
// prints the hands it finds as JSON, to check what the program will see.
//
//   kelmtor-track [options] IMAGE...          each image on its own
//   kelmtor-track [options] --video FILE      the frames of a video, tracked
//   kelmtor-track [options] --video IMAGE...  an ordered list of images, tracked
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "core/utf8_text.h"
#include "vision/camera/footage_reader.h"
#include "vision/camera/video_backend.h"
#include "vision/inference/hands_model.h"
#include "vision/inference/runtime_files.h"
#include "vision/tracking/hand_tracker.h"

namespace {

using kelmtor::HandResults;

// Runs a hand model over pictures or video frames and prints what it finds as one line of JSON at
// the end. Both input paths convert their picture to RGB and share one step in main: detect,
// smooth if asked, then add an entry to the results. The model and the smoother carry state from
// one call to the next, so separate pictures need both cleared first, while video relies on that
// state. An unusable picture or a video that ends early gives status 1 but keeps the other
// results; a thrown error prints none.
const char* kUsage =
    "Usage: kelmtor-track [options] FILE...\n"
    "  or:  kelmtor-track [options] --video VIDEO | PICTURE...\n"
    "Prints the hands found in each picture (or, with --video, in each frame of a\n"
    "video file or of an ordered list of pictures, tracked from frame to frame) as\n"
    "JSON: for each picture or frame its size and, for each hand, the handedness\n"
    "label and score, 21 normalised landmarks [x, y, z] and 21 world landmarks in\n"
    "metres.\n"
    "\n"
    "Options:\n"
    "  --video                     treat the files as one video (a video file, or\n"
    "                              an ordered list of pictures) and track the hands\n"
    "                              from frame to frame\n"
    "  --source VIDEO              the same as --video VIDEO, as kelmtor takes it\n"
    "  --complexity 0|1            the lite (0) or full (1, the default) models\n"
    "  --max-hands 1|2             at most this many hands (default 2)\n"
    "  --min-detection-confidence C\n"
    "                              a number from 0 to 1 (default 0.5; the program\n"
    "                              itself uses 0.6)\n"
    "  --min-tracking-confidence C\n"
    "                              a number from 0 to 1 (default 0.5; the program\n"
    "                              itself uses 0.6)\n"
    "  --smooth                    add the program's landmark smoothing\n"
    "  -h, --help                  print this help and end\n";

struct Options {
    bool video = false;
    bool smooth = false;
    // C++20 requires these designated initialisers to keep the order in which HandsOptions
    // declares its members.
    kelmtor::HandsOptions hands{.max_num_hands = 2,
                                .model_complexity = 1,
                                .min_detection_confidence = 0.5f,
                                .min_tracking_confidence = 0.5f};
    std::vector<std::string> files;
};

[[noreturn]] void fail(const std::string& message, int status = 2) {
    std::cerr << "kelmtor-track: " << message << "\n";
    std::exit(status);
}

// strtod reads as far as it can, and leftover text is refused: 0.5 passes, 0.5x and an empty
// argument do not. It also takes inf and nan, so callers check the range themselves. The index
// ends on the value, for the loop in parse to step past.
double number_arg(int& i, int argc, char** argv) {
    if (i + 1 >= argc) fail(std::string(argv[i]) + " needs a value\n" + kUsage);
    char* end = nullptr;
    const std::string text = argv[++i];
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') fail("not a number: " + text);
    return value;
}

float confidence_arg(int& i, int argc, char** argv) {
    // The name is copied first because number_arg moves the index onto the value. The isfinite
    // test is what stops nan, which is neither below 0 nor above 1 and would pass both
    // comparisons.
    const std::string option = argv[i];
    const double v = number_arg(i, argc, argv);
    if (!std::isfinite(v) || v < 0.0 || v > 1.0) fail(option + " takes a number from 0 to 1");
    return static_cast<float>(v);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--video") {
            o.video = true;
        } else if (a == "--source" && i + 1 < argc) {
            // As kelmtor takes a video in place of the camera: tracked, frame by frame.
            o.video = true;
            o.files.push_back(argv[++i]);
        } else if (a == "--smooth") {
            o.smooth = true;
        } else if (a == "--complexity") {
            const double v = number_arg(i, argc, argv);
            // Comparing the double itself also refuses fractions and nan, so the cast is exact: 1
            // and 1.0 pass, 0.5 does not.
            if (v != 0 && v != 1) fail("--complexity takes 0 or 1");
            o.hands.model_complexity = static_cast<int>(v);
        } else if (a == "--max-hands") {
            const double v = number_arg(i, argc, argv);
            if (v != 1 && v != 2) fail("--max-hands takes 1 or 2");
            o.hands.max_num_hands = static_cast<int>(v);
        } else if (a == "--min-detection-confidence") {
            o.hands.min_detection_confidence = confidence_arg(i, argc, argv);
        } else if (a == "--min-tracking-confidence") {
            o.hands.min_tracking_confidence = confidence_arg(i, argc, argv);
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (!a.empty() && a[0] == '-') {
            fail("unknown option " + a + "\n" + kUsage);
        } else {
            o.files.push_back(a);
        }
    }
    if (o.files.empty()) fail(std::string("no input given\n") + kUsage);
    return o;
}

// The landmark, world and handedness lists are read with the same hand index, so they must run in
// step, with 21 points in each of the first two and at least one handedness entry, since front is
// called without a test. The file name is escaped because dump throws on invalid UTF-8.
nlohmann::json result_json(const std::string& file, const cv::Mat& rgb, const HandResults& r) {
    nlohmann::json hands = nlohmann::json::array();
    for (std::size_t h = 0; h < r.size(); ++h) {
        nlohmann::json points = nlohmann::json::array();
        nlohmann::json world = nlohmann::json::array();
        for (int i = 0; i < 21; ++i) {
            const auto& p = r.multi_hand_landmarks[h][i];
            points.push_back({p.x, p.y, p.z});
            const auto& w = r.multi_hand_world_landmarks[h][i];
            world.push_back({w.x, w.y, w.z});
        }
        const auto& c = r.multi_handedness[h].front();
        hands.push_back(
            {{"label", c.label}, {"score", c.score}, {"landmarks", points}, {"world", world}});
    }
    return {{"file", kelmtor::escape_invalid_utf8(file)},
            {"width", rgb.cols},
            {"height", rgb.rows},
            {"hands", hands}};
}

// Whether a picture file ends as its format says it must (a cut download
// decodes in part and would otherwise pass for a whole picture).
bool complete_picture(const std::string& file) {
    // A file that cannot be opened or holds fewer than 8 bytes leaves the stream failed; tellg
    // then gives -1 and the size test turns it away. The minimum of 12 also keeps the PNG tail
    // read from starting before the file.
    std::ifstream in(file, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<long>(in.tellg());
    if (size < 12) return false;
    const auto tail_of = [&](long n) {
        std::string tail(static_cast<std::size_t>(n), '\0');
        in.clear();
        in.seekg(size - n);
        in.read(tail.data(), n);
        return tail;
    };
    if (head.compare(0, 2, "\xFF\xD8") == 0) {
        const std::string tail = tail_of(std::min<long>(size, 64));
        return tail.find("\xFF\xD9") != std::string::npos;  // end of image, maybe padded
    }
    // A PNG closes with an IEND chunk of 12 bytes: four of length, four of type, four of checksum.
    // The type therefore sits at offset 4 of the tail. Formats other than JPEG and PNG are not
    // examined and count as complete.
    if (head.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return tail_of(12).compare(4, 4, "IEND") == 0;
    return true;
}

// A picture in RGB, or the reason it cannot be used.
std::pair<cv::Mat, std::string> read_image(const std::string& file) {
    // imread gives an empty matrix for a file it cannot decode, rather than a reason. Callers
    // judge success by the second half of the pair: an empty string means the picture is usable.
    cv::Mat bgr = cv::imread(file, cv::IMREAD_COLOR);
    if (bgr.empty()) return {cv::Mat(), "cannot read the picture"};
    if (!complete_picture(file)) return {cv::Mat(), "the picture is damaged (cut short)"};
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return {rgb, ""};
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    kelmtor::quiet_video_libraries();
    int status = 0;
    try {
        kelmtor::HandsModel model(o.hands);
        kelmtor::LandmarkSmoother smoother;
        nlohmann::json results = nlohmann::json::array();
        const auto run = [&](const std::string& name, const cv::Mat& rgb) {
            HandResults r = model.process(rgb);
            if (o.smooth) smoother.apply(r);
            results.push_back(result_json(name, rgb, r));
        };
        // A single file is read as video unless OpenCV recognises it as a picture: `--video
        // clip.mp4` goes to the reader, `--video hand.png` to the loop over pictures, as a list of
        // one.
        if (o.video && o.files.size() == 1 && !cv::haveImageReader(o.files[0])) {
            kelmtor::FootageReader footage({o.files[0]});
            const long expected = footage.frame_count();
            cv::Mat bgr, rgb;
            for (int frame = 0; footage.next(bgr); ++frame) {
                cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
                char name[32];
                // Frame 7 of clip.mp4 is named clip.mp4#007; past 999 the number grows wider.
                std::snprintf(name, sizeof(name), "#%03d", frame);
                run(o.files[0] + name, rgb);
            }
            // A count of zero or less is not compared. With 300 expected and 280 read, the 280
            // results are still printed, and the status tells a script that the run was partial.
            if (expected > 0 && footage.frames_read() < expected) {
                std::cerr << "kelmtor-track: the video ended after " << footage.frames_read()
                          << " of its " << expected << " frames\n";
                status = 1;
            }
        } else {
            for (const auto& file : o.files) {
                const auto [rgb, problem] = read_image(file);
                if (!problem.empty()) {
                    // The entry holds the file's place, so results follow the order of the
                    // arguments. In video mode the tracking state is left alone and carries over
                    // the gap to the next picture.
                    results.push_back(
                        {{"file", kelmtor::escape_invalid_utf8(file)}, {"error", problem}});
                    std::cerr << "kelmtor-track: " << kelmtor::escape_invalid_utf8(file) << ": "
                              << problem << "\n";
                    status = 1;
                    continue;
                }
                if (!o.video) {
                    // Without these two calls, hands from the picture before could influence this
                    // one.
                    model.reset();
                    smoother.clear();
                }
                run(file, rgb);
            }
        }
        std::cout << nlohmann::json{{"results", results}}.dump() << "\n";
    } catch (const kelmtor::FootageError& e) {
        fail(e.what(), 1);
    } catch (const kelmtor::ModelError& e) {
        fail(e.what(), 3);
    } catch (const std::exception& e) {
        fail(e.what(), 4);
    }
    return status;
}
