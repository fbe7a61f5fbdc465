#pragma once
// Turns the bytes a terminal sends for its keys into the keys a PC keyboard
// gives: one character, or NUL + scan code for cursor and function keys; ESC
// followed at once by a key is that key with Alt held.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

struct BiosKey {
    std::string text;  // one byte, or NUL + scan code
    bool alt = false;  // typed with Alt held
    int code = 0;      // character code when not 0, else minus the scan code
};

class KeyDecoder {
public:
    // Bytes held beyond this are dropped, as a full keyboard buffer drops keys.
    static constexpr size_t kPendingCap = 64;

    void Feed(std::string_view bytes);
    // The next key. Without `final` an unfinished sequence (a lone ESC, half
    // of a cursor key) waits for more bytes; with it, it is taken as it stands.
    std::optional<BiosKey> Next(bool final);
    // True when the bytes held are an unfinished sequence waiting for more.
    bool Unfinished() const;
    size_t PendingBytes() const { return pending_.size(); }

private:
    std::string pending_;
};

}  // namespace gw
