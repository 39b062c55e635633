// A key as its byte values ("0 72 " for Up), so a failed comparison of two
// KeyStrings shows what each one holds.
#pragma once

#include <optional>
#include <string>

#include "console/types.hpp"

namespace zwerpel::testing {

inline std::string key_text(const std::optional<KeyString>& key) {
    if (!key) return "(none)";
    std::string out;
    for (const char ch : *key) out += std::to_string(static_cast<unsigned char>(ch)) + " ";
    return out;
}

}  // namespace zwerpel::testing
