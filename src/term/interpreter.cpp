#include "term/interpreter.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace gw {

namespace {

// ANSI numbers red as 1 and blue as 4; the PC the other way round.
constexpr std::array<uint8_t, 8> kColourMap{0, 4, 2, 6, 1, 5, 3, 7};

// What each rendition number below 48 does. Reverse (7) is worked out apart; a monochrome
// adapter ignores colours.
using RenditionTable = std::array<RenditionEffect, 48>;

constexpr RenditionTable RenditionsOf(bool monochrome) {
    RenditionTable table{};
    table[0] = {0, 7};
    table[1] = {0xFF, 0x08};
    table[5] = {0xFF, 0x80};
    for (size_t colour = 0; colour < 8 && !monochrome; ++colour) {
        table[30 + colour] = {0xF8, kColourMap[colour]};
        table[40 + colour] = {0x8F, static_cast<uint8_t>(kColourMap[colour] << 4)};
    }
    return table;
}

constexpr RenditionTable kColourRenditions = RenditionsOf(false);
constexpr RenditionTable kMonochromeRenditions = RenditionsOf(true);

constexpr int kReverse = 7;

// A number past the table's end does nothing.
RenditionEffect EffectOf(const RenditionTable& table, int value) {
    return static_cast<unsigned>(value) < table.size() ? table[static_cast<size_t>(value)] : RenditionEffect{};
}

uint8_t Applied(RenditionEffect effect, uint8_t attribute) {
    return static_cast<uint8_t>((attribute & effect.keep) | effect.set);
}

// One effect and then another, as one.
RenditionEffect Then(RenditionEffect first, RenditionEffect second) {
    return {static_cast<uint8_t>(first.keep & second.keep), static_cast<uint8_t>((first.set & second.keep) | second.set)};
}

// A rendition's numbers; none given means 0.
std::span<const int> RenditionNumbers(const int* parameters, int parameterCount) {
    static constexpr int kZero = 0;
    if (parameterCount == 0) return {&kZero, 1};
    return {parameters, static_cast<size_t>(parameterCount)};
}

uint8_t Rendition(const RenditionTable& table, uint8_t attribute, int value) {
    if (value == kReverse)  // the 3-bit colours swap, bright and blink stay
        return static_cast<uint8_t>((attribute & 0x88) | ((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07));
    return Applied(EffectOf(table, value), attribute);
}

}  // namespace

void LocalScreen::ResetLocalScreen(bool monochrome, bool avatarEnabled) {
    monochrome_ = monochrome;
    remembered_.fill(RememberedSequence{});
    attribute_ = 7;
    tokenizer_.Reset(avatarEnabled);
    insertMode_ = false;
    SetWindow(1, 1, kScreenColumns, 23);
}

// A window that does not fit the screen leaves the whole screen as the window.
void LocalScreen::SetWindow(int left, int top, int right, int bottom) {
    left_ = 1;
    top_ = 1;
    right_ = kScreenColumns;
    bottom_ = kScreenRows;
    if (left >= 1 && top >= 1 && left <= right && top <= bottom && right <= kScreenColumns &&
        bottom <= kScreenRows) {
        left_ = left;
        top_ = top;
        right_ = right;
        bottom_ = bottom;
    }
    row_ = savedRow_ = top_;
    column_ = savedColumn_ = left_;
    for (int number = 0; number < static_cast<int>(placeRows_.size()); ++number) {
        const int counted = std::max(number, 1);  // 0 and a number not given both mean 1
        placeRows_[static_cast<size_t>(number)] = static_cast<uint8_t>(ClampRow(counted + top_ - 1));
        placeColumns_[static_cast<size_t>(number)] = static_cast<uint8_t>(ClampColumn(counted + left_ - 1));
    }
}

void LocalScreen::InterpretText(std::string_view text) {
    Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void LocalScreen::InterpretByte(uint8_t b) { Feed(&b, 1); }

void LocalScreen::ShowToken(const StreamToken& token) {
    cells_ = surface_.CellArray();
    Apply(token);
}

void LocalScreen::SetCursor(int row, int column) { MoveTo(row, column); }

// ---- Feeding ----

struct LocalScreen::CommonTokens {
    LocalScreen& screen;
    void Text(const uint8_t* glyphs, size_t count) { screen.ShowText(glyphs, count); }
    bool Recall(uint64_t key) { return screen.RecallSequence(key); }
    void Sequence(uint8_t final, const int* parameters, int parameterCount, uint64_t key) {
        screen.Sequence(final, parameters, parameterCount);
        if (key != 0) screen.RememberSequence(key, final, parameters, parameterCount);
    }
    void Control(uint8_t b) { screen.Control(b); }
    void Avatar(const StreamToken& token) { screen.Avatar(token); }
};

// The common tokens go straight to the screen; the others, one at a time, as tokens.
void LocalScreen::Feed(const uint8_t* bytes, size_t count) {
    if (patternDepth_ > 0) return FeedPattern(bytes, count);
    cells_ = surface_.CellArray();
    CommonTokens common{*this};
    StreamToken token;
    size_t i = 0;
    while (i < count) {
        i += tokenizer_.ReadCommon(bytes + i, count - i, common);
        if (i == count) break;
        i += tokenizer_.Next(bytes + i, count - i, token);
        Apply(token);
    }
}

// A token's bytes are paid for before it acts, as it may play a pattern of its own
// from what is left; the tokenizer is never shown more bytes than the work left.
void LocalScreen::FeedPattern(const uint8_t* bytes, size_t count) {
    StreamToken token;
    size_t i = 0;
    while (i < count && patternWorkLeft_ > 0) {
        const size_t allowed = std::min(count - i, static_cast<size_t>(patternWorkLeft_));
        const size_t taken = tokenizer_.Next(bytes + i, allowed, token);
        patternWorkLeft_ -= static_cast<long>(taken);
        i += taken;
        Apply(token);
    }
}

// Text and sequences first: a branch each is foreseen better than one jump through a table.
[[gnu::always_inline]] inline void LocalScreen::Apply(const StreamToken& token) {
    if (token.kind == TokenKind::Text) return ShowText(token.bytes, token.length);
    if (token.kind == TokenKind::Sequence) return Sequence(token.byte, token.parameters, token.parameterCount);
    switch (token.kind) {
        case TokenKind::None: break;
        case TokenKind::Text: ShowText(token.bytes, token.length); break;
        case TokenKind::Control: Control(token.byte); break;
        case TokenKind::Sequence: Sequence(token.byte, token.parameters, token.parameterCount); break;
        case TokenKind::Music: break;     // never played
        case TokenKind::CutShort: break;  // dropped; the byte that ended it comes next
        case TokenKind::Avatar: Avatar(token); break;
    }
}

// Insert mode pushes the row for every glyph, so it goes a glyph at a time.
[[gnu::always_inline]] inline void LocalScreen::ShowText(const uint8_t* glyphs, size_t count) {
    if (!insertMode_) return ShowGlyphRun(glyphs, count);
    for (size_t i = 0; i < count; ++i) ShowGlyph(glyphs[i]);
}

// A row segment at a time: as many as fit before the right edge, then the wrap there.
[[gnu::always_inline]] inline void LocalScreen::ShowGlyphRun(const uint8_t* glyphs, size_t count) {
    if (cells_ != nullptr && count < static_cast<size_t>(right_ - column_ + 1)) {  // no wrap: the common case
        StoreCells(CellAtCursor(), glyphs, static_cast<int>(count), attribute_);
        column_ += static_cast<int>(count);
        return;
    }
    while (count > 0) {
        const int segment = SegmentAtCursor(count);
        if (cells_ != nullptr) StoreCells(CellAtCursor(), glyphs, segment, attribute_);
        else surface_.WriteRun(row_, column_, glyphs, segment, attribute_);
        glyphs += segment;
        count -= static_cast<size_t>(segment);
        AdvanceBy(segment);
    }
}

void LocalScreen::ShowRepeated(uint8_t character, size_t count) {
    while (count > 0) {
        const int segment = SegmentAtCursor(count);
        if (cells_ != nullptr) FillCells(CellAtCursor(), character, segment, attribute_);
        else surface_.FillRun(row_, column_, character, segment, attribute_);
        count -= static_cast<size_t>(segment);
        AdvanceBy(segment);
    }
}

int LocalScreen::SegmentAtCursor(size_t count) const {
    return static_cast<int>(std::min(count, static_cast<size_t>(right_ - column_ + 1)));
}

// ---- Controls ----

// CR and LF, the two of every line, are told apart first and on their own: the compiler
// would otherwise fold them with the rest into one jump through a table.
[[gnu::always_inline]] inline void LocalScreen::Control(uint8_t b) {
    if (b == 13) return CarriageReturn();
    if (b == 10) return LineFeed();
    OtherControl(b);
}

// ^V and ^Y come here only with AVATAR off, and are dropped.
void LocalScreen::OtherControl(uint8_t b) {
    if (b == 12) return FormFeed();
    if (b == 8) return Backspace();
    if (b == 9) return Tab();
}

// FF: cyan on black, the window blank, the cursor home.
void LocalScreen::FormFeed() {
    attribute_ = 3;
    BlankWindow();
    MoveTo(top_, left_);
}

// CR: back to the window's left edge.
inline void LocalScreen::CarriageReturn() { column_ = left_; }

// LF: down one row, scrolling the window up at its bottom; the column stays.
void LocalScreen::LineFeed() {
    if (row_ < bottom_) {
        ++row_;
        return;
    }
    surface_.ScrollRect(0, top_, left_, bottom_, right_, 1, attribute_);
}

// BS: back one column and blank that cell; nothing at the left edge.
void LocalScreen::Backspace() {
    if (column_ <= left_) return;
    --column_;
    BlankCells(row_, column_, column_);
}

// TAB: on to the next multiple of 8 (from column 1 that is column 8).
void LocalScreen::Tab() { column_ = std::min((column_ / 8) * 8 + 8, right_); }

// A glyph; insert mode first pushes the row's rest right.
void LocalScreen::ShowGlyph(uint8_t b) {
    if (insertMode_) {
        for (int c = right_; c > column_; --c)
            surface_.PutCell(row_, c, surface_.CharacterAt(row_, c - 1), surface_.AttributeAt(row_, c - 1));
    }
    PutCharacter(b);
}

// ---- ANSI sequences ----

// Counts: 0 and a missing number both mean 1.
[[gnu::always_inline]] inline void LocalScreen::Sequence(uint8_t final, const int* parameters, int parameterCount) {
    if (final == 'H') return CursorPosition(parameters);
    if (final == 'm') return SelectGraphicRendition(parameters, parameterCount);
    const int first = parameters[0] == 0 ? 1 : parameters[0];
    switch (final) {
        case 'H': case 'f': CursorPosition(parameters); break;
        case 'A': MoveTo(row_ - first, column_); break;     // up, not past the top
        case 'B': MoveTo(row_ + first, column_); break;     // down, not past the bottom
        case 'C': MoveTo(row_, column_ + first); break;     // right, not past the edge
        case 'D': MoveTo(row_, column_ - first); break;     // left, not past the edge
        case 's': SavePosition(); break;
        case 'u': RestorePosition(); break;
        case 'J': EraseDisplay(); break;
        case 'K': EraseLine(); break;
        case 'm': SelectGraphicRendition(parameters, parameterCount); break;
        default: break;  // 'n', a status request: nobody is answered
    }
}

// ESC [ row ; column H (or f): to a place counted from the window's corner.
[[gnu::always_inline]] inline void LocalScreen::CursorPosition(const int* parameters) {
    const int last = static_cast<int>(placeRows_.size()) - 1;
    row_ = placeRows_[static_cast<size_t>(std::min(parameters[0], last))];
    column_ = placeColumns_[static_cast<size_t>(std::min(parameters[1], last))];
}

// ESC [ s: remember the cursor.
void LocalScreen::SavePosition() {
    savedRow_ = row_;
    savedColumn_ = column_;
}

// ESC [ u: back to the remembered cursor.
void LocalScreen::RestorePosition() {
    row_ = savedRow_;
    column_ = savedColumn_;
}

// ESC [ J (any parameter): blank the window and home the cursor.
void LocalScreen::EraseDisplay() {
    BlankWindow();
    MoveTo(top_, left_);
}

// ESC [ K: blank from the cursor to the right edge; the cursor stays.
void LocalScreen::EraseLine() { BlankCells(row_, column_, right_); }

// ESC [ ... m: colours and attributes, each stored number in turn; none means 0.
// The attribute is worked on in a register and stored once.
void LocalScreen::SelectGraphicRendition(const int* parameters, int parameterCount) {
    const RenditionTable& table = monochrome_ ? kMonochromeRenditions : kColourRenditions;
    uint8_t attribute = attribute_;
    for (const int value : RenditionNumbers(parameters, parameterCount)) attribute = Rendition(table, attribute, value);
    attribute_ = attribute;
}

// ---- Short sequences by their bytes ----

[[gnu::always_inline]] inline bool LocalScreen::RecallSequence(uint64_t key) {
    const RememberedSequence& remembered = remembered_[RememberedSlot(key)];
    if (remembered.key != key) return false;
    if (remembered.final == 'm') {
        attribute_ = Applied(remembered.effect, attribute_);
        return true;
    }
    const int numbers[2] = {remembered.numbers[0], remembered.numbers[1]};
    Sequence(remembered.final, numbers, 2);  // none but a rendition reads past the second
    return true;
}

// A rendition's numbers fold into one effect, except reverse, which swaps bits: a rendition
// that reverses is not remembered.
void LocalScreen::RememberSequence(uint64_t key, uint8_t final, const int* parameters, int parameterCount) {
    RememberedSequence remembered;
    remembered.key = key;
    remembered.final = final;
    if (final == 'm') {
        const RenditionTable& table = monochrome_ ? kMonochromeRenditions : kColourRenditions;
        RenditionEffect folded;
        for (const int value : RenditionNumbers(parameters, parameterCount)) {
            if (value == kReverse) return;
            folded = Then(folded, EffectOf(table, value));
        }
        remembered.effect = folded;
    } else {
        remembered.numbers[0] = static_cast<int16_t>(parameters[0]);
        remembered.numbers[1] = static_cast<int16_t>(parameters[1]);
    }
    remembered_[RememberedSlot(key)] = remembered;
}

// ---- AVATAR commands ----

void LocalScreen::Avatar(const StreamToken& token) {
    if (EndsInsertMode(token.command)) insertMode_ = false;
    const uint8_t* a = token.bytes;
    switch (token.command) {
        case AvatarCommand::SetAttribute: attribute_ = a[0]; break;
        case AvatarCommand::BlinkOn: attribute_ |= 0x80; break;
        case AvatarCommand::Up: MoveTo(row_ - 1, column_); break;
        case AvatarCommand::Down: MoveTo(row_ + 1, column_); break;
        case AvatarCommand::Left: MoveTo(row_, column_ - 1); break;
        case AvatarCommand::Right: MoveTo(row_, column_ + 1); break;
        case AvatarCommand::ClearToEndOfLine: BlankCells(row_, column_, right_); break;
        case AvatarCommand::GoTo: MoveTo(a[0], a[1]); break;  // a screen position, kept inside the window
        case AvatarCommand::InsertModeOn: insertMode_ = true; break;
        case AvatarCommand::ScrollAreaUp: ScrollArea(0, a); break;
        case AvatarCommand::ScrollAreaDown: ScrollArea(1, a); break;
        case AvatarCommand::ClearArea: ClearArea(a); break;
        case AvatarCommand::FillArea: FillArea(a); break;
        case AvatarCommand::DeleteCharacter: DeleteCharacter(); break;
        case AvatarCommand::RepeatPattern: {
            // Played from a copy, as a pattern inside it brings in a pattern of its own.
            Pattern pattern;
            std::copy_n(a, token.length, pattern.begin());
            PlayPattern(pattern.data(), token.length, token.count);
            break;
        }
        case AvatarCommand::RepeatCharacter: RepeatCharacter(a[0], a[1]); break;
        case AvatarCommand::Unknown: break;  // its byte is read again as text
    }
}

// ^V ^J / ^V ^K lines top left bottom right: scroll that rectangle; 0 lines blanks it.
void LocalScreen::ScrollArea(int direction, const uint8_t* arguments) {
    const int top = ClampRow(arguments[1]);
    const int left = ClampColumn(arguments[2]);
    const int bottom = ClampRow(arguments[3]);
    const int right = ClampColumn(arguments[4]);
    if (arguments[0] == 0) return BlankRect(top, left, bottom, right);
    surface_.ScrollRect(direction, top, left, bottom, right, arguments[0], attribute_);
}

// ^V ^L attribute lines columns: blank from the cursor down and right (current attribute).
void LocalScreen::ClearArea(const uint8_t* arguments) {
    BlankRect(row_, column_, ClampRow(row_ + arguments[1]), ClampColumn(column_ + arguments[2]));
}

// ^V ^M attribute character lines columns: fill from the cursor down and right.
void LocalScreen::FillArea(const uint8_t* arguments) {
    const int bottom = ClampRow(row_ + arguments[2]);
    const int right = ClampColumn(column_ + arguments[3]);
    for (int r = row_; r <= bottom; ++r) surface_.FillRun(r, column_, arguments[1], right - column_ + 1, arguments[0]);
}

// ^V ^N: the rest of the row moves one left; a blank comes in at the right edge.
void LocalScreen::DeleteCharacter() {
    for (int c = column_; c < right_; ++c)
        surface_.PutCell(row_, c, surface_.CharacterAt(row_, c + 1), surface_.AttributeAt(row_, c + 1));
    BlankCells(row_, right_, right_);
}

// ^Y c n: c written n times, wrapping like printed text; insert mode does not apply.
void LocalScreen::RepeatCharacter(uint8_t character, size_t count) {
    if (patternDepth_ > 0) {
        count = std::min(count, static_cast<size_t>(std::max(patternWorkLeft_, 0L)));
        patternWorkLeft_ -= static_cast<long>(count);
    }
    ShowRepeated(character, count);
}

// Feeds the pattern back through the interpreter, within the work and depth limits.
void LocalScreen::PlayPattern(const uint8_t* pattern, size_t length, int count) {
    if (patternDepth_ == 0) patternWorkLeft_ = kPatternWorkLimit;
    else if (patternDepth_ >= kPatternDepthLimit) return;
    const auto isGlyph = [](uint8_t b) { return StreamTokenizer::kGlyphs[b]; };
    if (std::all_of(pattern, pattern + length, isGlyph)) return PlayGlyphPattern(pattern, length, count);
    ++patternDepth_;
    for (int i = 0; i < count && patternWorkLeft_ > 0; ++i) PlayPatternOnce(pattern, length);
    --patternDepth_;
}

// Each inner repeat group plays as its bytes that many times, the rest as it stands.
void LocalScreen::PlayPatternOnce(const uint8_t* pattern, size_t length) {
    size_t plainFrom = 0;
    size_t i = 0;
    while (i < length) {
        if (!InnerRepeatAt(pattern, length, i)) {
            ++i;
            continue;
        }
        Feed(pattern + plainFrom, i - plainFrom);
        const size_t groupLength = pattern[i + 2];
        const int repeats = pattern[i + 3 + groupLength];
        for (int j = 0; j < repeats && patternWorkLeft_ > 0; ++j) Feed(pattern + i + 3, groupLength);
        i += 4 + groupLength;
        plainFrom = i;
    }
    Feed(pattern + plainFrom, length - plainFrom);
}

// Glyphs alone leave the tokenizer where it stands, so their repeats are shown as runs of
// whole repeats, as many as the work allows: the same glyphs a repeat at a time would show.
void LocalScreen::PlayGlyphPattern(const uint8_t* pattern, size_t length, int count) {
    if (length == 0) return;
    size_t left = std::min(length * static_cast<size_t>(count), static_cast<size_t>(std::max(patternWorkLeft_, 0L)));
    patternWorkLeft_ -= static_cast<long>(left);
    std::array<uint8_t, 2 * StreamTokenizer::kArgumentLimit> repeats;
    const size_t copies = std::min(repeats.size() / length, (left + length - 1) / length);  // no more than are shown
    for (size_t i = 0; i < copies; ++i) std::memcpy(repeats.data() + i * length, pattern, length);
    while (left > 0) {
        const size_t run = std::min(left, copies * length);
        ShowText(repeats.data(), run);
        left -= run;
    }
}

// ---- Effects on the window ----

void LocalScreen::PutCharacter(uint8_t character) {
    surface_.PutCell(row_, column_, character, attribute_);
    AdvanceBy(1);
}

// Past the right edge a printed character wraps to the next row, scrolling at the bottom.
void LocalScreen::AdvanceBy(int columns) {
    column_ += columns;
    if (column_ <= right_) return;
    column_ = left_;
    LineFeed();
}

void LocalScreen::BlankWindow() { BlankRect(top_, left_, bottom_, right_); }

// Scrolling by the rectangle's whole height blanks it, however tall the text area is.
void LocalScreen::BlankRect(int top, int left, int bottom, int right) {
    if (top > bottom || left > right) return;
    surface_.ScrollRect(0, top, left, bottom, right, bottom - top + 1, attribute_);
}

void LocalScreen::BlankCells(int row, int from, int to) {
    if (from <= to) surface_.FillRun(row, from, ' ', to - from + 1, attribute_);
}

void LocalScreen::MoveTo(int row, int column) {
    row_ = ClampRow(row);
    column_ = ClampColumn(column);
}

int LocalScreen::ClampRow(int row) const { return std::min(std::max(row, top_), bottom_); }
int LocalScreen::ClampColumn(int column) const { return std::min(std::max(column, left_), right_); }

}  // namespace gw
