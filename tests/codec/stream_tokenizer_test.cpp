/*
 * Feeds byte streams to a StreamTokenizer and compares the tokens that come out, written as lines
 * of text, with lists of expected lines. The parameterised tables run each stream whole and cut in
 * two at each position, because a token that runs over the end of a buffer must come out the same
 * as one that lies within it. Tokens and Spans loop over Next, the first showing what a token says
 * and the second which bytes it took, while TokensThroughCommonRuns alternates ReadCommon with
 * Next. The tokenizer belongs to the test and keeps its state from piece to piece, so Reset comes
 * first and chooses how the bytes are read.
 */
#include "codec/stream_tokenizer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace gw::testing {
namespace {

// Builds the string byte by byte, so a 0 in the list is kept; a string made from a literal would
// end at its first NUL.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Kept apart from the text that follows it: written as one literal, "\x1BA" would be read as a
// single, longer hex escape.
const std::string ESC = "\x1B";

// Writes the bytes in decimal despite its name, with one blank between them: the bytes 27 and 22
// give "27 22". The expected lines in the tables are in decimal too.
std::string Hex(const uint8_t* bytes, size_t length) {
    std::string s;
    for (size_t i = 0; i < length; ++i) {
        if (i > 0) s += ' ';
        s += std::to_string(bytes[i]);
    }
    return s;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a command is added. The "?" is reached only by a value that is none of those listed.
const char* CommandName(AvatarCommand command) {
    switch (command) {
        case AvatarCommand::SetAttribute: return "attribute";
        case AvatarCommand::BlinkOn: return "blink";
        case AvatarCommand::Up: return "up";
        case AvatarCommand::Down: return "down";
        case AvatarCommand::Left: return "left";
        case AvatarCommand::Right: return "right";
        case AvatarCommand::ClearToEndOfLine: return "clear-line";
        case AvatarCommand::GoTo: return "goto";
        case AvatarCommand::InsertModeOn: return "insert";
        case AvatarCommand::ScrollAreaUp: return "scroll-up";
        case AvatarCommand::ScrollAreaDown: return "scroll-down";
        case AvatarCommand::ClearArea: return "clear-area";
        case AvatarCommand::FillArea: return "fill-area";
        case AvatarCommand::DeleteCharacter: return "delete";
        case AvatarCommand::RepeatPattern: return "pattern";
        case AvatarCommand::RepeatCharacter: return "repeat";
        case AvatarCommand::Unknown: return "unknown";
    }
    return "?";
}

// A token as one line of text; text runs are joined, as a reader sees one run in pieces.
class Transcript {
public:
    // Copies what it needs out of the token at once, so the token's pointers have to hold only for
    // the length of the call. Kinds that add no line do not end a text run either: text before and
    // after a sequence that was cut short ends up in one line.
    void Add(const StreamToken& t) {
        switch (t.kind) {
            case TokenKind::None:
            case TokenKind::CutShort: return;  // its bytes are dropped
            case TokenKind::Text:
                // Searching backwards from position 0 can match only at the start, so this asks
                // whether the last line is a text line. "a" and then "b" become "text ab", and a
                // control between them would start a new line.
                if (!lines_.empty() && lines_.back().rfind("text ", 0) == 0) {
                    lines_.back().append(reinterpret_cast<const char*>(t.bytes), t.length);
                    return;
                }
                lines_.push_back("text " + std::string(reinterpret_cast<const char*>(t.bytes), t.length));
                return;
            case TokenKind::Control: lines_.push_back("control " + std::to_string(t.byte)); return;
            case TokenKind::Sequence: {
                std::string line = std::string("csi ") + static_cast<char>(t.byte);
                // The first number follows a blank and the later ones a semicolon, so 5 and 10
                // give "csi H 5;10" and a sequence without numbers gives just "csi m".
                for (int i = 0; i < t.parameterCount; ++i) line += (i == 0 ? " " : ";") + std::to_string(t.parameters[i]);
                lines_.push_back(line);
                return;
            }
            case TokenKind::Music:
                lines_.push_back("music " + std::string(reinterpret_cast<const char*>(t.bytes), t.length));
                return;
            case TokenKind::Avatar: {
                std::string line = std::string("avatar ") + CommandName(t.command);
                // Without bytes the brackets are left out, which is why a pattern of length 0
                // reads "avatar pattern x5".
                if (t.length > 0) line += " [" + Hex(t.bytes, t.length) + "]";
                // Only the pattern carries its count outside its bytes. For a repeated character
                // the count is the second argument byte, as in "avatar repeat [120 3]".
                if (t.command == AvatarCommand::RepeatPattern) line += " x" + std::to_string(t.count);
                lines_.push_back(line);
                return;
            }
        }
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    // The last entry may still grow while it is a text line; earlier ones are final.
    std::vector<std::string> lines_;
};

// Feeds the pieces in turn, every byte of each, as a reader of the stream does.
std::vector<std::string> Tokens(StreamTokenizer& tokenizer, const std::vector<std::string>& pieces) {
    // The transcript is new for each call but the tokenizer is the caller's, so a token left open
    // by one call can be finished by the next. The music test relies on this.
    Transcript transcript;
    for (const std::string& piece : pieces) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(piece.data());
        size_t i = 0;
        while (i < piece.size()) {
            StreamToken token;
            // Next may leave a byte for the following call. With the stream cut before the L of
            // ESC "[5L", it takes nothing from the second piece, reports the cut sequence, and
            // reads the L as text on the next round. A return of 0 is therefore no sign of the
            // end; only the piece's size ends the loop.
            i += tokenizer.Next(bytes + i, piece.size() - i, token);
            transcript.Add(token);
        }
    }
    return transcript.Lines();
}

// The same, with the common tokens handed over by ReadCommon and the rest by Next, as the
// screen reads the stream: both roads must give the same tokens.
struct CommonRun {
    // The receiver that ReadCommon calls back for each token it recognises. Its methods turn the
    // calls into StreamTokens again, so both ways of reading end in the same Transcript and can be
    // compared line by line.
    Transcript& transcript;
    bool recalls = false;  // whether every short sequence is taken as acted on by its key
    std::vector<uint64_t> keys;  // every key shown, in turn

    void Text(const uint8_t* glyphs, size_t count) { Add(TokenKind::Text, [&](StreamToken& t) { t.bytes = glyphs; t.length = count; }); }
    // The answer decides what follows: false makes the reader go on to Sequence with the numbers,
    // true means the sequence has been dealt with and Sequence is not called for it.
    bool Recall(uint64_t key) {
        keys.push_back(key);
        return recalls;
    }
    void Sequence(uint8_t final, const int* parameters, int parameterCount, uint64_t key) {
        // A key of 0 means the sequence had none and was not offered to Recall, so it is noted
        // here. A key other than 0 was already noted there, and adding it again would count the
        // sequence twice.
        if (key == 0) keys.push_back(0);
        Add(TokenKind::Sequence, [&](StreamToken& t) {
            t.byte = final;
            t.parameters = parameters;
            t.parameterCount = parameterCount;
        });
    }
    void Control(uint8_t b) { Add(TokenKind::Control, [&](StreamToken& t) { t.byte = b; }); }
    // Arrives as a complete token, so there is nothing to rebuild.
    void Avatar(const StreamToken& token) { transcript.Add(token); }

    // Sets the kind, leaves the other fields at their defaults and lets the caller's lambda fill
    // in those the kind uses. The pointers are only borrowed, which is enough because the
    // transcript copies from them before this returns.
    template <class Fill>
    void Add(TokenKind kind, Fill fill) {
        StreamToken token;
        token.kind = kind;
        fill(token);
        transcript.Add(token);
    }
};

std::vector<std::string> TokensThroughCommonRuns(StreamTokenizer& tokenizer, const std::vector<std::string>& pieces) {
    Transcript transcript;
    // With recalls false no sequence is swallowed by its key, so each one reaches the transcript
    // with its numbers.
    CommonRun common{transcript, false, {}};
    for (const std::string& piece : pieces) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(piece.data());
        size_t i = 0;
        while (i < piece.size()) {
            // ReadCommon takes as many bytes as it can handle, possibly none, and stops at the
            // first thing it leaves to Next. One call of Next then gets past that place before
            // ReadCommon is tried again.
            i += tokenizer.ReadCommon(bytes + i, piece.size() - i, common);
            // Without this Next would be called with no bytes left.
            if (i == piece.size()) break;
            StreamToken token;
            i += tokenizer.Next(bytes + i, piece.size() - i, token);
            transcript.Add(token);
        }
    }
    return transcript.Lines();
}

// One stream and the lines a Transcript must hold after it; what names the case in failure
// messages.
struct StreamCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> tokens;
    // Switched off only by the last case of the table, where ^V and ^Y must come out as controls.
    bool avatar = true;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StreamCase. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streams, GiveTheSameTokensWholeAndSplitAtEveryByte) {
    const StreamCase& c = GetParam();
    StreamTokenizer whole;
    whole.Reset(c.avatar);
    EXPECT_EQ(Tokens(whole, {c.bytes}), c.tokens) << c.what << " whole";
    // Starts at 1, since a cut at 0 would only repeat the whole stream read above.
    for (size_t split = 1; split < c.bytes.size(); ++split) {
        // A new tokenizer for each cut, so that a failure at one position cannot disturb the next.
        StreamTokenizer tokenizer;
        tokenizer.Reset(c.avatar);
        EXPECT_EQ(Tokens(tokenizer, {c.bytes.substr(0, split), c.bytes.substr(split)}), c.tokens)
            << c.what << " split at " << split;
    }
    std::vector<std::string> single;
    // The arguments are a count and a character: each entry is a string of one byte, NUL included.
    for (char b : c.bytes) single.emplace_back(1, b);
    StreamTokenizer bytewise;
    bytewise.Reset(c.avatar);
    EXPECT_EQ(Tokens(bytewise, single), c.tokens) << c.what << " byte by byte";
}

