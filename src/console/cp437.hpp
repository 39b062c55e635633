// Code page 437, the PC character set, and Unicode.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zwerpel {

// The glyph of every code 0-255, as a Unicode code point. Codes 1-31 and 127
// are the PC's picture glyphs (☺, ♥, ▲ ...), code 0 shows as a blank.
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The code whose glyph is `glyph`, or nothing for a character code page 437
// cannot show. A blank gives 32, not code 0.
std::optional<unsigned char> cp437_code(char32_t glyph);

// The glyph of `code` encoded as UTF-8.
std::string cp437_glyph_utf8(unsigned char code);

// Turns a UTF-8 text into code page 437 codes, so the program's texts can be
// written in source as they look ("╔═══╗", "beïnvloeden"). A character
// without a code page 437 glyph becomes '?', and so does each ill-formed part
// of the text (utf8::decode_first says which bytes make one).
std::string cp437(std::string_view utf8);

// The other way, for tests and fixtures.
std::string cp437_to_utf8(std::string_view codes);

}  // namespace zwerpel
