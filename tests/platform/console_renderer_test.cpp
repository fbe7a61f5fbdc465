/*
 * Checks console drawing in two layers: the tables between CP437 bytes and Unicode glyphs, and the
 * renderer that turns screen cells into terminal control sequences. The renderer remembers the
 * picture it last drew, so its output depends on the calls before it: the size is set first, the
 * first Render paints everything, and later ones send what changed. The helpers build cells, and
 * Drawn gets past that first paint. Cells count rows and columns from 0, the sequences from 1.
 */
#include "platform/posix/console_renderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "codec/cp437.h"

namespace gw {
namespace {

// A cell is two bytes, the character at the even offset and its attribute at the odd one.
ScreenMemory Blank(uint8_t attribute = 0x07) {
    ScreenMemory cells{};
    for (size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = ' ';
        cells[i + 1] = attribute;
    }
    return cells;
}

void Put(ScreenMemory& cells, int row, int column, const std::string& bytes, uint8_t attribute) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        size_t offset = (static_cast<size_t>(row) * kScreenColumns + column + i) * 2;
        cells[offset] = static_cast<uint8_t>(bytes[i]);
        cells[offset + 1] = attribute;
    }
}

// The printed text of terminal output, its control sequences taken out.
std::string WithoutSequences(const std::string& out) {
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text += out[i];
            continue;
        }
        // The bracket must be stepped over first, as it lies itself in the range of final bytes
        // that ends the loop. In ESC[1;5H the scan runs from the 1 to the H, and the outer ++i
        // passes the H.
        i += 2;  // ESC [
        while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
    }
    return text;
}

// A renderer that has already drawn a blank screen with the cursor at the top left.
ConsoleRenderer Drawn(const ScreenMemory& cells, int rows = 25, int columns = 80) {
    ConsoleRenderer renderer;
    renderer.Resize(rows, columns);
    renderer.Render(cells, 0, 0);
    return renderer;
}

TEST(Cp437Glyphs, EveryByteHasItsOwnSingleGlyphAndTheBlanksAreBlank) {
    std::set<std::string> seen;
    for (int b = 0; b < 256; ++b) {
        std::string glyph = Cp437Glyph(static_cast<uint8_t>(b));
        ASSERT_FALSE(glyph.empty()) << b;
        auto lead = static_cast<uint8_t>(glyph[0]);
        // The UTF-8 lead byte gives the length; three bytes are enough because no CP437 glyph lies
        // above U+FFFF.
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        EXPECT_EQ(glyph.size(), length) << "byte " << b << " is not one code point";
        // Bytes 0 and 255 are left out as they share the blank of byte 32; the other 254 must all
        // differ.
        if (b != 0 && b != 255) seen.insert(glyph);
    }
    EXPECT_EQ(seen.size(), 254u);
    EXPECT_STREQ(Cp437Glyph(0), " ");
    EXPECT_STREQ(Cp437Glyph(255), " ");
}

struct GlyphCase {
    uint8_t byte;
    const char* glyph;
};

