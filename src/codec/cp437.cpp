/*
 * Maps code page 437 bytes to UTF-8 glyphs and back through one table, so both directions stay in
 * step. Byte to glyph is a plain index; the reverse decodes table entries until one matches, then
 * tries a short list of look-alikes.
 */
#include "codec/cp437.h"

#include <array>
#include <string_view>

namespace gw {
namespace {

// The position is the byte value, so order matters. Entries must be one code point of at most
// three UTF-8 bytes, the longest form CodePointOf decodes.
constexpr std::array<const char*, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// Decodes the single code point of a glyph.
uint32_t CodePointOf(std::string_view utf8) {
    // Going through uint8_t stops a signed char from sign-extending, which would break the lead
    // byte comparisons below.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(utf8[i])); };
    if (byte(0) < 0x80) return byte(0);
    if (byte(0) < 0xE0) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    // For example, E2 96 88 gives 0x2000 + 0x580 + 0x08 = 0x2588, the full block.
    return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

// Letters a keyboard may send for glyphs that look the same.
struct Alias {
    uint32_t codePoint;
    uint8_t byte;
};
constexpr std::array<Alias, 4> kAliases = {{
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x00A0, 0xFF},  // no-break space
    {0x2205, 0xED},  // empty set for the small phi
}};

}  // namespace

const char* Cp437Glyph(uint8_t byte) { return kGlyphs[byte]; }

bool Cp437GlyphMayBeWide(uint8_t byte) { return (byte >= 1 && byte < 32) || byte == 127; }

int Cp437FromCodePoint(uint32_t codePoint) {
    if (codePoint == 0) return 0;
    // 0x7F is left out because byte 127 shows a house; like the control codes 1 to 31, it ends at
    // -1.
    if (codePoint < 0x80 && codePoint >= 0x20 && codePoint != 0x7F) return static_cast<int>(codePoint);
    for (int b = 1; b < 255; ++b) {
        if (b != 0x20 && CodePointOf(kGlyphs[b]) == codePoint) return b;
    }
    for (const Alias& alias : kAliases) {
        if (alias.codePoint == codePoint) return alias.byte;
    }
    // Zero is a valid answer, for code point 0, so callers must test for a negative result.
    return -1;
}

}  // namespace gw
