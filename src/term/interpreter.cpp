#include "term/interpreter.h"

namespace gw {

void LocalScreen::ResetLocalScreen(bool, bool) {}
void LocalScreen::SetWindow(int, int, int, int) {}
void LocalScreen::InterpretByte(uint8_t) {}
void LocalScreen::InterpretText(const std::string& text) { for (char c : text) InterpretByte(static_cast<uint8_t>(c)); }
void LocalScreen::SetCursor(int row, int column) { row_ = row; column_ = column; }

}  // namespace gw