TEST_P(Streams, GiveTheSameTokensThroughTheCommonRunWholeAndSplitAtEveryByte) {
    const StreamCase& c = GetParam();
    // Starts at 0 here: the empty first piece is passed over by the loop, so this round reads the
    // stream whole.
    for (size_t split = 0; split < c.bytes.size(); ++split) {
        StreamTokenizer tokenizer;
        tokenizer.Reset(c.avatar);
        EXPECT_EQ(TokensThroughCommonRuns(tokenizer, {c.bytes.substr(0, split), c.bytes.substr(split)}), c.tokens)
            << c.what << " split at " << split;
    }
}

// A pattern is written 22, 25, its length, that many bytes and the count: 22 25 3 'x' 27 '[' 2 is
// three bytes repeated twice. In the nested case the length 6 covers 22 25 1 'a' 3 'b', so the
// inner codes are plain bytes and only the last 2 is the outer count. For "1999H" the digits up to
// 199 are accepted, the fourth would give 1999, and so "9H" is left as text.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, Streams,
    ::testing::Values(
        StreamCase{"text and controls", "ab\r\n\tc\b\f\xDB", {"text ab", "control 13", "control 10", "control 9",
                                                              "text c", "control 8", "control 12", "text \xDB"}},
        StreamCase{"BEL, NUL and ^N are glyphs", Bytes({7, 0, 14}), {"text " + Bytes({7, 0, 14})}},
        StreamCase{"position with two numbers", ESC + "[5;10H", {"csi H 5;10"}},
        StreamCase{"the largest number", ESC + "[1989H", {"csi H 1989"}},
        StreamCase{"a digit past 1989 ends the sequence and is text", ESC + "[1999H", {"text 9H"}},
        StreamCase{"no numbers", ESC + "[m" + ESC + "[H", {"csi m", "csi H"}},
        StreamCase{"a separator without a number stores none", ESC + "[;5H", {"csi H 5"}},
        StreamCase{"the eleventh number is not kept", ESC + "[1;2;3;4;5;6;7;8;9;10;11m",
                   {"csi m 1;2;3;4;5;6;7;8;9;10"}},
        StreamCase{"private mode cuts the sequence short", ESC + "[?25h", {"text ?25h"}},
        StreamCase{"an unknown final is text", ESC + "[5L", {"text L"}},
        StreamCase{"a control cuts a sequence and acts", ESC + "[5\nx", {"control 10", "text x"}},
        StreamCase{"an escape inside a sequence opens a new one", ESC + "[5" + ESC + "[2J", {"csi J 2"}},
        StreamCase{"ESC and another byte drops the ESC", ESC + "A" + ESC + ESC + "[s", {"text A", "csi s"}},
        StreamCase{"status request", ESC + "[6n", {"csi n 6"}},
        StreamCase{"music ended by ^N", ESC + "[MFT120 cde\x0E" "ok", {"music T120 cde", "text ok"}},
        StreamCase{"music ended by ESC opens a sequence", ESC + "[MFcd" + ESC + "[1;5H", {"music cd", "csi H 1;5"}},
        StreamCase{"numbers before M are still music", ESC + "[2MFab\x0E", {"music ab"}},
        StreamCase{"M without F: the byte is text", ESC + "[MB", {"text B"}},
        StreamCase{"AVATAR commands without arguments", Bytes({22, 2, 22, 3, 22, 9, 22, 14}),
                   {"avatar blink", "avatar up", "avatar insert", "avatar delete"}},
        StreamCase{"arguments are raw bytes, ESC and ^V among them", Bytes({22, 8, 27, 22, 22, 1, 10}),
                   {"avatar goto [27 22]", "avatar attribute [10]"}},
        StreamCase{"scroll, clear and fill areas", Bytes({22, 10, 1, 2, 3, 4, 5, 22, 12, 7, 1, 2, 22, 13, 7, '#', 1, 2}),
                   {"avatar scroll-up [1 2 3 4 5]", "avatar clear-area [7 1 2]", "avatar fill-area [7 35 1 2]"}},
        StreamCase{"an unknown command hands its byte back", Bytes({22, 20, 22, 27}) + "[K",
                   {"avatar unknown", "text " + Bytes({20}), "avatar unknown", "csi K"}},
        StreamCase{"repeat character", Bytes({25, 'x', 3, 25, 22, 0}), {"avatar repeat [120 3]", "avatar repeat [22 0]"}},
        StreamCase{"a pattern holding ESC", Bytes({22, 25, 3, 'x', 27, '[', 2}) + "y",
                   {"avatar pattern [120 27 91] x2", "text y"}},
        StreamCase{"a pattern of length 0 takes only the count", Bytes({22, 25, 0, 5}) + "z",
                   {"avatar pattern x5", "text z"}},
        StreamCase{"a pattern holding a pattern is one token", Bytes({22, 25, 6, 22, 25, 1, 'a', 3, 'b', 2}),
                   {"avatar pattern [22 25 1 97 3 98] x2"}},
        StreamCase{"AVATAR off: ^V and ^Y are controls, their bytes text", Bytes({22, 1, 'A', 25, 'x', 3}),
                   {"control 22", "text " + Bytes({1}) + "A", "control 25", "text x" + Bytes({3})}, false}));

