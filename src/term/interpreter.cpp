#include "term/interpreter.h"

#include <algorithm>

namespace gw {

namespace {

// ANSI numbers red as 1 and blue as 4; the PC the other way round.
constexpr std::array<uint8_t, 8> kColourMap{0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kAvatarLead = 22;     // ^V
constexpr uint8_t kRepeatCharacter = 25;  // ^Y, and after ^V the repeat-pattern command
constexpr uint8_t kMusicEnd = 14;       // ^N
constexpr uint8_t kEscape = 27;
constexpr int kSequenceNumberLimit = 199;
constexpr size_t kStoredParameters = 10;

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// True for the bytes an idle parser shows as glyphs; the others it acts on.
constexpr std::array<bool, 256> kPlainGlyphs = [] {
    std::array<bool, 256> glyphs{};
    glyphs.fill(true);
    for (uint8_t control : {kAvatarLead, kRepeatCharacter, uint8_t{12}, kEscape, uint8_t{13}, uint8_t{10},
                            uint8_t{8}, uint8_t{9}})
        glyphs[control] = false;
    return glyphs;
}();

// A ^V ^Y group inside a pattern that is complete: length, its bytes and a count all there.
bool InnerRepeatAt(const uint8_t* pattern, size_t length, size_t i) {
    if (i + 2 >= length) return false;
    if (pattern[i] != kAvatarLead || pattern[i + 1] != kRepeatCharacter) return false;
    return i + 3 + pattern[i + 2] < length;
}

}  // namespace

const std::array<LocalScreen::AvatarEntry, 26> LocalScreen::kAvatarCommands = [] {
    std::array<AvatarEntry, 26> table{};
    table[1] = {true, AvatarCommand::SetAttribute, 1, false};
    table[2] = {true, AvatarCommand::BlinkOn, 0, false};
    table[3] = {true, AvatarCommand::Up, 0, false};
    table[4] = {true, AvatarCommand::Down, 0, false};
    table[5] = {true, AvatarCommand::Left, 0, false};
    table[6] = {true, AvatarCommand::Right, 0, false};
    table[7] = {true, AvatarCommand::ClearToEndOfLine, 0, false};
    table[8] = {true, AvatarCommand::GoTo, 2, false};
    table[9] = {true, AvatarCommand::InsertModeOn, 0, true};
    table[10] = {true, AvatarCommand::ScrollAreaUp, 5, false};
    table[11] = {true, AvatarCommand::ScrollAreaDown, 5, false};
    table[12] = {true, AvatarCommand::ClearArea, 3, false};
    table[13] = {true, AvatarCommand::FillArea, 4, false};
    table[14] = {true, AvatarCommand::DeleteCharacter, 0, false};
    table[25] = {true, AvatarCommand::PatternLength, 1, true};
    return table;
}();

void LocalScreen::ResetLocalScreen(bool monochrome, bool avatarEnabled) {
    monochrome_ = monochrome;
    avatarEnabled_ = avatarEnabled;
    attribute_ = 7;
    state_ = ParserState::Idle;
    musicText_.clear();
    argumentCount_ = 0;
    patternLength_ = 0;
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
}

void LocalScreen::InterpretText(std::string_view text) {
    Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void LocalScreen::SetCursor(int row, int column) { MoveTo(row, column); }

void LocalScreen::InterpretByte(uint8_t b) {
    switch (state_) {
        case ParserState::Idle: PlainByte(b); break;
        case ParserState::AfterEscape: AfterEscapeByte(b); break;
        case ParserState::Sequence: SequenceByte(b); break;
        case ParserState::MusicStart: MusicStartByte(b); break;
        case ParserState::Music: MusicByte(b); break;
        case ParserState::AvatarCommand: AvatarCommandByte(b); break;
        case ParserState::AvatarArguments: AvatarArgumentByte(b); break;
    }
}

// ---- Feeding ----

void LocalScreen::Feed(const uint8_t* bytes, size_t count) {
    if (patternDepth_ > 0) return FeedPattern(bytes, count);
    size_t i = 0;
    while (i < count) i += Step(bytes + i, count - i);
}

// A byte's cost is taken before it runs, as it may play a pattern of its own
// from what is left; a run plays none, so its cost is the same taken after.
void LocalScreen::FeedPattern(const uint8_t* bytes, size_t count) {
    size_t i = 0;
    while (i < count && patternWorkLeft_ > 0) {
        const size_t allowed = std::min(count - i, static_cast<size_t>(patternWorkLeft_));
        --patternWorkLeft_;
        const size_t taken = Step(bytes + i, allowed);
        patternWorkLeft_ -= static_cast<long>(taken - 1);
        i += taken;
    }
}

// A run of glyphs, a whole sequence or the rest of one, or else one byte; how many were taken.
size_t LocalScreen::Step(const uint8_t* bytes, size_t count) {
    switch (state_) {
        case ParserState::Idle: return IdleStep(bytes, count);
        case ParserState::Sequence: return SequenceStep(bytes, count);
        default: break;
    }
    InterpretByte(bytes[0]);
    return 1;
}

size_t LocalScreen::IdleStep(const uint8_t* bytes, size_t count) {
    const size_t run = GlyphRunAt(bytes, count);
    if (run > 0) {
        ShowGlyphRun(bytes, run);
        return run;
    }
    PlainByte(bytes[0]);
    if (state_ != ParserState::AfterEscape || count < 2) return 1;
    AfterEscapeByte(bytes[1]);
    return 2 + (state_ == ParserState::Sequence ? SequenceStep(bytes + 2, count - 2) : 0);
}

// Digits and separators up to the byte that ends them, that byte included.
size_t LocalScreen::SequenceStep(const uint8_t* bytes, size_t count) {
    size_t run = 0;
    for (; run < count; ++run) {
        const uint8_t b = bytes[run];
        if (b == ';') StoreParameter();
        else if (!IsDigit(b) || !AddDigit(b)) break;
    }
    if (run < count) SequenceByte(bytes[run++]);
    return run;
}

// Insert mode pushes the row for every glyph, so it takes the byte-by-byte road.
size_t LocalScreen::GlyphRunAt(const uint8_t* bytes, size_t count) const {
    if (insertMode_) return 0;
    size_t run = 0;
    while (run < count && kPlainGlyphs[bytes[run]]) ++run;
    return run;
}

// A row segment at a time: as many as fit before the right edge, then the wrap there.
void LocalScreen::ShowGlyphRun(const uint8_t* glyphs, size_t count) {
    while (count > 0) {
        const int segment = SegmentAtCursor(count);
        surface_.WriteRun(row_, column_, glyphs, segment, attribute_);
        glyphs += segment;
        count -= static_cast<size_t>(segment);
        AdvanceBy(segment);
    }
}

void LocalScreen::ShowRepeated(uint8_t character, size_t count) {
    while (count > 0) {
        const int segment = SegmentAtCursor(count);
        surface_.FillRun(row_, column_, character, segment, attribute_);
        count -= static_cast<size_t>(segment);
        AdvanceBy(segment);
    }
}

int LocalScreen::SegmentAtCursor(size_t count) const {
    return static_cast<int>(std::min(count, static_cast<size_t>(right_ - column_ + 1)));
}

// ---- Parser states ----

void LocalScreen::PlainByte(uint8_t b) {
    switch (b) {
        case kAvatarLead: AvatarIntroducer(); break;
        case kRepeatCharacter: RepeatCharacterIntroducer(); break;
        case 12: FormFeed(); break;
        case kEscape: Escape(); break;
        case 13: CarriageReturn(); break;
        case 10: LineFeed(); break;
        case 8: Backspace(); break;
        case 9: Tab(); break;
        default: ShowGlyph(b); break;
    }
}

// Only ESC "[" opens a sequence; any other byte drops the ESC and shows itself.
void LocalScreen::AfterEscapeByte(uint8_t b) {
    if (b != '[') {
        state_ = ParserState::Idle;
        PlainByte(b);
        return;
    }
    state_ = ParserState::Sequence;
    parameters_.fill(1);
    parameterCount_ = 0;
    number_ = 0;
    digitSeen_ = false;
}

void LocalScreen::SequenceByte(uint8_t b) {
    if (IsDigit(b)) return SequenceDigit(b);
    if (b == ';') return StoreParameter();
    if (b == 'M') return MusicIntroducer();
    state_ = ParserState::Idle;
    switch (b) {
        case 'H': case 'f': CursorPosition(); break;
        case 'A': CursorUp(); break;
        case 'B': CursorDown(); break;
        case 'C': CursorForward(); break;
        case 'D': CursorBack(); break;
        case 's': SavePosition(); break;
        case 'u': RestorePosition(); break;
        case 'J': EraseDisplay(); break;
        case 'K': EraseLine(); break;
        case 'm': SelectGraphicRendition(); break;
        case 'n': DeviceStatusReport(); break;
        default: PlainByte(b); break;  // unsupported final: shown as text
    }
}

// Only "F" starts the music text; anything else ends the sequence and shows itself.
void LocalScreen::MusicStartByte(uint8_t b) {
    if (b != 'F') {
        state_ = ParserState::Idle;
        PlainByte(b);
        return;
    }
    musicText_.clear();
    state_ = ParserState::Music;
}

// Music is collected (up to the cap) and thrown away at ^N or ESC; nothing is played.
void LocalScreen::MusicByte(uint8_t b) {
    if (b == kMusicEnd || b == kEscape) {
        musicText_.clear();
        state_ = ParserState::Idle;
        if (b == kEscape) PlainByte(b);
        return;
    }
    if (musicText_.size() < kMusicTextLimit) musicText_.push_back(static_cast<char>(b));
}

// The byte after ^V names the command; one not in the table is shown as a glyph.
void LocalScreen::AvatarCommandByte(uint8_t b) {
    static const AvatarEntry kNone{};
    const AvatarEntry& entry = b < kAvatarCommands.size() ? kAvatarCommands[b] : kNone;
    if (!entry.keepsInsertMode) insertMode_ = false;
    state_ = ParserState::Idle;
    if (!entry.known) return PlainByte(b);
    if (entry.arguments == 0) return RunAvatarCommand(entry.command);
    CollectArguments(entry.command, static_cast<size_t>(entry.arguments));
}

void LocalScreen::AvatarArgumentByte(uint8_t b) {
    arguments_[argumentCount_++] = b;
    if (argumentCount_ < argumentsWanted_) return;
    state_ = ParserState::Idle;
    RunAvatarCommand(command_);
}

// ---- Plain bytes ----

// ^V: an AVATAR command follows (dropped when AVATAR is off).
void LocalScreen::AvatarIntroducer() {
    if (!avatarEnabled_) return;
    argumentCount_ = 0;
    state_ = ParserState::AvatarCommand;
}

// ^Y: a character and a count follow (dropped when AVATAR is off).
void LocalScreen::RepeatCharacterIntroducer() {
    if (avatarEnabled_) CollectArguments(AvatarCommand::RepeatCharacter, 2);
}

// FF: cyan on black, the window blank, the cursor home.
void LocalScreen::FormFeed() {
    attribute_ = 3;
    BlankWindow();
    MoveTo(top_, left_);
}

// ESC: a sequence may follow.
void LocalScreen::Escape() { state_ = ParserState::AfterEscape; }

// CR: back to the window's left edge.
void LocalScreen::CarriageReturn() { column_ = left_; }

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

// Any other byte is its code page 437 glyph; insert mode first pushes the row's rest right.
void LocalScreen::ShowGlyph(uint8_t b) {
    if (insertMode_) {
        for (int c = right_; c > column_; --c)
            surface_.PutCell(row_, c, surface_.CharacterAt(row_, c - 1), surface_.AttributeAt(row_, c - 1));
    }
    PutCharacter(b);
}

// ---- ANSI sequences ----

// A number read is kept in the next slot (at most 10); later numbers run together unused.
void LocalScreen::StoreParameter() {
    if (parameterCount_ >= static_cast<int>(kStoredParameters) || !digitSeen_) return;
    parameters_[static_cast<size_t>(parameterCount_++)] = number_;
    number_ = 0;
    digitSeen_ = false;
}

// The first slot as a count: 0 and a missing number both mean 1.
int LocalScreen::FirstCount() const { return parameters_[0] == 0 ? 1 : parameters_[0]; }

// A digit adds to the number; one more past 198 ends the sequence and shows itself.
void LocalScreen::SequenceDigit(uint8_t b) {
    if (AddDigit(b)) return;
    state_ = ParserState::Idle;
    PlainByte(b);
}

bool LocalScreen::AddDigit(uint8_t b) {
    if (number_ >= kSequenceNumberLimit) return false;
    number_ = number_ * 10 + (b - '0');
    digitSeen_ = true;
    return true;
}

// ESC [ row ; column H (or f): to a place counted from the window's corner.
void LocalScreen::CursorPosition() {
    StoreParameter();
    const int column = parameters_[1] == 0 ? 1 : parameters_[1];
    MoveTo(FirstCount() + top_ - 1, column + left_ - 1);
}

// ESC [ n A: up n rows, not past the top.
void LocalScreen::CursorUp() {
    StoreParameter();
    MoveTo(row_ - FirstCount(), column_);
}

// ESC [ n B: down n rows, not past the bottom.
void LocalScreen::CursorDown() {
    StoreParameter();
    MoveTo(row_ + FirstCount(), column_);
}

// ESC [ n C: right n columns, not past the right edge.
void LocalScreen::CursorForward() {
    StoreParameter();
    MoveTo(row_, column_ + FirstCount());
}

// ESC [ n D: left n columns, not past the left edge.
void LocalScreen::CursorBack() {
    StoreParameter();
    MoveTo(row_, column_ - FirstCount());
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
void LocalScreen::SelectGraphicRendition() {
    StoreParameter();
    if (parameterCount_ == 0) {
        parameters_[0] = 0;
        parameterCount_ = 1;
    }
    for (int i = 0; i < parameterCount_; ++i) ApplyRendition(parameters_[static_cast<size_t>(i)]);
}

void LocalScreen::ApplyRendition(int value) {
    if (value == 0) attribute_ = 7;
    else if (value == 1) attribute_ |= 0x08;
    else if (value == 5) attribute_ |= 0x80;
    else if (value == 7)  // reverse: the 3-bit colours swap, bright and blink stay
        attribute_ = static_cast<uint8_t>((attribute_ & 0x88) | ((attribute_ & 0x07) << 4) | ((attribute_ >> 4) & 0x07));
    else if (value >= 30 && value <= 37 && !monochrome_)
        attribute_ = static_cast<uint8_t>((attribute_ & 0xF8) | kColourMap[static_cast<size_t>(value - 30)]);
    else if (value >= 40 && value <= 47 && !monochrome_)
        attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | (kColourMap[static_cast<size_t>(value - 40)] << 4));
}

// ESC [ n: a status request; nobody is answered.
void LocalScreen::DeviceStatusReport() {}

// ESC [ M: music may follow.
void LocalScreen::MusicIntroducer() { state_ = ParserState::MusicStart; }

// ---- AVATAR commands ----

// Never more than the argument bytes hold: a pattern length is one byte.
void LocalScreen::CollectArguments(AvatarCommand command, size_t count) {
    command_ = command;
    argumentsWanted_ = std::min(count, kArgumentLimit);
    argumentCount_ = 0;
    state_ = ParserState::AvatarArguments;
}

void LocalScreen::RunAvatarCommand(AvatarCommand command) {
    switch (command) {
        case AvatarCommand::SetAttribute: SetAttributeCommand(); break;
        case AvatarCommand::BlinkOn: BlinkOn(); break;
        case AvatarCommand::Up: Up(); break;
        case AvatarCommand::Down: Down(); break;
        case AvatarCommand::Left: Left(); break;
        case AvatarCommand::Right: Right(); break;
        case AvatarCommand::ClearToEndOfLine: ClearToEndOfLine(); break;
        case AvatarCommand::GoTo: GoTo(); break;
        case AvatarCommand::InsertModeOn: InsertModeOn(); break;
        case AvatarCommand::ScrollAreaUp: ScrollArea(0); break;
        case AvatarCommand::ScrollAreaDown: ScrollArea(1); break;
        case AvatarCommand::ClearArea: ClearArea(); break;
        case AvatarCommand::FillArea: FillArea(); break;
        case AvatarCommand::DeleteCharacter: DeleteCharacter(); break;
        case AvatarCommand::PatternLength: PatternLength(); break;
        case AvatarCommand::PatternText: PatternText(); break;
        case AvatarCommand::PatternCount: PatternCount(); break;
        case AvatarCommand::RepeatCharacter: RepeatCharacter(); break;
    }
}

// ^V ^A a: the attribute becomes a.
void LocalScreen::SetAttributeCommand() { attribute_ = Argument(0); }

// ^V ^B: blink on.
void LocalScreen::BlinkOn() { attribute_ |= 0x80; }

// ^V ^C: up one row, not past the top.
void LocalScreen::Up() { MoveTo(row_ - 1, column_); }

// ^V ^D: down one row, not past the bottom.
void LocalScreen::Down() { MoveTo(row_ + 1, column_); }

// ^V ^E: left one column, not past the left edge.
void LocalScreen::Left() { MoveTo(row_, column_ - 1); }

// ^V ^F: right one column, not past the right edge.
void LocalScreen::Right() { MoveTo(row_, column_ + 1); }

// ^V ^G: blank from the cursor to the right edge; the cursor stays.
void LocalScreen::ClearToEndOfLine() { BlankCells(row_, column_, right_); }

// ^V ^H row column: to that screen position, kept inside the window.
void LocalScreen::GoTo() { MoveTo(Argument(0), Argument(1)); }

// ^V ^I: printed characters push the rest of the row right, until the next command.
void LocalScreen::InsertModeOn() { insertMode_ = true; }

// ^V ^J / ^V ^K lines top left bottom right: scroll that rectangle; 0 lines blanks it.
void LocalScreen::ScrollArea(int direction) {
    const int top = ClampRow(Argument(1));
    const int left = ClampColumn(Argument(2));
    const int bottom = ClampRow(Argument(3));
    const int right = ClampColumn(Argument(4));
    if (Argument(0) == 0) return BlankRect(top, left, bottom, right);
    surface_.ScrollRect(direction, top, left, bottom, right, Argument(0), attribute_);
}

// ^V ^L attribute lines columns: blank from the cursor down and right (current attribute).
void LocalScreen::ClearArea() {
    BlankRect(row_, column_, ClampRow(row_ + Argument(1)), ClampColumn(column_ + Argument(2)));
}

// ^V ^M attribute character lines columns: fill from the cursor down and right.
void LocalScreen::FillArea() {
    const int bottom = ClampRow(row_ + Argument(2));
    const int right = ClampColumn(column_ + Argument(3));
    for (int r = row_; r <= bottom; ++r) surface_.FillRun(r, column_, Argument(1), right - column_ + 1, Argument(0));
}

// ^V ^N: the rest of the row moves one left; a blank comes in at the right edge.
void LocalScreen::DeleteCharacter() {
    for (int c = column_; c < right_; ++c)
        surface_.PutCell(row_, c, surface_.CharacterAt(row_, c + 1), surface_.AttributeAt(row_, c + 1));
    BlankCells(row_, right_, right_);
}

// ^V ^Y n: n pattern bytes follow (none: only the count).
void LocalScreen::PatternLength() {
    const uint8_t length = Argument(0);
    patternLength_ = 0;
    if (length == 0) return CollectArguments(AvatarCommand::PatternCount, 1);
    CollectArguments(AvatarCommand::PatternText, length);
}

// The pattern is in; its count follows.
void LocalScreen::PatternText() {
    pattern_ = arguments_;
    patternLength_ = argumentCount_;
    CollectArguments(AvatarCommand::PatternCount, 1);
}

// The count is in: the pattern is played that many times and forgotten. It is
// played from a copy, as a pattern inside it brings in a pattern of its own.
void LocalScreen::PatternCount() {
    const int count = Argument(0);
    const ArgumentBytes pattern = pattern_;
    const size_t length = patternLength_;
    patternLength_ = 0;
    PlayPattern(pattern.data(), length, count);
}

// ^Y c n: c written n times, wrapping like printed text; insert mode does not apply.
void LocalScreen::RepeatCharacter() {
    size_t count = Argument(1);
    if (patternDepth_ > 0) {
        count = std::min(count, static_cast<size_t>(std::max(patternWorkLeft_, 0L)));
        patternWorkLeft_ -= static_cast<long>(count);
    }
    ShowRepeated(Argument(0), count);
}

// Feeds the pattern back through the interpreter, within the work and depth limits.
void LocalScreen::PlayPattern(const uint8_t* pattern, size_t length, int count) {
    if (patternDepth_ == 0) patternWorkLeft_ = kPatternWorkLimit;
    else if (patternDepth_ >= kPatternDepthLimit) return;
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

// ---- Effects on the window ----

void LocalScreen::PutCharacter(uint8_t character) {
    surface_.PutCell(row_, column_, character, attribute_);
    Advance();
}

void LocalScreen::Advance() { AdvanceBy(1); }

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

int LocalScreen::ClampRow(int row) const { return std::clamp(row, top_, bottom_); }
int LocalScreen::ClampColumn(int column) const { return std::clamp(column, left_, right_); }

}  // namespace gw
