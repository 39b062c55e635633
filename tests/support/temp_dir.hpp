// Runs a test inside a fresh temporary directory and removes it afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace zwerpel::testing {

// Makes a uniquely named directory and keeps it as the process's current directory while the
// object lives, so relative paths land there.
class ScopedTempDir {
public:
    ScopedTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zwerpel-test-XXXXXX").string();
        // When mkdtemp fails, the empty path makes the directory change below throw.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string{};
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScopedTempDir() {
        std::error_code ignored;
        // Goes back before deleting; the error_code overloads report failures without throwing
        // from a destructor.
        std::filesystem::current_path(old_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

}  // namespace zwerpel::testing
