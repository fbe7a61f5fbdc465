#pragma once
// The one reader of the byte stream the door sends: runs of glyphs, controls, ESC "["
// sequences with their numbers, music, and AVATAR commands with their arguments and
// patterns. It is resumable: a token cut by the end of one text is finished by the next,
// and every state it keeps is bounded, whatever a hostile stream holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gw {

enum class AvatarCommand : uint8_t {
    SetAttribute, BlinkOn, Up, Down, Left, Right, ClearToEndOfLine, GoTo, InsertModeOn,
    ScrollAreaUp, ScrollAreaDown, ClearArea, FillArea, DeleteCharacter,
    RepeatPattern,    // ^V ^Y length bytes count
    RepeatCharacter,  // ^Y character count
    Unknown,          // ^V and a byte that names no command; that byte is read again as text
};

enum class TokenKind : uint8_t {
    None,      // the bytes given ended inside a token
    Text,      // glyphs: `bytes` and `length` point into the input
    Control,   // `byte`: FF, CR, LF, BS, TAB, or ^V / ^Y when AVATAR is off
    Sequence,  // ESC "[" numbers and the final `byte`
    Music,     // ESC "[" "M" "F" text up to ^N or ESC: `bytes`, `length` (at most kMusicTextLimit)
    Avatar,    // `command`, its argument `bytes` and `length`; a pattern's `count`
    CutShort,  // an ESC, or a sequence, ended by a byte not its own, which is read again next
};

struct StreamToken {
    TokenKind kind = TokenKind::None;
    uint8_t byte = 0;
    AvatarCommand command = AvatarCommand::Unknown;
    uint8_t count = 0;
    int parameterCount = 0;
    const int* parameters = nullptr;  // parameterCount numbers; the first two read 1 when not given
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

class StreamTokenizer {
public:
    // Music is never played, so little of it is kept: a hostile stream cannot grow memory.
    static constexpr size_t kMusicTextLimit = 256;
    // Numbers after the tenth run together unused.
    static constexpr size_t kStoredParameters = 10;
    // A digit added to a number of 199 or more (past 1989) ends the sequence and is read as text.
    static constexpr int kSequenceNumberLimit = 199;
    // The longest argument list: a pattern of 255 bytes.
    static constexpr size_t kArgumentLimit = 255;
    static constexpr uint8_t kEscape = 27;
    static constexpr uint8_t kAvatarLead = 22;  // ^V

    enum class Phase : uint8_t {
        Idle,             // plain bytes
        AfterEscape,      // ESC seen, "[" expected
        Sequence,         // inside ESC "[", reading numbers
        MusicStart,       // after ESC "[" ... "M", "F" expected
        Music,            // collecting music text up to ^N or ESC
        AvatarCommand,    // after ^V, the command byte expected
        AvatarArguments,  // collecting the current command's argument bytes
    };

    // AVATAR off: ^V and ^Y are controls like the others, and what follows them is text.
    // `finals` end a sequence, "M" among them or else "M" opens music: the screen reads
    // kFinals; a reader of a terminal's replies gives its own set.
    void Reset(bool avatarEnabled, const std::array<bool, 256>& finals = kFinals);

    // Reads from the start of `bytes` up to the end of the next token and says how many
    // bytes it took; the token is None when all were taken without finishing one. A token
    // may take no byte (an unknown AVATAR command hands its byte back). Pointers in the
    // token stay good until the next call. Every byte belongs to one token: a token's bytes
    // are those taken by the calls since the last token, this one's included, so a reader
    // can copy or drop them exactly.
    // Always inlined: a reader pays for a call per token otherwise, and tokens are short.
    [[gnu::always_inline]] size_t Next(const uint8_t* bytes, size_t count, StreamToken& token) {
        token.kind = TokenKind::None;
        if (phase_ == Phase::Idle && count > 0) {
            const uint8_t b = bytes[0];
            if (kGlyphs[b]) return TextRun(bytes, count, token);
            if (b == kEscape && count > 2 && bytes[1] == '[') {
                const size_t taken = WholeSequence(bytes, count, token, [](uint64_t) { return false; });
                if (taken > 0) return taken;
            }
            if (b == kAvatarLead || b == kRepeatLead) {
                if (avatarEnabled_) {
                    const size_t taken = WholeAvatarToken(bytes, count, token);
                    if (taken > 0) return taken;
                }
            } else if (b != kEscape) {  // CR, LF and the other controls: one byte each
                token.kind = TokenKind::Control;
                token.byte = b;
                return 1;
            }
        }
        return NextSlow(bytes, count, token);
    }

