/*
 * Runs the sysop chat against a simulated platform and checks what the caller is sent, what the
 * local screen shows and how the chat ends. ChatScript queues typing as numbered stages that the
 * platform sets off while the chat waits, so a script has to be complete before the chat starts.
 * Its Run adds the closing ESC, strips the greeting and the closing and returns the text between
 * them. Tests in which the call itself must end use the harness directly and queue no ESC.
 */
#include "door/chat.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "door/door.h"
#include "door/repaint.h"
#include "door/watchdog.h"
#include "support/door_harness.h"

namespace gw {
namespace {

using testing::Count;
using testing::DoorHarness;

// Starts with the form feed that clears an ASCII caller's screen. Run cuts this text off by its
// length, so it has to match the door's wording exactly.
const std::string kOpening =
    "\f\r\n\r\nSysop Chat Mode Entered...\r\n"
    "\r\nHello John Smith, this is the Sysop.\r\n\r\n";
// The closing, then the screen from before the chat again: for an ASCII caller
// the lines of a blank screen, which are none.
const std::string kClosing = "\r\n\r\nSysop Chat Mode Ended.\r\n\r\n";
// Steps back, overwrites with a blank and steps back again: one character gone from the caller's
// screen.
const std::string kErase = "\b \b";
const std::string kEsc = "\x1B";

std::string Times(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// Both sides typing into a chat, one stage per idle pass, timed after the
// opening has flushed what was typed before. The sysop's ESC ends it.
struct ChatScript {
    ChatScript() { h.platform.SetMaxWaitTicks(20'000); }

    ChatScript& Sysop(const std::string& keys) {
        // The text is captured by value because the action runs long after this call has returned.
        // It also holds this, so a script must stay where it is once it has stages.
        return Stage([this, keys] { h.platform.QueueLocalKeys(keys); });
    }
    // Passes the string on as one key, for keys made of several bytes such as a NUL and ';'. Sysop
    // takes its string as one key for each character.
    ChatScript& SysopKey(const std::string& key) {
        return Stage([this, key] { h.platform.QueueLocalKey(key); });
    }
    ChatScript& AltKey(int scanCode) {
        return Stage([this, scanCode] { h.platform.QueueAltKey(scanCode); });
    }
    ChatScript& Caller(const std::string& bytes) {
        return Stage([this, bytes] { h.platform.QueueReceived(bytes); });
    }
    // Queues both inputs in a single stage, so that the chat finds them waiting together and has
    // to choose an order.
    ChatScript& Both(const std::string& local, const std::string& received) {
        return Stage([this, local, received] {
            h.platform.QueueLocalKeys(local);
            h.platform.QueueReceived(received);
        });
    }
    ChatScript& Stage(std::function<void()> action) {
        // Counted up before use, so the first stage is number 1 and the stages run in the order in
        // which the script adds them.
        h.platform.AfterWaited(++stages, std::move(action));
        return *this;
    }

    // Runs the chat to the sysop's ESC; what the caller read between greeting and closing.
    std::string Run() {
        // Takes the next stage number, which makes ESC the last thing to happen; stages added
        // later would come too late.
        Sysop(kEsc);
        ended = h.Run([&] { SysopChat(h.door); });
        const std::string& sent = h.platform.sent;
        // Comes before the cutting below, where a text shorter than opening and closing would make
        // the subtraction wrap around. The marker makes the comparison fail and shows what was
        // sent.
        if (ended || sent.size() < kOpening.size() + kClosing.size()) return "<ended> " + sent;
        EXPECT_EQ(sent.substr(0, kOpening.size()), kOpening);
        EXPECT_EQ(sent.substr(sent.size() - kClosing.size()), kClosing);
        return sent.substr(kOpening.size(), sent.size() - kOpening.size() - kClosing.size());
    }

    DoorHarness h;
    int stages = 0;
    // Empty when SysopChat returned normally; holds the exit value when the call was ended from
    // within the chat.
    std::optional<int> ended;
};

TEST(SysopChat, OpensAndClosesWithTheDoorTextsAndThrowsAwayEarlierKeys) {
    ChatScript chat;
    // Queued before the chat runs, not as a stage, so the opening has to throw it away. The empty
    // result of Run shows that neither side's keys got through.
    chat.h.platform.QueueReceived("zz");
    chat.h.platform.QueueLocalKeys("q");
    int activeDuring = -1;
    bool helpShown = false;
    // Looks at the door while the chat is open. It writes to locals of the test by reference,
    // which works because the stage runs inside Run below.
    chat.Stage([&] {
        activeDuring = chat.h.door.settings.numbers.chatActive;
        for (int row = 1; row <= 23; ++row) {
            helpShown |= chat.h.Row(row).rfind("\xFE ESC to End Chat Mode", 0) == 0;
        }
    });
    EXPECT_EQ(chat.Run(), "");
    EXPECT_EQ(activeDuring, 1);
    EXPECT_EQ(chat.h.door.settings.numbers.chatActive, 0);
    EXPECT_EQ(chat.h.platform.sent.find("ESC to End Chat Mode"), std::string::npos)
        << "the help line is for the sysop only";
    EXPECT_TRUE(helpShown);
}

struct ChatCase {
    const char* name;
    // Adds stages only; the ESC that ends the chat comes from Run.
    std::function<void(ChatScript&)> script;
    std::string body;  // what the caller reads
};

class ChatTable : public ::testing::TestWithParam<ChatCase> {};

TEST_P(ChatTable, CallerReads) {
    ChatScript chat;
    GetParam().script(chat);
    EXPECT_EQ(chat.Run(), GetParam().body);
    EXPECT_FALSE(chat.ended.has_value());
}

// In the wrap cases 74 letters, a blank and "hell" fill 79 columns. The o would be the 80th
// character, so four erasures take "hell" back and "hello" starts the next line. After 80 letters
// without a blank nothing is moved and counting starts again: a blank and 78 b make 79, and the Q
// sends all 78 to the next line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ChatTable,
    ::testing::Values(
        ChatCase{"BothSidesShareOneLine", [](ChatScript& c) { c.Sysop("hi").Caller("yo").Sysop("!"); }, "hiyo!"},
        ChatCase{"CallerEscNeitherEndsNorShows",
                 [](ChatScript& c) { c.Caller("ab" + kEsc + "c").Sysop("d"); }, "abcd"},
        ChatCase{"SysopEscEndsMidLine", [](ChatScript& c) { c.Sysop("half a li"); }, "half a li"},
        ChatCase{"LineEndIsNotEchoed", [](ChatScript& c) { c.Sysop("ab\r").Caller("c\r"); }, "ab\r\nc\r\n"},
        ChatCase{"WordPastColumnEightyMovesToTheNextLine",
                 [](ChatScript& c) { c.Sysop(std::string(74, 'a') + " hello"); },
                 std::string(74, 'a') + " hell" + Times(4, kErase) + "\r\nhello"},
        ChatCase{"WordTypedByTheCallerWrapsToo",
                 [](ChatScript& c) { c.Sysop(std::string(74, 'a') + " ").Caller("hello"); },
                 std::string(74, 'a') + " hell" + Times(4, kErase) + "\r\nhello"},
        ChatCase{"BlankAsEightiethCharacterEndsTheLineUnshown",
                 [](ChatScript& c) { c.Sysop(std::string(79, 'a') + " b"); },
                 std::string(79, 'a') + "\r\nb"},
        ChatCase{"EightyWithoutBlankLeaveTheWrapToTheTerminalAndStartAfresh",
                 [](ChatScript& c) { c.Sysop(std::string(80, 'a') + " " + std::string(78, 'b') + "Q"); },
                 std::string(80, 'a') + " " + std::string(78, 'b') + Times(78, kErase) + "\r\n" +
                     std::string(78, 'b') + "Q"},
        ChatCase{"CallerBackspaceDeletesTheSysopsCharacter",
                 [](ChatScript& c) { c.Sysop("a").Caller("\b\b"); }, "a" + kErase},
        ChatCase{"CallerDeleteKeyErasesLikeBackspaceInsteadOfShowingAGlyph",
                 [](ChatScript& c) { c.Sysop("ab").Caller("\x7F"); }, "ab" + kErase},
        ChatCase{"BackspaceOnAnEmptyLineDoesNothing", [](ChatScript& c) { c.Caller("\b").Sysop("\b"); }, ""},
        ChatCase{"LocalCursorAndFunctionKeysAreIgnored",
                 [](ChatScript& c) { c.SysopKey(KeyUp).SysopKey(std::string{'\0', ';'}).Sysop("x"); }, "x"},
        ChatCase{"LocalKeyFirstAndTheReceivedByteIsNotLost", [](ChatScript& c) { c.Both("s", "c"); }, "sc"},
        // Ctrl-R is no repaint in the chat: printed as it comes, as the ASCII caller's look-alike.
        ChatCase{"ControlBytesFromTheCallerArePrinted", [](ChatScript& c) { c.Caller("\n\a\x12"); }, "\n\a|"},
        ChatCase{"CallerCursorAndFunctionKeysAreIgnoredWhole",
                 [](ChatScript& c) { c.Caller("a\x1B[A\x1BOB\x1B[3~\x1B[1;5C\x1BOPb"); }, "ab"},
        ChatCase{"CallerEscThenALetterShowsTheLetter", [](ChatScript& c) { c.Caller("\x1B[\x1Bz"); }, "z"},
        ChatCase{"AltKeysGoToTheWatchdogNotTheLine",
                 [](ChatScript& c) { c.Sysop("a").AltKey(46).AltKey(16).Sysop("b"); }, "ab"}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct ChatModeCase {
    int mode;
    std::string clear;
    int textAttribute;  // of the chat's first line on the local screen
    // Works out the expected bytes from the screen recorded before the chat, so the ANSI and
    // AVATAR cases need no literal text.
    std::function<std::string(const ScreenRecord&)> repaint;
};

// A VT terminal takes a form feed for a line feed, so an ANSI caller's chat starts
// with the ANSI clear; at the end the game's screen comes back after a pause.
TEST(SysopChat, OpensWithTheCallersClearAndEndsWithAPauseThenTheScreenFromBefore) {
    const ChatModeCase cases[] = {
        // A plain-text caller reads the screen again as lines: rows 1-4 blank, then row 5.
        {0, "\f", 0x03, [](const ScreenRecord&) { return std::string("\r\n\r\n\r\n\r\n        the game\r\n"); }},
        {1, "\x1B[0m\x1B[2J\x1B[H", 0x07, AnsiRepaint},
        {2, "\f", 0x03, AvatarRepaint},
    };
    for (const ChatModeCase& c : cases) {
        DoorHarness h(c.mode);
        // Bright yellow on blue is attribute 0x1E, looked for again at the end, and the cursor is
        // left at row 20, column 30, away from the text, so that its return can be told apart.
        h.door.screen.InterpretText("\x1B[1;33;44m\x1B[5;9Hthe game\x1B[0m\x1B[20;30H");
        // Has to be taken before the chat clears the screen.
        const ScreenRecord game = RecordScreen(h.door);
        int textAttribute = -1;
        std::string sentInThePause;
        // The attribute can be read only while the chat's text is on the screen, so ESC is queued
        // after it in the same stage.
        h.platform.AfterWaited(1, [&] {
            textAttribute = h.door.video.AttributeAt(3, 1);
            h.platform.QueueLocalKey(kEsc);
        });
        // Copies what has been sent while the pause still runs; the repaint must not be in it yet.
        h.platform.AfterWaited(10, [&] { sentInThePause = h.platform.sent; });
        EXPECT_FALSE(h.Run([&] { SysopChat(h.door); }).has_value());
        const std::string& sent = h.platform.sent;
        // The 30 is the length of the text compared after the clear: two line ends of two bytes
        // each and the 26 characters of the heading.
        EXPECT_EQ(sent.substr(0, c.clear.size() + 30), c.clear + "\r\n\r\nSysop Chat Mode Entered...") << c.mode;
        EXPECT_EQ(textAttribute, c.textAttribute) << c.mode;
        EXPECT_EQ(sentInThePause.substr(sentInThePause.size() - kClosing.size()), kClosing)
            << "the closing text waits alone, mode " << c.mode;
        // Skips the 15 bytes of the text searched for, which leaves only what was sent after the
        // closing.
        const std::string after = sent.substr(sent.find("Mode Ended.\r\n\r\n") + 15);
        EXPECT_EQ(after, c.repaint(game)) << c.mode;
        EXPECT_EQ(h.Cells(5, 9, 8), "the game") << c.mode;
        EXPECT_EQ(h.door.video.AttributeAt(5, 9), 0x1E) << c.mode;
        EXPECT_EQ(h.door.screen.CursorRow(), 20) << c.mode;
        EXPECT_EQ(h.door.screen.CursorColumn(), 30) << c.mode;
    }
}

TEST(SysopChat, SpeakerTextsMarkEachChangeOfSpeaker) {
    ChatScript chat;
    chat.h.door.settings.texts.sysopSpeaksText = "<S>";
    chat.h.door.settings.texts.callerSpeaksText = "<C>";
    // Two keys in a row from the sysop give one mark, not two; the mark comes back only after the
    // caller has typed.
    chat.Sysop("ab").Caller("c").Sysop("d");
    EXPECT_EQ(chat.Run(), "<S>ab<C>c<S>d");
}

TEST(SysopChat, AltCInsideTheChatStartsNoSecondChat) {
    ChatScript chat;
    chat.AltKey(46).Sysop("x");
    chat.Run();
    EXPECT_EQ(Count(chat.h.platform.sent, "Sysop Chat Mode Entered"), 1);
}

TEST(SysopChat, TimeLimitStillEndsTheCallWhileNobodyTypes) {
    ChatScript chat;
    chat.h.door.settings.numbers.timeWarningSeconds = 0;
    chat.h.door.settings.texts.minutesText = "1";
    StartTimeLimit(chat.h.door);
    // Calls the harness directly, so no ESC is queued and only the time limit can end the chat.
    chat.ended = chat.h.Run([&] { SysopChat(chat.h.door); });
    ASSERT_EQ(chat.ended, 0);
    EXPECT_NE(chat.h.platform.sent.find("**** Time Limit Exceeded."), std::string::npos);
    // That is 1117 ticks for a limit of one minute.
    EXPECT_EQ(chat.h.platform.ticksWaited, 59 * 18 + 55) << "ends at the first unit with no time left";
    EXPECT_LE(chat.h.platform.timeSlicesReleased, 4) << "an idle chat sleeps to its deadlines";
}

TEST(SysopChat, CarrierLossEndsTheCall) {
    ChatScript chat;
    chat.Sysop("a").Stage([&] { chat.h.platform.carrier = false; });
    // No ESC here either. The exit value 0 and the lack of a closing text show that the chat was
    // left from within and did not end normally.
    EXPECT_EQ(chat.h.Run([&] { SysopChat(chat.h.door); }), 0);
    EXPECT_EQ(Count(chat.h.platform.sent, "Sysop Chat Mode Ended"), 0);
}

TEST(SysopChat, IdleChatGivesUpTimeSlicesOnlyWhenSwitchedOn) {
    ChatScript on;
    on.Run();
    EXPECT_GT(on.h.platform.timeSlicesReleased, 0);

    ChatScript off;
    // Set before the chat starts; the run above leaves the setting at its default.
    off.h.door.settings.numbers.releaseTimeSlices = 0;
    off.h.platform.onKeyPoll = [&](int polls) {
        // Here the keys depend on the number of key polls, not on waits as in the stages. Testing
        // for exactly 100 queues them once.
        if (polls == 100) off.h.platform.QueueLocalKeys("z" + kEsc);
    };
    off.h.Run([&] { SysopChat(off.h.door); });
    EXPECT_EQ(off.h.platform.timeSlicesReleased, 0);
    // Shows that the chat really ran to its end, so that the count of 0 above does not come from a
    // chat that stopped early.
    EXPECT_EQ(Count(off.h.platform.sent, "Sysop Chat Mode Ended"), 1);
}

}  // namespace
}  // namespace gw
