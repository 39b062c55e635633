// The world table's names follow the game's name editor: what fits its
// field of 15 code page 437 characters, each one the editor accepts as typed
// (codes 32-255, so no control codes).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zwerpel::server {

inline constexpr int kNameLength = 15;

// The name as stored (UTF-8, blanks at its end dropped, as the table shows
// it), or nothing with `why` set to one line: not UTF-8, a character code
// page 437 cannot show or the editor does not take, longer than the field,
// or blank.
std::optional<std::string> table_name(std::string_view utf8, std::string& why);

}  // namespace zwerpel::server
