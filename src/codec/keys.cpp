#include "codec/keys.h"

#include <array>
#include <string_view>
#include <utility>

namespace gw {
namespace {

constexpr uint8_t kEsc = 27;

// PC scan codes.
enum Scan : uint8_t {
    kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
    kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77,
    kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83,
    kShiftTab = 15,
};

enum class Introducer : uint8_t { ControlSequence, SingleShift, Either };
enum class Only : uint8_t { Neither, Caller, Console };  // Neither: the row holds for both

struct SequenceKey {
    Introducer introducer;
    const char* parameters;  // before the final byte, modifiers left out
    char final;
    uint8_t scan;            // 0: the key is `character`
    char character = 0;
    Only only = Only::Neither;
};

using enum Introducer;

constexpr std::array<SequenceKey, 36> kSequenceKeys = {{
    // Cursor keys in normal and application mode, xterm's F1-F4, Shift-Tab.
    {Either, "", 'A', kUp}, {Either, "", 'B', kDown}, {Either, "", 'C', kRight}, {Either, "", 'D', kLeft},
    {Either, "", 'H', kHome}, {Either, "", 'F', kEnd},
    {Either, "", 'P', kF1}, {Either, "", 'Q', kF2}, {Either, "", 'R', kF3}, {Either, "", 'S', kF4},
    {Either, "", 'Z', kShiftTab},
    // The End key of the terminals callers dial in with; the sysop's terminals send no such key.
    {ControlSequence, "", 'K', kEnd, 0, Only::Caller},
    // The keypad's Enter in application mode. A caller's Enter is CR alone: no prompt of the
    // door takes a second form of it.
    {SingleShift, "", 'M', 0, '\r', Only::Console},
    // vt220, rxvt and the Linux console.
    {ControlSequence, "1", '~', kHome}, {ControlSequence, "2", '~', kInsert},
    {ControlSequence, "3", '~', kDelete}, {ControlSequence, "4", '~', kEnd},
    {ControlSequence, "5", '~', kPageUp}, {ControlSequence, "6", '~', kPageDown},
    {ControlSequence, "7", '~', kHome}, {ControlSequence, "8", '~', kEnd},
    {ControlSequence, "11", '~', kF1}, {ControlSequence, "12", '~', kF2}, {ControlSequence, "13", '~', kF3},
    {ControlSequence, "14", '~', kF4}, {ControlSequence, "15", '~', kF5}, {ControlSequence, "17", '~', kF6},
    {ControlSequence, "18", '~', kF7}, {ControlSequence, "19", '~', kF8}, {ControlSequence, "20", '~', kF9},
    {ControlSequence, "21", '~', kF10},
    // The Linux console's F1-F5: ESC [ [ letter.
    {ControlSequence, "[", 'A', kF1}, {ControlSequence, "[", 'B', kF2}, {ControlSequence, "[", 'C', kF3},
    {ControlSequence, "[", 'D', kF4}, {ControlSequence, "[", 'E', kF5},
}};

struct AltKey {
    char character;
    uint8_t scan;
};

// The scan code a key typed with Alt carries (US layout).
constexpr std::array<AltKey, 62> kAltKeys = {{
    {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23},
    {'o', 24}, {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35},
    {'j', 36}, {'k', 37}, {'l', 38}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48},
    {'n', 49}, {'m', 50}, {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},
    {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'_', 130},
    {'=', 131}, {'+', 131}, {'[', 26}, {'{', 26}, {']', 27}, {'}', 27}, {';', 39}, {':', 39},
    {'\'', 40}, {'"', 40}, {'`', 41}, {'~', 41}, {'\\', 43}, {'|', 43}, {',', 51}, {'<', 51},
    {'.', 52}, {'>', 52}, {'/', 53}, {'?', 53}, {'\r', 28}, {'\t', 165}, {'\x7f', 14}, {'\b', 14},
}};

BiosKey ScanKey(uint8_t scan, bool alt = false) {
    return {std::string{'\0', static_cast<char>(scan)}, alt, -static_cast<int>(scan)};
}

int AltScan(uint8_t byte) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<uint8_t>(byte - 'A' + 'a');
    for (const AltKey& k : kAltKeys) {
        if (static_cast<uint8_t>(k.character) == byte) return k.scan;
    }
    return -1;
}

bool IsParameterByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }  // intermediates too
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsDigits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

// A key sent with modifiers carries them after its own number: ESC [ 1 ; 5 A, ESC [ 3 ; 2 ~.
struct Parameters {
    std::string_view own;
    bool modified;
    bool wellFormed;
};

