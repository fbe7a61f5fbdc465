#include "term/ascii_glyphs.h"

#include <string_view>

namespace gw {

namespace {

// Box lines become '-', '|' and '+', blocks and shades '#', letters their base letter.
constexpr std::string_view kControlRange = " oo*****#o#oodd*><|!PS-|^v><L-^v";  // 00-1F
constexpr std::string_view kHighRange =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--%%!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++-++"   // C0
    "+++++++++++#####"   // D0
    "aBGnEoutOOOd8oen"   // E0
    "=+><||/~o..vn2# ";  // F0
constexpr char kHouse = '^';  // 7F

static_assert(kControlRange.size() == 32 && kHighRange.size() == 128);

}  // namespace

char AsciiGlyph(uint8_t glyph) {
    if (glyph < 0x20) return kControlRange[glyph];
    if (glyph < 0x7F) return static_cast<char>(glyph);
    if (glyph == 0x7F) return kHouse;
    return kHighRange[glyph - 0x80];
}

}  // namespace gw
