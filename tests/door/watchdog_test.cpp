/*
 * Tests what the door does between game actions: the sysop's Alt keys, the call's time limit, the
 * status rows on screen rows 24 and 25, the wait deadline and the DOS shell. A test queues keys or
 * moves the harness's tick clock, then calls a check such as CheckCall, UpdateCallTime or GetKey,
 * and reads the outcome from the bytes sent, the screen cells or the platform log. Code that may
 * end the call goes through Run, which gives the exit code, or no value when the call goes on.
 * Time is counted in units of 18 ticks, one second each, and a limit of N minutes starts with N *
 * 60 - 1 seconds left.
 */
#include "door/watchdog.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "door/input.h"
#include "door/startup.h"
#include "support/door_harness.h"

namespace gw {
namespace {

using testing::Count;
using testing::DoorHarness;

const std::string kTimeWarning = "\r\n\r\n**** Warning: Less than 2 minutes remaining this call.\r\n\r\n";
const std::string kTimeUp = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
const std::string kChatStarted = "Sysop Chat Mode Entered...";

// A door whose time limit was started from `minutes` at tick 0.
struct TimedDoor : DoorHarness {
    explicit TimedDoor(const std::string& minutes) {
        // The text must be set before StartTimeLimit, which starts the limit from it. "3" gives
        // 179 s left at tick 0, not 180, and the numbers in the tests below build on that.
        door.settings.texts.minutesText = minutes;
        StartTimeLimit(door);
    }
    // Lets `units` units of call time pass without any check.
    void Pass(int32_t units) { platform.SetTicks(platform.ReadTickCount() + units * 18); }
    std::string MinutesField() { return Cells(25, 72, 9); }
};

// --- Sysop hot keys ---

struct HotKeyCase {
    // One row is one Alt key under one pair of switches, with everything it may cause. The columns
    // for effects are checked even when they are false or 0, so a key that does something extra
    // fails its row too.
    const char* name;
    int scanCode;
    bool exitKeys;
    bool timeKeys;
    // When this is true the call must end with exit code 0, and minutesChange is not looked at,
    // because no key comes back to the game.
    bool ends;
    bool hangsUp;
    int minutesChange;
    bool shell;
    bool chat;
    const char* logged;  // the action of its event=sysop log line, or "" for none
};

class HotKeyTable : public ::testing::TestWithParam<HotKeyCase> {};

TEST_P(HotKeyTable, ActsOnlyAsItsRowSays) {
    const HotKeyCase& c = GetParam();
    DoorHarness h;
    h.door.settings.numbers.sysopExitKeys = c.exitKeys ? 1 : 0;
    h.door.settings.numbers.sysopTimeKeys = c.timeKeys ? 1 : 0;
    // Only the difference from this value is compared, so the rows do not depend on the number of
    // minutes the harness starts with.
    const int before = MinutesLeft(h.door);
    h.platform.QueueAltKey(c.scanCode);
    // The chat holds the call until Esc comes. Esc is queued after one waited tick and the game's
    // "k" after two, so the chat is over before "k" arrives and GetKey can return it.
    if (c.chat) h.platform.AfterWaited(1, [&] { h.platform.QueueLocalKey("\x1B"); });
    // GetKey waits for a key, so a row whose hot key does not end the call needs this one to
    // finish. It also shows that the Alt key was swallowed: the first key the game gets must be
    // "k".
    h.platform.AfterWaited(2, [&] { h.platform.QueueLocalKey("k"); });
    std::string key;
    auto ended = h.Run([&] { key = GetKey(h.door); });
    EXPECT_EQ(ended.has_value(), c.ends);
    if (ended) {
        EXPECT_EQ(*ended, 0);
    } else {
        EXPECT_EQ(key, "k") << "the hot key never reaches the game";
        EXPECT_EQ(MinutesLeft(h.door) - before, c.minutesChange);
    }
    // Dropping and raising DTR is how the line is hung up. Alt-H does it, while Alt-X and Alt-R
    // end the call without touching the line.
    EXPECT_EQ(h.platform.log.find("dtr-down;dtr-up;") != std::string::npos, c.hangsUp);
    EXPECT_EQ(h.platform.sent.empty(), !(c.chat || c.shell)) << "only the chat and the shell talk to the caller";
    EXPECT_EQ(h.platform.shellRuns, c.shell ? 1 : 0);
    EXPECT_EQ(Count(h.platform.sent, kChatStarted), c.chat ? 1 : 0);
    std::string sysopLines;
    for (const std::string& line : h.platform.logLines) {
        if (line.find("event=sysop ") != std::string::npos) sysopLines += line + "\n";
    }
    const std::string want = *c.logged ? std::string("event=sysop action=") + c.logged : "";
    // For a row without a log action this count is the real check. The search below then looks for
    // an empty string, which is found at position 0 in any text.
    EXPECT_EQ(Count(sysopLines, "event=sysop "), *c.logged ? 1 : 0) << sysopLines;
    EXPECT_NE(sysopLines.find(want), std::string::npos) << sysopLines;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HotKeyTable,
    ::testing::Values(
        //           name             scan exit  time   ends   hangUp min shell  chat  logged
        HotKeyCase{"AltR", 19, true, true, true, false, 0, false, false, ""},
        HotKeyCase{"AltX", 45, true, true, true, false, 0, false, false, ""},
        HotKeyCase{"AltRExitKeysOff", 19, false, true, false, false, 0, false, false, ""},
        HotKeyCase{"AltXExitKeysOff", 45, false, true, false, false, 0, false, false, ""},
        HotKeyCase{"AltH", 35, true, true, true, true, 0, false, false, "hang-up"},
        HotKeyCase{"AltHExitKeysOff", 35, false, false, true, true, 0, false, false, "hang-up"},
        HotKeyCase{"AltJ", 36, true, true, false, false, 0, true, false, "shell"},
        HotKeyCase{"AltJKeysOff", 36, false, false, false, false, 0, true, false, "shell"},
        HotKeyCase{"AltMinus", 130, true, true, false, false, -1, false, false, "minute-taken"},
        HotKeyCase{"AltMinusTimeKeysOff", 130, true, false, false, false, 0, false, false, ""},
        HotKeyCase{"AltEquals", 131, true, true, false, false, 1, false, false, "minute-given"},
        HotKeyCase{"AltEqualsTimeKeysOff", 131, true, false, false, false, 0, false, false, ""},
        HotKeyCase{"AltC", 46, true, true, false, false, 0, false, true, "chat"},
        HotKeyCase{"AltCKeysOff", 46, false, false, false, false, 0, false, true, "chat"},
        HotKeyCase{"AltQHasNoEntry", 16, true, true, false, false, 0, false, false, ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Alt-X that comes while the game is between its look at the hot keys and its read of a key,
// or while the shell runs, still ends the call: it never reaches the game as a key.
TEST(HotKeys, AltXThatComesAsTheGameReadsAKeyStillEndsTheCall) {
    // Each case brings Alt-X in at a moment when the ordinary look at the hot keys has just been
    // passed or is suspended.
    struct Case {
        const char* name;
        std::function<void(DoorHarness&)> arrange;
    };
    const Case cases[] = {
        {"between the looks",
         [](DoorHarness& h) {
             // Alt-X is queued from inside the first poll for a key, so it turns up after the hot
             // keys were looked at but before the game has its key.
             h.platform.onKeyPoll = [&h](int polls) {
                 if (polls == 1) h.platform.QueueAltKey(45);
             };
         }},
        {"during the shell",
         [](DoorHarness& h) {
             h.platform.QueueAltKey(36);
             // Alt-J opens the shell and Alt-X arrives while it runs. The key has to wait in the
             // buffer and act once the shell has returned.
             h.platform.onShell = [&h] { h.platform.QueueAltKey(45); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorHarness h;
        c.arrange(h);
        // A way out for a failing test: if Alt-X were lost, GetKey would return "k" and the check
        // below would report it, instead of waiting on.
        h.platform.AfterWaited(18, [&] { h.platform.QueueLocalKey("k"); });
        std::string key;
        const auto ended = h.Run([&] { key = GetKey(h.door); });
        EXPECT_EQ(ended, 0) << "the game read " << ::testing::PrintToString(key);
    }
}

TEST(HotKeys, TimeKeysDoNothingWhileMinutesAreNotShown) {
    DoorHarness h;
    // With the minutes switched off, Alt-= must leave the limit alone even though the time keys
    // are on. There are two keys and two checks, so that both keys get their turn.
    h.door.settings.numbers.showMinutes = 0;
    const int before = MinutesLeft(h.door);
    h.platform.QueueAltKey(131);
    h.platform.QueueAltKey(131);
    CheckCall(h.door);
    CheckCall(h.door);
    EXPECT_EQ(MinutesLeft(h.door), before);
}

TEST(HotKeys, LettersWithoutAltAreOrdinaryKeysForTheGame) {
    DoorHarness h;
    h.platform.QueueLocalKeys("hxrjc");
    std::string keys;
    auto ended = h.Run([&] {
        for (int i = 0; i < 5; ++i) keys += GetKey(h.door);
    });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(keys, "hxrjc");
    EXPECT_EQ(h.platform.shellRuns, 0);
}

TEST(HotKeys, AltKeyReleasedBeforeTheWatchdogPassReachesTheGameAsAnExtendedKey) {
    DoorHarness h;
    // An extended key is a zero byte followed by the scan code. The braces matter: a plain literal
    // starting with \0 would be taken as an empty string. QueueAltKey stands for the key with Alt
    // still held, and only that form is a hot key.
    h.platform.QueueLocalKey(std::string{'\0', 35});  // Alt-H, no longer held
    std::string key;
    auto ended = h.Run([&] { key = GetKey(h.door); });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(key, std::string({'\0', 35}));
    EXPECT_TRUE(h.platform.dtrHistory.empty());
}

TEST(HotKeys, AltCDuringAChatDoesNothing) {
    DoorHarness h;
    // The flag alone marks a chat as running, so no chat loop is needed here. A second chat must
    // not start inside the first, and the key must still be removed so that it is not met again at
    // the next check.
    h.door.settings.numbers.chatActive = 1;
    h.platform.QueueAltKey(46);
    CheckCall(h.door);
    EXPECT_EQ(h.platform.sent, "");
    EXPECT_FALSE(h.platform.LocalKeyWaiting()) << "the key is taken out of the buffer";
}

TEST(HotKeys, AltXEndsTheCallWithoutAnythingToTheCallerOrTheLine) {
    // This door is opened in mode 1, where a colour reset goes out at the end. In the hot key
    // table, which uses the default mode, Alt-X sends nothing.
    DoorHarness h(1);
    h.platform.QueueAltKey(45);
    auto ended = h.Run([&] { CheckCall(h.door); });
    ASSERT_EQ(ended, 0);
    EXPECT_EQ(h.platform.sent, "\x1B[0m") << "only the colour reset on the way out";
    // No dtr entries come before the close, so the line itself stays up.
    EXPECT_EQ(h.platform.log, "close;");
}

// --- Time limit and the minutes field ---

struct FieldCase {
    std::string minutes;
    // With "45" the count starts at 2699 s. After 899 units 1800 s are left, 30 whole minutes,
    // shown as 31; after 900 units 1799 s are left, 29 whole minutes, shown as 30.
    int32_t unitsPassed;
    std::string field;  // columns 72-80 of row 25
};

class MinutesFieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(MinutesFieldTable, ShowsWholeMinutesLeftPlusOne) {
    const FieldCase& c = GetParam();
    TimedDoor h(c.minutes);
    h.Pass(c.unitsPassed);
    UpdateCallTime(h.door);
    EXPECT_EQ(h.MinutesField(), c.field);
}

INSTANTIATE_TEST_SUITE_P(Fields, MinutesFieldTable,
                         ::testing::Values(FieldCase{"45", 0, " 45 min. "},
                                           FieldCase{"45", 899, " 31 min. "},
                                           FieldCase{"45", 900, " 30 min. "},
                                           FieldCase{"45", 901, " 30 min. "},  // 15 min and 1 s
                                           FieldCase{"150", 0, " 150 min."},   // last blank dropped
                                           FieldCase{"1", 0, " 1 min.  "}));

TEST(MinutesField, TenColumnFieldStopsAtTheScreenEdge) {
    // " 150 min. " is ten characters, which from column 72 would end at column 81. The row has 80
    // columns, so the last blank must be cut off, not carried over.
    TimedDoor h("150");
    UpdateCallTime(h.door);
    EXPECT_EQ(h.Cells(25, 72, 9), " 150 min.");
    EXPECT_EQ(h.Cells(24, 1, 1), " ") << "nothing wraps onto another row";
}

TEST(MinutesField, ShowsPausedWhenMinutesAreOff) {
    TimedDoor h("45");
    h.door.settings.numbers.showMinutes = 0;
    UpdateCallTime(h.door);
    EXPECT_EQ(h.MinutesField(), " Paused  ");
}

// The field's cells are worked out once a minute; whatever they are made of that changes in
// between (the minutes, the paused text, the colour, the suffix) shows at the next check.
TEST(MinutesField, FollowsWhatItIsMadeOfFromCheckToCheck) {
    TimedDoor h("45");
    // The steps run on one door and build on each other, so their order counts: the colour set in
    // one step is still expected in the next. A colour of 0 means the colour is not checked.
    const struct {
        const char* what;
        std::function<void(TimedDoor&)> change;
        std::string field;
        uint8_t colour;
    } steps[] = {
        {"first drawn", [](TimedDoor&) {}, " 45 min. ", 0},
        {"a minute gone", [](TimedDoor& d) { d.Pass(60); }, " 44 min. ", 0},
        {"paused", [](TimedDoor& d) { d.door.settings.numbers.showMinutes = 0; }, " Paused  ", 0},
        {"counting again", [](TimedDoor& d) { d.door.settings.numbers.showMinutes = 1; }, " 44 min. ", 0},
        {"another colour", [](TimedDoor& d) { d.door.settings.numbers.statusColour = 0x1E; }, " 44 min. ", 0x1E},
        {"another suffix", [](TimedDoor& d) { d.door.settings.texts.minutesSuffixText = " left"; }, " 44 left ", 0x1E},
    };
    for (const auto& step : steps) {
        step.change(h);
        UpdateCallTime(h.door);
        EXPECT_EQ(h.MinutesField().substr(0, step.field.size()), step.field) << step.what;
        if (step.colour != 0) {
            // Column 73 holds the first digit; column 72 is the field's leading blank.
            EXPECT_EQ(h.door.video.AttributeAt(25, 73), step.colour) << step.what;
        }
    }
}

// Whatever cell of the field something else overwrote, the blank, a digit or the suffix's,
// in glyph or in colour alone, the next check writes the field again.
struct MendCase {
    // In " 45 min. " column 72 is the leading blank, 73 and 74 are the digits, 76 is the "m", 79
    // the full stop and 80 the last blank. A colour of 0 stands for the bar's own colour, so that
    // only the glyph differs; the row for column 80 changes the colour alone.
    int column;
    char glyph;
    uint8_t colour;
};

class MinutesFieldMendTable : public ::testing::TestWithParam<MendCase> {};

TEST_P(MinutesFieldMendTable, OneChangedCellIsWrittenBack) {
    const MendCase& c = GetParam();
    TimedDoor h("45");
    UpdateCallTime(h.door);
    const auto colour = static_cast<uint8_t>(h.door.settings.numbers.statusColour);
    // WriteDirect goes past the code that draws the field, so the next check can find the damage
    // only by comparing the field with what is really on the screen.
    h.door.video.WriteDirect(std::string(1, c.glyph), 25, c.column, c.colour == 0 ? colour : c.colour);
    UpdateCallTime(h.door);
    EXPECT_EQ(h.MinutesField(), " 45 min. ");
    EXPECT_EQ(h.door.video.AttributeAt(25, c.column), colour);
}

INSTANTIATE_TEST_SUITE_P(Cells, MinutesFieldMendTable,
                         ::testing::Values(MendCase{72, 'x', 0}, MendCase{73, '9', 0}, MendCase{74, '4', 0x07},
                                           MendCase{76, 'M', 0}, MendCase{79, ' ', 0},
                                           MendCase{80, ' ', 0x07}));

// Every print checks the time; a field that already shows what it would write is not
// written, so the screen is not presented again for it.
TEST(MinutesField, IsWrittenOnlyWhenItsCellsDifferAndAgainAfterAMessageBlankedThem) {
    TimedDoor h("45");
    UpdateCallTime(h.door);
    const int drawn = h.platform.presents;
    UpdateCallTime(h.door);
    // 30 units on, 2669 s are left, still 44 whole minutes plus one. The next 30 bring it to 2639
    // s, and the field changes to 44.
    h.Pass(30);
    UpdateCallTime(h.door);
    EXPECT_EQ(h.platform.presents, drawn) << "the same 45 minutes";

    h.Pass(30);
    UpdateCallTime(h.door);
    EXPECT_EQ(h.MinutesField(), " 44 min. ");
    // Exactly one more present: the whole field goes to the screen in one write.
    EXPECT_EQ(h.platform.presents, drawn + 1);

    ShowStatusMessage(h.door, std::string(80, 'x'));
    UpdateCallTime(h.door);
    EXPECT_EQ(h.MinutesField(), " 44 min. ") << "a message blanked the row: written again";
    h.door.video.WriteDirect(" 44 min. ", 25, 72, 0x07);
    UpdateCallTime(h.door);
    EXPECT_EQ(h.door.video.AttributeAt(25, 72), 0x1B) << "the same glyphs in another colour are written too";
}

TEST(MinutesField, NothingIsDrawnWhileTheStatusBarIsOff) {
    TimedDoor h("45");
    h.door.settings.numbers.statusBarOn = 0;
    // A copy of the whole screen is compared afterwards, so a write to any cell or colour would
    // show, not only one in the status rows.
    const ScreenMemory before = h.door.video.Memory();
    UpdateCallTime(h.door);
    DrawStatusBar(h.door);
    ClearStatusRows(h.door);
    EXPECT_EQ(h.door.video.Memory(), before);
}

TEST(TimeWarning, ComesOnceAndAgainAfterAltEquals) {
    TimedDoor h("3");  // 180 s; 179 - units left after `units`
    // 179 - 59 = 120 s is exactly two minutes and must not warn yet. The warning says less than
    // two minutes, so it is due at 119 s.
    h.Pass(59);
    UpdateCallTime(h.door);
    EXPECT_EQ(Count(h.platform.sent, kTimeWarning), 0) << "120 s left";
    h.Pass(1);
    UpdateCallTime(h.door);
    EXPECT_EQ(Count(h.platform.sent, kTimeWarning), 1) << "119 s left";
    EXPECT_EQ(Count(h.platform.sent, "\a"), 1);
    h.Pass(1);
    UpdateCallTime(h.door);
    EXPECT_EQ(Count(h.platform.sent, kTimeWarning), 1) << "only once";

    // 61 units have passed, so 118 s were left and the extra minute makes 178. Alt-= also makes
    // the warning due again, so it comes a second time when the count falls below 120 s once more.
    h.platform.QueueAltKey(131);  // 178 s left now
    CheckCall(h.door);
    UpdateCallTime(h.door);
    EXPECT_EQ(Count(h.platform.sent, kTimeWarning), 1);
    h.Pass(58);  // 120 s left
    UpdateCallTime(h.door);
    EXPECT_EQ(Count(h.platform.sent, kTimeWarning), 1);
    h.Pass(1);  // 119 s left
    UpdateCallTime(h.door);
    EXPECT_EQ(Count(h.platform.sent, kTimeWarning), 2);
    EXPECT_EQ(Count(h.platform.sent, "\a"), 2);
}

TEST(TimeWarning, NeverComesWhenSwitchedOff) {
    TimedDoor h("1");
    h.door.settings.numbers.timeWarningSeconds = 0;
    h.Pass(50);
    UpdateCallTime(h.door);
    EXPECT_EQ(h.platform.sent, "");
}

TEST(TimeLimit, AltMinusWithThirtySecondsLeftEndsTheCallAtTheNextCheck) {
    TimedDoor h("1");
    // The warning is switched off so that the bytes sent hold only the farewell, which can then be
    // compared whole.
    h.door.settings.numbers.timeWarningSeconds = 0;
    h.Pass(29);  // 30 s left
    // Taking 60 s from the 30 left puts the count below zero. It must end the call, not wrap or be
    // held at zero with the call going on.
    h.platform.QueueAltKey(130);
    auto ended = h.Run([&] { GetKey(h.door); });
    ASSERT_EQ(ended, 0);
    EXPECT_EQ(h.Cells(24, 70, 10), "Exceeded  ");
    EXPECT_EQ(h.platform.sent, "\a" + kTimeUp);
    // Unlike Alt-X, running out of time hangs up the line before it is closed.
    EXPECT_EQ(h.platform.log, "dtr-down;dtr-up;close;");
}

TEST(TimeLimit, ExpiryWritesTheMarkerEvenWithTheStatusBarOff) {
    TimedDoor h("1");
    h.door.settings.numbers.statusBarOn = 0;
    h.Pass(60);
    auto ended = h.Run([&] { UpdateCallTime(h.door); });
    ASSERT_EQ(ended, 0);
    EXPECT_EQ(h.Cells(24, 70, 10), "Exceeded  ");
    EXPECT_NE(h.platform.sent.find(kTimeUp), std::string::npos);
}

// Giving minutes must never look like the clock passing midnight.
TEST(TimeLimit, GivingMoreMinutesThanHavePassedKeepsTheCallGoing) {
    TimedDoor h("10");
    // No time has passed yet and 300 s are given, so time used less time given is negative. A
    // clock past midnight also seems to run backwards, and the two must not be mixed up. Ten
    // minutes plus five gives 15.
    for (int i = 0; i < 5; ++i) h.platform.QueueAltKey(131);
    auto ended = h.Run([&] {
        for (int i = 0; i < 5; ++i) CheckCall(h.door);
        EXPECT_EQ(MinutesLeft(h.door), 15);
    });
    EXPECT_FALSE(ended.has_value());
}

struct LeftCase {
    int32_t secondsLeft;
    int expected;
};

class MinutesLeftTable : public ::testing::TestWithParam<LeftCase> {};

TEST_P(MinutesLeftTable, CountsStartedMinutes) {
    TimedDoor h("5");  // 300 s; 299 - units left
    // "5" starts at 299 s, so passing 299 - 180 = 119 units leaves 180 s. That is three whole
    // minutes plus one, hence 4, while 179 s gives 3.
    h.Pass(299 - GetParam().secondsLeft);
    EXPECT_EQ(MinutesLeft(h.door), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Seconds, MinutesLeftTable,
                         ::testing::Values(LeftCase{180, 4}, LeftCase{179, 3}, LeftCase{1, 1},
                                           LeftCase{299, 5}));

TEST(TimeLimit, MinutesLeftNeverReturnsZeroBecauseTheCallEndsFirst) {
    TimedDoor h("5");
    // All 299 s are used and 0 is left, which already counts as expired. MinutesLeft then ends the
    // call instead of returning, so a caller cannot get a zero from it.
    h.Pass(299);
    auto ended = h.Run([&] { MinutesLeft(h.door); });
    EXPECT_EQ(ended, 0);
}

TEST(TimeLimit, CallAcrossMidnightKeepsItsCount) {
    DoorHarness h;
    h.door.settings.texts.minutesText = "5";
    // The call starts one minute before midnight and runs for two, so the tick count starts again
    // from zero halfway. 120 units have passed and 299 - 120 = 179 s are left.
    h.platform.SetTicks(kTicksPerDay - 60 * 18);
    StartTimeLimit(h.door);
    h.platform.WaitTicks(120 * 18);
    ASSERT_LT(h.platform.ReadTickCount(), 60 * 18 + 1) << "the clock went past midnight";
    EXPECT_EQ(MinutesLeft(h.door), 3);  // 179 s left
    UpdateCallTime(h.door);
    EXPECT_EQ(h.Cells(25, 72, 9), " 3 min.  ");
}

// --- The next deadline, for a wait that sleeps until then ---

struct DeadlineCase {
    const char* name;
    std::string minutes;
    int32_t startTick;
    // The clock is moved this far after StartTimeLimit, so the tick at which the deadline is asked
    // for is startTick + ticksLater.
    int32_t ticksLater;  // since the start, with the field drawn then
    std::function<void(Door&)> set;
    // In ticks from the moment of asking, not from the start of the call. The value 1 means that
    // something is due already.
    int32_t expected;
};

// A wait that slept longer than this would draw the field, warn or end the call late. The units
// follow the clock's own multiples of 18, not the start of the call: started at tick 5, the field
// still changes at tick 1080, so 1075 ticks remain. The wait also stops at midnight, where the
// count starts again.
TEST(TicksToNextDeadline, IsTheFirstTickAtWhichTheTimeCheckHasSomethingToDo) {
    const auto none = [](Door&) {};
    const auto noBar = [](Door& d) { d.settings.numbers.statusBarOn = 0; };
    const auto noBarNoWarning = [](Door& d) {
        d.settings.numbers.statusBarOn = 0;
        d.settings.numbers.timeWarningSeconds = 0;
    };
    const DeadlineCase cases[] = {
        // 45 minutes: 2699 s left at the start, so the field shows 45 until 2639 are left.
        {"the minutes field changes after 60 units", "45", 0, 0, none, 60 * 18},
        {"from the middle of a unit", "45", 0, 7, none, 60 * 18 - 7},
        {"the clock not at a unit's start", "45", 5, 0, none, 60 * 18 - 5},
        {"the field drawn last unit", "45", 0, 59 * 18, none, 18},
        {"no bar: the two-minute warning", "45", 0, 0, noBar, (2699 - 119) * 18},
        {"minutes not shown: the warning", "45", 0, 0, [](Door& d) { d.settings.numbers.showMinutes = 0; },
         (2699 - 119) * 18},
        {"no bar, no warning: the end of the time", "2", 0, 0, noBarNoWarning, 119 * 18},
        {"warned already: the end of the time", "2", 0, 0,
         [](Door& d) {
             // With no field to draw and the warning already given, only the end of the time is
             // left: 119 s, or 179 s with the sysop's extra minute.
             d.settings.numbers.statusBarOn = 0;
             d.time.timeWarned = true;
         },
         119 * 18},
        {"the sysop's extra minute moves the end", "2", 0, 0,
         [](Door& d) {
             d.settings.numbers.statusBarOn = 0;
             d.time.timeWarned = true;
             d.time.sysopSeconds = 60;
         },
         179 * 18},
        {"never past midnight", "45", kTicksPerDay - 100, 0, noBarNoWarning, 100},
        {"the day's last short unit", "45", kTicksPerDay - 2, 0, none, 2},
        {"a field blanked by a status message is mended at once", "45", 0, 0,
         [](Door& d) { ShowStatusMessage(d, "Hello"); }, 1},
        {"a warning due is given at once", "2", 0, 0,
         [](Door& d) {
             // A limit of 200 s is above the 119 s left, so the warning is overdue from the start.
             d.settings.numbers.timeWarningSeconds = 200;
             d.settings.numbers.statusBarOn = 0;
         },
         1},
    };
    for (const auto& c : cases) {
        DoorHarness h;
        h.SetClock(c.startTick);
        h.door.settings.texts.minutesText = c.minutes;
        StartTimeLimit(h.door);
        h.platform.SetTicks(c.startTick + c.ticksLater);
        c.set(h.door);
        // The field is drawn first, because one that does not show what it should is itself due in
        // one tick and would hide the deadline under test. Cases that expect 1 skip this, since
        // the update would do the very work they want to find waiting.
        if (h.door.settings.numbers.statusBarOn != 0 && c.expected != 1) UpdateCallTime(h.door);
        EXPECT_EQ(TicksToNextDeadline(h.door), c.expected) << c.name;
    }
}

TEST(TimeLimit, HugeMinutesTextIsHeldInsteadOfOverflowing) {
    // The text is too large for a 32-bit number. The minutes are held at 32767, and a huge
    // negative text leaves no time at all, so the first check ends that call.
    TimedDoor h("99999999999");
    EXPECT_EQ(MinutesLeft(h.door), 32767);
    TimedDoor negative("-99999999999");
    EXPECT_EQ(negative.Run([&] { UpdateCallTime(negative.door); }), 0);
}

// --- Status bar ---

TEST(StatusBar, ShowsNameSpeedBannerAndMinutes) {
    TimedDoor h("45");
    h.door.settings.texts.speedText = "2400 Baud";
    DrawStatusBar(h.door);
    EXPECT_EQ(h.Row(24), h.door.settings.texts.statusBannerText);
    EXPECT_EQ(h.Cells(25, 1, 11), " John Smith");
    EXPECT_EQ(h.Cells(25, 42, 9), "2400 Baud");
    EXPECT_EQ(h.MinutesField(), " 45 min. ");
    EXPECT_EQ(h.door.video.AttributeAt(25, 1), 0x1B);
    EXPECT_EQ(h.door.video.AttributeAt(24, 80), 0x1B);
    EXPECT_EQ(h.platform.sent, "") << "the status bar is never sent";
}

TEST(StatusBar, LocalModeShowsTheLocalModeText) {
    DoorHarness h(0, /*lineOpen=*/false);
    DrawStatusBar(h.door);
    EXPECT_EQ(h.Cells(25, 42, 10), "Local Mode");
}

TEST(StatusBar, MessageBlanksTheRowAndIsCentred) {
    DoorHarness h;
    DrawStatusBar(h.door);
    ShowStatusMessage(h.door, " Hanging Up...");
    // The start column is half of the free width, rounded down: 14 characters leave 66 free, so
    // the text starts at column 33 with 32 blanks before it and 34 after. "abc" leaves 77 and
    // starts at column 38.
    EXPECT_EQ(h.Row(25), std::string(32, ' ') + " Hanging Up..." + std::string(34, ' '));
    ShowStatusMessage(h.door, std::string(85, 'x'));
    // 85 characters leave no free width, so the start is held at column 1 and the last five are
    // cut off at the edge.
    EXPECT_EQ(h.Row(25), std::string(80, 'x')) << "a long message starts at column 1";
}

TEST(StatusBar, MessagesShowEvenWithTheStatusBarOff) {
    DoorHarness h;
    h.door.settings.numbers.statusBarOn = 0;
    ShowStatusMessage(h.door, "abc");
    EXPECT_EQ(h.Cells(25, 38, 3), "abc");
}

// --- DOS shell ---

TEST(SysopShell, TellsTheCallerAndShowsTheBannerLocally) {
    DoorHarness h;
    h.door.video.WriteDirect("game picture", 10, 1, 7);
    std::string row2, row4;
    int cursorRow = -1;
    // The banner is on the screen only while the shell runs, so it has to be read from inside the
    // hook; afterwards the old picture is back.
    h.platform.onShell = [&] {
        row2 = h.Row(2);
        row4 = h.Row(4);
        cursorRow = h.door.video.CursorRow();
    };
    SysopShell(h.door);
    EXPECT_EQ(h.platform.shellRuns, 1);
    EXPECT_EQ(row2.substr(0, 25), "Sysop DOS Shell Function:");
    EXPECT_EQ(row4.substr(0, 27), "Type EXIT to return to door");
    EXPECT_EQ(cursorRow, 4) << "row 5, 0-based";
    EXPECT_EQ(h.platform.sent,
              "\r\n\r\nThe Sysop has shelled to DOS...\r\n"
              "\r\n\r\nThe Sysop has Returned from DOS, Thanks for Waiting!\r\n\r\n"
              "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\ngame picture\r\n")
        << "then the screen from before the shell, as an ASCII caller reads it: rows 1-9 blank, then row 10";
    EXPECT_EQ(h.Cells(10, 1, 12), "game picture") << "the sysop's picture comes back";
    EXPECT_FALSE(h.door.time.shellActive);
}

TEST(SysopShell, HotKeysAreNotReadWhileTheShellRuns) {
    DoorHarness h;
    h.platform.onShell = [&] {
        h.platform.QueueAltKey(45);
        // A check made from inside the shell must neither act on the Alt-X nor take it out.
        CheckCall(h.door);
        EXPECT_TRUE(h.platform.AltHeld()) << "the key stays in the buffer";
        // The key is taken out by hand here. Left in the buffer, it would end the call as soon as
        // the shell returned, and the check below would fail.
        h.platform.ReadKeyCode();
    };
    auto ended = h.Run([&] { SysopShell(h.door); });
    EXPECT_FALSE(ended.has_value());
}

TEST(SysopShell, AltJDuringAChatOpensTheShellAndTheChatGoesOn) {
    DoorHarness h;
    // The chat started by Alt-C runs inside CheckCall, so its keys must be arranged beforehand:
    // first Alt-J for the shell, then "a" for the chat and Esc to leave it.
    h.platform.AfterWaited(1, [&] { h.platform.QueueAltKey(36); });
    h.platform.AfterWaited(2, [&] { h.platform.QueueLocalKeys("a\x1B"); });
    h.platform.QueueAltKey(46);
    CheckCall(h.door);
    EXPECT_EQ(h.platform.shellRuns, 1);
    const size_t back = h.platform.sent.find("Thanks for Waiting!\r\n\r\n");
    ASSERT_NE(back, std::string::npos);
    // The search starts at the shell's farewell, so an "a" echoed before the shell would not
    // count. The letter and the chat's closing line must both come after it.
    EXPECT_NE(h.platform.sent.find("a\r\n\r\nSysop Chat Mode Ended.", back), std::string::npos)
        << "the chat's screen comes back and the chat goes on";
}

}  // namespace
}  // namespace gw
