#pragma once
// The sysop's terminal's keys: its bytes held as they come, UTF-8 characters turned into
// their code page 437 bytes, and the rest decoded by the one key decoder with the console's
// policy (Alt keys, modified keys, DEL as Backspace).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/keys.h"
#include "codec/utf8.h"

namespace gw {

class ConsoleKeyDecoder {
public:
    // Bytes held beyond this are dropped, as a full keyboard buffer drops keys.
    static constexpr size_t kPendingCap = 64;

    void Feed(std::string_view bytes);
    // The next key. Without `final` an unfinished sequence (a lone ESC, half
    // of a cursor key) waits for more bytes; with it, it is taken as it stands.
    std::optional<BiosKey> Next(bool final);
    // True when the bytes held end in an unfinished sequence waiting for more.
    bool Unfinished() const;
    size_t PendingBytes() const { return pending_.size(); }

private:
    std::optional<BiosKey> Take(uint8_t byte);
    std::optional<BiosKey> Character(uint8_t byte);
    bool Midway() const { return keys_.Midway() || utf8_.Midway(); }

    std::string pending_;
    KeyDecoder keys_{kConsoleKeys};
    Utf8Reader utf8_;
};

}  // namespace gw
