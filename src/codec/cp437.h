#pragma once
// Code page 437 as the sysop's terminal shows it: one UTF-8 glyph per byte.

#include <cstdint>

namespace gw {

// The glyph of a byte as UTF-8 (the control range shows its PC symbols; 0 and 255 are blanks).
const char* Cp437Glyph(uint8_t byte);

// True for the bytes whose glyphs some terminals draw wider than one cell.
bool Cp437GlyphMayBeWide(uint8_t byte);

// The byte whose glyph is this Unicode code point, or -1 when there is none.
int Cp437FromCodePoint(uint32_t codePoint);

}  // namespace gw
