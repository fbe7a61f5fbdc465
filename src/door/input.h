#pragma once
#include <cstdint>
#include <string>

namespace gw {

struct Door;

// Where a caller's key sequence stands after the bytes fed so far.
enum class SequenceState {
    Ground,           // between keys
    Escape,           // ESC seen
    ControlSequence,  // ESC [ and its parameters so far
    SingleShift,      // ESC O and its parameters so far
    Discard,          // a sequence past the longest kept: dropped up to its final byte
};

// What one byte did to the sequence.
struct SequenceStep {
    bool done = false;  // false: the sequence goes on
    std::string key;    // the key it made; empty when it means nothing here
    int replay = -1;    // a byte that ended the sequence without belonging to it: a key of its own
};

// Turns the bytes a caller's terminal sends into keys, one byte at a time:
// cursor and editing sequences become the local keyboard's codes, every other
// escape sequence is taken whole and means nothing, a lone ESC is ESC.
class CallerKeyDecoder {
public:
    // Longer parameter runs than this are no key a terminal sends.
    static constexpr size_t kLongestSequence = 32;

    SequenceStep Feed(uint8_t byte);
    // The rest of a sequence did not come in time.
    SequenceStep GiveUp();
    bool Midway() const { return state_ != SequenceState::Ground; }
    SequenceState State() const { return state_; }
    void Reset();

private:
    SequenceStep Finish(std::string key, int replay = -1);
    SequenceStep InSequence(uint8_t byte);
    SequenceStep Discarding(uint8_t byte);

    SequenceState state_ = SequenceState::Ground;
    std::string parameters_;  // parameter and intermediate bytes, at most kLongestSequence
};

// The caller's side of key reading that lives from one read to the next.
struct CallerKeys {
    CallerKeyDecoder decoder;
    int held = -1;  // a byte that ended the last sequence, read before the line's next
};

int KeyWaiting(Door& door);
void WaitForInput(Door& door);
std::string PollKey(Door& door);
std::string GetKey(Door& door);
// A key code, one character, or empty; a lone ESC gives empty.
std::string PollKeyDecoded(Door& door);
// As PollKeyDecoded, but a lone ESC comes back as ESC.
std::string PollKeyDecodedWithEsc(Door& door);
// Waits for a key as GetKey does and returns it decoded (a lone ESC as ESC).
std::string GetKeyDecoded(Door& door);
// The caller's next key, decoded as PollKeyDecodedWithEsc does; empty when none.
std::string PollCallerKey(Door& door);
void FlushInput(Door& door);

}  // namespace gw
