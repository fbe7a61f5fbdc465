#include "codec/stream_tokenizer.h"

#include <algorithm>
#include <cstring>

namespace gw {

namespace {

constexpr uint8_t kRepeatCharacter = 25;  // ^Y, and after ^V the repeat-pattern command
constexpr uint8_t kMusicEnd = 14;         // ^N

struct AvatarForm {
    AvatarCommand command = AvatarCommand::Unknown;
    uint8_t arguments = 0;
};

// Indexed by the byte after ^V; a byte past the end or not named is no command.
constexpr std::array<AvatarForm, 26> kAvatarForms = [] {
    std::array<AvatarForm, 26> table{};
    table[1] = {AvatarCommand::SetAttribute, 1};
    table[2] = {AvatarCommand::BlinkOn, 0};
    table[3] = {AvatarCommand::Up, 0};
    table[4] = {AvatarCommand::Down, 0};
    table[5] = {AvatarCommand::Left, 0};
    table[6] = {AvatarCommand::Right, 0};
    table[7] = {AvatarCommand::ClearToEndOfLine, 0};
    table[8] = {AvatarCommand::GoTo, 2};
    table[9] = {AvatarCommand::InsertModeOn, 0};
    table[10] = {AvatarCommand::ScrollAreaUp, 5};
    table[11] = {AvatarCommand::ScrollAreaDown, 5};
    table[12] = {AvatarCommand::ClearArea, 3};
    table[13] = {AvatarCommand::FillArea, 4};
    table[14] = {AvatarCommand::DeleteCharacter, 0};
    table[25] = {AvatarCommand::RepeatPattern, 1};  // the length first
    return table;
}();

}  // namespace

const std::array<bool, 256> StreamTokenizer::kGlyphs = [] {
    std::array<bool, 256> glyphs{};
    glyphs.fill(true);
    for (uint8_t control : {kAvatarLead, kRepeatCharacter, uint8_t{12}, kEscape, uint8_t{13}, uint8_t{10},
                            uint8_t{8}, uint8_t{9}})
        glyphs[control] = false;
    return glyphs;
}();

const std::array<bool, 256> StreamTokenizer::kFinals = [] {
    std::array<bool, 256> finals{};
    for (char final : {'H', 'f', 'A', 'B', 'C', 'D', 's', 'u', 'J', 'K', 'm', 'n'})
        finals[static_cast<uint8_t>(final)] = true;
    return finals;
}();

const std::array<bool, 256> StreamTokenizer::kReplyFinals = [] {
    std::array<bool, 256> finals{};
    for (int b = '@'; b <= '~'; ++b) finals[static_cast<size_t>(b)] = true;
    return finals;
}();

void StreamTokenizer::Reset(bool avatarEnabled, const std::array<bool, 256>& finals) {
    avatarEnabled_ = avatarEnabled;
    finals_ = &finals;
    phase_ = Phase::Idle;
    musicLength_ = 0;
    argumentCount_ = 0;
    patternLength_ = 0;
}

// A byte a phase cannot take ends that phase with a CutShort token and is read again
// from Idle by the next call.
size_t StreamTokenizer::NextSlow(const uint8_t* bytes, size_t count, StreamToken& token) {
    size_t i = 0;
    while (i < count && token.kind == TokenKind::None) {
        const uint8_t* at = bytes + i;
        const size_t left = count - i;
        switch (phase_) {
            case Phase::Idle: i += IdleBytes(at, left, token); break;
            case Phase::AfterEscape: i += AfterEscapeBytes(at, token); break;
            case Phase::Sequence: i += SequenceBytes(at, left, token); break;
            case Phase::MusicStart: i += MusicStartBytes(at, token); break;
            case Phase::Music: i += MusicBytes(at, left, token); break;
            case Phase::AvatarCommand: i += AvatarCommandBytes(at, token); break;
            case Phase::AvatarArguments: i += ArgumentBytes(at, left, token); break;
        }
    }
    return i;
}

size_t StreamTokenizer::IdleBytes(const uint8_t* bytes, size_t count, StreamToken& token) {
    const uint8_t b = bytes[0];
    if (kGlyphs[b]) return TextRun(bytes, count, token);
    if (b == kEscape) {
        phase_ = Phase::AfterEscape;
        return 1;
    }
    if (avatarEnabled_ && b == kAvatarLead) {
        if (count > 1) {
            const size_t whole = WholeAvatarCommand(bytes, count, token);
            if (whole > 0) return whole;
        }
        phase_ = Phase::AvatarCommand;
        return 1;
    }
    if (avatarEnabled_ && b == kRepeatCharacter) {
        if (count > 2) return AvatarToken(AvatarCommand::RepeatCharacter, bytes + 1, 2, token);
        CollectArguments(AvatarCommand::RepeatCharacter, ArgumentPart::Arguments, 2);
        return 1;
    }
    token.kind = TokenKind::Control;
    token.byte = b;
    return 1;
}

// A command whose arguments are all there, a pattern's length, bytes and count too: they
// are read where they lie.
size_t StreamTokenizer::WholeAvatarCommand(const uint8_t* bytes, size_t count, StreamToken& token) {
    const uint8_t b = bytes[1];
    if (b >= kAvatarForms.size()) return 0;
    const AvatarForm form = kAvatarForms[b];
    if (form.command == AvatarCommand::Unknown) return 0;
    if (form.command == AvatarCommand::RepeatPattern) {
        if (count < 4 || count < 4u + bytes[2]) return 0;
        const size_t length = bytes[2];
        token.count = bytes[3 + length];
        return 3 + AvatarToken(form.command, bytes + 3, length, token);
    }
    if (count < 2u + form.arguments) return 0;
    return 1 + AvatarToken(form.command, bytes + 2, form.arguments, token);
}

// Only ESC "[" opens a sequence; any other byte drops the ESC and is read as it stands.
size_t StreamTokenizer::AfterEscapeBytes(const uint8_t* bytes, StreamToken& token) {
    if (bytes[0] != '[') return CutShort(token);
    OpenSequence();
    return 1;
}

// The open ESC or sequence is dropped; the byte that ended it is not taken.
size_t StreamTokenizer::CutShort(StreamToken& token) {
    phase_ = Phase::Idle;
    token.kind = TokenKind::CutShort;
    return 0;
}

void StreamTokenizer::OpenSequence() {
    phase_ = Phase::Sequence;
    parameters_.fill(1);
    parameterCount_ = 0;
    number_ = 0;
    digitSeen_ = false;
}

// Digits and separators up to the byte that ends them: a final, the "M" of music, or
// a byte that cuts the sequence short and is read again as text (a full number's digit too).
size_t StreamTokenizer::SequenceBytes(const uint8_t* bytes, size_t count, StreamToken& token) {
    size_t i = 0;
    for (; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b == ';') StoreParameter();
        else if (!IsDigit(b)) break;
        else if (!AddDigit(b)) return i + CutShort(token);
    }
    if (i == count) return i;
    const uint8_t b = bytes[i];
    if (!(*finals_)[b]) {
        if (b != 'M') return i + CutShort(token);
        phase_ = Phase::MusicStart;
        return i + 1;
    }
    phase_ = Phase::Idle;
    StoreParameter();
    token.kind = TokenKind::Sequence;
    token.byte = b;
    token.parameters = parameters_.data();
    token.parameterCount = parameterCount_;
    return i + 1;
}

