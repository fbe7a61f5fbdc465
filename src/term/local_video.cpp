#include "term/local_video.h"

namespace gw {

void LocalVideo::SelectVideoBuffer() {}
int LocalVideo::DetectAdapter() { return adapterCode_ = platform_.DetectAdapter(); }
void LocalVideo::PutCell(int row, int column, uint8_t character, uint8_t attribute) {
    int offset = (row - 1) * 160 + (column - 1) * 2;
    if (offset < 0 || offset + 1 >= kScreenBytes) return;
    memory_[offset] = character;
    memory_[offset + 1] = attribute;
}
uint8_t LocalVideo::CharacterAt(int row, int column) const { return memory_[(row - 1) * 160 + (column - 1) * 2]; }
uint8_t LocalVideo::AttributeAt(int row, int column) const { return memory_[(row - 1) * 160 + (column - 1) * 2 + 1]; }
void LocalVideo::ScrollRect(int, int, int, int, int, int, uint8_t) {}
void LocalVideo::WriteDirect(const std::string&, int, int, uint8_t) {}
void LocalVideo::PlaceHardwareCursor(int row, int column) { cursorRow_ = row; cursorColumn_ = column; }
void LocalVideo::Present() { platform_.PresentScreen(memory_, cursorRow_, cursorColumn_); }
void LocalVideo::Clear(uint8_t) {}
std::string LocalVideo::RowText(int row) const {
    std::string s;
    for (int c = 1; c <= kScreenColumns; ++c) s += static_cast<char>(CharacterAt(row, c));
    return s;
}

}  // namespace gw
