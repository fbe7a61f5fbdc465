#include "platform/posix/line_charset.h"

#include <array>

#include "platform/posix/cp437.h"

namespace gw {
namespace {

constexpr uint8_t kEscape = 27;

// The control bytes that stay controls on a UTF-8 line.
constexpr std::array<bool, 32> kStaysControl = [] {
    std::array<bool, 32> controls{};
    for (uint8_t b : {0, 7, 8, 9, 10, 12, 13, 22, 25, 27}) controls[b] = true;
    return controls;
}();

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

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

std::string CharsetProbe::Query() { return "\r\xC3\xA4\x1b[6n"; }

std::string CharsetProbe::Erase() { return "\r  \r"; }

std::string CharsetProbe::Filter(std::string_view bytes) {
    for (char c : bytes) Take(static_cast<uint8_t>(c));
    return Ready();
}

std::string CharsetProbe::Timeout() {
    if (answer_ == Charset::Pending) answer_ = Charset::Cp437;
    return Ready();
}

std::string CharsetProbe::ReleaseHeld() {
    if (answer_ == Charset::Pending) return {};
    keys_ += held_;
    held_.clear();
    report_ = ReportState::None;
    return Ready();
}

std::string CharsetProbe::Ready() {
    if (answer_ == Charset::Pending) return {};
    std::string ready;
    ready.swap(keys_);
    return ready;
}

void CharsetProbe::Take(uint8_t b) {
    if (reportSeen_) return Key(static_cast<char>(b));
    if (report_ != ReportState::None) return ReportByte(b);
    if (b != kEscape) return Key(static_cast<char>(b));
    report_ = ReportState::AfterEscape;
    held_.push_back(static_cast<char>(b));
}

// ESC "[" row ";" column "R", with at most a few digits in each number.
void CharsetProbe::ReportByte(uint8_t b) {
    switch (report_) {
        case ReportState::None: break;
        case ReportState::AfterEscape:
            if (b != '[') return NotReport(b);
            report_ = ReportState::Row;
            digits_ = 0;
            break;
        case ReportState::Row:
            if (b == ';') {
                report_ = ReportState::Column;
                digits_ = 0;
                column_ = 0;
                break;
            }
            if (!IsDigit(b) || ++digits_ > kReportDigitsCap) return NotReport(b);
            break;
        case ReportState::Column:
            if (b == 'R') return ReportComplete();
            if (!IsDigit(b) || ++digits_ > kReportDigitsCap) return NotReport(b);
            column_ = column_ * 10 + (b - '0');
            break;
    }
    held_.push_back(static_cast<char>(b));
}

// The bytes held were keys after all; this byte may start a report of its own.
void CharsetProbe::NotReport(uint8_t b) {
    report_ = ReportState::None;
    for (char held : held_) Key(held);
    held_.clear();
    Take(b);
}

void CharsetProbe::ReportComplete() {
    report_ = ReportState::None;
    held_.clear();
    reportSeen_ = true;
    if (answer_ == Charset::Pending) answer_ = column_ == 2 ? Charset::Utf8 : Charset::Cp437;
}

void CharsetProbe::Key(char b) {
    if (answer_ == Charset::Pending && keys_.size() >= kTypedAheadCap) return;
    keys_.push_back(b);
}

}  // namespace gw