// A number read is kept in the next slot (at most 10); later numbers run together unused.
void StreamTokenizer::StoreParameter() {
    if (parameterCount_ >= static_cast<int>(kStoredParameters) || !digitSeen_) return;
    parameters_[static_cast<size_t>(parameterCount_++)] = number_;
    number_ = 0;
    digitSeen_ = false;
}

bool StreamTokenizer::AddDigit(uint8_t b) {
    if (number_ >= kSequenceNumberLimit) return false;
    number_ = number_ * 10 + (b - '0');
    digitSeen_ = true;
    return true;
}

// Only "F" starts the music text; any other byte ends the sequence and is read as text.
size_t StreamTokenizer::MusicStartBytes(const uint8_t* bytes, StreamToken& token) {
    if (bytes[0] != 'F') return CutShort(token);
    musicLength_ = 0;
    phase_ = Phase::Music;
    return 1;
}

// Music is kept up to its cap and handed over at ^N or ESC; an ESC ending it opens an escape.
size_t StreamTokenizer::MusicBytes(const uint8_t* bytes, size_t count, StreamToken& token) {
    size_t i = 0;
    while (i < count && bytes[i] != kMusicEnd && bytes[i] != kEscape) ++i;
    const size_t kept = std::min(i, kMusicTextLimit - musicLength_);
    std::memcpy(music_.data() + musicLength_, bytes, kept);
    musicLength_ += kept;
    if (i == count) return i;
    phase_ = bytes[i] == kEscape ? Phase::AfterEscape : Phase::Idle;
    token.kind = TokenKind::Music;
    token.bytes = music_.data();
    token.length = musicLength_;
    musicLength_ = 0;
    return i + 1;
}

