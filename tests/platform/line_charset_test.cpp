#include "platform/posix/line_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/cp437.h"

namespace gw {
namespace {

using Charset = CharsetProbe::Charset;

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// An independent check that a byte stream is well-formed UTF-8 (no overlong, surrogate or
// out-of-range forms, nothing cut short).
bool WellFormedUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        int length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                   : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > s.size()) return false;
        uint32_t cp = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < lowest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The control bytes a UTF-8 line keeps as controls: the ones the local screen acts on, and
// AVATAR's ^V and ^Y, which it drops for an ANSI caller.
bool StaysControl(int b) {
    for (int c : {0, 7, 8, 9, 10, 12, 13, 22, 25, 27}) {
        if (b == c) return true;
    }
    return false;
}

// ---- Utf8Encoder ----

TEST(Utf8Encoder, EveryByteIsTheConsoleGlyphOrAControl) {
    for (int b = 0; b < 256; ++b) {
        Utf8Encoder encoder;
        const std::string out = encoder.Encode(Byte(b));
        if (StaysControl(b)) {
            EXPECT_EQ(out, Byte(b)) << "byte " << b;
        } else {
            EXPECT_EQ(out, Cp437Glyph(static_cast<uint8_t>(b))) << "byte " << b;
        }
        EXPECT_TRUE(WellFormedUtf8(out)) << "byte " << b;
    }
}

struct EncodeCase {
    const char* name;
    std::vector<std::string> sends;  // one Encode call each
    std::string out;
};

class EncoderStreams : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncoderStreams, GiveTheCallersBytes) {
    Utf8Encoder encoder;
    std::string out;
    for (const std::string& send : GetParam().sends) out += encoder.Encode(send);
    EXPECT_EQ(out, GetParam().out);
    EXPECT_TRUE(WellFormedUtf8(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cp437, EncoderStreams,
    ::testing::Values(
        EncodeCase{"SamplesOfTheTable", {"\x01\x7f\xb0\xc9\xcd\xbb\x84\xe1\xff"}, "☺⌂░╔═╗äß "},
        EncodeCase{"ColourAndCursorSequencesPass", {"\x1b[1;33;44m\x1b[5;10H\x1b[2J\x1b[K"},
                   "\x1b[1;33;44m\x1b[5;10H\x1b[2J\x1b[K"},
        EncodeCase{"UnknownSequencePasses", {"\x1b[?7h"}, "\x1b[?7h"},
        EncodeCase{"SequenceSplitAcrossSends", {"\x1b", "[1", ";31", "m\xdb"}, "\x1b[1;31m█"},
        EncodeCase{"BellBackspaceTabLfFfCrPass", {"\a\b\t\n\f\r"}, "\a\b\t\n\f\r"},
        EncodeCase{"AvatarBytesPassForAnAnsiCaller", {"\x16\x01\x1e\x19x\x03"}, "\x16☺▲\x19x♥"},
        EncodeCase{"MusicTextAndItsEndPass", {"\x1b[MFT120 L8 CDE\x0e\x0e"}, "\x1b[MFT120 L8 CDE\x0e♫"},
        EncodeCase{"MusicSplitAcrossSends", {"\x1b[M", "F", "CDE", "\x0e", "\x0e"}, "\x1b[MFCDE\x0e♫"},
        EncodeCase{"EscEndsMusicAndStartsASequence", {"\x1b[MFCD\x1b[0m\x0e"}, "\x1b[MFCD\x1b[0m♫"},
        EncodeCase{"HighByteInMusicStillUtf8", {"\x1b[MF\xb0\x0e"}, "\x1b[MF░\x0e"},
        EncodeCase{"NoMusicWithoutF", {"\x1b[MB\x0e"}, "\x1b[MB♫"},
        // As on the local screen, a control or high byte ends a sequence and shows itself.
        EncodeCase{"ControlEndsASequence", {"\x1b[3\x01"}, "\x1b[3☺"},
        EncodeCase{"HighByteEndsASequence", {"\x1b[\xb0"}, "\x1b[░"},
        EncodeCase{"EscThenLetterIsText", {"\x1b" "A\x02"}, "\x1b" "A☻"},
        // A digit past 1989 ends the sequence on the local screen: what follows is no music.
        EncodeCase{"DigitPast1989EndsTheSequence", {"\x1b[1999MF\x01\x0e"}, "\x1b[1999MF☺♫"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Utf8Decoder ----

// What the local screen shows as a glyph comes back as its byte (0xFF is drawn as a plain
// space, so it comes back as one).
TEST(Utf8Decoder, EveryGlyphGivesItsByte) {
    for (int b = 1; b < 256; ++b) {
        if (StaysControl(b)) continue;
        Utf8Decoder decoder;
        const int expected = b == 0xFF ? ' ' : b;
        EXPECT_EQ(decoder.Decode(Cp437Glyph(static_cast<uint8_t>(b))), Byte(expected)) << "byte " << b;
        EXPECT_FALSE(decoder.Unfinished());
    }
}

TEST(Utf8Decoder, AsciiPassesAsItIs) {
    std::string ascii;
    for (int b = 0; b < 128; ++b) ascii += Byte(b);
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.Decode(ascii), ascii);
}

// A character cut by a read anywhere gives the same byte, and nothing before it is complete.
TEST(Utf8Decoder, GlyphSplitAcrossReads) {
    for (int b = 0x80; b < 0xFF; ++b) {
        const std::string glyph = Cp437Glyph(static_cast<uint8_t>(b));
        for (size_t at = 1; at < glyph.size(); ++at) {
            Utf8Decoder decoder;
            EXPECT_EQ(decoder.Decode(glyph.substr(0, at)), "");
            EXPECT_TRUE(decoder.Unfinished());
            EXPECT_EQ(decoder.Decode(glyph.substr(at)), Byte(b)) << "byte " << b << " split at " << at;
        }
    }
}

struct DecodeCase {
    const char* name;
    std::string in;
    std::string out;
};

class DecoderInput : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecoderInput, GivesCp437OrDrops) {
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.Decode(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, DecoderInput,
    ::testing::Values(
        DecodeCase{"TypedWord", "Bj\xc3\xb6rn 5\r", "Bj\x94rn 5\r"},
        DecodeCase{"LookAlikeLetters", "\xce\xb2\xce\xbc\xc2\xa0", "\xe1\xe6\xff"},
        DecodeCase{"NoGlyphDropped", "a\xe2\x82\xac" "b", "ab"},
        DecodeCase{"FourByteCharacterDropped", "a\xf0\x9f\x98\x80" "b", "ab"},
        DecodeCase{"C1ControlDropped", "\xc2\x9b" "2J", "2J"},
        DecodeCase{"StrayContinuationDropped", "\x80\xbf" "a", "a"},
        DecodeCase{"OverlongSlashDropped", "\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf/", "/"},
        DecodeCase{"OverlongOfAGlyphDropped", "\xe0\x83\xa4", ""},
        DecodeCase{"SurrogateDropped", "\xed\xa0\x80\xed\xbf\xbf" "a", "a"},
        DecodeCase{"PastTheLastCodePointDropped", "\xf4\x90\x80\x80\xf5\x80\xff\xfe" "a", "a"},
        DecodeCase{"CutShortThenAsciiKeepsTheAscii", "\xc3" "a\xe2\x96" "b", "ab"},
        DecodeCase{"CutShortThenANewCharacter", "\xe2\x96\xc3\xa4", "\x84"},
        DecodeCase{"LongRunOfContinuationsDropped", std::string(1000, '\x80') + "\xc3\xa4", "\x84"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- CharsetProbe ----

TEST(CharsetProbe, QueryAndEraseBytes) {
    EXPECT_EQ(CharsetProbe::Query(), "\r\xc3\xa4\x1b[6n");
    EXPECT_EQ(CharsetProbe::Erase(), "\r  \r");
}

constexpr const char* kTimeout = "<timeout>";
constexpr const char* kQuiet = "<quiet>";  // ReleaseHeld

struct Step {
    std::string in;  // received bytes, or kTimeout, or kQuiet
    std::string keys;
};

struct ProbeCase {
    const char* name;
    std::vector<Step> steps;
    Charset answer;
};

std::string Apply(CharsetProbe& probe, const std::string& in) {
    if (in == kTimeout) return probe.Timeout();
    if (in == kQuiet) return probe.ReleaseHeld();
    return probe.Filter(in);
}

class ProbeCalls : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeCalls, AnswerAndKeys) {
    CharsetProbe probe;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        EXPECT_EQ(Apply(probe, step.in), step.keys) << "step " << i;
    }
    EXPECT_EQ(probe.Answer(), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ProbeCalls,
    ::testing::Values(
        ProbeCase{"Utf8Terminal", {{"\x1b[5;2R", ""}}, Charset::Utf8},
        ProbeCase{"Cp437Terminal", {{"\x1b[5;3R", ""}}, Charset::Cp437},
        ProbeCase{"ColumnOneIsCp437", {{"\x1b[1;1R", ""}}, Charset::Cp437},
        ProbeCase{"LeadingZeroColumnTwo", {{"\x1b[05;002R", ""}}, Charset::Utf8},
        ProbeCase{"NoAnswer", {{"", ""}, {kTimeout, ""}}, Charset::Cp437},
        ProbeCase{"ReportSplitAcrossReads", {{"\x1b", ""}, {"[2", ""}, {"4;", ""}, {"2", ""}, {"R", ""}},
                  Charset::Utf8},
        ProbeCase{"KeysBeforeTheAnswerComeOutWithIt", {{"ab", ""}, {"\x1b[12;2Rcd", "abcd"}}, Charset::Utf8},
        ProbeCase{"KeysAroundTheReportInOneRead", {{"a\x1b[12;3Rb", "ab"}, {"c", "c"}}, Charset::Cp437},
        ProbeCase{"ArrowKeyBeforeTheReportIsAKey", {{"\x1b[A\x1b[1;2R", "\x1b[A"}}, Charset::Utf8},
        ProbeCase{"EscTypedBeforeTheReport", {{"\x1b\x1b[1;2R", "\x1b"}}, Charset::Utf8},
        ProbeCase{"ModifiedKeyLikeAReportWithoutSemicolonIsAKey", {{"\x1b[2R", ""}, {kTimeout, "\x1b[2R"}},
                  Charset::Cp437},
        ProbeCase{"TooManyDigitsIsNoReport", {{"\x1b[123456;2R", ""}, {kTimeout, "\x1b[123456;2R"}},
                  Charset::Cp437},
        ProbeCase{"KeysTypedBeforeTheTimeout", {{"q", ""}, {kTimeout, "q"}, {"w", "w"}}, Charset::Cp437},
        // A report after the deadline leaves the answer as it was, and never becomes keys.
        ProbeCase{"LateReport", {{kTimeout, ""}, {"x\x1b[3;2Ry", "xy"}}, Charset::Cp437},
        ProbeCase{"LateReportSplit", {{kTimeout, ""}, {"x\x1b[3", "x"}, {";2", ""}, {"Ry", "y"}},
                  Charset::Cp437},
        // Only one report was asked for: one shaped like it afterwards is the caller's key.
        ProbeCase{"SecondReportIsKeys", {{"\x1b[1;2R", ""}, {"\x1b[1;2R", "\x1b[1;2R"}}, Charset::Utf8},
        ProbeCase{"TimeoutAfterTheAnswerChangesNothing", {{"\x1b[1;2R", ""}, {kTimeout, ""}}, Charset::Utf8},
        // A lone ESC while a late report is watched for is given up once the line is quiet.
        ProbeCase{"QuietLineReleasesAHeldEsc", {{kTimeout, ""}, {"\x1b", ""}, {kQuiet, "\x1b"}, {"[1;2R", "[1;2R"}},
                  Charset::Cp437},
        ProbeCase{"QuietBeforeTheAnswerHoldsOn", {{"\x1b[4", ""}, {kQuiet, ""}, {";2R", ""}}, Charset::Utf8},
        // The numbers are read as the local screen reads a sequence's: where no digit is there
        // is no number, a report needs its two, and none is past 1989.
        ProbeCase{"EmptyNumbersAreNoReport", {{"\x1b[;R", ""}, {kTimeout, "\x1b[;R"}}, Charset::Cp437},
        ProbeCase{"EmptyRowIsNoReport", {{"\x1b[;2R", ""}, {kTimeout, "\x1b[;2R"}}, Charset::Cp437},
        ProbeCase{"RowPast1989IsNoReport", {{"\x1b[2000;2R", ""}, {kTimeout, "\x1b[2000;2R"}}, Charset::Cp437},
        ProbeCase{"TrailingSeparatorAddsNoNumber", {{"\x1b[5;2;R", ""}}, Charset::Utf8},
        // A sequence that never ends is given up as keys, however long.
        ProbeCase{"EndlessSequenceIsKeys", {{"\x1b[" + std::string(40, ';') + "1;2R", ""},
                                             {kTimeout, "\x1b[" + std::string(40, ';') + "1;2R"}},
                  Charset::Cp437}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The report cut anywhere, with keys on both sides, gives the same answer and keys.
TEST(CharsetProbe, ReportSplitAtAnyByte) {
    const std::string in = "a\x1b[O\x1b[12;2R\xc3\xa4z";
    for (size_t at = 0; at <= in.size(); ++at) {
        CharsetProbe probe;
        std::string keys = probe.Filter(in.substr(0, at));
        keys += probe.Filter(in.substr(at));
        EXPECT_EQ(keys, "a\x1b[O\xc3\xa4z") << "split at " << at;
        EXPECT_EQ(probe.Answer(), Charset::Utf8);
    }
}

// A caller who floods the line while the probe waits gets a keyboard buffer's worth kept.
TEST(CharsetProbe, TypedAheadIsCapped) {
    CharsetProbe probe;
    EXPECT_EQ(probe.Filter(std::string(100000, 'k')), "");
    EXPECT_EQ(probe.Filter("\x1b[1;3R"), std::string(CharsetProbe::kTypedAheadCap, 'k'));
}

}  // namespace
}  // namespace gw
