/*
 * Feeds byte strings to a Utf8Reader and compares the code points, with -1 for each dropped
 * character, against a table of well-formed and broken sequences.
 */
#include "codec/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw {
namespace {

// The code points of the bytes, with -1 for each character that was dropped; a byte that
// broke a character off is read again, as the reader asks.
std::vector<int64_t> Read(const std::string& bytes) {
    Utf8Reader reader;
    std::vector<int64_t> out;
    for (const char c : bytes) {
        Utf8Step step = reader.Feed(static_cast<uint8_t>(c));
        // The byte ended an unfinished character without belonging to it. Its second reading
        // replaces step, so it can still give a character or a -1 of its own.
        if (step.again) {
            out.push_back(-1);
            step = reader.Feed(static_cast<uint8_t>(c));
        }
        if (step.outcome == Utf8Outcome::Character) out.push_back(step.codePoint);
        if (step.outcome == Utf8Outcome::Invalid && !step.again) out.push_back(-1);
    }
    // A character still open when the bytes run out counts as dropped.
    if (reader.Midway()) out.push_back(-1);
    return out;
}

TEST(Utf8Reader, OnlyWellFormedSequencesAreCharacters) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<int64_t> read;
    } cases[] = {
        {"ASCII", "A\r", {'A', '\r'}},
        {"two, three and four bytes", "\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80", {0xE9, 0x2554, 0x1F600}},
        {"the edges", "\xC2\x80\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", {0x80, 0x7FF, 0xFFFF, 0x10FFFF}},
        {"overlong A", "\xC1\x81", {-1, -1}},
        {"overlong three and four bytes", "\xE0\x81\x81\xF0\x80\x81\x81", {-1, -1, -1, -1, -1, -1, -1}},
        {"surrogate", "\xED\xA0\x80", {-1, -1, -1}},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5", {-1, -1, -1, -1, -1}},
        {"a stray continuation byte", "\x80" "a", {-1, 'a'}},
        {"cut short by ASCII, which stays", "\xE2\x95" "b", {-1, 'b'}},
        {"cut short by a new character", "\xE2\xC3\xA4", {-1, 0xE4}},
        {"cut short at the end", "\xF0\x9F\x98", {-1}},
    };
    // In E0 81 81 the first 81 cannot follow E0: that gives one -1, and both 81 bytes read as
    // strays give two more. F0 80 81 81 gives four in the same way, seven in all.
    for (const auto& c : cases) EXPECT_EQ(Read(c.bytes), c.read) << c.name;
}

}  // namespace
}  // namespace gw
