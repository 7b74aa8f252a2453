/*
 * Tests which Visual C++ runtime libraries fail to load and words the result for the user. The
 * loading is passed in as a function, so only missing_vc_runtime touches the Windows loader; its
 * list, in the order of kVcRuntimeLibraries, has the form that missing_vc_runtime_message takes.
 */
#include "platform/vc_runtime.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelmtor {

const std::vector<std::string> kVcRuntimeLibraries{"MSVCP140.dll", "VCRUNTIME140.dll",
                                                   "VCRUNTIME140_1.dll"};

std::vector<std::string> missing_libraries(const std::vector<std::string>& names,
                                           const std::function<bool(const std::string&)>& loads) {
    std::vector<std::string> missing;
    for (const auto& name : names)
        if (!loads(name)) missing.push_back(name);
    return missing;
}

std::string missing_vc_runtime_message(const std::vector<std::string>& missing) {
    std::string files;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // Joins the names as prose: "A", then "A and B", then "A, B and C".
        if (i) files += i + 1 == missing.size() ? " and " : ", ";
        files += missing[i];
    }
    return "Kelmtor's hand tracking needs Microsoft's Visual C++ Redistributable (x64), which "
           "this computer lacks (" +
           files + (missing.size() == 1 ? " is" : " are") +
           " missing). Install \"Microsoft Visual C++ Redistributable for Visual Studio "
           "2015-2022 (x64)\" from Microsoft (https://aka.ms/vs/17/release/vc_redist.x64.exe) "
           "and start Kelmtor again.";
}

std::vector<std::string> missing_vc_runtime() {
#ifdef _WIN32
    return missing_libraries(kVcRuntimeLibraries, [](const std::string& name) {
        // Found as the inference library's own load would find it.
        const HMODULE module = LoadLibraryA(name.c_str());
        // The load was only a test, so the reference it took is given back at once.
        if (module) FreeLibrary(module);
        return module != nullptr;
    });
#else
    return {};
#endif
}

}  // namespace kelmtor