// Unlike Transcript, the spans also name tokens that were cut short, because their bytes have to
// be accounted for.
const char* KindName(TokenKind kind) {
    switch (kind) {
        case TokenKind::None: return "none";
        case TokenKind::Text: return "text";
        case TokenKind::Control: return "control";
        case TokenKind::Sequence: return "csi";
        case TokenKind::Music: return "music";
        case TokenKind::Avatar: return "avatar";
        case TokenKind::CutShort: return "cut";
    }
    return "?";
}

// Each token with its bytes in the input: those taken since the token before it (runs joined).
std::vector<std::string> Spans(StreamTokenizer& tokenizer, const std::vector<std::string>& pieces) {
    std::vector<std::string> spans;
    // Bytes taken since the last finished token. It outlives the loop over the pieces, so a token
    // that starts in one piece and ends in the next still gets all its bytes. What is left here at
    // the end appears in no span.
    std::string open;
    for (const std::string& piece : pieces) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(piece.data());
        size_t i = 0;
        while (i < piece.size()) {
            StreamToken token;
            const size_t taken = tokenizer.Next(bytes + i, piece.size() - i, token);
            // Has to come before i moves on, as i is still the start of the bytes just taken. A
            // call that took nothing adds nothing.
            open.append(piece, i, taken);
            i += taken;
            // The token is still open, so its bytes stay gathered for the call that finishes it.
            if (token.kind == TokenKind::None) continue;
            const std::string line = std::string(KindName(token.kind)) + " " + open;
            // Only the bytes are added to a running text span, without a second "text " in front.
            if (token.kind == TokenKind::Text && !spans.empty() && spans.back().rfind("text ", 0) == 0) spans.back() += open;
            else spans.push_back(line);
            open.clear();
        }
    }
    return spans;
}