    // The common tokens in a row, each handed to `reader` as soon as it is read, with no
    // token between: glyph runs as reader.Text(glyphs, count), sequences read in one go as
    // reader.Sequence(final, parameters, parameterCount, key), controls as reader.Control(byte)
    // and whole AVATAR commands as reader.Avatar(token). A sequence of at most eight bytes
    // after ESC "[" is first shown as its key (those bytes as one number, never 0; the same
    // bytes always give the same key and the same numbers) to reader.Recall(key), which
    // returns true when it has acted on the key alone: its numbers are not read then. A
    // longer sequence comes with key 0. Stops before the first byte that Next
    // must read (an ESC that opens no whole sequence, a command cut by the end of the text,
    // anything while a token is open) and says how many bytes it took;
    // what it hands over is what Next would have given for the same bytes.
    template <class Reader>
    [[gnu::always_inline]] size_t ReadCommon(const uint8_t* bytes, size_t count, Reader& reader) {
        if (phase_ != Phase::Idle) return 0;
        const uint8_t* at = bytes;
        const uint8_t* const end = bytes + count;
        while (at < end) {
            const uint8_t b = *at;
            const size_t left = static_cast<size_t>(end - at);
            if (kGlyphs[b]) {
                const size_t run = GlyphRunLength(at, left);
                reader.Text(at, run);
                at += run;
            } else if (b == kEscape) {
                if (left <= 2 || at[1] != '[') break;
                StreamToken token;
                uint64_t key = 0;
                const size_t taken = WholeSequence(at, left, token, [&](uint64_t shown) {
                    key = shown;
                    return reader.Recall(shown);
                });
                if (taken == 0) break;
                if (token.kind == TokenKind::Sequence)
                    reader.Sequence(token.byte, token.parameters, token.parameterCount, key);
                at += taken;
            } else if (avatarEnabled_ && (b == kAvatarLead || b == kRepeatLead)) {
                StreamToken token;
                const size_t taken = WholeAvatarToken(at, left, token);
                if (taken == 0) break;
                at += taken;
                reader.Avatar(token);
                if (phase_ != Phase::Idle) break;  // a pattern played may leave a token open
            } else {
                reader.Control(b);
                ++at;
            }
        }
        return static_cast<size_t>(at - bytes);
    }

    Phase CurrentPhase() const { return phase_; }
    size_t MusicTextLength() const { return musicLength_; }
    bool CollectingArguments() const { return phase_ == Phase::AvatarArguments; }
    AvatarCommand PendingCommand() const { return command_; }  // while collecting its arguments

    // True for the bytes shown as glyphs outside any sequence or command.
    static const std::array<bool, 256> kGlyphs;
    // The finals that end a sequence as a command; any other byte ends it and is read as text.
    static const std::array<bool, 256> kFinals;
    // A terminal's reply, or a key it sends, ends at any byte from "@" to "~" ("M" among them,
    // so no music is read from it).
    static const std::array<bool, 256> kReplyFinals;

private:
    static constexpr uint8_t kRepeatLead = 25;  // ^Y

    enum class ArgumentPart : uint8_t { Arguments, PatternText, PatternCount };

    static size_t TextRun(const uint8_t* bytes, size_t count, StreamToken& token) {
        const size_t run = GlyphRunLength(bytes, count);
        token.kind = TokenKind::Text;
        token.bytes = bytes;
        token.length = run;
        return run;
    }

    // ^V or ^Y with all that follows it there, read where it lies; 0 for any other.
    size_t WholeAvatarToken(const uint8_t* bytes, size_t count, StreamToken& token) {
        if (bytes[0] == kAvatarLead) return count > 1 ? WholeAvatarCommand(bytes, count, token) : 0;
        if (count <= 2) return 0;
        return AvatarToken(AvatarCommand::RepeatCharacter, bytes + 1, 2, token);
    }

    // A command's token, its arguments where they lie; the bytes taken, its lead not counted.
    static size_t AvatarToken(AvatarCommand command, const uint8_t* arguments, size_t length, StreamToken& token) {
        token.kind = TokenKind::Avatar;
        token.command = command;
        token.bytes = arguments;
        token.length = length;
        return 1 + length;
    }

