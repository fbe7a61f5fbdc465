#include "platform/posix/key_decoder.h"

#include <array>

#include "platform/posix/cp437.h"

namespace gw {
namespace {

constexpr char kEsc = 27;

// PC scan codes.
enum Scan : uint8_t {
    kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
    kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77,
    kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83,
    kShiftTab = 15,
};

struct FinalKey {
    char final;
    uint8_t scan;
};

// ESC [ letter and ESC O letter (cursor keys in normal and application mode, xterm's F1-F4).
constexpr std::array<FinalKey, 11> kLetterKeys = {{
    {'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
    {'P', kF1}, {'Q', kF2}, {'R', kF3}, {'S', kF4}, {'Z', kShiftTab},
}};

struct TildeKey {
    int number;
    uint8_t scan;
};

// ESC [ number ~ (vt220, rxvt and the Linux console).
constexpr std::array<TildeKey, 18> kTildeKeys = {{
    {1, kHome}, {2, kInsert}, {3, kDelete}, {4, kEnd}, {5, kPageUp}, {6, kPageDown},
    {7, kHome}, {8, kEnd}, {11, kF1}, {12, kF2}, {13, kF3}, {14, kF4}, {15, kF5},
    {17, kF6}, {18, kF7}, {19, kF8}, {20, kF9}, {21, kF10},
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

// What the front of the pending bytes comes to.
enum class Outcome { Key, Drop, NeedMore };

struct Step {
    Outcome outcome;
    size_t used;
    BiosKey key;
};

BiosKey CharacterKey(uint8_t byte) {
    if (byte == 0) return {std::string{'\0', '\x03'}, false, -3};  // Ctrl-2 on a PC
    return {std::string(1, static_cast<char>(byte)), false, byte};
}

BiosKey ScanKey(uint8_t scan, bool alt = false) {
    return {std::string{'\0', static_cast<char>(scan)}, alt, -static_cast<int>(scan)};
}

Step Take(size_t used, BiosKey key) { return {Outcome::Key, used, std::move(key)}; }
Step Drop(size_t used) { return {Outcome::Drop, used, {}}; }
Step NeedMore() { return {Outcome::NeedMore, 0, {}}; }

int AltScan(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const AltKey& k : kAltKeys) {
        if (k.character == c) return k.scan;
    }
    return -1;
}

int LetterScan(char final) {
    for (const FinalKey& k : kLetterKeys) {
        if (k.final == final) return k.scan;
    }
    return -1;
}

int TildeScan(std::string_view params) {
    int number = 0;
    for (char c : params) {
        if (c == ';') break;  // modifiers after the key number are ignored
        if (c < '0' || c > '9' || number > 99) return -1;
        number = number * 10 + (c - '0');
    }
    for (const TildeKey& k : kTildeKeys) {
        if (k.number == number) return k.scan;
    }
    return -1;
}

// ESC [ [ A-E: the Linux console's F1-F5.
Step LinuxFunctionKey(std::string_view s, bool final) {
    if (s.size() < 4) return final ? Drop(s.size()) : NeedMore();
    if (s[3] >= 'A' && s[3] <= 'E') return Take(4, ScanKey(static_cast<uint8_t>(kF1 + (s[3] - 'A'))));
    return Drop(4);
}

// ESC [ parameters intermediates final.
Step ControlSequence(std::string_view s, bool final) {
    if (s.size() == 2) return final ? Take(2, ScanKey(static_cast<uint8_t>(AltScan('[')), true)) : NeedMore();
    if (s[2] == '[') return LinuxFunctionKey(s, final);
    size_t i = 2;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    size_t paramsEnd = i;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    if (i == s.size()) return final || i >= KeyDecoder::kPendingCap ? Drop(i) : NeedMore();
    char last = s[i];
    if (last < 0x40 || last > 0x7E) return Drop(i);  // broken off: the byte starts afresh
    std::string_view params = s.substr(2, paramsEnd - 2);
    int scan = last == '~' ? TildeScan(params) : LetterScan(last);
    return scan < 0 ? Drop(i + 1) : Take(i + 1, ScanKey(static_cast<uint8_t>(scan)));
}

// ESC O letter; ESC O with anything else is Alt-O.
Step ShiftThree(std::string_view s, bool final) {
    if (s.size() == 2) return final ? Take(2, ScanKey(static_cast<uint8_t>(AltScan('O')), true)) : NeedMore();
    char last = s[2];
    if (last < 0x40 || last > 0x7E) return Take(2, ScanKey(static_cast<uint8_t>(AltScan('O')), true));
    if (last == 'M') return Take(3, CharacterKey('\r'));  // keypad Enter
    int scan = LetterScan(last);
    return scan < 0 ? Drop(3) : Take(3, ScanKey(static_cast<uint8_t>(scan)));
}

Step Escape(std::string_view s, bool final) {
    if (s.size() == 1) return final ? Take(1, CharacterKey(kEsc)) : NeedMore();
    if (s[1] == '[') return ControlSequence(s, final);
    if (s[1] == 'O') return ShiftThree(s, final);
    int scan = AltScan(s[1]);
    // ESC before a key with no Alt form (another ESC, a control key) is a key of its own.
    if (scan < 0) return Take(1, CharacterKey(kEsc));
    return Take(2, ScanKey(static_cast<uint8_t>(scan), true));
}

// A character typed on a UTF-8 terminal, as its code page 437 byte.
Step Utf8Character(std::string_view s, bool final) {
    auto lead = static_cast<uint8_t>(s[0]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return Drop(1);
    uint32_t codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i == s.size()) return final ? Drop(i) : NeedMore();
        auto next = static_cast<uint8_t>(s[i]);
        if ((next & 0xC0) != 0x80) return Drop(i);
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    int byte = Cp437FromCodePoint(codePoint);
    return byte <= 0 ? Drop(length) : Take(length, CharacterKey(static_cast<uint8_t>(byte)));
}

Step DecodeFront(std::string_view s, bool final) {
    auto byte = static_cast<uint8_t>(s[0]);
    if (byte == kEsc) return Escape(s, final);
    if (byte == 127) return Take(1, CharacterKey(8));
    if (byte >= 0x80) return Utf8Character(s, final);
    return Take(1, CharacterKey(byte));
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
    size_t room = kPendingCap - pending_.size();
    pending_.append(bytes.substr(0, room));
}

std::optional<BiosKey> KeyDecoder::Next(bool final) {
    while (!pending_.empty()) {
        Step step = DecodeFront(pending_, final);
        if (step.outcome == Outcome::NeedMore) return std::nullopt;
        pending_.erase(0, step.used);
        if (step.outcome == Outcome::Key) return std::move(step.key);
    }
    return std::nullopt;
}

bool KeyDecoder::Unfinished() const {
    return !pending_.empty() && DecodeFront(pending_, false).outcome == Outcome::NeedMore;
}

}  // namespace gw