// With the kind names taken off, the spans of a case put end to end give its bytes again: nothing
// is lost and nothing is counted twice.
struct SpanCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> spans;
    bool reply = false;  // read with a terminal's reply finals, AVATAR off
};
// Looked up by GoogleTest in the same way as the one for StreamCase.
void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.what; }

class TokenSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(TokenSpans, CoverEveryByteOnceWholeAndSplitAtEveryByte) {
    const SpanCase& c = GetParam();
    // Hands out a tokenizer that is already reset for the case, so the whole run and each cut
    // start from the same state.
    auto fresh = [&] {
        StreamTokenizer tokenizer;
        if (c.reply) tokenizer.Reset(false, StreamTokenizer::kReplyFinals);
        else tokenizer.Reset(true);
        return tokenizer;
    };
    StreamTokenizer whole = fresh();
    EXPECT_EQ(Spans(whole, {c.bytes}), c.spans) << c.what << " whole";
    for (size_t split = 1; split < c.bytes.size(); ++split) {
        StreamTokenizer tokenizer = fresh();
        EXPECT_EQ(Spans(tokenizer, {c.bytes.substr(0, split), c.bytes.substr(split)}), c.spans)
            << c.what << " split at " << split;
    }
}

// The same bytes stand in the table twice where the finals matter: ESC "[24;2R" is one sequence
// with the reply finals, but with the screen's finals it is cut after the 2 and the R is text. The
// literal "\x0E" "c" is in two parts because c is a hex digit and would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, TokenSpans,
    ::testing::Values(
        SpanCase{"a sequence and text", ESC + "[5;10Hab", {"csi " + ESC + "[5;10H", "text ab"}},
        SpanCase{"ESC and a letter: the ESC alone is cut", ESC + "A", {"cut " + ESC, "text A"}},
        SpanCase{"an unknown final is read again", ESC + "[5L", {"cut " + ESC + "[5", "text L"}},
        SpanCase{"a digit past 1989 is read again", ESC + "[1999H", {"cut " + ESC + "[199", "text 9H"}},
        SpanCase{"a control cuts a sequence", ESC + "[5\r", {"cut " + ESC + "[5", "control \r"}},
        SpanCase{"M without F", ESC + "[MB", {"cut " + ESC + "[M", "text B"}},
        SpanCase{"music holds its opening and its end", ESC + "[MFab\x0E" "c", {"music " + ESC + "[MFab\x0E", "text c"}},
        SpanCase{"music ended by ESC keeps the ESC", ESC + "[MFa" + ESC + "[m", {"music " + ESC + "[MFa" + ESC, "csi [m"}},
        SpanCase{"an unknown AVATAR command holds the ^V", Bytes({22, 20}), {"avatar " + Bytes({22}), "text " + Bytes({20})}},
        SpanCase{"a pattern's bytes", Bytes({22, 25, 1, 'x', 2}), {"avatar " + Bytes({22, 25, 1, 'x', 2})}},
        SpanCase{"a reply ends in R", ESC + "[24;2R", {"csi " + ESC + "[24;2R"}, true},
        SpanCase{"on the screen R is text", ESC + "[24;2R", {"cut " + ESC + "[24;2", "text R"}},
        SpanCase{"a reply reads no music", ESC + "[MF", {"csi " + ESC + "[M", "text F"}, true},
        SpanCase{"a key in a reply's stream is one sequence", ESC + "[A" + ESC + "[2~",
                 {"csi " + ESC + "[A", "csi " + ESC + "[2~"}, true}));

