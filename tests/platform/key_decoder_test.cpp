/*
 * Feeds raw terminal bytes to ConsoleKeyDecoder and checks the BiosKey values that come out. A
 * table of single keys runs through Decode, which uses a fresh decoder and treats the input as
 * finished. The tests after it cover runs of keys, dropped input and the pending-byte cap. Those
 * about input that arrives in pieces drive Feed and Next directly, because the flag passed to Next
 * decides whether an incomplete sequence is held or resolved. The last test runs the same UTF-8
 * through Utf8Decoder, so that console and line cannot drift apart.
 */
#include "platform/posix/key_decoder.h"

#include "platform/posix/line_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw {
namespace {

// The two-byte text of an extended key: a zero byte, then the scan code, so Nul(72) is a zero
// followed by 'H'. Built from a character list because a literal starting with a zero byte would
// convert to an empty string.
std::string Nul(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// What a run of terminal bytes gives, one key after another (the bytes all
// arrived together, and nothing follows them).
std::vector<BiosKey> Decode(const std::string& bytes) {
    // A new decoder for each call, so no pending bytes carry over from one case to the next.
    // Next(true) below says that nothing more will come, which is what lets a trailing ESC come
    // out as a key instead of being held.
    ConsoleKeyDecoder decoder;
    decoder.Feed(bytes);
    std::vector<BiosKey> keys;
    while (auto key = decoder.Next(true)) keys.push_back(*key);
    return keys;
}

// The name becomes part of the googletest case name, so it must be unique in the suite and hold
// only letters, digits and underscores.
struct KeyCase {
    const char* name;
    std::string bytes;
    std::string text;  // the one key expected
    bool alt;
    // For a one-byte key, the byte as an unsigned value (0x82 gives 130); for an extended key, the
    // negated second byte, also unsigned, so the text 00 82 gives -130.
    int code;
};

class OneKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(OneKey, TerminalBytesGiveThePcKey) {
    const KeyCase& c = GetParam();
    std::vector<BiosKey> keys = Decode(c.bytes);
    // Stops here on a wrong count, since keys[0] does not exist if nothing was decoded. A count
    // above one means that part of a sequence leaked out as keys of its own.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].text, c.text);
    EXPECT_EQ(keys[0].alt, c.alt);
    EXPECT_EQ(keys[0].code, c.code);
}

// AltOAlone and AltBracketAlone are the beginnings of longer sequences and become Alt keys only
// because Decode says that nothing follows. The modifier in CtrlUpIsUp and ShiftF5IsF5 is ignored.
// AltC splits its literal because 'c' is a hex digit and would otherwise join the \x1b escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, OneKey,
    ::testing::Values(
        KeyCase{"Letter", "a", "a", false, 'a'},
        KeyCase{"Enter", "\r", "\r", false, 13},
        KeyCase{"DeleteByteIsBackspace", "\x7f", "\b", false, 8},
        KeyCase{"LoneEsc", "\x1b", "\x1b", false, 27},
        KeyCase{"UpCsi", "\x1b[A", Nul(72), false, -72},
        KeyCase{"DownCsi", "\x1b[B", Nul(80), false, -80},
        KeyCase{"RightCsi", "\x1b[C", Nul(77), false, -77},
        KeyCase{"LeftCsi", "\x1b[D", Nul(75), false, -75},
        KeyCase{"UpApplicationMode", "\x1bOA", Nul(72), false, -72},
        KeyCase{"HomeXterm", "\x1b[H", Nul(71), false, -71},
        KeyCase{"EndXterm", "\x1b[F", Nul(79), false, -79},
        KeyCase{"HomeApplicationMode", "\x1bOH", Nul(71), false, -71},
        KeyCase{"EndApplicationMode", "\x1bOF", Nul(79), false, -79},
        KeyCase{"HomeVt", "\x1b[1~", Nul(71), false, -71},
        KeyCase{"InsertVt", "\x1b[2~", Nul(82), false, -82},
        KeyCase{"DeleteVt", "\x1b[3~", Nul(83), false, -83},
        KeyCase{"EndVt", "\x1b[4~", Nul(79), false, -79},
        KeyCase{"PageUp", "\x1b[5~", Nul(73), false, -73},
        KeyCase{"PageDown", "\x1b[6~", Nul(81), false, -81},
        KeyCase{"HomeRxvt", "\x1b[7~", Nul(71), false, -71},
        KeyCase{"EndRxvt", "\x1b[8~", Nul(79), false, -79},
        KeyCase{"F1Xterm", "\x1bOP", Nul(59), false, -59},
        KeyCase{"F4Xterm", "\x1bOS", Nul(62), false, -62},
        KeyCase{"F1Vt", "\x1b[11~", Nul(59), false, -59},
        KeyCase{"F1LinuxConsole", "\x1b[[A", Nul(59), false, -59},
        KeyCase{"F5LinuxConsole", "\x1b[[E", Nul(63), false, -63},
        KeyCase{"F5", "\x1b[15~", Nul(63), false, -63},
        KeyCase{"F6", "\x1b[17~", Nul(64), false, -64},
        KeyCase{"F9", "\x1b[20~", Nul(67), false, -67},
        KeyCase{"F10", "\x1b[21~", Nul(68), false, -68},
        KeyCase{"CtrlUpIsUp", "\x1b[1;5A", Nul(72), false, -72},
        KeyCase{"ShiftF5IsF5", "\x1b[15;2~", Nul(63), false, -63},
        KeyCase{"AltX", "\x1bx", Nul(45), true, -45},
        KeyCase{"AltShiftX", "\x1bX", Nul(45), true, -45},
        KeyCase{"AltR", "\x1br", Nul(19), true, -19},
        KeyCase{"AltH", "\x1bh", Nul(35), true, -35},
        KeyCase{"AltJ", "\x1bj", Nul(36), true, -36},
        KeyCase{"AltC", "\x1b" "c", Nul(46), true, -46},
        KeyCase{"AltMinus", "\x1b-", std::string{'\0', '\x82'}, true, -130},
        KeyCase{"AltEquals", "\x1b=", std::string{'\0', '\x83'}, true, -131},
        KeyCase{"AltOAlone", "\x1bO", Nul(24), true, -24},
        KeyCase{"AltBracketAlone", "\x1b[", Nul(26), true, -26},
        KeyCase{"Utf8LetterIsItsCodePageByte", "\xc3\xa9", "\x82", false, 0x82},
        KeyCase{"Utf8BoxGlyph", "\xe2\x95\x94", "\xc9", false, 0xC9},
        KeyCase{"NulByte", std::string(1, '\0'), Nul(3), false, -3}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return param.param.name; });

// The second ESC must not be used up by the first: it still has to open the arrow sequence, so
// four bytes give two keys, a plain ESC and Up.
TEST(ConsoleKeyDecoder, EscBeforeAKeyWithNoAltFormStaysEscAndKeepsTheKey) {
    std::vector<BiosKey> keys = Decode("\x1b\x1b[A");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].text, "\x1b");
    EXPECT_FALSE(keys[0].alt);
    EXPECT_EQ(keys[1].text, Nul(72));
}