    static bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

    // A sequence that lies whole in the sixteen bytes after ESC "[", with at most the
    // numbers kept and none longer than three digits, read in one go; 0 for any other,
    // which the byte-wise road then reads. The digits and separators are found for all
    // sixteen bytes at once, and each number is read without a branch per digit. A short
    // sequence's key goes to `recall` first; when it returns true, the sequence is taken
    // with no token (None).
    template <class Recall>
    size_t WholeSequence(const uint8_t* bytes, size_t count, StreamToken& token, Recall recall) {
#if defined(__SSE2__)
        // Where the sequence's end may lie: within the sixteen, and before the end of the text.
        __m128i block;
        unsigned limit = 16;
        if (count >= 18) {
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2));
        } else {
            block = ShortBlock(bytes + 2, count - 2);
            limit = static_cast<unsigned>(count - 2);
        }
        const __m128i values = _mm_sub_epi8(block, _mm_set1_epi8('0'));
        const __m128i digitBytes = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
        const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(digitBytes));
        const unsigned separators = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(';'))));
        const unsigned end = static_cast<unsigned>(__builtin_ctz(~(digits | separators)));  // 16: no end in sight
        if (end >= limit || !(*finals_)[bytes[2 + end]]) return 0;
        if (end < 8 && recall(ShortSequenceKey(block, end))) return 3 + end;
        const unsigned inside = digits & ((1u << end) - 1);
        // Every place's number as if one ended there: its last two digits (a separator
        // counts 0). Ten times a digit stays inside its byte, so the shifts work on all
        // sixteen at once.
        const __m128i units = _mm_and_si128(values, digitBytes);
        const __m128i tens = _mm_slli_si128(units, 1);
        alignas(16) uint8_t lastTwoDigits[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lastTwoDigits),
                        _mm_add_epi8(units, _mm_add_epi8(_mm_slli_epi16(tens, 3), _mm_add_epi8(tens, tens))));
        const unsigned ends = inside & ~(inside >> 1);  // each number's last digit
        const unsigned threeDigits = inside & inside >> 1 & inside >> 2;
        const int stored = threeDigits == 0 ? TwoDigitNumbers(lastTwoDigits, ends)
                                            : ThreeDigitNumbers(units, digitBytes, lastTwoDigits, ends, threeDigits);
        if (stored < 0) return 0;
        token.kind = TokenKind::Sequence;
        token.byte = bytes[2 + end];
        token.parameters = parameters_.data();
        token.parameterCount = stored;
        return 3 + end;
#else
        (void)bytes;
        (void)count;
        (void)token;
        (void)recall;
        return 0;
#endif
    }

#if defined(__SSE2__)
    // The bytes after ESC "[" up to the final at `end` (below 8), in order from the lowest.
    static uint64_t ShortSequenceKey(__m128i block, unsigned end) {
        uint64_t low;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&low), block);
        return low & (~uint64_t{0} >> (8 * (7 - end)));
    }

    // The common sequence: no number past 99.
    int TwoDigitNumbers(const uint8_t* lastTwoDigits, unsigned ends) {
        return StoreNumbers(ends, [&](unsigned at) { return static_cast<int>(lastTwoDigits[at]); });
    }

    // A number of three digits adds its hundreds; four digits are for the careful road (-1).
    int ThreeDigitNumbers(__m128i units, __m128i digitBytes, const uint8_t* lastTwoDigits, unsigned ends,
                          unsigned threeDigits) {
        if ((threeDigits & threeDigits >> 1) != 0) return -1;
        alignas(16) uint8_t hundreds[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(hundreds),
                        _mm_and_si128(_mm_slli_si128(units, 2), _mm_slli_si128(digitBytes, 1)));
        return StoreNumbers(ends, [&](unsigned at) { return lastTwoDigits[at] + 100 * hundreds[at]; });
    }

    // Each number, ending at a set bit of `ends`, kept in turn; the first two read 1 when not
    // given. Sixteen bytes hold at most eight numbers, so all are kept.
    template <class NumberAt>
    int StoreNumbers(unsigned ends, NumberAt numberAt) {
        static_assert(kStoredParameters >= 8);
        parameters_[0] = 1;
        parameters_[1] = 1;
        int stored = 0;
        for (; ends != 0; ends &= ends - 1)
            parameters_[static_cast<size_t>(stored++)] = numberAt(static_cast<unsigned>(__builtin_ctz(ends)));
        return stored;
    }
