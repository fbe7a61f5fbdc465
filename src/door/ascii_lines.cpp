#include "door/ascii_lines.h"

#include <algorithm>

#include "codec/stream_tokenizer.h"
#include "door/door.h"
#include "term/ascii_glyphs.h"

namespace gw {

namespace {

const std::string kLineEnd = "\r\n";
constexpr char kFormFeed = '\f';
constexpr char kBell = '\a';

bool BlankAt(const ScreenSurface& screen, int row, int column) {
    return AsciiGlyph(screen.CharacterAt(row, column)) == ' ';
}

// Blanks that part two things on a row, such as a prompt and the picture around it; fewer
// part the words of one thing (a bar's choices).
constexpr int kApart = 8;

// Where the phrase that ends at `last` begins, so a prompt inside a picture's row is read
// without the picture around it.
int PhraseStart(const ScreenSurface& screen, int row, int last) {
    int first = last;
    for (int c = last - 1; c >= 1 && first - c < kApart; --c) {
        if (!BlankAt(screen, row, c)) first = c;
    }
    return first;
}

struct Span {
    int first;
    int last;  // first > last: nothing to read
};

// The drawn cells of a row, without the blanks at either end.
Span DrawnText(const ScreenSurface& screen, const std::bitset<kScreenColumns>& drawn, int row) {
    Span s{kScreenColumns + 1, 0};
    for (int c = 1; c <= kScreenColumns; ++c) {
        if (!drawn[c - 1] || BlankAt(screen, row, c)) continue;
        s.first = std::min(s.first, c);
        s.last = c;
    }
    return s;
}

// A change inside a phrase is read with the whole phrase ("Races left today 4",
// not "4"): the span grows over the undrawn words beside it, one blank apart.
// Text right against the drawing is something else left on the screen.
int Grow(const ScreenSurface& screen, const std::bitset<kScreenColumns>& drawn, int row, int edge, int step) {
    auto free = [&](int c) { return c >= 1 && c <= kScreenColumns && !drawn[c - 1]; };
    auto blank = [&](int c) { return BlankAt(screen, row, c); };
    int grown = edge;
    for (int c = edge; free(c + step) && blank(c + step) && free(c + 2 * step) && !blank(c + 2 * step);) {
        c += 2 * step;
        while (free(c + step) && !blank(c + step)) c += step;
        grown = c;
    }
    return grown;
}

// A glyph in the last column may or may not have wrapped the caller's line, so
// only a line end makes it a line start.
void Follow(CallerLines& caller, const LocalScreen& screen, bool wrapped = false) {
    caller.row = screen.CursorRow();
    caller.column = screen.CursorColumn();
    caller.lineStart = caller.column == 1 && !wrapped;
}

// A line the caller reads goes on a line of its own.
void OpenLine(CallerLines& caller, std::string& out) {
    if (!caller.lineStart) out += kLineEnd;
    caller.lineStart = true;
}

bool OnScreen(int row, int column) { return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns; }

void SetPending(CallerLines& caller, int row, int column, bool drawn) {
    if (!OnScreen(row, column)) return;
    caller.pending[static_cast<size_t>(row)].set(static_cast<size_t>(column - 1), drawn);
    caller.anyPending = caller.anyPending || drawn;
}

void ClearPending(CallerLines& caller) {
    for (auto& row : caller.pending) row.reset();
    caller.anyPending = false;
}

// After the lines, the caller's cursor stays in step with a local cursor that waits
// just after the last one, or one blank after it (a prompt, a field), so that typing
// there echoes in place; otherwise the line is ended.
void EndLines(Door& door, std::string& out, int lastRow, int lastColumn) {
    CallerLines& caller = door.callerLines;
    const int row = door.screen.CursorRow();
    const int column = door.screen.CursorColumn();
    const bool inStep = row == lastRow && (column == lastColumn + 1 ||
                                           (column == lastColumn + 2 && BlankAt(door.video, row, column - 1)));
    if (inStep) {
        out += std::string(static_cast<size_t>(column - lastColumn - 1), ' ');
        Follow(caller, door.screen);
        return;
    }
    caller.lineStart = false;
    OpenLine(caller, out);
    caller.row = 0;
}

void FlushInto(Door& door, std::string& out) {
    CallerLines& caller = door.callerLines;
    if (!caller.anyPending) return;
    int lastRow = 0;
    int lastColumn = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
        const auto& drawn = caller.pending[static_cast<size_t>(row)];
        if (drawn.none()) continue;
        Span s = DrawnText(door.video, drawn, row);
        if (s.first > s.last) continue;
        s.first = Grow(door.video, drawn, row, s.first, -1);
        s.last = Grow(door.video, drawn, row, s.last, 1);
        OpenLine(caller, out);
        out += AsciiRowText(door.video, row, s.first, s.last);
        caller.lineStart = false;
        lastRow = row;
        lastColumn = s.last;
    }
    ClearPending(caller);
    if (lastRow != 0) EndLines(door, out, lastRow, lastColumn);
}

// The local screen scrolled a line up under cells not yet sent.
void ScrollPending(CallerLines& caller) {
    std::rotate(caller.pending.begin() + 1, caller.pending.begin() + 2, caller.pending.end());
    caller.pending.back().reset();
    caller.row = std::max(caller.row - 1, 0);
}

bool InStep(const CallerLines& caller, int row, int column) {
    if (caller.anyPending) return false;
    return (caller.row == row && caller.column == column) || (caller.lineStart && column == 1);
}

// A glyph of a text, already shown locally from (row, column).
void TakeGlyph(Door& door, std::string& out, uint8_t b, int row, int column, bool inStep) {
    CallerLines& caller = door.callerLines;
    if (b == kBell) {  // the local screen shows it as a glyph; the caller's terminal rings
        out += kBell;
        if (inStep) Follow(caller, door.screen);
        return;
    }
    if (inStep) {
        out += AsciiGlyph(b);
        Follow(caller, door.screen, door.screen.CursorRow() != row);
        return;
    }
    SetPending(caller, row, column, true);
    // A glyph in the bottom right corner wrapped and scrolled the screen.
    if (door.screen.CursorRow() == row && door.screen.CursorColumn() < column) ScrollPending(caller);
}

// CR, LF, BS and TAB move the caller's cursor as the local one; a form feed was sent
// before it was shown, and ^V and ^Y with AVATAR off are dropped, as on the local screen.
void TakeControl(Door& door, std::string& out, uint8_t b, int row, bool inStep) {
    CallerLines& caller = door.callerLines;
    if (b != '\r' && b != '\n' && b != '\b' && b != '\t') return;
    if (inStep) {
        out += static_cast<char>(b);
        Follow(caller, door.screen);
    } else if (b == '\n' && door.screen.CursorRow() == row) {
        ScrollPending(caller);
    }
}

// One token of a text, already shown locally from (row, column). Sequences, music and
// AVATAR commands are the local screen's alone.
void TakeToken(Door& door, std::string& out, const StreamToken& token, int row, int column, bool inStep) {
    if (token.kind == TokenKind::Text) return TakeGlyph(door, out, token.bytes[0], row, column, inStep);
    if (token.kind == TokenKind::Control) TakeControl(door, out, token.byte, row, inStep);
}

bool IsFormFeed(const StreamToken& token) { return token.kind == TokenKind::Control && token.byte == kFormFeed; }

// The tokens of a text as the local screen reads them, a run of glyphs one glyph at a time
// so that each glyph's cell is known; `take` shows each.
template <typename Take>
void EachToken(LocalScreen& screen, const std::string& text, Take take) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    StreamToken token;
    for (size_t i = 0; i < text.size();) {
        i += screen.ReadToken(bytes + i, text.size() - i, token);
        if (token.kind != TokenKind::Text) {
            take(token);
            continue;
        }
        StreamToken glyph = token;
        glyph.length = 1;
        for (size_t g = 0; g < token.length; ++g) {
            glyph.bytes = token.bytes + g;
            take(glyph);
        }
    }
}

}  // namespace

