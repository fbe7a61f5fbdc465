#pragma once
// The local ANSI/AVATAR interpreter: renders the caller's byte stream into the
// local screen, and keeps the cursor and attribute that the output primitives
// read as the record of what the caller's screen shows.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/stream_tokenizer.h"
#include "term/local_video.h"

namespace gw {

// What colour and attribute numbers do to the attribute: keep these bits, then set those.
struct RenditionEffect {
    uint8_t keep = 0xFF;
    uint8_t set = 0;
};

class LocalScreen {
public:
    // Music is never played, so little of it is kept: a hostile stream cannot grow memory.
    static constexpr size_t kMusicTextLimit = StreamTokenizer::kMusicTextLimit;
    // One repeat-pattern from the stream may feed at most what a plain one can ask for
    // (255 bytes, 255 times), inner repeats and repeated characters included ...
    static constexpr long kPatternWorkLimit = 255L * 255L;
    // ... and patterns may be played from inside patterns this many levels deep.
    static constexpr int kPatternDepthLimit = 4;

    explicit LocalScreen(ScreenSurface& surface) : surface_(surface) { SetWindow(left_, top_, right_, bottom_); }

    void ResetLocalScreen(bool monochrome, bool avatarEnabled);
    void SetWindow(int left, int top, int right, int bottom);
    void InterpretByte(uint8_t b);
    void InterpretText(std::string_view text);  // every byte, no cursor placement
    // For a reader that acts between the reading and the showing (the plain-text copy):
    // the next token as this screen's tokenizer reads it, then shown by ShowToken.
    size_t ReadToken(const uint8_t* bytes, size_t count, StreamToken& token) { return tokenizer_.Next(bytes, count, token); }
    void ShowToken(const StreamToken& token);

    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }
    uint8_t Attribute() const { return attribute_; }
    void SetCursor(int row, int column);  // clamped to the window
    // A command whose arguments are still coming ends insert mode already.
    bool InsertMode() const {
        return insertMode_ && !(tokenizer_.CollectingArguments() && EndsInsertMode(tokenizer_.PendingCommand()));
    }
    // Where an escape left open by the end of the last text stands: ESC seen, or inside ESC "[".
    bool AwaitingBracket() const { return tokenizer_.CurrentPhase() == StreamTokenizer::Phase::AfterEscape; }
    bool InsideSequence() const { return tokenizer_.CurrentPhase() == StreamTokenizer::Phase::Sequence; }
    size_t MusicTextLength() const { return tokenizer_.MusicTextLength(); }

private:
    using Pattern = std::array<uint8_t, StreamTokenizer::kArgumentLimit>;

    // Every AVATAR command but these ends insert mode; one still collecting its
    // arguments counts as ended.
    static bool EndsInsertMode(AvatarCommand command) {
        return command != AvatarCommand::InsertModeOn && command != AvatarCommand::RepeatPattern &&
               command != AvatarCommand::RepeatCharacter;
    }

    // What the tokenizer hands the common tokens to, straight onto the screen.
    struct CommonTokens;

    // What a short sequence did, kept by its key: a sequence of the same bytes does the same
    // again without its numbers being read. A rendition keeps its effect on the attribute,
    // the others their first two numbers (all any of them reads).
    struct RememberedSequence {
        uint64_t key = 0;  // 0: none kept here
        uint8_t final = 0;
        RenditionEffect effect;
        int16_t numbers[2] = {1, 1};
    };
    // Enough that the few hundred sequences a call sends seldom share a place.
    static constexpr size_t kRememberedSequences = 4096;
    // The high bytes folded onto the low first: keys differ in few bits, and a product's top
    // bits alone share too many places.
    static size_t RememberedSlot(uint64_t key) {
        return static_cast<size_t>(((key ^ key >> 29) * 0x9E3779B97F4A7C15ull) >> 52);
    }
    bool RecallSequence(uint64_t key);
    void RememberSequence(uint64_t key, uint8_t final, const int* parameters, int parameterCount);

    // Token by token; inside a pattern every byte fed costs one unit of the pattern's work.
    void Feed(const uint8_t* bytes, size_t count);
    void FeedPattern(const uint8_t* bytes, size_t count);
    void Apply(const StreamToken& token);
    void ShowText(const uint8_t* glyphs, size_t count);
    void ShowGlyphRun(const uint8_t* glyphs, size_t count);
    void ShowRepeated(uint8_t character, size_t count);

    // Controls.
    void Control(uint8_t b);
    void OtherControl(uint8_t b);  // FF, BS, TAB
    void FormFeed();
    void CarriageReturn();
    void LineFeed();
    void Backspace();
    void Tab();
    void ShowGlyph(uint8_t b);

    // ANSI sequences.
    void Sequence(uint8_t final, const int* parameters, int parameterCount);
    void CursorPosition(const int* parameters);
    void SavePosition();
    void RestorePosition();
    void EraseDisplay();
    void EraseLine();
    void SelectGraphicRendition(const int* parameters, int parameterCount);

    // AVATAR commands.
    void Avatar(const StreamToken& token);
    void ScrollArea(int direction, const uint8_t* arguments);
    void ClearArea(const uint8_t* arguments);
    void FillArea(const uint8_t* arguments);
    void DeleteCharacter();
    void RepeatCharacter(uint8_t character, size_t count);
    void PlayPattern(const uint8_t* pattern, size_t length, int count);
    void PlayPatternOnce(const uint8_t* pattern, size_t length);
    void PlayGlyphPattern(const uint8_t* pattern, size_t length, int count);

    // Effects on the window.
    void PutCharacter(uint8_t character);
    void AdvanceBy(int columns);
    int SegmentAtCursor(size_t count) const;  // how many of count fit before the right edge
    uint8_t* CellAtCursor() const { return cells_ + ((row_ - 1) * kScreenColumns + (column_ - 1)) * 2; }
    void BlankWindow();
    void BlankRect(int top, int left, int bottom, int right);
    void BlankCells(int row, int from, int to);
    void MoveTo(int row, int column);
    int ClampRow(int row) const;
    int ClampColumn(int column) const;

    ScreenSurface& surface_;
    uint8_t* cells_ = nullptr;  // the surface's cell array, if it is one, while a text is fed
    StreamTokenizer tokenizer_;
    int row_ = 1;
    int column_ = 1;
    uint8_t attribute_ = 7;
    int left_ = 1;
    int top_ = 1;
    int right_ = 80;
    int bottom_ = 23;
    // Where ESC [ row ; column H puts the cursor for each number, counted from the window's
    // corner and kept inside it; every number from the last on lands at the window's edge.
    std::array<uint8_t, 256> placeRows_{};
    std::array<uint8_t, 256> placeColumns_{};
    int savedRow_ = 1;
    int savedColumn_ = 1;
    bool monochrome_ = false;
    bool insertMode_ = false;
    std::array<RememberedSequence, kRememberedSequences> remembered_{};  // emptied when the colours change
    int patternDepth_ = 0;    // patterns being played right now
    long patternWorkLeft_ = 0;  // bytes the outermost pattern may still feed
};

}  // namespace gw