#endif

#if defined(__SSE2__)
    // The last bytes of a text, fewer than sixteen, padded with zeros (no digit or
    // separator); a sequence not ended inside them goes the byte-wise road.
    static __m128i ShortBlock(const uint8_t* bytes, size_t count) {
        alignas(16) uint8_t padded[16]{};
        std::memcpy(padded, bytes, count);
        return _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
    }
#endif
    // Every byte that ends a run is below 32, so sixteen bytes at a time are passed over
    // when none of them is; the few glyphs below 32 are told apart by the table.
    static size_t GlyphRunLength(const uint8_t* bytes, size_t count) {
        // One glyph alone, as placed text draws it, is told before any block is read.
        if (count == 1 || !kGlyphs[bytes[1]]) return 1;
        size_t run = 2;
#if defined(__SSE2__)
        const __m128i highestControl = _mm_set1_epi8(31);
        const auto lowBytes = [&](size_t at) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            return static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block)));
        };
        // The first of the low bytes in `mask` (bit i for the byte at `from + i`) that ends the
        // run; 0, never a run's end, when all of them are glyphs.
        const auto firstEnd = [&](size_t from, uint64_t mask) -> size_t {
            for (; mask != 0; mask &= mask - 1) {
                const size_t at = from + static_cast<size_t>(__builtin_ctzll(mask));
                if (!kGlyphs[bytes[at]]) return at;
            }
            return 0;
        };
        // A run that outlasts its first sixteen bytes most often ends inside the next 48:
        // those are looked at in one go, with no loop whose end depends on the run's length.
        if (count >= 66) {
            uint64_t mask = lowBytes(2);
            size_t looked = 18;
            if (mask == 0) {
                mask = lowBytes(18) << 16 | lowBytes(34) << 32 | lowBytes(50) << 48;
                looked = 66;
            }
            if (const size_t end = firstEnd(2, mask)) return end;
            run = looked;
        }
        for (; run + 16 <= count; run += 16) {
            if (const size_t end = firstEnd(run, lowBytes(run))) return end;
        }
#endif
        while (run < count && kGlyphs[bytes[run]]) ++run;
        return run;
    }

    size_t NextSlow(const uint8_t* bytes, size_t count, StreamToken& token);
    size_t IdleBytes(const uint8_t* bytes, size_t count, StreamToken& token);
    size_t WholeAvatarCommand(const uint8_t* bytes, size_t count, StreamToken& token);
    size_t AfterEscapeBytes(const uint8_t* bytes, StreamToken& token);
    size_t SequenceBytes(const uint8_t* bytes, size_t count, StreamToken& token);
    size_t MusicStartBytes(const uint8_t* bytes, StreamToken& token);
    size_t CutShort(StreamToken& token);
    size_t MusicBytes(const uint8_t* bytes, size_t count, StreamToken& token);
    size_t AvatarCommandBytes(const uint8_t* bytes, StreamToken& token);
    size_t ArgumentBytes(const uint8_t* bytes, size_t count, StreamToken& token);
    void ArgumentsComplete(StreamToken& token);
    void CollectArguments(AvatarCommand command, ArgumentPart part, size_t count);
    void OpenSequence();
    void StoreParameter();
    bool AddDigit(uint8_t b);  // false when the number is full

    Phase phase_ = Phase::Idle;
    bool avatarEnabled_ = true;
    const std::array<bool, 256>* finals_ = &kFinals;

    std::array<int, kStoredParameters + 1> parameters_{};
    int parameterCount_ = 0;
    int number_ = 0;
    bool digitSeen_ = false;

    std::array<uint8_t, kMusicTextLimit> music_{};
    size_t musicLength_ = 0;

    AvatarCommand command_ = AvatarCommand::Unknown;
    ArgumentPart part_ = ArgumentPart::Arguments;
    size_t argumentsWanted_ = 0;
    size_t argumentCount_ = 0;
    std::array<uint8_t, kArgumentLimit> arguments_{};
    std::array<uint8_t, kArgumentLimit> pattern_{};
    size_t patternLength_ = 0;
};

// A ^V ^Y group at `i` inside a pattern that is whole there: length, its bytes and a count.
bool InnerRepeatAt(const uint8_t* pattern, size_t length, size_t i);

}  // namespace gw