bool IsAsciiCaller(const Door& door) { return door.graphicsMode < 1; }

std::string AsciiRowText(const ScreenSurface& screen, int row, int first, int last) {
    std::string text;
    for (int c = std::max(first, 1); c <= std::min(last, kScreenColumns); ++c)
        text += AsciiGlyph(screen.CharacterAt(row, c));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string AsciiScreenText(const ScreenSurface& screen, int lastRow) {
    std::string text;
    std::string blankRows;
    for (int row = 1; row <= lastRow; ++row) {
        const std::string line = AsciiRowText(screen, row);
        if (line.empty()) {
            blankRows += kLineEnd;
            continue;
        }
        text += blankRows + line + kLineEnd;
        blankRows.clear();
    }
    return text;
}

void ShowAndSendAscii(Door& door, const std::string& text) {
    CallerLines& caller = door.callerLines;
    std::string out;
    EachToken(door.screen, text, [&](const StreamToken& token) {
        const int row = door.screen.CursorRow();
        const int column = door.screen.CursorColumn();
        if (IsFormFeed(token)) {
            // Whatever was drawn goes before the screen is cleared.
            FlushInto(door, out);
            out += kFormFeed;
            caller = CallerLines{};
        }
        const bool inStep = InStep(caller, row, column);
        door.screen.ShowToken(token);
        TakeToken(door, out, token, row, column, inStep);
    });
    if (!out.empty()) door.platform.SendText(out);
}

// What the caller is not to read is no news either, if drawn over something that was.
void ShowForConsoleOnly(Door& door, const std::string& text) {
    EachToken(door.screen, text, [&](const StreamToken& token) {
        const int row = door.screen.CursorRow();
        const int column = door.screen.CursorColumn();
        door.screen.ShowToken(token);
        if (token.kind == TokenKind::Text && token.bytes[0] != kBell) SetPending(door.callerLines, row, column, false);
    });
}

void FlushCallerLines(Door& door) {
    if (!IsAsciiCaller(door)) return;
    std::string out;
    FlushInto(door, out);
    if (!out.empty()) door.platform.SendText(out);
}

void MarkForCaller(Door& door, int row, int first, int last) {
    if (!IsAsciiCaller(door)) return;
    for (int c = std::max(first, 1); c <= std::min(last, kScreenColumns); ++c) SetPending(door.callerLines, row, c, true);
}

void StartCallerLine(Door& door) {
    if (!IsAsciiCaller(door)) return;
    std::string out;
    FlushInto(door, out);
    OpenLine(door.callerLines, out);
    door.callerLines.row = 0;
    if (!out.empty()) door.platform.SendText(out);
}

void SayToCaller(Door& door, const std::string& line) {
    if (!IsAsciiCaller(door)) return;
    std::string out;
    FlushInto(door, out);
    OpenLine(door.callerLines, out);
    for (char c : line) out += AsciiGlyph(static_cast<uint8_t>(c));
    out += kLineEnd;
    door.callerLines.row = 0;
    door.platform.SendText(out);
}

void SendScreenAsLines(Door& door, int lastRow) {
    if (!IsAsciiCaller(door)) return;
    CallerLines& caller = door.callerLines;
    std::string out;
    OpenLine(caller, out);
    out += AsciiScreenText(door.video, lastRow);
    ClearPending(caller);
    caller.row = 0;
    const int row = door.screen.CursorRow();
    const int column = door.screen.CursorColumn();
    // The cursor waits after a phrase (a prompt, a field), not inside one: that phrase again.
    const int last = static_cast<int>(AsciiRowText(door.video, row, 1, column - 1).size());
    if (last > 0 && AsciiRowText(door.video, row, column, column + kApart - 1).empty()) {
        out += AsciiRowText(door.video, row, PhraseStart(door.video, row, last), last);
        caller.lineStart = false;
        EndLines(door, out, row, last);
    }
    door.platform.SendText(out);
}

}  // namespace gw
