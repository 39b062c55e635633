// zwerpel-server's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/http_server.hpp"

namespace zwerpel::server {

struct Options {
    ServerSettings settings;
    std::string db;             // empty: scores.sqlite in the data folder
    std::string site;
    bool help = false;
    bool version = false;
    bool verify_child = false;  // --verify-demo MAX_TICKS: the replay's child side
    std::uint64_t child_max_ticks = 0;
};

// The options, or nothing with `why` one line (Dutch, as the program speaks).
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& why);

std::string help_text();

// Whether a postgresql:// address carries a password (in its user part or
// as a password= parameter). Such an address is refused on the command
// line, where every user of the machine reads it with ps; the environment
// (ZWERPEL_SERVER_DB) or libpq's own password file carry it instead.
bool address_has_password(const std::string& db);

// The server's data folder when --db names none: $STATE_DIRECTORY (which
// systemd sets), else ${XDG_STATE_HOME:-~/.local/state}/zwerpel-server.
std::string default_data_folder();

}  // namespace zwerpel::server
