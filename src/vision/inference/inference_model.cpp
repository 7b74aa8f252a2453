/*
 * Loads a TensorFlow Lite model, hands its graph to XNNPACK and exposes the input and output
 * tensors as plain float pointers. The constructor goes through model, options, delegate,
 * interpreter and tensor allocation in that order, as each step needs the ones before it. A
 * `Probe` sits between interpreter and delegate to count the nodes taken over. Afterwards a caller
 * writes into `inputs()`, calls `run` and reads `outputs()`, whose memory belongs to the
 * interpreter and is overwritten by the next run.
 */
#include "vision/inference/inference_model.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "core/app_logger.h"
#include "core/paths.h"
#include "vision/inference/runtime_files.h"
#include "vision/inference/tflite_api.h"

namespace kelmtor {

// Stands in front of the XNNPACK delegate while the interpreter prepares it, to
// count how much of the execution plan the delegate took over.
struct InferenceModel::Probe {
    // The delegate the interpreter gets to see: a copy of the real one with `data_` and `Prepare`
    // replaced.
    TfLiteDelegate wrapper{};
    TfLiteDelegate* real = nullptr;
    int plan_nodes = 0;
    int delegated = 0;

    // The interpreter calls this while it is being created. `data_` leads back to the probe, and
    // the real delegate is called with its own pointer so that it finds its own data.
    static TfLiteStatus prepare(TfLiteContext* context, TfLiteDelegate* delegate) {
        auto* probe = static_cast<Probe*>(delegate->data_);
        const TfLiteStatus status = probe->real->Prepare(context, probe->real);
        TfLiteIntArray* plan = nullptr;
        // The plan is read after the real `Prepare`, which rewrites it. A delegate node stands for
        // a whole group of the original nodes, so a graph taken entirely shows one node,
        // delegated. A failure to read the plan leaves the counts at zero.
        if (status == kTfLiteOk && context->GetExecutionPlan(context, &plan) == kTfLiteOk && plan) {
            probe->plan_nodes = plan->size;
            for (int i = 0; i < plan->size; ++i) {
                TfLiteNode* node = nullptr;
                TfLiteRegistration* registration = nullptr;
                // Built-in operations may have no custom name, so the pointer is tested before the
                // search.
                if (context->GetNodeAndRegistration(context, plan->data[i], &node, &registration) ==
                        kTfLiteOk &&
                    registration && registration->custom_name &&
                    std::strstr(registration->custom_name, "XNNPack") != nullptr) {
                    ++probe->delegated;
                }
            }
        }
        return status;
    }
};

namespace {

// Keeps the latest message alone, cut to 511 characters, for the error text of the constructor.
void quiet_reporter(void* user, const char* format, va_list args) {
    auto* last = static_cast<std::string*>(user);
    char buffer[512];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    *last = buffer;
}

std::string fetch_hint() {
    return "; " + how_to_restore("it");
}

// Runs `work` with the standard error caught, for the calls after which the
// inference library tells the terminal about itself ("INFO: Created
// TensorFlow Lite XNNPACK delegate for CPU."). Its INFO lines are dropped, its
// warnings and errors go to the error log, and whatever else was written
// meanwhile (by other threads) is written out again. On Windows the library
// writes through a C runtime of its own, out of this one's reach.
template <typename Work>
auto without_chatter(Work&& work) -> decltype(work()) {
#ifdef _WIN32
    return work();
#else
    static std::mutex one_at_a_time;
    std::lock_guard lock(one_at_a_time);
    std::FILE* caught = std::tmpfile();
    const int saved = caught ? dup(STDERR_FILENO) : -1;
    // Without a temporary file or a spare descriptor the work still runs, with its output
    // uncaught.
    if (saved < 0) {
        if (caught) std::fclose(caught);
        return work();
    }
    // Text already buffered must go to the real stream before the descriptor is swapped, or it
    // would end up in the caught file.
    std::fflush(stderr);
    dup2(fileno(caught), STDERR_FILENO);
    const auto restore = [&] {
        // The same in reverse: what was buffered during the work has to reach the file before the
        // descriptor changes back. The reading and logging below then happen with the real
        // standard error in place.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        std::rewind(caught);
        std::string others;
        char line[1024];
        while (std::fgets(line, sizeof line, caught)) {
            const std::string text = line;
            if (text.rfind("INFO: ", 0) == 0) continue;
            if (text.rfind("WARNING: ", 0) == 0 || text.rfind("ERROR: ", 0) == 0) {
                log_error("The inference library says: " +
                          text.substr(0, text.find_last_not_of('\n') + 1));
                continue;
            }
            others += text;
        }
        // Closing a file from `tmpfile` also deletes it.
        std::fclose(caught);
        if (!others.empty()) std::fputs(others.c_str(), stderr);
    };
    try {
        // The result is held while the stream is restored, so `work` must return a value. The
        // handler below restores it when `work` throws.
        auto result = work();
        restore();
        return result;
    } catch (...) {
        restore();
        throw;
    }
#endif
}

}  // namespace

InferenceModel::InferenceModel(const std::filesystem::path& file) : file_(file) {
    const TfLiteApi& api = tflite_api();
    const std::string name = utf8_from_path(file);
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw ModelError("model file " + name + " is missing or unreadable" + fetch_hint());
        // The model reads from this buffer without copying it, so `bytes_` stays a member,
        // unchanged, for as long as `model_` exists.
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    model_ = api.ModelCreate(bytes_.data(), bytes_.size());
    if (!model_) throw ModelError("model file " + name + " is not a valid model" + fetch_hint());

    // Static because the options keep a pointer to it beyond this constructor; it is shared by all
    // models.
    static std::string last_report;
    options_ = api.InterpreterOptionsCreate();
    api.InterpreterOptionsSetNumThreads(options_, 1);
    api.InterpreterOptionsSetErrorReporter(options_, quiet_reporter, &last_report);
    TfLiteXNNPackDelegateOptions xnn = api.XNNPackDelegateOptionsDefault();
    xnn.num_threads = 1;
    delegate_ = without_chatter([&] { return api.XNNPackDelegateCreate(&xnn); });
    if (!delegate_) throw ModelError("the XNNPACK delegate could not be created for " + name);
    probe_ = std::make_unique<Probe>();
    probe_->real = delegate_;
    // Copying the whole structure keeps the delegate's flags and other callbacks. The probe lives
    // on the heap, so the addresses given to the interpreter stay valid.
    probe_->wrapper = *delegate_;
    probe_->wrapper.data_ = probe_.get();
    probe_->wrapper.Prepare = &Probe::prepare;
    // The delegate is applied while the interpreter is created, so it has to be added before that.
    api.InterpreterOptionsAddDelegate(options_, &probe_->wrapper);
    interpreter_ = without_chatter([&] { return api.InterpreterCreate(model_, options_); });
    if (!interpreter_) {
        throw ModelError("model file " + name + " cannot be run (" + last_report + ")" +
                         fetch_hint());
    }
    // The probe's counts were filled in during `InterpreterCreate` and are meaningless before it.
    plan_nodes_ = probe_->plan_nodes;
    delegated_nodes_ = probe_->delegated;
    if (delegated_nodes_ == 0) {
        throw ModelError("the XNNPACK delegate did not take the graph of " + name);
    }
    // Tensor memory exists from here on; the data pointers collected below would not be usable
    // earlier.
    if (api.InterpreterAllocateTensors(interpreter_) != kTfLiteOk) {
        throw ModelError("cannot allocate the tensors of " + name);
    }
    const auto describe = [&](const TfLiteTensor* t) {
        if (api.TensorType(t) != kTfLiteFloat32) {
            throw ModelError("model file " + name + " has a tensor that is not float" +
                             fetch_hint());
        }
        Tensor info;
        info.name = api.TensorName(t) ? api.TensorName(t) : "";
        for (int d = 0; d < api.TensorNumDims(t); ++d) info.shape.push_back(api.TensorDim(t, d));
        info.data = static_cast<float*>(api.TensorData(t));
        // Bytes to floats: an input of 224x224x3 takes 602112 bytes, which is 150528 values.
        info.size = api.TensorByteSize(t) / sizeof(float);
        return info;
    };
    for (int i = 0; i < api.InterpreterGetInputTensorCount(interpreter_); ++i) {
        inputs_.push_back(describe(api.InterpreterGetInputTensor(interpreter_, i)));
    }
    for (int i = 0; i < api.InterpreterGetOutputTensorCount(interpreter_); ++i) {
        outputs_.push_back(describe(api.InterpreterGetOutputTensor(interpreter_, i)));
    }
}

// The interpreter goes first because it still uses the delegate and the model. `probe_` and
// `bytes_` are destroyed after this body, so they outlive their users. The catch keeps an
// exception from `tflite_api` from leaving a destructor.
InferenceModel::~InferenceModel() {
    try {
        const TfLiteApi& api = tflite_api();
        if (interpreter_) api.InterpreterDelete(interpreter_);
        if (delegate_) api.XNNPackDelegateDelete(delegate_);
        if (options_) api.InterpreterOptionsDelete(options_);
        if (model_) api.ModelDelete(model_);
    } catch (...) {
    }
}

// Outputs are searched in model order, so when two have the same size the later one cannot be
// reached this way.
const InferenceModel::Tensor& InferenceModel::output_of_size(std::size_t size) const {
    for (const auto& t : outputs_) {
        if (t.size == size) return t;
    }
    throw ModelError("model file " + utf8_from_path(file_) + " has no output of " +
                     std::to_string(size) + " values; is it the right model?" + fetch_hint());
}

void InferenceModel::run() {
    if (tflite_api().InterpreterInvoke(interpreter_) != kTfLiteOk) {
        throw std::runtime_error("inference failed in " + utf8_from_path(file_));
    }
}

}  // namespace kelmtor
