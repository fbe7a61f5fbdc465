/*
 * Keeps the text screen as one array of glyph and attribute pairs, row after row, and does all
 * drawing by storing into it. Single cells and runs are clipped to the screen before an offset is
 * computed, and scrolling moves cells inside the array and blanks the rows left over. Nothing
 * reaches the platform until the cells and cursor are presented together, which a direct write
 * does by itself and the other drawing calls leave to their caller.
 */
#include "term/local_video.h"

#include <algorithm>
#include <cstring>

namespace gw {

namespace {

bool OnScreen(int row, int column) {
    return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

}  // namespace

// Every cell goes through the virtual PutCell, so a surface that overrides only that still gets
// working runs, with its own handling of cells off the screen.
void ScreenSurface::WriteRun(int row, int column, const uint8_t* glyphs, int count, uint8_t attribute) {
    for (int i = 0; i < count; ++i) PutCell(row, column + i, glyphs[i], attribute);
}

void ScreenSurface::FillRun(int row, int column, uint8_t character, int count, uint8_t attribute) {
    for (int i = 0; i < count; ++i) PutCell(row, column + i, character, attribute);
}

// No multitasker lends a shadow buffer here, so the adapter alone decides.
void LocalVideo::SelectVideoBuffer() {
    shadowBuffer_ = false;
    monochrome_ = DetectAdapter() <= 2;
    segment_ = monochrome_ ? kMonochromeSegment : kColourSegment;
}

// The platform is asked once; later calls give the first answer.
int LocalVideo::DetectAdapter() {
    // 0 marks that no answer is held yet.
    if (adapterCode_ == 0) adapterCode_ = platform_.DetectAdapter();
    return adapterCode_;
}

void LocalVideo::PutCell(int row, int column, uint8_t character, uint8_t attribute) {
    // Must come before the offset is used: row 0 would index in front of the array.
    if (!OnScreen(row, column)) return;
    memory_[Offset(row, column)] = character;
    memory_[Offset(row, column) + 1] = attribute;
}

LocalVideo::Span LocalVideo::OnScreenSpan(int row, int column, int count) {
    if (row < 1 || row > kScreenRows) return {};
    // A run of 5 from column 79 gives 79 to 80; a count of 0, or a start past column 80, gives
    // last below first, which callers take as empty.
    return {std::max(column, 1), std::min(column + count - 1, kScreenColumns)};
}

void LocalVideo::WriteRun(int row, int column, const uint8_t* glyphs, int count, uint8_t attribute) {
    const Span span = OnScreenSpan(row, column, count);
    if (span.first > span.last) return;
    // The glyphs skip what was cut off at the left: 5 glyphs from column -2 leave columns 1 to 2,
    // filled from glyphs[3].
    StoreCells(&memory_[Offset(row, span.first)], glyphs + (span.first - column), span.last - span.first + 1,
               attribute);
}

void LocalVideo::FillRun(int row, int column, uint8_t character, int count, uint8_t attribute) {
    const Span span = OnScreenSpan(row, column, count);
    if (span.first > span.last) return;
    FillCells(&memory_[Offset(row, span.first)], character, span.last - span.first + 1, attribute);
}

uint8_t LocalVideo::CharacterAt(int row, int column) const {
    return OnScreen(row, column) ? memory_[Offset(row, column)] : uint8_t{' '};
}

uint8_t LocalVideo::AttributeAt(int row, int column) const {
    return OnScreen(row, column) ? memory_[Offset(row, column) + 1] : uint8_t{7};
}

// Callers pass rows and columns already on the screen.
void LocalVideo::BlankRows(int top, int bottom, int left, int right, uint8_t attribute) {
    for (int row = top; row <= bottom; ++row) FillCells(&memory_[Offset(row, left)], ' ', right - left + 1, attribute);
}

void LocalVideo::CopyRow(int from, int to, int left, int right) {
    std::memmove(&memory_[Offset(to, left)], &memory_[Offset(from, left)],
                 static_cast<size_t>(right - left + 1) * 2);
}

// As the BIOS scroll: 0 lines stands for the text area's height, and a count
// of the rectangle's height or more blanks it.
void LocalVideo::ScrollRect(int direction, int top, int left, int bottom, int right, int lines,
                            uint8_t attribute) {
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, kScreenRows);
    right = std::min(right, kScreenColumns);
    if (top > bottom || left > right) return;
    if (lines <= 0) lines = lastTextRow_;
    const int height = bottom - top + 1;
    // Rows that survive the scroll: 23 rows scrolled by 1 keep 22.
    const int kept = lines >= height ? 0 : height - lines;
    if (kept > 0 && left == 1 && right == kScreenColumns) {  // whole rows lie end to end: one move
        const int from = direction == 0 ? top + lines : top;
        const int to = direction == 0 ? top : top + lines;
        // Source and target overlap whenever fewer lines are scrolled than kept, so this has to be
        // memmove.
        std::memmove(&memory_[Offset(to, 1)], &memory_[Offset(from, 1)], static_cast<size_t>(kept) * kScreenColumns * 2);
    } else {
        // Up copies from the top row down, down from the bottom row up, so each row is read before
        // it is overwritten.
        for (int i = 0; i < kept; ++i) {
            if (direction == 0) CopyRow(top + lines + i, top + i, left, right);
            else CopyRow(bottom - lines - i, bottom - i, left, right);
        }
    }
    if (direction == 0) BlankRows(top + kept, bottom, left, right, attribute);
    else BlankRows(top, bottom - kept, left, right, attribute);
}

// Consecutive bytes go to consecutive cells, running on into the next row.
void LocalVideo::WriteDirect(const std::string& text, int row, int column, uint8_t attribute) {
    // Counted across the whole screen, so a column outside 1 to 80 lands in a neighbouring row;
    // cells before the first are skipped while their characters are still used up.
    int cell = (row - 1) * kScreenColumns + (column - 1);
    for (char c : text) {
        if (cell >= kScreenRows * kScreenColumns) break;
        if (cell >= 0) {
            memory_[cell * 2] = static_cast<uint8_t>(c);
            memory_[cell * 2 + 1] = attribute;
        }
        ++cell;
    }
    Present();
}

void LocalVideo::PlaceHardwareCursor(int row, int column) {
    // Counted from 0, unlike the cell calls, and only stored until the next Present.
    cursorRow_ = std::clamp(row, 0, kScreenRows - 1);
    cursorColumn_ = std::clamp(column, 0, kScreenColumns - 1);
}

void LocalVideo::Present() { platform_.PresentScreen(memory_, cursorRow_, cursorColumn_); }

void LocalVideo::Clear(uint8_t attribute) {
    BlankRows(1, kScreenRows, 1, kScreenColumns, attribute);
}

std::string LocalVideo::RowText(int row) const {
    std::string s;
    // A row off the screen comes back as 80 blanks, since CharacterAt answers for it.
    for (int c = 1; c <= kScreenColumns; ++c) s += static_cast<char>(CharacterAt(row, c));
    return s;
}

}  // namespace gw
