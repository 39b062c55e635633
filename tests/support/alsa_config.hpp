// Private libasound configurations for the sound tests: the program's
// "default" device as a file of raw samples, or no device at all. A process
// reads the one named by ALSA_CONFIG_PATH instead of the system's.
#pragma once

#include <fstream>
#include <string>
#include <utility>

namespace zwerpel::testing {

// The configuration's environment variable, for ChildOptions::env.
inline std::pair<std::string, std::string> alsa_config_env(const std::string& config_path) {
    return {"ALSA_CONFIG_PATH", config_path};
}

// Writes at `config_path` a configuration whose "default" device writes the
// samples it plays to `raw_path` (signed 16-bit, native order, as the
// speaker sends them) and otherwise behaves as ALSA's null device: it takes
// everything at once, never waiting for room.
inline void write_recording_config(const std::string& config_path, const std::string& raw_path) {
    std::ofstream(config_path) << "pcm.!default {\n"
                                  "  type file\n"
                                  "  slave.pcm { type null }\n"
                                  "  file \""
                               << raw_path
                               << "\"\n"
                                  "  format \"raw\"\n"
                                  "}\n";
}

// Writes at `config_path` a configuration without any device.
inline void write_empty_config(const std::string& config_path) { std::ofstream(config_path) << "# no devices\n"; }

}  // namespace zwerpel::testing
