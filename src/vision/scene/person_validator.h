#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <thread>

#include "core/clock.h"

namespace kelmtor {

// What the person check needs of the body-pose model.
class PersonModel {
  public:
    virtual ~PersonModel() = default;
    // True when the RGB picture shows a person. May throw.
    virtual bool person_in(const cv::Mat& rgb) = 0;
};

// Tells, on a thread of its own, whether a person is in front of the camera
// while no hand is found, so that the preview can ask them to show an open
// palm. Frames are taken at most every 0.5 s, one at a time; a request made
// while the previous frame is still in work is dropped. A replay, whose time
// is simulated, checks on the calling thread instead: each request is
// answered before it returns, so the answers depend on the footage alone.
class PersonValidator {
  public:
    enum class Threading { own_thread, calling_thread };

    using ModelFactory = std::function<std::unique_ptr<PersonModel>()>;
    static ModelFactory pose_model_factory();  // the body-pose model, complexity 1

    static constexpr const char* kInitializing = "Starting the person check...";
    static constexpr const char* kReady = "Person check ready";
    static constexpr const char* kErrorPrefix = "Person check failed: ";
    static constexpr const char* kPalmHint =
        "Hands not visible. Show open palm at about 40cm from your screen.";
    static constexpr const char* kProcessingError = "The person check could not look at the picture";

    explicit PersonValidator(ModelFactory factory = pose_model_factory(),
                             Clock& clock = system_clock(),
                             Threading threading = Threading::own_thread);
    ~PersonValidator();
    PersonValidator(const PersonValidator&) = delete;
    PersonValidator& operator=(const PersonValidator&) = delete;

    // `frame`: the vision worker's BGR frame; copied, so the caller may reuse it.
    void request_validation(const cv::Mat& frame);
    // Whether a request made now would be taken (so that a caller can spare
    // itself preparing a frame that would be ignored).
    bool takes_requests() const;
    std::string get_result() const;
    bool person_detected() const;
    bool is_available() const { return is_available_.load(); }
    bool processing() const;
    // Lets the model go when no frame came for `kRestAfter` seconds (a hand
    // is being tracked, or a still scene is asleep): its memory goes back,
    // and the next frame builds it again first.
    void rest();
    static constexpr double kRestAfter = 10.0;
    // How many times the model was built (once at the start, again after each rest).
    int models_built() const { return models_built_.load(); }
    // Stops the worker; the model is closed only after it has left its loop.
    void shutdown();

    // How many frames were checked so far.
    long frames_checked() const { return frames_checked_.load(); }

  private:
    void run();
    // Builds the model at the start; false (and the error as the result) when it cannot be.
    bool start_model(std::unique_ptr<PersonModel>& model);
    std::unique_ptr<PersonModel> build_model();
    // One frame through the model; the result under the lock.
    void check(std::unique_ptr<PersonModel>& model, const cv::Mat& frame);

    ModelFactory factory_;
    Clock& clock_;
    std::atomic<bool> is_available_{false};
    std::atomic<bool> running_{true};
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::string latest_result_ = kInitializing;
    bool person_detected_ = false;
    cv::Mat frame_to_process_;
    bool processing_ = false;
    double last_validation_time_ = 0.0;
    bool model_loaded_ = false;
    bool rest_requested_ = false;
    std::atomic<int> models_built_{0};
    std::atomic<long> frames_checked_{0};
    Threading threading_;
    std::unique_ptr<PersonModel> inline_model_;  // calling_thread: the model, when built
    std::thread thread_;
};

}  // namespace kelmtor