// A reader may act on a short sequence by its key alone, so the key must stand for its bytes
// exactly: the same bytes the same key, other bytes another, and none for a longer sequence.
TEST(Tokenizer, ShortSequencesHaveAKeyOfTheirOwnBytes) {
    // Near neighbours on purpose of the rule: "5H", "5;H" and ";5H" differ only in a separator,
    // "1;31m" and "1;31H" only in the final, "m", "0m" and "00m" only in zeros. The longest, such
    // as "1;2;3;4m", have eight bytes. In "123;45mx" the sequence ends at the m and the x is text.
    const std::vector<std::string> sequences{"m", "0m", "00m", "1;31m", "1;31H", "13;1m", "1;3;1m", "5H", "5;H",
                                             ";5H", "1;2;3;4m", "123;45mx", "1;37;44m", "7;255H"};
    std::vector<uint64_t> keys;
    for (const std::string& sequence : sequences) {
        Transcript transcript;
        CommonRun reader{transcript, false, {}};
        StreamTokenizer tokenizer;
        tokenizer.Reset(true);
        const std::string bytes = ESC + "[" + sequence + "tail of the text";
        tokenizer.ReadCommon(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reader);
        // One sequence must show exactly one key. The assertion leaves the test on failure, which
        // also keeps keys and sequences at matching indexes for the comparison below.
        ASSERT_EQ(reader.keys.size(), 1u) << sequence;
        // 0 is reserved for a sequence without a key.
        EXPECT_NE(reader.keys[0], 0u) << sequence;
        keys.push_back(reader.keys[0]);
    }
    // Compares each pair once: 14 sequences make 91 comparisons.
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << sequences[i] << " " << sequences[j];

    // Nine bytes after ESC "[": no key, and the numbers come as always.
    Transcript transcript;
    // With recalls true a sequence that has a key is swallowed, so only the one without a key can
    // reach the transcript.
    CommonRun reader{transcript, true, {}};
    StreamTokenizer tokenizer;
    tokenizer.Reset(true);
    const std::string bytes = ESC + "[1;2;3;45m" + "a" + ESC + "[1;31m" + "b" + ESC + "[1;31m" + "c";
    tokenizer.ReadCommon(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reader);
    // The transcript joins texts that meet: no sequence stood between them.
    EXPECT_EQ(transcript.Lines(), (std::vector<std::string>{"csi m 1;2;3;45", "text abc"}));
    ASSERT_EQ(reader.keys.size(), 3u);
    EXPECT_EQ(reader.keys[0], 0u);
    // The same sequence is followed by "b" the first time and by "c" the second, so the bytes
    // after it must not find their way into the key.
    EXPECT_EQ(reader.keys[1], reader.keys[2]);
}

