#pragma once
// The one ASCII look-alike of every code page 437 glyph, for a caller whose
// terminal shows only 7-bit text.

#include <cstdint>

namespace gw {

// A printable ASCII byte (32-126) for any byte shown as a glyph, the PC symbols
// of the control range included; printable ASCII stands for itself.
char AsciiGlyph(uint8_t glyph);

}  // namespace gw
