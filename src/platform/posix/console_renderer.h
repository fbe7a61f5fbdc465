#pragma once
// Draws the 80x25 cell array on a terminal: code page 437 glyphs as UTF-8, PC
// colours as SGR, and after the first picture only the cells that changed.

#include <string>

#include "platform/platform.h"

namespace gw {

class ConsoleRenderer {
public:
    // The terminal's size; the next render repaints everything.
    void Resize(int rows, int columns);
    // Forgets what the terminal shows (after a shell), so the next render repaints.
    void Invalidate() { valid_ = false; }
    // The bytes that bring the terminal from what it shows to these cells and
    // cursor; empty when nothing changed.
    std::string Render(const ScreenMemory& cells, int cursorRow, int cursorColumn);

    bool Cramped() const { return rows_ < kScreenRows || columns_ < kScreenColumns; }

private:
    void RepaintStart(std::string& out);
    void DrawCell(std::string& out, int row, int column, uint8_t character, uint8_t attribute);
    void MoveTo(std::string& out, int row, int column);
    void DrawCrampedNotice(std::string& out);
    void PlaceCursor(std::string& out, int row, int column);
    int VisibleRows() const;
    int VisibleColumns() const;

    ScreenMemory shown_{};
    bool valid_ = false;
    int rows_ = kScreenRows;
    int columns_ = kScreenColumns;
    int pen_ = -1;         // attribute the terminal writes in; -1 unknown
    int writeRow_ = -1;    // where the terminal's cursor stands; -1 unknown
    int writeColumn_ = -1;
    static constexpr int kUnplaced = -1000;
    int cursorRow_ = kUnplaced;  // the cursor last asked for
    int cursorColumn_ = kUnplaced;
};

// The SGR sequence of a PC attribute: foreground bits 0-3, background 4-6, blink bit 7.
std::string AttributeSequence(uint8_t attribute);

}  // namespace gw
