/*
 * Loads the inference library on first use and hands out a table of its C functions. `tflite_api`
 * calls `load`, which checks for the system runtime, asks `library_place` what to open, opens it
 * and fills the table entry by entry. A failure at any of these steps is thrown as a `ModelError`
 * or its subclass, and nothing is kept from it. After a success the same table serves the whole
 * process.
 */
#include "vision/inference/tflite_api.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/paths.h"
#include "platform/shared_library.h"
#include "platform/vc_runtime.h"
#include "vision/inference/runtime_files.h"

namespace kelmtor {
namespace {

#ifdef _WIN32
constexpr const char* kLibrary = "runtime/windows_amd64/tensorflowlite_c.dll";
#else
constexpr const char* kLibrary = "runtime/linux_amd64/libtensorflowlite_c.so";
#endif

// `F` is deduced from the slot, so the function's type comes from the field in `TfLiteApi`. The
// cast cannot check it against the library: a field whose signature differs from the real function
// would still bind, and only the call would go wrong.
template <typename F>
void bind(const SharedLibrary& lib, const std::string& file, F& slot, const char* name) {
    slot = reinterpret_cast<F>(lib.symbol(name));
    if (!slot) {
        throw ModelError("the inference library " + file + " lacks " + name + "; " +
                         how_to_restore("the pinned version"));
    }
}

// The pointers in `api` lead into the code of `library`, so the two are kept together and the
// library must stay open as long as the table is used.
struct Loaded {
    std::unique_ptr<SharedLibrary> library;
    TfLiteApi api{};
};

// Where the library is loaded from. An installed program keeps it in its
// private folder (the places' library_dir), which the programs' RUNPATH names:
// loaded by its bare name, the dynamic loader finds it there.
struct LibraryPlace {
    std::filesystem::path load;  // what is handed to the loader
    std::string shown;           // how errors name it
};

LibraryPlace library_place() {
    const auto path = find_runtime_file(kLibrary);
    std::error_code ec;
#ifndef _WIN32
    const FilePlaces places = get_file_places();
    // A file that does exist at the first path, such as one from the runtime directory, is still
    // loaded by its full path. Otherwise the loader gets the bare name, because it searches its
    // own paths only for a name without a slash; errors show the full path in `library_dir`.
    if (places.layout == Layout::installed && !std::filesystem::exists(path, ec)) {
        const auto name = path.filename();
        return {name, utf8_from_path(places.library_dir / name)};
    }
#endif
    return {path, utf8_from_path(path)};
}

Loaded load() {
    // A library the inference library needs is missing: said plainly, before
    // the loader's own error number.
    if (const auto missing = missing_vc_runtime(); !missing.empty())
        throw MissingRuntimeError(missing_vc_runtime_message(missing));
    const LibraryPlace place = library_place();
    const std::string& file = place.shown;
    std::string error;
    Loaded loaded;
    loaded.library = SharedLibrary::open(place.load, error);
    if (!loaded.library) {
        throw ModelError("cannot load the inference library " + file + " (" + error + "); " +
                         how_to_restore("it"));
    }
    const SharedLibrary& lib = *loaded.library;
    TfLiteApi& a = loaded.api;
    // Each field of the table is bound here, so callers need no null checks. A field added to
    // `TfLiteApi` needs its line here too, or it stays null. If one symbol is missing, the
    // exception discards `loaded` with the library it holds.
    bind(lib, file, a.Version, "TfLiteVersion");
    bind(lib, file, a.ModelCreate, "TfLiteModelCreate");
    bind(lib, file, a.ModelDelete, "TfLiteModelDelete");
    bind(lib, file, a.InterpreterOptionsCreate, "TfLiteInterpreterOptionsCreate");
    bind(lib, file, a.InterpreterOptionsDelete, "TfLiteInterpreterOptionsDelete");
    bind(lib, file, a.InterpreterOptionsSetNumThreads, "TfLiteInterpreterOptionsSetNumThreads");
    bind(lib, file, a.InterpreterOptionsAddDelegate, "TfLiteInterpreterOptionsAddDelegate");
    bind(lib, file, a.InterpreterOptionsSetErrorReporter,
         "TfLiteInterpreterOptionsSetErrorReporter");
    bind(lib, file, a.InterpreterCreate, "TfLiteInterpreterCreate");
    bind(lib, file, a.InterpreterDelete, "TfLiteInterpreterDelete");
    bind(lib, file, a.InterpreterGetInputTensorCount, "TfLiteInterpreterGetInputTensorCount");
    bind(lib, file, a.InterpreterGetInputTensor, "TfLiteInterpreterGetInputTensor");
    bind(lib, file, a.InterpreterAllocateTensors, "TfLiteInterpreterAllocateTensors");
    bind(lib, file, a.InterpreterInvoke, "TfLiteInterpreterInvoke");
    bind(lib, file, a.InterpreterGetOutputTensorCount, "TfLiteInterpreterGetOutputTensorCount");
    bind(lib, file, a.InterpreterGetOutputTensor, "TfLiteInterpreterGetOutputTensor");
    bind(lib, file, a.TensorType, "TfLiteTensorType");
    bind(lib, file, a.TensorNumDims, "TfLiteTensorNumDims");
    bind(lib, file, a.TensorDim, "TfLiteTensorDim");
    bind(lib, file, a.TensorByteSize, "TfLiteTensorByteSize");
    bind(lib, file, a.TensorData, "TfLiteTensorData");
    bind(lib, file, a.TensorName, "TfLiteTensorName");
    bind(lib, file, a.XNNPackDelegateOptionsDefault, "TfLiteXNNPackDelegateOptionsDefault");
    bind(lib, file, a.XNNPackDelegateCreate, "TfLiteXNNPackDelegateCreate");
    bind(lib, file, a.XNNPackDelegateDelete, "TfLiteXNNPackDelegateDelete");
    return loaded;
}

}  // namespace

const TfLiteApi& tflite_api() {
    // A failed load is retried on the next call (for example after the set-up ran).
    static std::mutex mutex;
    static std::unique_ptr<Loaded> loaded;
    // Held during the load, so threads that arrive together wait for one load instead of starting
    // several. The returned reference is used after the lock is released, which works because a
    // filled `loaded` is not replaced.
    std::lock_guard lock(mutex);
    if (!loaded) loaded = std::make_unique<Loaded>(load());
    return loaded->api;
}

}  // namespace kelmtor
