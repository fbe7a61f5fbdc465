#pragma once
// The local 80x25 text screen: the cell array the interpreter and the status
// bar write into, with the few operations a PC's video BIOS gave.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gw {

// What the interpreter needs of a screen, so parsing can be tested apart from cells.
class ScreenSurface {
public:
    virtual ~ScreenSurface() = default;
    // row 1-25, column 1-80.
    virtual void PutCell(int row, int column, uint8_t character, uint8_t attribute) = 0;
    // Runs of cells along one row from (row, column), in one attribute: the glyphs given,
    // or one character repeated. By default a cell at a time.
    virtual void WriteRun(int row, int column, const uint8_t* glyphs, int count, uint8_t attribute);
    virtual void FillRun(int row, int column, uint8_t character, int count, uint8_t attribute);
    // The 80x25 cells themselves (row-major, glyph then attribute) where the surface is
    // such an array, so runs may be stored straight in; null for any other surface.
    virtual uint8_t* CellArray() { return nullptr; }
    virtual uint8_t CharacterAt(int row, int column) const = 0;
    virtual uint8_t AttributeAt(int row, int column) const = 0;
    // direction 0 up, 1 down; 1-based corners. As many lines as the rectangle has, or
    // more, blank it; 0 stands for the text area's height, as with the BIOS scroll.
    virtual void ScrollRect(int direction, int top, int left, int bottom, int right, int lines,
                            uint8_t attribute) = 0;
};

// Glyph and attribute into `count` cells from `cell`, never reading past the glyphs given.
// Runs come in every length, so each size up to 64 takes a fixed set of stores that overlap
// as the count needs (the same cells stored twice) rather than a loop whose end is hard to
// foresee.
inline void StoreCells(uint8_t* cell, const uint8_t* glyphs, int count, uint8_t attribute) {
#if defined(__SSE2__)
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    const auto store8 = [&](int at) {
        const __m128i block = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(glyphs + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2 * at), _mm_unpacklo_epi8(block, attributes));
    };
    const auto store4 = [&](int at) {
        uint32_t four;
        std::memcpy(&four, glyphs + at, 4);
        const __m128i block = _mm_cvtsi32_si128(static_cast<int>(four));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cell + 2 * at), _mm_unpacklo_epi8(block, attributes));
    };
    const auto store16 = [&](int at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2 * at), _mm_unpacklo_epi8(block, attributes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2 * at + 16), _mm_unpackhi_epi8(block, attributes));
    };
    if (count >= 16) {
        if (count > 64) {
            int i = 0;
            for (; i + 16 <= count; i += 16) store16(i);
            if (i < count) store16(count - 16);
            return;
        }
        store16(0);
        store16(std::min(16, count - 16));
        store16(std::min(32, count - 16));
        store16(count - 16);
        return;
    }
    if (count >= 8) {
        store8(0);
        store8(count - 8);
        return;
    }
    if (count >= 4) {
        store4(0);
        store4(count - 4);
        return;
    }
#endif
    for (int i = 0; i < count; ++i) {
        cell[2 * i] = glyphs[i];
        cell[2 * i + 1] = attribute;
    }
}

inline void FillCells(uint8_t* cell, uint8_t character, int count, uint8_t attribute) {
    int i = 0;
#if defined(__SSE2__)
    if (count >= 8) {
        const __m128i pairs = _mm_set1_epi16(static_cast<short>(character | attribute << 8));
        for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2 * i), pairs);
        if (i < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2 * (count - 8)), pairs);
        return;
    }
#endif
    for (; i < count; ++i) {
        cell[2 * i] = character;
        cell[2 * i + 1] = attribute;
    }
}

// Where a PC kept its text screen: the monochrome or the colour adapter's segment.
constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;

class LocalVideo : public ScreenSurface {
public:
    explicit LocalVideo(Platform& platform) : platform_(platform) { Clear(); }

    // Chooses the buffer once at start-up: a monochrome adapter ignores colour codes.
    void SelectVideoBuffer();
    int DetectAdapter();  // cached after the first call
    bool Monochrome() const { return monochrome_; }
    bool ShadowBuffer() const { return shadowBuffer_; }
    uint16_t VideoSegment() const { return segment_; }
    // The text area's last row, which a scroll of 0 lines stands for.
    void SetLastTextRow(int row) { lastTextRow_ = row; }

    void PutCell(int row, int column, uint8_t character, uint8_t attribute) override;
    // Straight into the cells; what falls off the screen is not written.
    void WriteRun(int row, int column, const uint8_t* glyphs, int count, uint8_t attribute) override;
    void FillRun(int row, int column, uint8_t character, int count, uint8_t attribute) override;
    uint8_t* CellArray() override { return memory_.data(); }
    uint8_t CharacterAt(int row, int column) const override;
    uint8_t AttributeAt(int row, int column) const override;
    // Out-of-screen corners are clamped; an empty rectangle does nothing.
    void ScrollRect(int direction, int top, int left, int bottom, int right, int lines,
                    uint8_t attribute) override;

    // Writes text straight into the cells from (row, column); nothing past the last cell.
    void WriteDirect(const std::string& text, int row, int column, uint8_t attribute);
    // row 0-24, column 0-79.
    void PlaceHardwareCursor(int row, int column);
    // Hands the cells to the platform to show (once per render).
    void Present();
    void Clear(uint8_t attribute = 7);  // all 25 rows

    const ScreenMemory& Memory() const { return memory_; }
    int CursorRow() const { return cursorRow_; }        // 0-based
    int CursorColumn() const { return cursorColumn_; }  // 0-based
    // The row's characters as text (1-based row), for tests and diagnostics.
    std::string RowText(int row) const;

private:
    static int Offset(int row, int column) { return (row - 1) * kScreenColumns * 2 + (column - 1) * 2; }
    void BlankRows(int top, int bottom, int left, int right, uint8_t attribute);
    void CopyRow(int from, int to, int left, int right);
    // The part of a run from `column` on `row` that lies on the screen; empty when none.
    struct Span {
        int first = 0;
        int last = -1;
    };
    static Span OnScreenSpan(int row, int column, int count);

    Platform& platform_;
    ScreenMemory memory_{};
    int adapterCode_ = 0;
    uint16_t segment_ = kColourSegment;
    bool monochrome_ = false;
    bool shadowBuffer_ = false;
    int lastTextRow_ = 23;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
};

}  // namespace gw
