// Loads the window backend's module (libstockade-window.so) from beside the program, or from
// the library folder of the prefix it was installed in, on the first window asked for.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/backend.h"

namespace {
constexpr const char* kModule = "libstockade-window.so";

// The folder the running program is in (empty if it cannot be told).
std::filesystem::path ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return std::filesystem::path(path).parent_path();
}

using Make = Backend* (*)();

// The module's maker, or nothing with the reason.
Make LoadModule(std::string& why) {
    // Only these places: a module found on the library path could be anyone's.
    const std::filesystem::path folder = ProgramFolder();
    if (folder.empty()) {
        why = "the program's folder cannot be found";
        return nullptr;
    }
    for (const std::filesystem::path& candidate :
         {folder / kModule, folder.parent_path() / "lib" / "stockade" / kModule}) {
        if (!std::filesystem::exists(candidate)) continue;
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* reason = dlerror();
            why = reason ? reason : candidate.string() + " does not load";
            return nullptr;
        }
        auto make = reinterpret_cast<Make>(dlsym(module, "StockadeMakeSdlBackend"));
        if (!make) why = candidate.string() + " holds no window backend";
        return make;
    }
    why = std::string(kModule) + " is not installed beside the program";
    return nullptr;
}
}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(std::string* error) {
    static std::string why;
    static const Make make = LoadModule(why);
    if (!make) {
        if (error) *error = why;
        return nullptr;
    }
    return std::unique_ptr<Backend>(make());
}
