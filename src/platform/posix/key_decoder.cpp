/*
 * Takes held bytes one at a time, sending UTF-8 characters to one reader and everything else to
 * the key decoder, until a key comes out. Either may hand a byte back to be read again at the
 * front of the queue.
 */
#include "platform/posix/key_decoder.h"

#include "codec/cp437.h"

namespace gw {

void ConsoleKeyDecoder::Feed(std::string_view bytes) {
    // The queue stays within the cap, so this cannot wrap below zero: Next removes a byte before
    // Take can put one back.
    const size_t room = kPendingCap - pending_.size();
    pending_.append(bytes.substr(0, room));
}

std::optional<BiosKey> ConsoleKeyDecoder::Next(bool final) {
    while (!pending_.empty()) {
        const auto byte = static_cast<uint8_t>(pending_.front());
        pending_.erase(0, 1);
        if (auto key = Take(byte)) return key;
    }
    if (!final || !Midway()) return std::nullopt;
    utf8_.Reset();  // half a character is no key
    BiosKey key = keys_.GiveUp().key;
    if (key.text.empty()) return std::nullopt;
    return key;
}

bool ConsoleKeyDecoder::Unfinished() const {
    if (pending_.empty()) return Midway();
    // Decoding runs on a copy, so the real queue and decoder states stay as they are.
    ConsoleKeyDecoder rest = *this;
    while (rest.Next(false)) {
    }
    return rest.Midway();
}

std::optional<BiosKey> ConsoleKeyDecoder::Take(uint8_t byte) {
    // An escape sequence under way keeps its bytes, even high ones; a character under way gets
    // even plain ASCII, which shows it was cut short.
    if (!keys_.Midway() && (utf8_.Midway() || byte >= 0x80)) return Character(byte);
    KeyStep step = keys_.Feed(byte);
    if (step.replay >= 0) pending_.insert(pending_.begin(), static_cast<char>(step.replay));
    if (!step.done || step.key.text.empty()) return std::nullopt;
    return std::move(step.key);
}

// A character typed on a UTF-8 terminal, as its code page 437 byte; one the code page
// has no glyph for is dropped whole.
std::optional<BiosKey> ConsoleKeyDecoder::Character(uint8_t byte) {
    const Utf8Step step = utf8_.Feed(byte);
    if (step.again) pending_.insert(pending_.begin(), static_cast<char>(byte));
    if (step.outcome != Utf8Outcome::Character) return std::nullopt;
    const int glyph = Cp437FromCodePoint(step.codePoint);
    if (glyph <= 0) return std::nullopt;
    return CharacterKey(static_cast<uint8_t>(glyph));
}

}  // namespace gw
