#include "startup/window_module.hpp"

#include <dlfcn.h>

#include <system_error>

#if !defined(ZWERPEL_MODULE_FROM_BINDIR) || !defined(ZWERPEL_MODULE_NAME) || !defined(ZWERPEL_BUILD_DIR)
#error "the window module's place comes from the build"
#endif

namespace zwerpel::startup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCannot = "kan het venster niet laden: ";
// What a player can do instead, after every reason the window does not open.
constexpr const char* kInstead = "; of speel in een terminal met --terminal";

const window::Module* fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = kCannot + reason + kInstead;
    return nullptr;
}

}  // namespace

fs::path window_module_path() {
    std::error_code error;
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    // Without the program's own place there is no module's place: never a
    // path relative to the current folder, whose code dlopen would run.
    if (error || folder.empty()) return {};
    if (fs::equivalent(folder, ZWERPEL_BUILD_DIR, error)) return folder / ZWERPEL_MODULE_NAME;
    return (folder / ZWERPEL_MODULE_FROM_BINDIR).lexically_normal();
}

const window::Module* load_window_module(std::string* error) {
    const fs::path path = window_module_path();
    if (path.empty()) return fail(error, "de plaats van het programma is niet te bepalen (/proc/self/exe)");
    std::error_code missing;
    if (!fs::exists(path, missing)) return fail(error, path.string() + " ontbreekt; installeer zwerpel opnieuw");
    // Bound at once: a module that lacks something of the program's fails
    // here, with dlerror's reason, rather than in the middle of a game.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return fail(error, why != nullptr ? why : path.string());
    }
    using Entry = const window::Module* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, window::kModuleEntry));
    const window::Module* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr) {
        dlclose(handle);
        return fail(error, path.string() + " is niet de venstermodule van zwerpel (" + window::kModuleEntry +
                               " ontbreekt)");
    }
    return module;
}

}  // namespace zwerpel::startup
