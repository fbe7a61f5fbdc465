#include "codec/utf8.h"

namespace gw {
namespace {

// A lead byte's continuation count, the bounds of its first continuation byte, and its bits;
// needed 0 is no lead byte.
struct LeadForm {
    int needed;
    uint8_t low;
    uint8_t high;
    uint32_t bits;
};

LeadForm FormOf(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF, b & 0x1Fu};
    if (b == 0xE0) return {2, 0xA0, 0xBF, b & 0x0Fu};
    if (b == 0xED) return {2, 0x80, 0x9F, b & 0x0Fu};
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF, b & 0x0Fu};
    if (b == 0xF0) return {3, 0x90, 0xBF, b & 0x07u};
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF, b & 0x07u};
    if (b == 0xF4) return {3, 0x80, 0x8F, b & 0x07u};
    return {0, 0, 0, 0};  // C0, C1, F5-FF and stray continuation bytes never start one
}

}  // namespace

Utf8Step Utf8Reader::Lead(uint8_t byte) {
    if (byte < 0x80) return {Utf8Outcome::Character, byte};
    const LeadForm form = FormOf(byte);
    if (form.needed == 0) return {Utf8Outcome::Invalid};
    needed_ = form.needed;
    low_ = form.low;
    high_ = form.high;
    codePoint_ = form.bits;
    return {};
}

Utf8Step Utf8Reader::Feed(uint8_t byte) {
    if (needed_ == 0) return Lead(byte);
    if (byte < low_ || byte > high_) {
        needed_ = 0;
        return {Utf8Outcome::Invalid, 0, true};
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    low_ = 0x80;
    high_ = 0xBF;
    if (--needed_ > 0) return {};
    return {Utf8Outcome::Character, codePoint_};
}

}  // namespace gw
