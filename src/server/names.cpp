/*
 * Checks a name typed by a client against the game's name field and returns it in the form the
 * table stores, taking one character at a time and stopping at the first that does not fit.
 */
#include "server/names.hpp"

#include <cstdio>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace zwerpel::server {

std::optional<std::string> table_name(std::string_view text, std::string& why) {
    std::string out;
    int length = 0;
    while (!text.empty()) {
        const auto [code_point, size] = utf8::decode_first(text);
        const std::string_view bytes = text.substr(0, size);
        text.remove_prefix(size);
        // A decoded U+FFFD whose bytes are not its own encoding marks malformed input.
        if (code_point == utf8::kReplacement && bytes != "\xEF\xBF\xBD") {
            why = "De naam is geen UTF-8.";
            return std::nullopt;
        }
        const auto code = cp437_code(code_point);
        if (!code || *code < 32) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code_point));
            why = std::string("De naam bevat een teken dat de naameditor niet aanneemt (") + hex + ").";
            return std::nullopt;
        }
        // Characters count, not bytes: "é" takes two bytes but one of the 15 places.
        if (++length > kNameLength) {
            why = "De naam is langer dan " + std::to_string(kNameLength) + " tekens.";
            return std::nullopt;
        }
        out.append(bytes);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.empty()) {
        why = "De naam is leeg.";
        return std::nullopt;
    }
    return out;
}

}  // namespace zwerpel::server
