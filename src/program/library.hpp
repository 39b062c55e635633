// A shared library loaded while the program runs (dlopen), and its functions
// looked up by name: how the program uses libasound, SDL, libX11 and the
// window's module without linking them, so that nothing is mapped before it
// is needed.
#pragma once

#include <dlfcn.h>

namespace zwerpel {

class Library {
public:
    // Loads `name` (a file name searched as the dynamic linker does, or a
    // path), binding every symbol at once and keeping its symbols to itself.
    explicit Library(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    // Unloaded with the object, unless kept.
    ~Library() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }

    // Sets `function` to the library's `name`; false when it has none.
    template <typename Function>
    bool find(Function& function, const char* name) const {
        function = handle_ != nullptr ? reinterpret_cast<Function>(dlsym(handle_, name)) : nullptr;
        return function != nullptr;
    }

    // Keeps the library loaded for the rest of the run.
    void keep() { handle_ = nullptr; }

    // Why the last load or look-up failed, as the dynamic linker says it.
    static const char* why() { return dlerror(); }

private:
    void* handle_;
};

}  // namespace zwerpel
