#pragma once

// The TensorFlow Lite C API, reached through the shared library loaded at run
// time, so that a missing or broken library is an error the program can report
// instead of a start-up failure.

#include <memory>
#include <string>

#include "tensorflow/lite/c/c_api.h"
#include "tensorflow/lite/c/common.h"

namespace kelmtor {

class SharedLibrary;

// The XNNPACK delegate's options as the 2.9 library defines them.
struct TfLiteXNNPackDelegateOptions {
    int32_t num_threads;
    uint32_t flags;
};

struct TfLiteApi {
    const char* (*Version)();
    TfLiteModel* (*ModelCreate)(const void*, size_t);
    void (*ModelDelete)(TfLiteModel*);
    TfLiteInterpreterOptions* (*InterpreterOptionsCreate)();
    void (*InterpreterOptionsDelete)(TfLiteInterpreterOptions*);
    void (*InterpreterOptionsSetNumThreads)(TfLiteInterpreterOptions*, int32_t);
    void (*InterpreterOptionsAddDelegate)(TfLiteInterpreterOptions*, TfLiteDelegate*);
    void (*InterpreterOptionsSetErrorReporter)(TfLiteInterpreterOptions*,
                                               void (*)(void*, const char*, va_list), void*);
    TfLiteInterpreter* (*InterpreterCreate)(const TfLiteModel*, const TfLiteInterpreterOptions*);
    void (*InterpreterDelete)(TfLiteInterpreter*);
    int32_t (*InterpreterGetInputTensorCount)(const TfLiteInterpreter*);
    TfLiteTensor* (*InterpreterGetInputTensor)(const TfLiteInterpreter*, int32_t);
    TfLiteStatus (*InterpreterAllocateTensors)(TfLiteInterpreter*);
    TfLiteStatus (*InterpreterInvoke)(TfLiteInterpreter*);
    int32_t (*InterpreterGetOutputTensorCount)(const TfLiteInterpreter*);
    const TfLiteTensor* (*InterpreterGetOutputTensor)(const TfLiteInterpreter*, int32_t);
    TfLiteType (*TensorType)(const TfLiteTensor*);
    int32_t (*TensorNumDims)(const TfLiteTensor*);
    int32_t (*TensorDim)(const TfLiteTensor*, int32_t);
    size_t (*TensorByteSize)(const TfLiteTensor*);
    void* (*TensorData)(const TfLiteTensor*);
    const char* (*TensorName)(const TfLiteTensor*);
    TfLiteXNNPackDelegateOptions (*XNNPackDelegateOptionsDefault)();
    TfLiteDelegate* (*XNNPackDelegateCreate)(const TfLiteXNNPackDelegateOptions*);
    void (*XNNPackDelegateDelete)(TfLiteDelegate*);
};

// The library, loaded once per process. Throws ModelError naming the file and
// the set-up command when it is missing or lacks a function.
const TfLiteApi& tflite_api();

}  // namespace kelmtor
