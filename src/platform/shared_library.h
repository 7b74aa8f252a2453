#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace kelmtor {

// A shared library loaded at run time (dlopen / LoadLibrary). Unloaded with the object.
class SharedLibrary {
  public:
    // Loads the library; on failure returns null and puts the system's reason in `error`.
    static std::unique_ptr<SharedLibrary> open(const std::filesystem::path& file,
                                               std::string& error);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace kelmtor