Parameters SplitModifiers(std::string_view parameters, char final) {
    const size_t semicolon = parameters.find(';');
    if (semicolon == std::string_view::npos) return {parameters, false, true};
    std::string_view own = parameters.substr(0, semicolon);
    const std::string_view modifiers = parameters.substr(semicolon + 1);
    if (final != '~' && own == "1") own = {};  // a letter key's own number is 1, and left out
    return {own, true, !modifiers.empty() && IsDigits(modifiers)};
}

bool RowHolds(const SequenceKey& row, Introducer introducer, KeySource source) {
    if (row.introducer != Either && row.introducer != introducer) return false;
    if (row.only == Only::Caller) return source == KeySource::Caller;
    if (row.only == Only::Console) return source == KeySource::Console;
    return true;
}

BiosKey LookUp(const KeyPolicy& policy, Introducer introducer, std::string_view parameters, char final) {
    const Parameters split = SplitModifiers(parameters, final);
    if (!split.wellFormed || (split.modified && !policy.modifiedKeys)) return {};
    for (const SequenceKey& row : kSequenceKeys) {
        if (row.final != final || split.own != row.parameters || !RowHolds(row, introducer, policy.source)) continue;
        return row.scan != 0 ? ScanKey(row.scan) : CharacterKey(static_cast<uint8_t>(row.character));
    }
    return {};
}

}  // namespace

BiosKey CharacterKey(uint8_t byte) { return {std::string(1, static_cast<char>(byte)), false, byte}; }

KeyStep KeyDecoder::Feed(uint8_t byte) {
    switch (state_) {
        case KeyState::Ground:
            if (byte != kEsc) return Plain(byte);
            state_ = KeyState::Escape;
            return {};
        case KeyState::Escape: return AfterEscape(byte);
        case KeyState::ControlSequence:
        case KeyState::SingleShift: return InSequence(byte);
        case KeyState::Discard: return Discarding(byte);
    }
    return Finish({});
}

KeyStep KeyDecoder::Plain(uint8_t byte) const {
    if (policy_.pcKeyboard && byte == 127) return {true, CharacterKey(8)};
    if (policy_.pcKeyboard && byte == 0) return {true, ScanKey(3)};  // Ctrl-2 on a PC
    return {true, CharacterKey(byte)};
}

KeyStep KeyDecoder::AfterEscape(uint8_t byte) {
    if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? KeyState::ControlSequence : KeyState::SingleShift;
        return {};
    }
    const int scan = policy_.altKeys ? AltScan(byte) : -1;
    if (scan >= 0) return Finish(ScanKey(static_cast<uint8_t>(scan), true));
    // ESC before a key with no Alt form (or from the caller): ESC, then the byte as a key.
    return Finish(CharacterKey(kEsc), byte);
}

KeyStep KeyDecoder::InSequence(uint8_t byte) {
    // The Linux console's function keys are ESC [ [ and a letter.
    const bool consoleFunctionKey = byte == '[' && state_ == KeyState::ControlSequence && parameters_.empty();
    if (IsParameterByte(byte) || consoleFunctionKey) {
        if (parameters_.size() < kLongestSequence) {
            parameters_ += static_cast<char>(byte);
            return {};
        }
        state_ = KeyState::Discard;
        parameters_.clear();
        return {};
    }
    // Any other byte breaks the sequence off and is a key of its own.
    if (!IsFinalByte(byte)) return Finish({}, byte);
    const Introducer introducer = state_ == KeyState::SingleShift ? SingleShift : ControlSequence;
    return Finish(LookUp(policy_, introducer, parameters_, static_cast<char>(byte)));
}

KeyStep KeyDecoder::Discarding(uint8_t byte) {
    if (IsParameterByte(byte)) return {};
    if (IsFinalByte(byte)) return Finish({});
    return Finish({}, byte);
}

KeyStep KeyDecoder::GiveUp() {
    switch (state_) {
        case KeyState::Escape: return Finish(CharacterKey(kEsc));
        case KeyState::ControlSequence:
        case KeyState::SingleShift:
            // ESC [ or ESC O and nothing more: on the console, the key typed with Alt.
            if (policy_.altKeys && parameters_.empty()) {
                const uint8_t introducer = state_ == KeyState::ControlSequence ? '[' : 'O';
                return Finish(ScanKey(static_cast<uint8_t>(AltScan(introducer)), true));
            }
            return Finish({});
        case KeyState::Ground:
        case KeyState::Discard: return Finish({});
    }
    return Finish({});
}

void KeyDecoder::Reset() {
    state_ = KeyState::Ground;
    parameters_.clear();
}

KeyStep KeyDecoder::Finish(BiosKey key, int replay) {
    Reset();
    return {true, std::move(key), replay};
}

}  // namespace gw
