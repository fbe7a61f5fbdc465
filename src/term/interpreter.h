#pragma once
// The local ANSI/AVATAR interpreter: renders the caller's byte stream into the
// local screen, and keeps the cursor and attribute that the output primitives
// read as the record of what the caller's screen shows.

#include <array>
#include <cstdint>
#include <string>

#include "term/local_video.h"

namespace gw {

class LocalScreen {
public:
    explicit LocalScreen(ScreenSurface& surface) : surface_(surface) {}

    void ResetLocalScreen(bool monochrome, bool avatarEnabled);
    void SetWindow(int left, int top, int right, int bottom);
    void InterpretByte(uint8_t b);
    void InterpretText(const std::string& text);  // every byte, no cursor placement

    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }
    uint8_t Attribute() const { return attribute_; }
    void SetCursor(int row, int column);  // clamped to the window

private:
    // ... state of the parser; the term module owns the details.
    ScreenSurface& surface_;
    int row_ = 1;
    int column_ = 1;
    uint8_t attribute_ = 7;
};

}  // namespace gw
