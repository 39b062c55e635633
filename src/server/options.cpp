/*
 * Turns the command line and a few environment variables into the settings the server starts with.
 * The parser walks the arguments once, splits off a value written after "=", and lets the matching
 * branch fetch and check what it needs; the first mistake ends the walk with one line in `why`.
 * What remains is the site's folder. The database address and the data folder fall back on the
 * environment, with the command line going first.
 */
#include "server/options.hpp"

#include <charconv>
#include <cstdlib>

namespace zwerpel::server {
namespace {

// Reads a whole decimal number within low..high, both included. The end pointer must reach the end
// of the text, so "80x" and "80 " fail, and for an unsigned type "-1" fails too. After a range
// failure `value` already holds the number read, so a caller must go by the result.
template <typename Number>
bool number(const std::string& text, Number& value, Number low, Number high) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() && value >= low && value <= high;
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& why) {
    Options options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool has_value = false;
        // Splits at the first "=", so "--port=8080" becomes "--port" and "8080", while further "="
        // signs stay in the value, as a database address may hold them. Arguments without the two
        // dashes stay whole, so a folder may have "=" in its name.
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            has_value = true;
        }
        // Makes `value` ready: the part after "=", or else the next argument, whatever it looks
        // like. Stepping `i` here keeps the loop from reading that argument again as an option or
        // folder. Call it once per option.
        auto take = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= args.size()) {
                why = arg + " mist zijn waarde";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Fetches the value through take() and reads it as a number; on failure `why` is already
        // set, so the branches below just return.
        auto whole = [&](unsigned& out, unsigned low, unsigned high) {
            if (!take()) return false;
            if (!number(value, out, low, high)) {
                why = arg + " wil een getal van " + std::to_string(low) + " tot " + std::to_string(high) + ", niet \"" +
                      value + "\"";
                return false;
            }
            return true;
        };
        unsigned n = 0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--bind") {
            if (!take()) return std::nullopt;
            options.settings.bind = value;
        } else if (arg == "--port") {
            if (!whole(n, 0, 65535)) return std::nullopt;
            options.settings.port = static_cast<int>(n);
        } else if (arg == "--db") {
            if (!take()) return std::nullopt;
            // This test covers the command line alone; the address from ZWERPEL_SERVER_DB further
            // down is taken without it, which is how a password can be given.
            if (address_has_password(value)) {
                why = "een wachtwoord hoort niet in --db, waar ps het iedereen toont: zet het adres in "
                      "ZWERPEL_SERVER_DB of het wachtwoord in ~/.pgpass (PGPASSFILE)";
                return std::nullopt;
            }
            options.db = value;
        } else if (arg == "--max-connections") {
            if (!whole(options.settings.max_connections, 1, 100000)) return std::nullopt;
        } else if (arg == "--connections-per-address") {
            if (!whole(options.settings.connections_per_address, 1, 100000)) return std::nullopt;
        } else if (arg == "--timeout") {
            if (!whole(options.settings.timeout_seconds, 1, 3600)) return std::nullopt;
        } else if (arg == "--requests-per-minute") {
            if (!whole(n, 0, 1000000)) return std::nullopt;
            options.settings.requests_per_minute = n;
        } else if (arg == "--submissions-per-minute") {
            if (!whole(n, 0, 1000000)) return std::nullopt;
            options.settings.submissions_per_minute = n;
        } else if (arg == "--replays") {
            if (!whole(options.settings.replays_at_once, 1, 1024)) return std::nullopt;
        } else if (arg == "--verify-demo") {
            if (!take()) return std::nullopt;
            std::uint64_t ticks = 0;
            // The tick count is 64 bits wide, up to 2^40, so it goes to number() directly instead
            // of through whole(), which deals in unsigned.
            if (!number(value, ticks, std::uint64_t{1}, std::uint64_t{1} << 40)) {
                why = "--verify-demo wil een aantal tikken";
                return std::nullopt;
            }
            options.verify_child = true;
            options.child_max_ticks = ticks;
        } else if (arg.starts_with("-") && arg != "-") {
            why = "onbekende optie " + arg;
            return std::nullopt;
        } else {
            rest.push_back(arg);
        }
    }
    // These three modes serve no site, so they return before a folder is asked for: "--help" alone
    // is a complete command line. Mistakes met in the loop above still come first.
    if (options.help || options.version || options.verify_child) return options;
    // An empty variable counts as unset, and --db wins over it. If both are absent `db` stays
    // empty, and main then uses the data folder.
    if (const char* db = std::getenv("ZWERPEL_SERVER_DB"); options.db.empty() && db != nullptr && *db != '\0')
        options.db = db;
    if (rest.size() != 1) {
        why = rest.empty() ? "geen map met de site gegeven" : "één map met de site, niet " + std::to_string(rest.size());
        return std::nullopt;
    }
    options.site = rest[0];
    return options;
}

