#pragma once
// The local ANSI/AVATAR interpreter: renders the caller's byte stream into the
// local screen, and keeps the cursor and attribute that the output primitives
// read as the record of what the caller's screen shows.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "term/local_video.h"

namespace gw {

class LocalScreen {
public:
    // Music is never played, so little of it is kept: a hostile stream cannot grow memory.
    static constexpr size_t kMusicTextLimit = 256;
    // One repeat-pattern from the stream may feed at most what a plain one can ask for
    // (255 bytes, 255 times), inner repeats and repeated characters included ...
    static constexpr long kPatternWorkLimit = 255L * 255L;
    // ... and patterns may be played from inside patterns this many levels deep.
    static constexpr int kPatternDepthLimit = 4;

    explicit LocalScreen(ScreenSurface& surface) : surface_(surface) {}

    void ResetLocalScreen(bool monochrome, bool avatarEnabled);
    void SetWindow(int left, int top, int right, int bottom);
    void InterpretByte(uint8_t b);
    void InterpretText(std::string_view text);  // every byte, no cursor placement

    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }
    uint8_t Attribute() const { return attribute_; }
    void SetCursor(int row, int column);  // clamped to the window
    bool InsertMode() const { return insertMode_; }
    // Where an escape left open by the end of the last text stands: ESC seen, or inside ESC "[".
    bool AwaitingBracket() const { return state_ == ParserState::AfterEscape; }
    bool InsideSequence() const { return state_ == ParserState::Sequence; }
    bool Idle() const { return state_ == ParserState::Idle; }  // the next byte is a plain one
    size_t MusicTextLength() const { return musicText_.size(); }

private:
    enum class ParserState {
        Idle,             // plain bytes
        AfterEscape,      // ESC seen, "[" expected
        Sequence,         // inside ESC "[" ..., reading parameters
        MusicStart,       // after ESC "[" "M", "F" expected
        Music,            // collecting music text up to ^N
        AvatarCommand,    // after ^V, the command byte expected
        AvatarArguments,  // collecting the current command's argument bytes
    };
    enum class AvatarCommand {
        SetAttribute, BlinkOn, Up, Down, Left, Right, ClearToEndOfLine, GoTo, InsertModeOn,
        ScrollAreaUp, ScrollAreaDown, ClearArea, FillArea, DeleteCharacter,
        PatternLength, PatternText, PatternCount, RepeatCharacter,
    };
    struct AvatarEntry {
        bool known = false;
        AvatarCommand command = AvatarCommand::SetAttribute;
        int arguments = 0;
        bool keepsInsertMode = false;
    };
    // Indexed by the byte after ^V; a byte past the end or not known is no command.
    static const std::array<AvatarEntry, 26> kAvatarCommands;
    // The longest argument list: a pattern of 255 bytes.
    static constexpr size_t kArgumentLimit = 255;
    using ArgumentBytes = std::array<uint8_t, kArgumentLimit>;

    // Runs of plain glyphs go to the surface a row segment at a time, all else byte by byte.
    // Inside a pattern every byte fed costs one unit of the pattern's work.
    void Feed(const uint8_t* bytes, size_t count);
    void FeedPattern(const uint8_t* bytes, size_t count);
    size_t Step(const uint8_t* bytes, size_t count);
    size_t IdleStep(const uint8_t* bytes, size_t count);
    size_t SequenceStep(const uint8_t* bytes, size_t count);
    size_t GlyphRunAt(const uint8_t* bytes, size_t count) const;
    void ShowGlyphRun(const uint8_t* glyphs, size_t count);
    void ShowRepeated(uint8_t character, size_t count);

    // Dispatch, one per parser state.
    void PlainByte(uint8_t b);
    void AfterEscapeByte(uint8_t b);
    void SequenceByte(uint8_t b);
    void MusicStartByte(uint8_t b);
    void MusicByte(uint8_t b);
    void AvatarCommandByte(uint8_t b);
    void AvatarArgumentByte(uint8_t b);

    // Plain bytes.
    void AvatarIntroducer();
    void RepeatCharacterIntroducer();
    void FormFeed();
    void Escape();
    void CarriageReturn();
    void LineFeed();
    void Backspace();
    void Tab();
    void ShowGlyph(uint8_t b);

    // ANSI sequences.
    void StoreParameter();
    int FirstCount() const;
    void SequenceDigit(uint8_t b);
    bool AddDigit(uint8_t b);  // false when the number is full
    void CursorPosition();
    void CursorUp();
    void CursorDown();
    void CursorForward();
    void CursorBack();
    void SavePosition();
    void RestorePosition();
    void EraseDisplay();
    void EraseLine();
    void SelectGraphicRendition();
    void ApplyRendition(int value);
    void DeviceStatusReport();
    void MusicIntroducer();

    // AVATAR commands.
    void CollectArguments(AvatarCommand command, size_t count);
    void RunAvatarCommand(AvatarCommand command);
    void SetAttributeCommand();
    void BlinkOn();
    void Up();
    void Down();
    void Left();
    void Right();
    void ClearToEndOfLine();
    void GoTo();
    void InsertModeOn();
    void ScrollArea(int direction);
    void ClearArea();
    void FillArea();
    void DeleteCharacter();
    void PatternLength();
    void PatternText();
    void PatternCount();
    void RepeatCharacter();
    void PlayPattern(const uint8_t* pattern, size_t length, int count);
    void PlayPatternOnce(const uint8_t* pattern, size_t length);

    // Effects on the window.
    void PutCharacter(uint8_t character);
    void Advance();
    void AdvanceBy(int columns);
    int SegmentAtCursor(size_t count) const;  // how many of count fit before the right edge
    void BlankWindow();
    void BlankRect(int top, int left, int bottom, int right);
    void BlankCells(int row, int from, int to);
    void MoveTo(int row, int column);
    int ClampRow(int row) const;
    int ClampColumn(int column) const;
    uint8_t Argument(size_t i) const { return arguments_[i]; }

    ScreenSurface& surface_;
    int row_ = 1;
    int column_ = 1;
    uint8_t attribute_ = 7;
    int left_ = 1;
    int top_ = 1;
    int right_ = 80;
    int bottom_ = 23;
    int savedRow_ = 1;
    int savedColumn_ = 1;
    bool monochrome_ = false;
    bool avatarEnabled_ = true;

    ParserState state_ = ParserState::Idle;
    std::array<int, 11> parameters_{};
    int parameterCount_ = 0;
    int number_ = 0;
    bool digitSeen_ = false;
    std::string musicText_;

    AvatarCommand command_ = AvatarCommand::SetAttribute;
    size_t argumentsWanted_ = 0;
    ArgumentBytes arguments_{};
    size_t argumentCount_ = 0;
    ArgumentBytes pattern_{};
    size_t patternLength_ = 0;
    bool insertMode_ = false;
    int patternDepth_ = 0;    // patterns being played right now
    long patternWorkLeft_ = 0;  // bytes the outermost pattern may still feed
};

}  // namespace gw
