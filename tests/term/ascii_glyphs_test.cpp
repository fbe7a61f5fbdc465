#include "term/ascii_glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/cp437.h"

namespace gw::testing {
namespace {

// The code point of a glyph's UTF-8 form, as the sysop's console shows it.
uint32_t CodePointOf(uint8_t glyph) {
    const std::string utf8 = Cp437Glyph(glyph);
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(utf8[i])); };
    if (utf8.size() == 1) return byte(0);
    if (utf8.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

TEST(AsciiGlyphs, EveryGlyphIsOnePrintableAsciiByteAndAsciiStandsForItself) {
    for (int b = 0; b < 256; ++b) {
        const char c = AsciiGlyph(static_cast<uint8_t>(b));
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << b;
        if (b >= 0x20 && b <= 0x7E) {
            EXPECT_EQ(c, b);
        }
    }
}

// What a box line or block must become by its Unicode code point; 0 for any other glyph.
char ShapeOf(uint32_t point) {
    if (point == 0x2500 || point == 0x2550) return '-';
    if (point == 0x2502 || point == 0x2551) return '|';
    if (point >= 0x2500 && point <= 0x257F) return '+';
    if (point >= 0x2580 && point <= 0x25A0) return '#';  // blocks, shades and the small square
    return 0;
}

// Checked against the console's own glyph table, so no box line or block is missed.
TEST(AsciiGlyphs, BoxLinesBecomeDashesBarsAndPlusesAndBlocksHashes) {
    int shapes = 0;
    for (int b = 0x80; b < 256; ++b) {
        const char shape = ShapeOf(CodePointOf(static_cast<uint8_t>(b)));
        if (shape == 0) continue;
        ++shapes;
        EXPECT_EQ(AsciiGlyph(static_cast<uint8_t>(b)), shape) << b;
    }
    EXPECT_EQ(shapes, 40 + 8 + 1);  // the lines 0xB3-0xDA, blocks and shades, the small square
}

TEST(AsciiGlyphs, AccentedLettersBecomeTheirBaseLetter) {
    const std::string accented = "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                                 "\x90\x93\x94\x95\x96\x97\x98\x99\x9A\xA0\xA1\xA2\xA3\xA4\xA5";
    const std::string base = "CueaaaaceeeiiiAAEooouuyOUaiounN";
    ASSERT_EQ(accented.size(), base.size());
    for (size_t i = 0; i < accented.size(); ++i)
        EXPECT_EQ(AsciiGlyph(static_cast<uint8_t>(accented[i])), base[i]) << int(uint8_t(accented[i]));
}

}  // namespace
}  // namespace gw::testing
