#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TfLiteInterpreter;
struct TfLiteModel;
struct TfLiteInterpreterOptions;
struct TfLiteDelegate;

namespace kelmtor {

// One TensorFlow Lite model, run on one thread with the XNNPACK delegate. The
// delegate must take the graph: without it the models run about ten times
// slower, so a model it cannot take is refused at load. Not thread-safe: one
// caller at a time.
class InferenceModel {
  public:
    struct Tensor {
        std::string name;
        std::vector<int> shape;
        float* data = nullptr;
        std::size_t size = 0;  // number of floats
    };

    // Throws ModelError naming the file (and the set-up command) when it is
    // missing, unreadable, not a model, not all float, or not taken by XNNPACK.
    explicit InferenceModel(const std::filesystem::path& file);
    ~InferenceModel();
    InferenceModel(const InferenceModel&) = delete;
    InferenceModel& operator=(const InferenceModel&) = delete;

    const std::vector<Tensor>& inputs() const { return inputs_; }
    const std::vector<Tensor>& outputs() const { return outputs_; }
    // The first output whose element count is `size` (models name their outputs
    // differently between versions; the shapes are what the code relies on).
    const Tensor& output_of_size(std::size_t size) const;

    // Runs the model on the current input; throws std::runtime_error on failure.
    void run();

    const std::filesystem::path& file() const { return file_; }
    int delegated_nodes() const { return delegated_nodes_; }
    int plan_nodes() const { return plan_nodes_; }

  private:
    struct Probe;

    std::filesystem::path file_;
    std::vector<char> bytes_;
    TfLiteModel* model_ = nullptr;
    TfLiteInterpreterOptions* options_ = nullptr;
    TfLiteDelegate* delegate_ = nullptr;
    std::unique_ptr<Probe> probe_;
    TfLiteInterpreter* interpreter_ = nullptr;
    std::vector<Tensor> inputs_;
    std::vector<Tensor> outputs_;
    int delegated_nodes_ = 0;
    int plan_nodes_ = 0;
};

}  // namespace kelmtor