TEST(Cp437Glyphs, ControlRangeLineDrawingAndLettersShowAsOnThePc) {
    const GlyphCase cases[] = {
        {0x01, "\u263A"}, {0x02, "\u263B"}, {0x03, "\u2665"}, {0x0D, "\u266A"}, {0x10, "\u25BA"},
        {0x1A, "\u2192"}, {0x1F, "\u25BC"}, {0x41, "A"}, {0x7F, "\u2302"}, {0x82, "\u00E9"},
        {0x9D, "\u00A5"}, {0xB0, "\u2591"}, {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xC9, "\u2554"},
        {0xCD, "\u2550"}, {0xBB, "\u2557"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"},
    };
    for (const GlyphCase& c : cases) EXPECT_EQ(std::string(Cp437Glyph(c.byte)), c.glyph) << int(c.byte);
}

TEST(Cp437Glyphs, TypedCharactersMapBackToTheirByte) {
    EXPECT_EQ(Cp437FromCodePoint(0x00E9), 0x82);
    EXPECT_EQ(Cp437FromCodePoint(0x2554), 0xC9);
    EXPECT_EQ(Cp437FromCodePoint(0x263A), 0x01);
    // Byte 0xE1 draws as U+00DF, yet the Greek beta must find it, so the way back is not a plain
    // reverse of the glyph table.
    EXPECT_EQ(Cp437FromCodePoint(0x03B2), 0xE1);
    EXPECT_EQ(Cp437FromCodePoint(0x1F600), -1);
}

struct ColourCase {
    uint8_t attribute;
    const char* sequence;
};

TEST(ConsoleRenderer, PcColoursBecomeTheirAnsiColoursAndBlinkBecomesBlink) {
    // The low four bits are the foreground, the next three the background, the top one blink. PC
    // and ANSI numbers swap red and blue: 0x4E has background 4, red, which is ANSI 41, and
    // foreground 14, yellow, which is 93.
    const ColourCase cases[] = {
        {0x07, "\x1b[0;37;40m"},     // light grey on black
        {0x1F, "\x1b[0;97;44m"},     // white on blue
        {0x1B, "\x1b[0;96;44m"},     // light cyan on blue (the status bar)
        {0x4E, "\x1b[0;93;41m"},     // yellow on red
        {0x06, "\x1b[0;33;40m"},     // brown
        {0x08, "\x1b[0;90;40m"},     // dark grey
        {0x30, "\x1b[0;30;46m"},     // black on cyan
        {0x75, "\x1b[0;35;47m"},     // magenta on light grey
        {0x8C, "\x1b[0;91;40;5m"},   // blinking light red
        {0xF2, "\x1b[0;32;47;5m"},   // blink bit with background 7
    };
    for (const ColourCase& c : cases) EXPECT_EQ(AttributeSequence(c.attribute), c.sequence) << int(c.attribute);
}

TEST(ConsoleRenderer, FirstPictureClearsAndDrawsEveryCell) {
    ScreenMemory cells = Blank();
    Put(cells, 0, 0, "\xC9\xCD\xBB", 0x1B);
    ConsoleRenderer renderer;
    renderer.Resize(25, 80);
    std::string out = renderer.Render(cells, 2, 4);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("\x1b[1;1H\x1b[0;96;44m\u2554\u2550\u2557\x1b[0;37;40m "), std::string::npos);
    // 2000 cells: 1997 blanks, 3 frame glyphs.
    size_t blanks = 0;
    // The sequences and the frame glyphs contain no spaces, so every space counted is a blank
    // cell.
    for (char c : out) blanks += c == ' ';
    EXPECT_EQ(blanks, 1997u);
    EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 12), "\x1b[3;5H\x1b[?25h");
}

struct DiffCase {
    const char* name;
    int row;
    int column;
    std::string bytes;
    uint8_t attribute;
    int cursorRow;
    int cursorColumn;
    std::string expected;
};

