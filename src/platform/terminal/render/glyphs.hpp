// What the terminal is sent for each code page 437 code.
#pragma once

#include <string_view>

namespace zwerpel::terminal {

enum class GlyphMode {
    Unicode,  // the locale speaks UTF-8: every glyph as its Unicode character
    Ascii,    // no UTF-8 to be had: a printable ASCII stand-in for each glyph
};

// The bytes that show `code` in `mode`; always exactly one character cell.
std::string_view glyph_bytes(unsigned char code, GlyphMode mode);

// True for codes sent as a plain blank, whose foreground colour therefore
// cannot be seen. (255 looks blank too, but is sent as a no-break space.)
inline bool is_blank_glyph(unsigned char code) { return code == 32 || code == 0; }

}  // namespace zwerpel::terminal