// R counts as a final only through the second argument of Reset, and the first one, false, makes
// byte 22 a control instead of the start of a command.
TEST(Tokenizer, ReplyFinalsGiveTheNumbersOfAReport) {
    StreamTokenizer tokenizer;
    tokenizer.Reset(false, StreamTokenizer::kReplyFinals);
    EXPECT_EQ(Tokens(tokenizer, {ESC + "[24;2R" + Bytes({22}) + "x"}),
              (std::vector<std::string>{"csi R 24;2", "control 22", "text x"}));
}

TEST(Tokenizer, MusicTextStopsGrowingAtItsCap) {
    StreamTokenizer tokenizer;
    tokenizer.Reset(true);
    const std::string music = ESC + "[MF" + std::string(10'000, 'c');
    // No token comes before the music is ended. The loop in Tokens still finishes, so the bytes
    // past the cap are taken from the stream although they are not kept.
    EXPECT_TRUE(Tokens(tokenizer, {music}).empty());
    EXPECT_EQ(tokenizer.MusicTextLength(), StreamTokenizer::kMusicTextLimit);
    // Goes on with the tokenizer from above: the ^N alone completes the music opened by the
    // earlier call.
    EXPECT_EQ(Tokens(tokenizer, {"\x0E"}),
              std::vector<std::string>{"music " + std::string(StreamTokenizer::kMusicTextLimit, 'c')});
    // Handing the token out leaves no music text behind for the next one.
    EXPECT_EQ(tokenizer.MusicTextLength(), 0u);
}

TEST(Tokenizer, PhaseTellsWhereAnOpenTokenStands) {
    struct Case {
        std::string bytes;
        StreamTokenizer::Phase phase;
    };
    using P = StreamTokenizer::Phase;
    // Each stream stops in the middle of a token, except "x", which leaves nothing open. 22 8 1
    // has one of the two arguments of goto; 22 25 4 'a' still lacks three pattern bytes and the
    // count.
    for (const Case& c : {Case{"x", P::Idle}, Case{ESC, P::AfterEscape}, Case{ESC + "[1;", P::Sequence},
                          Case{ESC + "[M", P::MusicStart}, Case{ESC + "[MFa", P::Music}, Case{Bytes({22}), P::AvatarCommand},
                          Case{Bytes({22, 8, 1}), P::AvatarArguments}, Case{Bytes({22, 25, 4, 'a'}), P::AvatarArguments}}) {
        StreamTokenizer tokenizer;
        tokenizer.Reset(true);
        Tokens(tokenizer, {c.bytes});
        EXPECT_EQ(tokenizer.CurrentPhase(), c.phase) << c.bytes.size() << " bytes";
    }
}

TEST(Tokenizer, ResetForgetsAnOpenToken) {
    StreamTokenizer tokenizer;
    tokenizer.Reset(true);
    // The pattern announces nine bytes and gets one. Without the second Reset, "Hx" would be taken
    // as two more of them and no token would come.
    Tokens(tokenizer, {Bytes({22, 25, 9, 'a'})});
    tokenizer.Reset(true);
    EXPECT_EQ(Tokens(tokenizer, {"Hx"}), std::vector<std::string>{"text Hx"});
}

TEST(Tokenizer, InnerRepeatIsWholeOnlyWithItsCount) {
    // By index: 'a' at 0, the repeat's 22 and 25 at 1 and 2, its length 2 at 3, 'b' and 'c' at 4
    // and 5, the count 4 at 6. A size of 7 or more therefore holds it whole, while 6 ends just
    // before the count and 3 just before the length.
    const std::string pattern = Bytes({'a', 22, 25, 2, 'b', 'c', 4, 'd'});
    const auto* p = reinterpret_cast<const uint8_t*>(pattern.data());
    EXPECT_FALSE(InnerRepeatAt(p, pattern.size(), 0));
    EXPECT_TRUE(InnerRepeatAt(p, pattern.size(), 1));
    EXPECT_FALSE(InnerRepeatAt(p, 6, 1));  // the count is cut off
    EXPECT_FALSE(InnerRepeatAt(p, 3, 1));  // the length is cut off
}

}  // namespace
}  // namespace gw::testing