bool address_has_password(const std::string& db) {
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        if (!db.starts_with(scheme)) continue;
        const std::string rest = db.substr(std::string(scheme).size());
        const std::string authority = rest.substr(0, rest.find_first_of("/?"));
        const std::size_t at = authority.rfind('@');
        if (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos) return true;
        const std::size_t query = rest.find('?');
        if (query == std::string::npos) return false;
        // The "&" put in front lets the first parameter match the same pattern as later ones:
        // "?password=x" is searched as "&password=x".
        const std::string params = "&" + rest.substr(query + 1);
        return params.find("&password=") != std::string::npos;
    }
    return false;
}

// The defaults and limits in this text are written by hand; a change to an option or its default
// must be made here as well.
std::string help_text() {
    return "gebruik: zwerpel-server [OPTIES] MAP\n"
           "Serveert de browserversie van ZWERPEL uit MAP (gemaakt met make web) en de\n"
           "wereldranglijst onder /api/: elke ingezonden score wordt eerst nagespeeld.\n"
           "\n"
           "  --bind ADRES          luister op ADRES (standaard 127.0.0.1; :: voor alle)\n"
           "  --port N              luister op poort N (standaard 8000; 0: een vrije poort)\n"
           "  --db PAD              de SQLite-database (standaard scores.sqlite in de\n"
           "                        datamap: $STATE_DIRECTORY, anders\n"
           "                        ${XDG_STATE_HOME:-~/.local/state}/zwerpel-server)\n"
           "  --db postgresql://... een PostgreSQL-server (voor meer servers samen); een\n"
           "                        wachtwoord niet hier (ps toont het) maar in ~/.pgpass,\n"
           "                        of het hele adres in ZWERPEL_SERVER_DB\n"
           "  --max-connections N   hoogstens N verbindingen tegelijk (1000)\n"
           "  --connections-per-address N\n"
           "                        hoogstens N verbindingen per adres (32)\n"
           "  --timeout S           sluit een verbinding die S seconden stil is (15)\n"
           "  --requests-per-minute N\n"
           "                        verzoeken per adres per minuut (600; 0: geen grens)\n"
           "  --submissions-per-minute N\n"
           "                        inzendingen per adres per minuut (6; 0: geen grens)\n"
           "  --replays N           hoogstens N naspelingen tegelijk (standaard: één per\n"
           "                        processor)\n"
           "  --help                deze tekst\n"
           "  --version             de versie\n"
           "\n"
           "API:\n"
           "  POST /api/scores          {\"name\": NAAM, \"demo\": de demo in base64}\n"
           "  GET  /api/scores?limit=N  de beste N (100) als JSON\n"
           "  GET  /api/scores/ID/demo  de demo van een score\n";
}

// Picks the folder's name without creating it; main does that. With no usable HOME the path starts
// at the working directory: "./.local/state/zwerpel-server".
std::string default_data_folder() {
    if (const char* state = std::getenv("STATE_DIRECTORY"); state != nullptr && *state != '\0') {
        std::string first = state;
        // Without a colon find() gives npos, and substr then keeps the whole text.
        return first.substr(0, first.find(':'));  // systemd lists several with colons
    }
    // A relative XDG_STATE_HOME is passed over, so the folder does not depend on where the server
    // was started.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
        return std::string(xdg) + "/zwerpel-server";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && *home == '/' ? home : ".") + "/.local/state/zwerpel-server";
}

}  // namespace zwerpel::server
