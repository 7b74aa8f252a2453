// A missing, corrupt or mismatching model gives a clear error naming the file
// and the set-up command, never a crash.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.h"
#include "vision/inference/hands_model.h"
#include "vision/inference/inference_model.h"
#include "vision/inference/palm_detector.h"
#include "vision/inference/runtime_files.h"

namespace kelmtor {
namespace {

// Passes only when build throws a ModelError whose text holds both the given file name and the
// set-up command. A normal return is recorded by ADD_FAILURE, and an exception of another type is
// not caught here, so gtest reports it as a failure of the calling test.
void expect_model_error(const std::function<void()>& build, const std::string& names) {
    try {
        build();
        ADD_FAILURE() << "no error";
    } catch (const ModelError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(names), std::string::npos) << text;
        EXPECT_NE(text.find("bash scripts/setup.sh"), std::string::npos) << text;
    }
}

TEST(ModelErrors, MissingFile) {
    test::TempDir dir;
    expect_model_error([&] { InferenceModel m(dir / "absent.tflite"); }, "absent.tflite");
}

TEST(ModelErrors, CorruptFile) {
    test::TempDir dir;
    // The file exists and has 4096 bytes, so the error has to come from its content and not from
    // opening it. The empty file below covers the zero-length case.
    test::write_text(dir / "broken.tflite", std::string(4096, '\x5a'));
    expect_model_error([&] { InferenceModel m(dir / "broken.tflite"); }, "broken.tflite");
    test::write_text(dir / "empty.tflite", "");
    expect_model_error([&] { InferenceModel m(dir / "empty.tflite"); }, "empty.tflite");
}

// The hand landmark model put where the palm detector belongs.
TEST(ModelErrors, MismatchingModel) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "models");
    std::filesystem::copy_file(model_path("hand_landmark_full.tflite"),
                               dir / "models" / "palm_detection_full.tflite");
    // Set only after the copy, so that the model_path call above is made without the override. The
    // variable holds for the whole process, so it is unset at the end to keep a path into this
    // temporary directory from reaching later tests.
    setenv("KELMTOR_RUNTIME_DIR", dir.path().c_str(), 1);
    expect_model_error([] { PalmDetector palms(1, 0.5f); }, "palm_detection_full.tflite");
    unsetenv("KELMTOR_RUNTIME_DIR");
}

TEST(ModelErrors, TheRealModelsLoadAndTheDelegateTakesThem) {
    for (const char* name :
         {"palm_detection_full.tflite", "palm_detection_lite.tflite", "hand_landmark_full.tflite",
          "hand_landmark_lite.tflite", "pose_detection.tflite", "pose_landmark_full.tflite"}) {
        InferenceModel m(model_path(name));
        EXPECT_GT(m.delegated_nodes(), 0) << name;
        EXPECT_GE(m.plan_nodes() - m.delegated_nodes(), 0) << name;
        // Up to two nodes may stay outside the delegate.
        EXPECT_LE(m.plan_nodes() - m.delegated_nodes(), 2)
            << name << ": most of the graph stays delegated";
    }
}

}  // namespace
}  // namespace kelmtor
