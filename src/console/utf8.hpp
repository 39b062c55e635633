// UTF-8, the one decoder of the program: its texts in source, the window's
// typed text and the browser's key names all pass through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zwerpel::utf8 {

// What a byte sequence that is not UTF-8 decodes to (U+FFFD), and which code
// page 437 has no glyph for, so every caller drops it or shows '?'.
inline constexpr char32_t kReplacement = 0xFFFD;

// One character decoded from the front of a text.
struct Decoded {
    char32_t code_point = kReplacement;
    std::size_t length = 0;  // bytes it took, at least 1 for a text that is not empty
};

// The character that starts `text` (which must not be empty). Ill-formed
// UTF-8 decodes as kReplacement, one for each maximal part that could begin
// a well-formed sequence, as browsers decode: a byte that cannot start a
// sequence (80-BF, C0, C1, F5-FF) is one part of one byte; a lead byte and
// the continuation bytes that fit it, cut short by the end of the text or by
// a byte that does not fit, are one part, and decoding goes on at that byte.
// So overlong forms, surrogates (U+D800-DFFF) and values above U+10FFFF never
// decode, and a broken sequence never swallows the character after it.
Decoded decode_first(std::string_view text);

// Every character of `text`, by the rule above.
std::u32string decode(std::string_view text);

// Appends `code_point` (at most U+10FFFF) to `out` in UTF-8.
void append(std::string& out, char32_t code_point);

}  // namespace zwerpel::utf8
