#pragma once

namespace zwerpel {

// The table with twinkling stars, until a key.
void show_high_scores();
// The framed message for FileErrorCode, until a key.
void show_file_error();

}  // namespace zwerpel
