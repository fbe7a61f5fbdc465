#include "platform/posix/line_charset.h"

#include <array>

#include "codec/cp437.h"

namespace gw {
namespace {

// The control bytes that stay controls on a UTF-8 line.
constexpr std::array<bool, 32> kStaysControl = [] {
    std::array<bool, 32> controls{};
    for (uint8_t b : {0, 7, 8, 9, 10, 12, 13, 22, 25, 27}) controls[b] = true;
    return controls;
}();

void AppendGlyph(uint8_t b, std::string& out) {
    const bool passes = (b < 32 && kStaysControl[b]) || (b >= 32 && b < 127);
    if (passes) out.push_back(static_cast<char>(b));
    else out += Cp437Glyph(b);
}

}  // namespace

// ---- Utf8Encoder ----

Utf8Encoder::Utf8Encoder() { tokenizer_.Reset(false); }

// Glyphs become the console's; the bytes of controls, sequences and music pass, but for a
// byte above 0x7F in music text, which still goes out as its glyph, so the line never
// carries a byte that is not UTF-8.
std::string Utf8Encoder::Encode(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size() + cp437.size() / 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(cp437.data());
    StreamToken token;
    for (size_t i = 0; i < cp437.size();) {
        const size_t taken = tokenizer_.Next(bytes + i, cp437.size() - i, token);
        for (size_t k = i; k < i + taken; ++k) {
            if (token.kind == TokenKind::Text || bytes[k] >= 0x80) AppendGlyph(bytes[k], out);
            else out.push_back(static_cast<char>(bytes[k]));
        }
        i += taken;
    }
    return out;
}

// ---- Utf8Decoder ----

std::string Utf8Decoder::Decode(std::string_view utf8) {
    std::string out;
    for (char c : utf8) Take(static_cast<uint8_t>(c), out);
    return out;
}

// A byte that cannot continue the character drops what came before it and starts afresh.
void Utf8Decoder::Take(uint8_t b, std::string& out) {
    Utf8Step step = reader_.Feed(b);
    if (step.again) step = reader_.Feed(b);
    if (step.outcome != Utf8Outcome::Character) return;
    const int byte = step.codePoint < 0x80 ? static_cast<int>(step.codePoint) : Cp437FromCodePoint(step.codePoint);
    if (byte >= 0) out.push_back(static_cast<char>(byte));
}

// ---- CharsetProbe ----

CharsetProbe::CharsetProbe() { reply_.Reset(false, StreamTokenizer::kReplyFinals); }

std::string CharsetProbe::Query() { return "\r\xC3\xA4\x1b[6n"; }

std::string CharsetProbe::Erase() { return "\r  \r"; }

std::string CharsetProbe::Filter(std::string_view bytes) {
    Take(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return Ready();
}

std::string CharsetProbe::Timeout() {
    if (answer_ == Charset::Pending) answer_ = Charset::Cp437;
    return Ready();
}

std::string CharsetProbe::ReleaseHeld() {
    if (answer_ == Charset::Pending) return {};
    GiveUpHeld();
    return Ready();
}

std::string CharsetProbe::Ready() {
    if (answer_ == Charset::Pending) return {};
    std::string ready;
    ready.swap(keys_);
    return ready;
}

// Each token's bytes are held until it is whole: the report is taken out, anything else is keys.
void CharsetProbe::Take(const uint8_t* bytes, size_t count) {
    StreamToken token;
    size_t i = 0;
    while (i < count && !reportSeen_) {
        const size_t taken = reply_.Next(bytes + i, count - i, token);
        held_.append(reinterpret_cast<const char*>(bytes + i), taken);
        i += taken;
        if (token.kind != TokenKind::None) TokenRead(token);
        else if (held_.size() > kReportLengthCap) GiveUpHeld();
    }
    for (; i < count; ++i) Key(static_cast<char>(bytes[i]));
}

// ESC "[" row ";" column "R"; the answer is in the column.
void CharsetProbe::TokenRead(const StreamToken& token) {
    const bool report = token.kind == TokenKind::Sequence && token.byte == 'R' && token.parameterCount == 2 &&
                        held_.size() <= kReportLengthCap;
    if (!report) {
        for (char b : held_) Key(b);
    } else {
        reportSeen_ = true;
        if (answer_ == Charset::Pending) answer_ = token.parameters[1] == 2 ? Charset::Utf8 : Charset::Cp437;
    }
    held_.clear();
}

// The bytes held were keys after all; what follows is read afresh.
void CharsetProbe::GiveUpHeld() {
    for (char b : held_) Key(b);
    held_.clear();
    reply_.Reset(false, StreamTokenizer::kReplyFinals);
}

void CharsetProbe::Key(char b) {
    if (answer_ == Charset::Pending && keys_.size() >= kTypedAheadCap) return;
    keys_.push_back(b);
}

}  // namespace gw