// Seven bytes after the first two letters and the arrow are counted out as five keys: the three
// bytes of the arrow make one key and the delete byte makes a backspace.
TEST(ConsoleKeyDecoder, KeysTypedAheadComeOutInOrder) {
    std::vector<BiosKey> keys = Decode("ab\x1b[Bc\x7f");
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].text, "a");
    EXPECT_EQ(keys[1].text, "b");
    EXPECT_EQ(keys[2].text, Nul(80));
    EXPECT_EQ(keys[3].text, "c");
    EXPECT_EQ(keys[4].text, "\b");
}

TEST(ConsoleKeyDecoder, UnknownSequencesAndCharactersOutsideTheCodePageAreDroppedWhole) {
    // An unknown CSI key, a mouse-like report, an emoji, a stray continuation byte.
    std::vector<BiosKey> keys = Decode("\x1b[99~x\x1b[200~y\xf0\x9f\x98\x80z\x80!");
    // The letter after each dropped item must survive alone: a fifth key would be a leaked tail,
    // and a missing one would mean that too much was swallowed.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].text, "x");
    EXPECT_EQ(keys[1].text, "y");
    EXPECT_EQ(keys[2].text, "z");
    EXPECT_EQ(keys[3].text, "!");
}

TEST(ConsoleKeyDecoder, AnUnfinishedSequenceWaitsForTheRestUntilTheWaitIsOver) {
    ConsoleKeyDecoder decoder;
    decoder.Feed("\x1b");
    EXPECT_TRUE(decoder.Unfinished());
    // Next(false) must leave the bytes where they are, since the two Feed calls that follow
    // complete the same sequence.
    EXPECT_FALSE(decoder.Next(false).has_value());
    decoder.Feed("[");
    EXPECT_FALSE(decoder.Next(false).has_value());
    decoder.Feed("B");
    EXPECT_FALSE(decoder.Unfinished());
    auto key = decoder.Next(false);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->text, Nul(80));

    // The same decoder again, so this also shows that the finished arrow key left nothing behind
    // to join the new ESC.
    decoder.Feed("\x1b");
    EXPECT_FALSE(decoder.Next(false).has_value());
    key = decoder.Next(true);  // nothing followed in time: a lone ESC
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->text, "\x1b");
    EXPECT_EQ(decoder.PendingBytes(), 0u);
}