// The byte after ^V names the command; one not in the table is handed back to be read as text.
size_t StreamTokenizer::AvatarCommandBytes(const uint8_t* bytes, StreamToken& token) {
    const uint8_t b = bytes[0];
    const AvatarForm form = b < kAvatarForms.size() ? kAvatarForms[b] : AvatarForm{};
    phase_ = Phase::Idle;
    token.kind = TokenKind::Avatar;
    token.command = form.command;
    token.length = 0;
    if (form.command == AvatarCommand::Unknown) return 0;
    if (form.arguments > 0) {
        token.kind = TokenKind::None;
        CollectArguments(form.command, ArgumentPart::Arguments, form.arguments);
    }
    return 1;
}

void StreamTokenizer::CollectArguments(AvatarCommand command, ArgumentPart part, size_t count) {
    command_ = command;
    part_ = part;
    argumentsWanted_ = std::min(count, kArgumentLimit);
    argumentCount_ = 0;
    phase_ = Phase::AvatarArguments;
}

// Argument bytes are taken as they come, whatever their value; a pattern's go straight to it.
size_t StreamTokenizer::ArgumentBytes(const uint8_t* bytes, size_t count, StreamToken& token) {
    const size_t taken = std::min(count, argumentsWanted_ - argumentCount_);
    uint8_t* into = part_ == ArgumentPart::PatternText ? pattern_.data() : arguments_.data();
    std::memcpy(into + argumentCount_, bytes, taken);
    argumentCount_ += taken;
    if (argumentCount_ == argumentsWanted_) ArgumentsComplete(token);
    return taken;
}

// A pattern comes in three parts: its length, its bytes (none for length 0), its count.
void StreamTokenizer::ArgumentsComplete(StreamToken& token) {
    phase_ = Phase::Idle;
    if (command_ == AvatarCommand::RepeatPattern) {
        switch (part_) {
            case ArgumentPart::Arguments:
                patternLength_ = 0;
                if (arguments_[0] == 0) return CollectArguments(command_, ArgumentPart::PatternCount, 1);
                return CollectArguments(command_, ArgumentPart::PatternText, arguments_[0]);
            case ArgumentPart::PatternText:
                patternLength_ = argumentCount_;
                return CollectArguments(command_, ArgumentPart::PatternCount, 1);
            case ArgumentPart::PatternCount: break;
        }
        token.kind = TokenKind::Avatar;
        token.command = command_;
        token.bytes = pattern_.data();
        token.length = patternLength_;
        token.count = arguments_[0];
        patternLength_ = 0;
        return;
    }
    token.kind = TokenKind::Avatar;
    token.command = command_;
    token.bytes = arguments_.data();
    token.length = argumentCount_;
}

bool InnerRepeatAt(const uint8_t* pattern, size_t length, size_t i) {
    if (i + 2 >= length) return false;
    if (pattern[i] != StreamTokenizer::kAvatarLead || pattern[i + 1] != kRepeatCharacter) return false;
    return i + 3 + pattern[i + 2] < length;
}

}  // namespace gw
