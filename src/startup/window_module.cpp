#include "startup/window_module.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/speaker/speaker.hpp"
#include "program/library.hpp"
#include "startup/build_tree.hpp"
#include "startup/messages.hpp"
#include "startup/player_message.hpp"

#if !defined(ZWERPEL_MODULE_FROM_BINDIR) || !defined(ZWERPEL_MODULE_NAME)
#error "the window module's place comes from the build"
#endif

// The program's own ELF header, which the linker places in its first page.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace zwerpel::startup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCannot = "kan het venster niet laden: ";
// What a player can do instead, after every reason the window does not open.
constexpr const char* kInstead = "; of speel in een terminal met --terminal";
constexpr const char* kReinstall = "; installeer zwerpel opnieuw";
// Far more than any build of the module; a larger file is not one.
constexpr off_t kMostBytes = 256 << 20;

const window::Module* fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = kCannot + reason + kInstead;
    return nullptr;
}

void tell(const char* line) { tell_player(line + std::string(kInstead)); }

// The clock and the speaker of this program, lent to the module.
constexpr window::Program kProgram{
    clock::monotonic_ns, clock::sleep_to, clock::now_ns, clock::monotonic_at, speaker::play, speaker::shutdown, tell,
};

bool read_all(int fd, std::vector<char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether `bytes` are a shared object for this machine whose every part to be
// mapped lies inside the file. A file cut short would be mapped past its end,
// and the first touch there ends the process with SIGBUS.
bool whole_shared_object(const std::vector<char>& bytes) {
    ElfW(Ehdr) header;
    if (bytes.size() < sizeof header) return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    const ElfW(Ehdr)& own = __ehdr_start;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != own.e_ident[EI_DATA] || header.e_machine != own.e_machine ||
        header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) {
        return false;
    }
    const std::uint64_t size = bytes.size();
    if (header.e_phoff > size || header.e_phnum > (size - header.e_phoff) / sizeof(ElfW(Phdr))) return false;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) part;
        std::memcpy(&part, bytes.data() + header.e_phoff + i * sizeof part, sizeof part);
        if (part.p_type == PT_LOAD && (part.p_offset > size || part.p_filesz > size - part.p_offset)) return false;
    }
    return true;
}

// The stamp that `bytes` carry (the text after kStampPrefix up to its end),
// if any.
std::optional<std::string> stamp_in(const std::vector<char>& bytes) {
    const std::string_view file(bytes.data(), bytes.size());
    const std::string_view own(window::kStamp, sizeof window::kStamp);  // with its ending zero
    if (file.find(own) != std::string_view::npos) return std::string(window::kStamp);
    const std::size_t at = file.find(window::kStampPrefix);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t end = file.find('\0', at);
    return std::string(file.substr(at, std::min<std::size_t>(end == std::string_view::npos ? file.size() : end, at + 80) - at));
}

std::string another_build(const fs::path& path, const std::string& stamp) {
    return path.string() + " hoort bij een andere bouw van zwerpel (" + in_quotes(stamp) + ", dit programma is " +
           in_quotes(window::kStamp) + ")" + kReinstall;
}

}  // namespace

fs::path window_module_path() {
    std::error_code error;
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    // Without the program's own place there is no module's place: never a
    // path relative to the current folder, whose code dlopen would run.
    if (error || folder.empty()) return {};
    if (build_tree_source(folder)) return folder / ZWERPEL_MODULE_NAME;
    return (folder / ZWERPEL_MODULE_FROM_BINDIR).lexically_normal();
}

const window::Module* load_window_module(std::string* error) {
    const fs::path path = window_module_path();
    if (path.empty()) return fail(error, "de plaats van het programma is niet te bepalen (/proc/self/exe)");
    // Without waiting: a FIFO in the module's place would block the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return fail(error, path.string() + " ontbreekt" + kReinstall);
    if (fd < 0) return fail(error, path.string() + ": " + reason(errno));
    struct Closing {
        int fd;
        ~Closing() { close(fd); }
    } closing{fd};
    struct stat file{};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        return fail(error, path.string() + " is geen gewoon bestand" + kReinstall);
    }
    if (file.st_size > kMostBytes) return fail(error, path.string() + " is te groot voor de venstermodule" + kReinstall);
    std::vector<char> bytes(static_cast<std::size_t>(file.st_size));
    if (!read_all(fd, bytes)) return fail(error, path.string() + ": " + reason(EIO));
    if (!whole_shared_object(bytes)) {
        return fail(error, path.string() + " is beschadigd of onvolledig (geen volledige bibliotheek voor deze "
                                           "computer)" + kReinstall);
    }
    const std::optional<std::string> stamp = stamp_in(bytes);
    if (!stamp) {
        return fail(error, path.string() + " is niet de venstermodule van zwerpel (" + window::kModuleEntry +
                               " ontbreekt)");
    }
    if (*stamp != window::kStamp) return fail(error, another_build(path, *stamp));
    // The file just read, through its descriptor, not the path again: what is
    // mapped is what was checked. Bound at once: a module that lacks a
    // library it needs fails here, with the dynamic linker's reason.
    Library module(("/proc/self/fd/" + std::to_string(fd)).c_str());
    if (!module) {
        // The dynamic linker's own (English) reason, quoted as a reason.
        const char* why = Library::why();
        return fail(error, path.string() + " is niet te laden (dynamische linker: " +
                               in_quotes(why != nullptr ? why : "?") + ")" + kReinstall);
    }
    using Entry = decltype(&zwerpel_window_module);
    Entry entry = nullptr;
    if (!module.find(entry, window::kModuleEntry)) {
        return fail(error, path.string() + " is niet de venstermodule van zwerpel (" + window::kModuleEntry +
                               " ontbreekt)");
    }
    const window::Module* loaded = entry(window::kStamp, &kProgram);
    if (loaded == nullptr || loaded->stamp == nullptr || std::strcmp(loaded->stamp, window::kStamp) != 0) {
        return fail(error, another_build(path, loaded != nullptr && loaded->stamp != nullptr ? loaded->stamp : "?"));
    }
    module.keep();
    return loaded;
}

}  // namespace zwerpel::startup