TEST(ConsoleKeyDecoder, HalfAUtf8CharacterWaitsForItsOtherHalf) {
    ConsoleKeyDecoder decoder;
    decoder.Feed("\xc3");
    EXPECT_FALSE(decoder.Next(false).has_value());
    decoder.Feed("\xa9");
    auto key = decoder.Next(false);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->text, "\x82");
}

TEST(ConsoleKeyDecoder, AFloodOfBytesIsCappedAndAnEndlessSequenceIsDropped) {
    ConsoleKeyDecoder decoder;
    decoder.Feed(std::string(1000, 'k'));
    // All the bytes are alike, so this pins how many are kept, not which ones.
    EXPECT_EQ(decoder.PendingBytes(), ConsoleKeyDecoder::kPendingCap);

    // 202 bytes with no final letter. The sequence is discarded even by Next(false), and the 'q'
    // fed later is a fresh key, not the end of the old sequence.
    ConsoleKeyDecoder endless;
    endless.Feed("\x1b[" + std::string(200, '1'));
    EXPECT_FALSE(endless.Next(false).has_value());
    EXPECT_EQ(endless.PendingBytes(), 0u);  // given up, not held forever
    EXPECT_FALSE(endless.Next(true).has_value()) << "the wait for its end ran out";
    endless.Feed("q");
    auto key = endless.Next(false);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->text, "q");
}

// The console's keys and the caller's UTF-8 line are read by one strict decoder: the
// overlong C1 81 was the key 'A' on the console and nothing on the line; now nothing on both.
TEST(ConsoleKeyDecoder, ReadsUtf8AsTheCallersLineDoes) {
    // The ASCII letter ending each row shows where decoding picks up again: after the cut-short E2
    // 95, the 'g' is kept and only the two bytes before it are lost.
    const struct {
        const char* name;
        std::string bytes;
        std::string keys;
    } cases[] = {
        {"letters and box glyphs", "\xc3\xa9\xe2\x95\x94" "a", "\x82\xc9" "a"},
        {"overlong A", "\xc1\x81" "b", "b"},
        {"overlong three-byte slash", "\xe0\x80\xaf" "c", "c"},
        {"surrogate", "\xed\xa0\x80" "d", "d"},
        {"past U+10FFFF", "\xf4\x90\x80\x80" "e", "e"},
        {"no glyph for it", "\xe2\x82\xac" "f", "f"},
        {"cut short by ASCII", "\xe2\x95" "g", "g"},
    };
    for (const auto& c : cases) {
        std::string console;
        // Joins the texts of the keys, so that the console result can be compared with the single
        // string the line decoder returns.
        for (const BiosKey& key : Decode(c.bytes)) console += key.text;
        EXPECT_EQ(console, c.keys) << "console: " << c.name;
        EXPECT_EQ(Utf8Decoder().Decode(c.bytes), c.keys) << "line: " << c.name;
    }
}

}  // namespace
}  // namespace gw
