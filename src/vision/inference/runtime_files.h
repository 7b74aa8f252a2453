#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/paths.h"

namespace kelmtor {

// A model or the inference library is missing, corrupt or does not fit.
class ModelError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the inference library needs from the system is missing (Microsoft's
// C++ runtime on Windows): the message says what and where to get it.
class MissingRuntimeError : public ModelError {
  public:
    using ModelError::ModelError;
};

// What the user does to get missing or damaged runtime files back, for the
// program's own layout: "run ... to fetch <what>" or "reinstall ... to restore
// <what>". Every error about those files ends with it.
std::string how_to_restore(const std::string& what);

// Where a pinned runtime file lies: "models/<name>" or "runtime/<platform>/<library>",
// in the cache of the source tree (run from the build tree) or in the resource
// directory of a portable or installed program; a file of that name in
// `runtime_dir` (KELMTOR_RUNTIME_DIR) goes first. Where the file is missing,
// the place it belongs in for the layout, so that errors name a real folder.
std::filesystem::path find_runtime_file(const FilePlaces& places, const std::string& relative,
                                        const char* runtime_dir);
std::filesystem::path find_runtime_file(const std::string& relative);

// The error for a model file that is not the model expected in its place.
inline ModelError wrong_model(const std::filesystem::path& file, const std::string& expected) {
    return ModelError("model file " + file.string() + " is not the " + expected + "; " +
                      how_to_restore("the pinned models"));
}

// The model file of that name ("hand_landmark_full.tflite").
inline std::filesystem::path model_path(const std::string& name) {
    return find_runtime_file("models/" + name);
}

}  // namespace kelmtor
