/*
 * Compares the new cells with those drawn last and emits escape sequences for the differences, or
 * for the whole visible area after Resize or Invalidate. The pen and write position mirror the
 * terminal's own state, which lets DrawCell leave out colour changes and cursor moves that would
 * do nothing. Anything that writes past this tracking must set them to unknown, or later cells
 * land in the wrong place or colour.
 */
#include "platform/posix/console_renderer.h"

#include <algorithm>
#include <array>

#include "codec/cp437.h"

namespace gw {
namespace {

// PC colour numbers in ANSI's order (the PC puts blue first, ANSI red).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

}  // namespace

std::string AttributeSequence(uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    // The leading 0 clears the previous attribute, blink included, so each sequence stands alone.
    // Attribute 0x1E gives foreground 14, so 90 + 3, and background 1, so 40 + 4: ESC[0;93;44m.
    std::string out = "\x1b[0;";
    out += std::to_string((foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
    out += ';';
    out += std::to_string(40 + kAnsiColour[background]);
    if (attribute & 0x80) out += ";5";
    out += 'm';
    return out;
}

void ConsoleRenderer::Resize(int rows, int columns) {
    // A terminal that cannot tell its size is taken as the PC's screen.
    rows_ = rows > 0 ? rows : kScreenRows;
    columns_ = columns > 0 ? columns : kScreenColumns;
    valid_ = false;
}

int ConsoleRenderer::VisibleRows() const {
    // A cramped terminal gives its bottom row to the notice: with 24 rows, 23 show cells. One too
    // narrow but 30 rows high still shows all 25.
    return Cramped() ? std::min(kScreenRows, rows_ - 1) : kScreenRows;
}

int ConsoleRenderer::VisibleColumns() const { return std::min(kScreenColumns, columns_); }

void ConsoleRenderer::MoveTo(std::string& out, int row, int column) {
    if (row == writeRow_ && column == writeColumn_) return;
    // The terminal counts rows and columns from 1, the cell array from 0.
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    writeRow_ = row;
    writeColumn_ = column;
}

void ConsoleRenderer::DrawCell(std::string& out, int row, int column, uint8_t character,
                               uint8_t attribute) {
    MoveTo(out, row, column);
    if (attribute != pen_) {
        out += AttributeSequence(attribute);
        pen_ = attribute;
    }
    out += Cp437Glyph(character);
    // Past the last column, or after a glyph of doubtful width, the next cell is placed anew.
    bool placed = column + 1 < columns_ && !Cp437GlyphMayBeWide(character);
    // After the last column a terminal may hold its cursor there or wrap, so the position counts
    // as unknown and the next MoveTo is explicit.
    writeColumn_ = placed ? column + 1 : -1;
}

void ConsoleRenderer::RepaintStart(std::string& out) {
    // Colours are reset before the erase, since many terminals fill the cleared screen with the
    // current background.
    out += "\x1b[0m\x1b[2J";
    pen_ = -1;
    writeRow_ = -1;
    cursorRow_ = kUnplaced;
}

void ConsoleRenderer::DrawCrampedNotice(std::string& out) {
    std::string notice = " Terminal " + std::to_string(columns_) + "x" + std::to_string(rows_) +
                         " is smaller than 80x25: showing what fits ";
    // Cut to the width, as a longer notice would wrap on the bottom row and scroll the picture.
    notice.resize(std::min<size_t>(notice.size(), static_cast<size_t>(columns_)));
    out += "\x1b[" + std::to_string(rows_) + ";1H\x1b[0;7m" + notice;
    pen_ = -1;
    writeRow_ = -1;
}

void ConsoleRenderer::PlaceCursor(std::string& out, int row, int column) {
    // Recorded even when the cursor is then hidden, so that asking again for the same place emits
    // nothing.
    cursorRow_ = row;
    cursorColumn_ = column;
    // A cursor outside what the terminal shows is hidden.
    bool inside = row >= 0 && row < VisibleRows() && column >= 0 && column < VisibleColumns();
    if (!inside) {
        out += kHideCursor;
        return;
    }
    MoveTo(out, row, column);
    out += kShowCursor;
}

std::string ConsoleRenderer::Render(const ScreenMemory& cells, int cursorRow, int cursorColumn) {
    std::string out;
    bool repaint = !valid_;
    if (repaint) RepaintStart(out);
    // Cells gather apart from out, so that whether any were drawn is known before the hide
    // sequence is added ahead of them.
    std::string drawn;
    for (int row = 0; row < VisibleRows(); ++row) {
        for (int column = 0; column < VisibleColumns(); ++column) {
            size_t offset = static_cast<size_t>(row * kScreenColumns + column) * 2;
            bool same = cells[offset] == shown_[offset] && cells[offset + 1] == shown_[offset + 1];
            if (!repaint && same) continue;
            DrawCell(drawn, row, column, cells[offset], cells[offset + 1]);
        }
    }
    if (repaint && Cramped()) DrawCrampedNotice(drawn);
    shown_ = cells;
    valid_ = true;
    bool cursorMoved = cursorRow != cursorRow_ || cursorColumn != cursorColumn_;
    if (drawn.empty() && !repaint && !cursorMoved) return out;
    // The cursor hides while cells are drawn, so it does not flicker across the screen.
    if (!drawn.empty()) out += kHideCursor + drawn;
    PlaceCursor(out, cursorRow, cursorColumn);
    return out;
}

}  // namespace gw