TEST(ConsoleRenderer, OnlyChangedCellsAreRedrawn) {
    // Each case changes a screen already drawn blank, and expected is the whole output. The cursor
    // is hidden while cells are drawn. A colour already in force is not sent again, and no final
    // move is sent when the run ends where the cursor belongs, as at column 23 in the fourth case.
    const DiffCase cases[] = {
        {"nothing changed", 0, 0, "", 0x07, 0, 0, ""},
        {"cursor moved only", 0, 0, "", 0x07, 4, 9, "\x1b[5;10H\x1b[?25h"},
        {"one cell in the colour already set", 3, 10, "X", 0x07, 0, 0,
         "\x1b[?25l\x1b[4;11HX\x1b[1;1H\x1b[?25h"},
        {"a run in a new colour, cursor after it", 9, 20, "\xDA\xC4\xBF", 0x4E, 9, 23,
         "\x1b[?25l\x1b[10;21H\x1b[0;93;41m\u250C\u2500\u2510\x1b[?25h"},
        {"last cell of the screen", 24, 79, "Z", 0x1B, 0, 0,
         "\x1b[?25l\x1b[25;80H\x1b[0;96;44mZ\x1b[1;1H\x1b[?25h"},
        {"a glyph of doubtful width places the next cell anew", 5, 0, "\x03\x03", 0x0C, 0, 0,
         "\x1b[?25l\x1b[6;1H\x1b[0;91;40m\u2665\x1b[6;2H\u2665\x1b[1;1H\x1b[?25h"},
        {"cursor off the screen is hidden", 0, 0, "", 0x07, 25, 0, "\x1b[?25l"},
    };
    for (const DiffCase& c : cases) {
        ScreenMemory cells = Blank();
        ConsoleRenderer renderer = Drawn(cells);
        Put(cells, c.row, c.column, c.bytes, c.attribute);
        EXPECT_EQ(renderer.Render(cells, c.cursorRow, c.cursorColumn), c.expected) << c.name;
        // Render must have recorded both the cells and the cursor, or the same picture would be
        // sent twice.
        EXPECT_EQ(renderer.Render(cells, c.cursorRow, c.cursorColumn), "") << c.name << ", drawn again";
    }
}

TEST(ConsoleRenderer, SeparateChangesOnOneRowAreReachedByMovesNotByRedrawingTheGap) {
    ScreenMemory cells = Blank();
    ConsoleRenderer renderer = Drawn(cells);
    Put(cells, 1, 0, "a", 0x07);
    Put(cells, 1, 5, "b", 0x07);
    EXPECT_EQ(renderer.Render(cells, 0, 0),
              "\x1b[?25l\x1b[2;1Ha\x1b[2;6Hb\x1b[1;1H\x1b[?25h");
}

TEST(ConsoleRenderer, ASmallTerminalShowsWhatFitsAndSaysSoOnItsLastRow) {
    ScreenMemory cells = Blank();
    Put(cells, 18, 59, "E", 0x07);  // the last cell that fits in 60x20
    Put(cells, 19, 0, "H", 0x07);   // the row the notice takes
    ConsoleRenderer renderer;
    renderer.Resize(20, 60);
    std::string out = renderer.Render(cells, 0, 0);
    // 19 rows of 60 cells, then the notice on row 20 in place of the cells' row 20.
    std::string expected;
    for (int row = 0; row < 19; ++row) expected += std::string(60, ' ');
    expected.back() = 'E';
    // The notice is 57 characters long, so the cut at 60 leaves it whole. It names columns before
    // rows, the reverse of Resize.
    expected += std::string(" Terminal 60x20 is smaller than 80x25: showing what fits ").substr(0, 60);
    EXPECT_EQ(WithoutSequences(out), expected);
    EXPECT_NE(out.find("E\x1b[20;1H\x1b[0;7m Terminal"), std::string::npos);

    // Cells beyond the terminal change without drawing anything.
    Put(cells, 22, 70, "Q", 0x1F);
    EXPECT_EQ(renderer.Render(cells, 0, 0), "");
}

TEST(ConsoleRenderer, AResizeOrAShellRepaintsEverything) {
    ScreenMemory cells = Blank();
    Put(cells, 12, 40, "\xB2", 0x2A);
    ConsoleRenderer renderer = Drawn(cells);
    // The cells stay as they were drawn, so the glyph can appear again only through a full
    // repaint.
    renderer.Resize(30, 100);
    std::string out = renderer.Render(cells, 0, 0);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("\u2593"), std::string::npos);
    EXPECT_EQ(out.find("smaller"), std::string::npos);
    // Invalidate drops the remembered picture but keeps the size, hence the same bytes as after
    // the resize; without it this Render would return nothing.
    renderer.Invalidate();
    EXPECT_EQ(renderer.Render(cells, 0, 0), out);
}

}  // namespace
}  // namespace gw
