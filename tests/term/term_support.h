#pragma once
// Small helpers for the terminal tests: byte strings by number, a local screen
// on a real cell array, and a surface that only records what it is asked.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/double/test_platform.h"
#include "term/interpreter.h"
#include "term/local_video.h"

namespace gw::testing {

// Bytes by number, so control codes never run into the hex escapes of a literal.
inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

inline const std::string ESC = "\x1B";

struct LocalConsole {
    explicit LocalConsole(bool monochrome = false, bool avatar = true) {
        screen.ResetLocalScreen(monochrome, avatar);
    }
    LocalConsole& Feed(const std::string& bytes) {
        screen.InterpretText(bytes);
        return *this;
    }
    std::string Row(int row) const { return video.RowText(row); }
    // The row's first `width` characters.
    std::string Row(int row, size_t width) const { return video.RowText(row).substr(0, width); }

    TestPlatform platform;
    LocalVideo video{platform};
    LocalScreen screen{video};
};

// Writes nothing; keeps a log of scroll requests and counts cell writes.
struct RecordingSurface : ScreenSurface {
    struct Scroll {
        int direction, top, left, bottom, right, lines;
        uint8_t attribute;
        bool operator==(const Scroll&) const = default;
    };
    void PutCell(int, int, uint8_t, uint8_t) override { ++cellWrites; }
    uint8_t CharacterAt(int, int) const override { return ' '; }
    uint8_t AttributeAt(int, int) const override { return 7; }
    void ScrollRect(int direction, int top, int left, int bottom, int right, int lines,
                    uint8_t attribute) override {
        scrolls.push_back({direction, top, left, bottom, right, lines, attribute});
    }
    long cellWrites = 0;
    std::vector<Scroll> scrolls;
};

}  // namespace gw::testing
