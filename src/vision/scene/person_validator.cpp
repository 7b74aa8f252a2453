/*
 * Runs frames through a pose model and keeps one line of text and a yes/no answer for readers on
 * other threads. A request passes the availability, rate and busy tests, then goes through a
 * one-frame slot to the worker, or straight into `check` when no thread is used. The slot, the
 * texts and the plain flags are shared under `lock_`; the model belongs to whichever thread runs
 * it and is used outside the lock. `processing_` spans the time from acceptance to the stored
 * answer, so at most one frame is under way.
 */
#include "vision/scene/person_validator.h"

#include <chrono>
#include <opencv2/imgproc.hpp>

#include "core/process_usage.h"
#include "core/thread_name.h"
#include "vision/inference/pose_model.h"

namespace kelmtor {
namespace {

class PoseModelPerson final : public PersonModel {
  public:
    PoseModelPerson() : model_(PoseOptions{1, 0.5f, 0.5f}) {}
    bool person_in(const cv::Mat& rgb) override {
        return model_.process(rgb).pose_landmarks.has_value();
    }

  private:
    PoseModel model_;
};

}  // namespace

// Each call of the returned function makes a fresh model, which is what lets one be built again
// after a rest.
PersonValidator::ModelFactory PersonValidator::pose_model_factory() {
    return [] { return std::make_unique<PoseModelPerson>(); };
}

PersonValidator::PersonValidator(ModelFactory factory, Clock& clock, Threading threading)
    : factory_(std::move(factory)), clock_(clock), threading_(threading) {
    if (threading_ == Threading::calling_thread) {
        if (start_model(inline_model_)) is_available_ = true;
        return;
    }
    // Started in the body, when every member the worker reads has been initialised.
    thread_ = std::thread([this] {
        name_this_thread("person-check");
        run();
    });
}

PersonValidator::~PersonValidator() {
    shutdown();
}

std::unique_ptr<PersonModel> PersonValidator::build_model() {
    // Built without the lock, so readers of the result are not held up while a model loads.
    auto model = factory_();
    // A null model becomes an exception, so both callers handle it like any other failed build.
    if (!model) throw std::runtime_error("no pose model");
    ++models_built_;
    std::lock_guard lock(lock_);
    model_loaded_ = true;
    return model;
}

bool PersonValidator::start_model(std::unique_ptr<PersonModel>& model) {
    try {
        model = build_model();
    } catch (const std::exception& e) {
        std::lock_guard lock(lock_);
        latest_result_ = std::string(kErrorPrefix) + e.what();
        return false;
    } catch (...) {
        std::lock_guard lock(lock_);
        latest_result_ = std::string(kErrorPrefix) + "unknown failure";
        return false;
    }
    std::lock_guard lock(lock_);
    latest_result_ = kReady;
    return true;
}

void PersonValidator::check(std::unique_ptr<PersonModel>& model, const cv::Mat& frame) {
    try {
        // Null after a rest. If building throws, the model stays null and the next accepted frame
        // tries again.
        if (!model) model = build_model();
        cv::Mat rgb;
        cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
        const bool person = model->person_in(rgb);
        ++frames_checked_;
        std::lock_guard lock(lock_);
        person_detected_ = person;
        latest_result_ = person ? kPalmHint : "";
    } catch (...) {
        // `person_detected_` keeps its earlier value when a frame fails; only the text changes.
        std::lock_guard lock(lock_);
        latest_result_ = kProcessingError;
    }
    // Cleared last, on success and failure alike: whoever sees `processing()` turn false finds
    // this frame's outcome already stored.
    std::lock_guard lock(lock_);
    processing_ = false;
}

void PersonValidator::run() {
    std::unique_ptr<PersonModel> model;
    // After a failed start the thread ends and `is_available_` stays false, so requests return at
    // once.
    if (!start_model(model)) return;
    is_available_ = true;
    while (running_) {
        cv::Mat frame;
        {
            // Asleep until there is a frame or the end: no timer.
            std::unique_lock lock(lock_);
            wake_.wait(lock, [this] {
                return !running_ || !frame_to_process_.empty() || rest_requested_;
            });
            // A waiting frame goes before a rest. The flag then stays set, and the next round lets
            // the model go.
            if (rest_requested_ && frame_to_process_.empty()) {
                rest_requested_ = false;
                model_loaded_ = false;
                lock.unlock();
                model.reset();
                return_free_memory();
                continue;
            }
            if (frame_to_process_.empty()) continue;
            frame = frame_to_process_.clone();
            // An empty slot means that no frame is waiting, so it must be emptied here.
            frame_to_process_.release();
        }
        check(model, frame);
    }
    try {
        model.reset();  // closed only now that the loop is left
    } catch (...) {
    }
}

void PersonValidator::request_validation(const cv::Mat& frame) {
    if (!is_available_) return;
    const double now = clock_.wall_seconds();
    {
        std::lock_guard lock(lock_);
        // After a frame taken at 10.0, one at 10.3 is dropped without moving the time, and one at
        // 10.5 is taken. `takes_requests` applies the same limit.
        if (now - last_validation_time_ < 0.5) return;
        if (processing_) return;  // still at work on the previous frame: dropped
        processing_ = true;
        last_validation_time_ = now;
        if (threading_ == Threading::own_thread) {
            frame_to_process_ = frame.clone();
            wake_.notify_one();
            return;
        }
    }
    // Called with the lock released, because `check` takes the same non-recursive mutex.
    check(inline_model_, frame);
}

void PersonValidator::rest() {
    if (!is_available_) return;
    const double now = clock_.wall_seconds();
    std::lock_guard lock(lock_);
    // `model_loaded_` speaks for a model that may live on the worker's stack. With the last frame
    // at 20.0, a call at 29.9 does nothing and one at 30.0 starts the rest.
    if (!model_loaded_ || processing_ || rest_requested_ ||
        now - last_validation_time_ < kRestAfter)
        return;
    if (threading_ == Threading::calling_thread) {
        model_loaded_ = false;
        inline_model_.reset();
        return;
    }
    rest_requested_ = true;
    wake_.notify_one();
}

bool PersonValidator::takes_requests() const {
    if (!is_available_) return false;
    const double now = clock_.wall_seconds();
    std::lock_guard lock(lock_);
    return now - last_validation_time_ >= 0.5 && !processing_;
}

std::string PersonValidator::get_result() const {
    std::lock_guard lock(lock_);
    return latest_result_;
}

bool PersonValidator::person_detected() const {
    std::lock_guard lock(lock_);
    return person_detected_;
}

bool PersonValidator::processing() const {
    std::lock_guard lock(lock_);
    return processing_;
}

void PersonValidator::shutdown() {
    {
        std::lock_guard lock(lock_);  // not between the worker's test and its wait
        running_ = false;
    }
    wake_.notify_all();
    // The destructor calls this too; after an earlier shutdown there is no thread left to join.
    if (thread_.joinable()) thread_.join();
    inline_model_.reset();
}

}  // namespace kelmtor
