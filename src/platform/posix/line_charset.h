#pragma once
// The character set on a caller's line. Above the seam every byte is code page
// 437; for a UTF-8 caller these convert at the line, with the local console's
// glyph table, and a probe asks an ANSI caller's terminal which one it shows.

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/stream_tokenizer.h"
#include "codec/utf8.h"

namespace gw {

// Code page 437 to UTF-8 for an ANSI caller. Bytes 0x80-0xFF, DEL, and the control bytes the
// local screen shows as glyphs go out as those glyphs. NUL, BEL, BS, TAB, LF, FF, CR and ESC
// stay controls, and so do ^V and ^Y: they are AVATAR's, which the sysop's screen never shows
// as cells. An ANSI sequence's own bytes pass unchanged, the ^N that ends music included.
class Utf8Encoder {
public:
    Utf8Encoder();
    std::string Encode(std::string_view cp437);

private:
    // The sequences are read as the local screen reads them, with AVATAR off: only an ANSI
    // caller's line carries UTF-8, and an ANSI terminal reads ^V and ^Y as controls.
    StreamTokenizer tokenizer_;
};

// What a UTF-8 caller types, back to code page 437: ASCII passes, a character with a glyph in
// the table becomes its byte, anything else (no glyph, C1 controls, invalid, overlong or
// surrogate forms) is dropped. A character may be split across reads.
class Utf8Decoder {
public:
    std::string Decode(std::string_view utf8);
    // True while the start of a character waits for its other bytes.
    bool Unfinished() const { return reader_.Midway(); }

private:
    void Take(uint8_t b, std::string& out);

    Utf8Reader reader_;
};

// Asks an ANSI caller's terminal whether it shows UTF-8: the cursor report after one "ä" sent
// as UTF-8 says column 2 on a UTF-8 terminal, column 3 where it was two code page 437 glyphs.
// It has no clock: its user sends Query(), feeds it every received byte, and calls Timeout()
// at the deadline. The keys the caller typed meanwhile are held and come out, in order and
// without the report, once the answer is known, so its user knows how to read them.
class CharsetProbe {
public:
    enum class Charset { Pending, Utf8, Cp437 };
    // Keys typed before the answer beyond this are dropped, as a full keyboard buffer drops keys.
    static constexpr size_t kTypedAheadCap = 256;
    // A report longer than this is no report (ESC [ 1989 ; 1989 R, the largest, is 12 bytes).
    static constexpr size_t kReportLengthCap = 16;

    // CR, U+00E4 as UTF-8, and the request for the cursor position.
    static std::string Query();
    // Sent once the answer is known: the probe's one or two glyphs blanked, the cursor back
    // at column 1, the rest of the row as the board left it.
    static std::string Erase();

    CharsetProbe();

    // The caller's keys, once the answer is known; before that, empty.
    std::string Filter(std::string_view bytes);
    // The deadline has passed: with no answer yet it is code page 437. Gives the keys held.
    // A report that still comes later is taken out all the same (the first one only, as only
    // one was asked for), so it never becomes keys.
    std::string Timeout();
    // After the answer, gives up a report's possible start held back (an ESC, ESC "[", digits)
    // as keys. Call it when the line has been quiet for a moment, so an ESC the caller typed
    // alone while a late report is watched for is not held until the next key.
    std::string ReleaseHeld();

    Charset Answer() const { return answer_; }
    // True while the bytes are still searched for the report.
    bool Watching() const { return !reportSeen_; }

private:
    void Take(const uint8_t* bytes, size_t count);
    void TokenRead(const StreamToken& token);
    void GiveUpHeld();
    void Key(char b);
    std::string Ready();

    Charset answer_ = Charset::Pending;
    bool reportSeen_ = false;
    // The reply is read as the screen reads a sequence, but ended by a reply's finals.
    StreamTokenizer reply_;
    std::string held_;  // the bytes of the token being read, which may be the report
    std::string keys_;  // typed keys not yet given out
};

}  // namespace gw
