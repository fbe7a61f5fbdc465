/*
 * Checks that raw terminal bytes become the right keys under two policies, one for callers and one
 * for the local console. The first test feeds each row of a table through both policies by way of
 * Decode, which flattens the decoded keys to plain strings; the second drives a KeyDecoder byte by
 * byte and watches its state.
 */
#include "codec/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/decoded_keys.h"

namespace gw {
namespace {

using Keys = std::vector<std::string>;

// Builds a two-character string, NUL and then the scan code: Scan(72) is NUL and "H". The brace
// list keeps the NUL, where a plain literal would end at it.
std::string Scan(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
std::string Alt(int scan) { return "Alt" + Scan(scan); }

const std::string kEsc = "\x1B";
const std::string kUp = Scan(72), kEnd = Scan(79), kDelete = Scan(83), kPageUp = Scan(73), kF1 = Scan(59);

// An Alt key reads "Alt" + its text.
Keys Decode(const KeyPolicy& policy, const std::string& bytes) {
    // A key without text stays an empty string even when its Alt flag is set, so "Alt" never
    // appears on its own.
    return testing::DecodedKeys(policy, bytes, [](const BiosKey& key) {
        return key.text.empty() ? key.text : (key.alt ? "Alt" : "") + key.text;
    });
}

// One input with the keys expected under each policy; an empty list means the bytes must yield no
// key at all.
struct BothCase {
    const char* name;
    std::string bytes;
    Keys caller;
    Keys console;
};

// One table, read by both sources: the rows where they differ say why in their names.
TEST(KeyDecoder, OneTableReadByTheCallersPolicyAndTheConsoles) {
    // Several rows put a plain letter after the sequence, such as the x and y after the unknown
    // ones. It must come out alone, which proves the sequence was swallowed to its last byte and
    // no further.
    const BothCase cases[] = {
        {"a cursor key", "\x1B[A", {kUp}, {kUp}},
        {"a cursor key in application mode", "\x1BOA", {kUp}, {kUp}},
        {"an editing key", "\x1B[3~\x1B[5~", {kDelete, kPageUp}, {kDelete, kPageUp}},
        {"function keys, the Linux console's too", "\x1BOP\x1B[11~\x1B[[A", {kF1, kF1, kF1}, {kF1, kF1, kF1}},
        {"ESC before a sequence", "\x1B\x1B[A", {kEsc, kUp}, {kEsc, kUp}},
        {"the repaint keys Ctrl-L and Ctrl-R come alike from both", "\x0C\x12", {"\x0C", "\x12"}, {"\x0C", "\x12"}},
        {"an unknown sequence is nothing, whole", "\x1B[99~x\x1B[?1;2cy", {"x", "y"}, {"x", "y"}},
        // What differs by policy.
        {"ESC [ K is End from callers' terminals only", "\x1B[K", {kEnd}, {}},
        {"the keypad's Enter only on the console", "\x1BOM", {}, {"\r"}},
        {"ESC and a letter: two keys from the caller, Alt on the console", "\x1Bx", {kEsc, "x"}, {Alt(45)}},
        {"ESC and Enter likewise", "\x1B\r", {kEsc, "\r"}, {Alt(28)}},
        {"ESC [ alone is Alt-[ on the console only", "\x1B[", {}, {Alt(26)}},
        {"a modified key is the key on the console only", "\x1B[1;5A\x1B[3;2~", {}, {kUp, kDelete}},
        {"DEL and NUL as a PC keyboard gives them on the console", std::string("\x7F\0", 2),
         {"\x7F", std::string(1, '\0')}, {"\b", Scan(3)}},
        // Where the two decoders once disagreed, settled.
        {"a number before a cursor letter is no key (was Up on the console)", "\x1B[2A", {}, {}},
        {"a cursor report is no key (was F3 on the console)", "\x1B[12;40R", {}, {}},
        {"a modified key after ESC O is read whole (was Alt-O and typed text on the console)",
         "\x1BO1;5P", {}, {kF1}},
        {"ESC O broken off is nothing, then the byte (was Alt-O on the console)", "\x1BO\r", {"\r"}, {"\r"}},
        {"an over-long sequence is dropped through its final byte (was Up on the console)",
         "\x1B[" + std::string(40, '1') + "Az", {"z"}, {"z"}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the printed name
    // tells which row and policy it was.
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(kCallerKeys, c.bytes), c.caller) << "caller: " << c.name;
        EXPECT_EQ(Decode(kConsoleKeys, c.bytes), c.console) << "console: " << c.name;
    }
}

// After ESC alone the decoder cannot know whether more will follow, so it must report a state of
// its own, distinct from the one that "[" leads to.
TEST(KeyDecoder, StateTellsALoneEscFromASequenceUnderWay) {
    KeyDecoder decoder(kCallerKeys);
    decoder.Feed(0x1B);
    EXPECT_EQ(decoder.State(), KeyState::Escape);
    decoder.Feed('[');
    EXPECT_EQ(decoder.State(), KeyState::ControlSequence);
    // Forty digits are more than the decoder keeps, so it stops collecting and only waits for the
    // end of the sequence.
    for (int i = 0; i < 40; ++i) decoder.Feed('1');
    EXPECT_EQ(decoder.State(), KeyState::Discard);
    // The final letter completes the discarded sequence and brings the decoder back to Ground,
    // ready for the next key.
    EXPECT_TRUE(decoder.Feed('A').done);
    EXPECT_EQ(decoder.State(), KeyState::Ground);
}

}  // namespace
}  // namespace gw
