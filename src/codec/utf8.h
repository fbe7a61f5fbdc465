#pragma once
// The one reader of UTF-8 the door takes in, a byte at a time and strictly: only the
// well-formed sequences of the Unicode standard make a character, so overlong forms,
// surrogates and values past U+10FFFF are never read as something else.

#include <cstdint>

namespace gw {

enum class Utf8Outcome : uint8_t {
    More,       // the character goes on
    Character,  // `codePoint` is whole
    Invalid,    // no character: the bytes so far are dropped
};

struct Utf8Step {
    Utf8Outcome outcome = Utf8Outcome::More;
    uint32_t codePoint = 0;
    // The byte broke off the character before it without belonging to it: read it again.
    bool again = false;
};

class Utf8Reader {
public:
    Utf8Step Feed(uint8_t byte);
    // True while the start of a character waits for its other bytes.
    bool Midway() const { return needed_ > 0; }
    void Reset() { needed_ = 0; }

private:
    Utf8Step Lead(uint8_t byte);

    uint32_t codePoint_ = 0;
    int needed_ = 0;  // continuation bytes still to come
    // The bounds of the next continuation byte: narrower after E0, ED, F0 and F4, which is
    // what keeps out overlong forms, surrogates and code points past U+10FFFF.
    uint8_t low_ = 0x80;
    uint8_t high_ = 0xBF;
};

}  // namespace gw
