#pragma once
// The one table of the keys terminals send and the one decoder of them, for the caller's
// line and the sysop's console alike: cursor and editing keys (ESC "[" letter, ESC "O"
// letter, ESC "[" number "~"), function keys, and on the console Alt keys. The bytes in are
// code page 437 (a UTF-8 line or console converts before); the keys out are what a PC
// keyboard gives: one byte, or NUL and a scan code. What differs between the two sources
// is a KeyPolicy.

#include <cstddef>
#include <cstdint>
#include <string>

namespace gw {

enum class KeySource : uint8_t { Caller, Console };

struct KeyPolicy {
    KeySource source;   // the table's rows that hold for one source only
    bool altKeys;       // ESC at once before a key is that key typed with Alt
    bool modifiedKeys;  // a key sent with its modifiers (ESC "[1;5A") is the key; else nothing
    bool pcKeyboard;    // DEL is Backspace and NUL is Ctrl-2, as a PC keyboard gives them
};

// A caller's bytes that are no key pass as they came, and an ESC before a letter stays two
// keys, so a caller can never type the sysop's Alt hot keys.
inline constexpr KeyPolicy kCallerKeys{KeySource::Caller, false, false, false};
// The sysop's terminal: its keys as the PC keyboard the door expects would give them.
inline constexpr KeyPolicy kConsoleKeys{KeySource::Console, true, true, true};

struct BiosKey {
    std::string text;  // one byte, or NUL + scan code; empty: no key
    bool alt = false;  // typed with Alt held
    int code = 0;      // character code when not 0, else minus the scan code
};

BiosKey CharacterKey(uint8_t byte);

// Where a key sequence stands after the bytes fed so far.
enum class KeyState : uint8_t {
    Ground,           // between keys
    Escape,           // ESC seen
    ControlSequence,  // ESC [ and its parameters so far
    SingleShift,      // ESC O and its parameters so far
    Discard,          // a sequence past the longest kept: dropped up to its final byte
};

// What one byte did.
struct KeyStep {
    bool done = false;  // false: the sequence goes on
    BiosKey key;        // the key it made; empty text when it means nothing
    int replay = -1;    // a byte that ended the sequence without belonging to it: read it again
};

// Turns bytes into keys one at a time, so its user never reads a byte beyond the key.
// A sequence it knows is its key; any other escape sequence is taken whole and means nothing.
class KeyDecoder {
public:
    // Longer parameter runs than this are no key a terminal sends.
    static constexpr size_t kLongestSequence = 32;

    explicit KeyDecoder(KeyPolicy policy) : policy_(policy) {}

    KeyStep Feed(uint8_t byte);
    // The rest of a sequence did not come in time: a lone ESC is ESC.
    KeyStep GiveUp();
    bool Midway() const { return state_ != KeyState::Ground; }
    KeyState State() const { return state_; }
    void Reset();

private:
    KeyStep Plain(uint8_t byte) const;
    KeyStep AfterEscape(uint8_t byte);
    KeyStep InSequence(uint8_t byte);
    KeyStep Discarding(uint8_t byte);
    KeyStep Finish(BiosKey key, int replay = -1);

    KeyPolicy policy_;
    KeyState state_ = KeyState::Ground;
    std::string parameters_;  // parameter and intermediate bytes, at most kLongestSequence
};

}  // namespace gw
