#include "door/chat.h"

#include <string>

#include "door/door.h"
#include "door/input.h"
#include "door/output.h"
#include "door/repaint.h"
#include "door/watchdog.h"

namespace gw {

namespace {

constexpr size_t kLineWidth = 80;
constexpr char kCarriageReturn = 13;
constexpr char kBackspace = 8;
constexpr char kDelete = 127;  // what many terminals send for their Backspace key
constexpr char kEscape = 27;
constexpr char kFormFeed = 12;

enum class Speaker { None, Sysop, Caller };

struct ChatLine {
    std::string text;  // shared by both sides since the last line end
    Speaker speaker = Speaker::None;
};

struct ChatKey {
    std::string text;
    Speaker from = Speaker::None;
};

// A VT terminal takes a form feed as a line feed: the chat clears with the
// caller's own clear instead.
std::string StartText(Door& door) {
    std::string text = door.settings.texts.chatStartText;
    if (!text.empty() && text[0] == kFormFeed) text.replace(0, 1, ClearText(door));
    return text;
}

void Open(Door& door) {
    const DoorTexts& texts = door.settings.texts;
    door.settings.numbers.chatActive = 1;
    PrintLine(door, StartText(door));
    ShowLocal(door, texts.chatHelpText);
    PrintLine(door, texts.chatGreetingText);
    FlushInput(door);
}

// The game's screen comes back as it was before the chat, on both sides.
void Close(Door& door, const ScreenRecord& game) {
    PrintLine(door, door.settings.texts.chatEndText);
    door.settings.numbers.chatActive = 0;
    GiveScreenBack(door, game);
    ++door.time.sysopBreaks;
}

// The local key goes first; a received byte stays in the line's buffer until
// a pass without one. A key typed with Alt held belongs to the watchdog.
ChatKey NextKey(Door& door) {
    Platform& platform = door.platform;
    if (platform.LocalKeyWaiting() && !platform.AltHeld()) {
        std::string key = platform.ReadLocalKey();
        if (!key.empty()) return {key, Speaker::Sysop};
    }
    // A caller's cursor key arrives as a whole sequence and is taken as one key.
    std::string key = PollCallerKey(door);
    if (!key.empty()) return {key, Speaker::Caller};
    return {};
}

void NoteSpeaker(Door& door, ChatLine& line, Speaker from) {
    if (from == Speaker::None || from == line.speaker) return;
    line.speaker = from;
    PrintText(door, from == Speaker::Sysop ? door.settings.texts.sysopSpeaksText
                                           : door.settings.texts.callerSpeaksText);
}

// Past 80 characters the unfinished word moves to a new line; a line without
// a blank is left to the terminal's own wrap.
void AddToLine(Door& door, ChatLine& line, const std::string& key) {
    line.text += key;
    if (line.text.size() < kLineWidth) {
        PrintText(door, key);
        return;
    }
    const size_t blank = line.text.rfind(' ');
    if (blank == std::string::npos) {
        line.text.clear();
        PrintText(door, key);
        return;
    }
    const int q = static_cast<int>(blank) + 1;  // 1-based position of the blank
    EraseBack(door, static_cast<int>(kLineWidth) - 1 - q);
    NewLines(door, 1);
    line.text = line.text.substr(blank + 1);
    PrintText(door, line.text);
}

enum class KeyKind { Extended, LineEnd, Erase, Escape, Text };

KeyKind Classify(const std::string& key) {
    if (key.size() == 2) return KeyKind::Extended;
    if (key.size() != 1) return KeyKind::Text;  // the empty key of an idle pass
    switch (key[0]) {
        case kCarriageReturn: return KeyKind::LineEnd;
        case kBackspace:
        case kDelete: return KeyKind::Erase;
        case kEscape: return KeyKind::Escape;
        default: return KeyKind::Text;
    }
}

// One key of the shared line; false when the sysop ends the chat.
bool TakeKey(Door& door, ChatLine& line, const ChatKey& key) {
    switch (Classify(key.text)) {
        case KeyKind::Extended:  // a local cursor or function key
            return true;
        case KeyKind::LineEnd:
            line.text.clear();
            NewLines(door, 1);
            return true;
        case KeyKind::Erase:
            if (!line.text.empty()) {
                line.text.pop_back();
                EraseBack(door, 1);
            }
            return true;
        case KeyKind::Escape:
            return key.from != Speaker::Sysop;  // the caller cannot end the chat
        case KeyKind::Text:
            AddToLine(door, line, key.text);  // an idle pass prints nothing but still checks the time
            return true;
    }
    return true;
}

}  // namespace

void SysopChat(Door& door) {
    const ScreenRecord game = RecordScreen(door);
    Open(door);
    ChatLine line;
    for (;;) {
        CheckCall(door);
        const ChatKey key = NextKey(door);
        NoteSpeaker(door, line, key.from);
        if (!TakeKey(door, line, key)) break;
        // A caller's sequence that meant nothing is no idle pass: more may be waiting.
        if (key.text.empty() && door.settings.numbers.releaseTimeSlices == 1 && KeyWaiting(door) == 0) {
            ReleaseTimeSliceFor(door, TicksToNextDeadline(door));
        }
    }
    Close(door, game);
}

}  // namespace gw
