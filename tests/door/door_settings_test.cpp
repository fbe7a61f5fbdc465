/*
 * Checks the settings that BuildDoorSettings makes from a caller's facts and the platform: the
 * message texts, the numbers, the 80-column status banner and the link to the caller. Most tests
 * go through Build, which makes a fixed caller and changes only the graphics text or the
 * multitasker code. A few read a drop file first, to see that the two steps fit together. Texts
 * are compared byte for byte, since blanks, line ends and control bytes are part of what is shown.
 */
#include "door/door_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/drop_file.h"
#include "platform/double/test_platform.h"

namespace gw {
namespace {

// Filled by position: path, name, speed, port, graphics, minutes. The fields after these keep
// their defaults, which is why the link test sees NotSaid for a caller made here.
CallerInfo Caller(const std::string& graphicsText) {
    return CallerInfo{"C:\\DOOR.SYS", "John Smith", "2400 Baud", "1", graphicsText, "45"};
}

// The platform lives only for this call, so the settings returned must not depend on it
// afterwards.
DoorSettings Build(const std::string& graphicsText, int multitasker = 0) {
    TestPlatform platform;
    platform.multitasker = multitasker;
    return BuildDoorSettings(Caller(graphicsText), platform);
}

// The name in front of each pair is only a label for the failure message. The greeting has the
// caller's name worked into it, and the last rows show the caller's facts passed on unchanged as
// texts.
TEST(DoorSettingsTexts, EveryMessageByteForByte) {
    DoorTexts t = Build("1").texts;
    const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> cases = {
        {"chatStart", {t.chatStartText, "\f\r\n\r\nSysop Chat Mode Entered..."}},
        {"chatHelp", {t.chatHelpText, "\xFE ESC to End Chat Mode\r\n"}},
        {"chatGreeting", {t.chatGreetingText, "\r\nHello John Smith, this is the Sysop.\r\n"}},
        {"sysopSpeaks", {t.sysopSpeaksText, ""}},
        {"callerSpeaks", {t.callerSpeaksText, ""}},
        {"chatEnd", {t.chatEndText, "\r\n\r\nSysop Chat Mode Ended.\r\n"}},
        {"idleWarning", {t.idleWarningText, "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds."}},
        {"idleHangUp", {t.idleHangUpText, "\r\n**** User inactivity timeout, Hanging Up..."}},
        {"hangingUp", {t.hangingUpText, " Hanging Up..."}},
        {"noCarrier", {t.noCarrierText, "No Carrier, Communication Lost."}},
        {"fileNotFound", {t.fileNotFoundText, "\r\n\r\nData file not found.\r\n"}},
        {"returning", {t.returningText, "  Returning to BBS..."}},
        {"exceeded", {t.exceededText, "Exceeded  "}},
        {"timeUp", {t.timeUpText, "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n"}},
        {"paused", {t.pausedText, " Paused   "}},
        {"shellNotice", {t.shellNoticeText, "\r\nThe Sysop has shelled to DOS..."}},
        {"shellBanner", {t.shellBannerText, "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door"}},
        {"shellReturn", {t.shellReturnText, "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!"}},
        {"timeWarning", {t.timeWarningText, "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n"}},
        {"callerName", {t.callerName, "John Smith"}},
        {"speed", {t.speedText, "2400 Baud"}},
        {"port", {t.portText, "1"}},
        {"graphics", {t.graphicsText, "1"}},
        {"minutes", {t.minutesText, "45"}},
        {"localMode", {t.localModeText, "Local Mode"}},
        {"minutesSuffix", {t.minutesSuffixText, " min. "}},
    };
    for (const auto& [name, texts] : cases) EXPECT_EQ(texts.first, texts.second) << name;
}

// Lists the fields in the order of the struct, so a failure shows the whole row of twenty and the
// position that differs.
TEST(DoorSettingsNumbers, TheTwentyDefaultsInOrder) {
    DoorNumbers n = Build("1").numbers;
    const std::vector<int> got = {n.hangUpDtrTicks, n.unused2,        n.inactivitySeconds, n.noCarrierPauseTicks,
                                  n.notFoundPauseTicks, n.lastTextRow, n.carrierWatch,    n.statusColour,
                                  n.showMinutes,    n.unused10,       n.shellCursorRow,    n.sysopExitKeys,
                                  n.timeWarningSeconds, n.sysopTimeKeys, n.unused15,       n.chatActive,
                                  n.statusBarOn,    n.statusBaudColumn, n.avatarEnabled,   n.releaseTimeSlices};
    EXPECT_EQ(got, (std::vector<int>{55, 15, 120, 18, 72, 23, 1, 27, 1, 0, 5, 1, 120, 1, 0, 0, 1, 42, 1, 1}));
    // Twenty 16-bit fields and no padding. Adding, removing or widening a field stops the build
    // here, as a reminder that the list above must follow.
    static_assert(sizeof(DoorNumbers) == 20 * sizeof(int16_t));
}

// The label depends on how the text sorts, not on its number: "0" and "1" must match exactly, and
// whatever sorts at or after "2" is shown as AVT. So "10" gets blanks, because its first character
// sorts before "2", while "2x" gets the label.
TEST(DoorSettingsBanner, GraphicsLabelOverColumns66To72) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "(ASCII)"},
        {"1", " (ANSI)"},
        {"2", "  (AVT)"},
        {"3", "  (AVT)"},
        {"9", "  (AVT)"},
        {"2x", "  (AVT)"},       // longer than "2" and starting with it: sorts after
        {"\xB0", "  (AVT)"},     // bytes compare unsigned
        {"10", "       "},       // "10" sorts before "2"
        {"", "       "},
        {"01", "       "},
        {" 1", "       "},
        {"-1", "       "},
    };
    for (const auto& [graphics, label] : cases) {
        std::string banner = Build(graphics).texts.statusBannerText;
        ASSERT_EQ(banner.size(), 80u) << graphics;
        // Columns count from 1 and positions from 0, so columns 66 to 72 start at 65. The labels
        // are set to the right, which puts the closing bracket in column 72.
        EXPECT_EQ(banner.substr(65, 7), label) << '"' << graphics << '"';
        EXPECT_EQ(banner[72], ' ') << graphics;
    }
}

TEST(DoorSettingsBanner, MultitaskerLabelOverColumns74To79AndColumn80Blank) {
    const std::pair<int, const char*> cases[] = {
        {0, " (DOS)"}, {1, " (WIN)"}, {2, "  (DV)"}, {3, "(DDOS)"}, {4, " (PCM)"}, {5, "(OS/2)"},
        {6, "      "}, {-1, "      "},  // a code the table does not know leaves the blanks
    };
    for (const auto& [code, label] : cases) {
        std::string banner = Build("1", code).texts.statusBannerText;
        ASSERT_EQ(banner.size(), 80u) << code;
        EXPECT_EQ(banner.substr(73, 6), label) << code;
        EXPECT_EQ(banner.substr(79), " ") << code;
    }
}

// An empty graphics text gives no label, so columns 66 to 73 must be plain blanks and the banner's
// own text can't run into them.
TEST(DoorSettingsBanner, BannerTextFillsColumns1To65WithBlanksAfterIt) {
    std::string banner = Build("").texts.statusBannerText;
    ASSERT_EQ(banner.size(), 80u);
    std::string text = banner.substr(0, 65);
    EXPECT_NE(text.find("Gallopwinds"), std::string::npos) << text;
    EXPECT_NE(text.find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(banner.substr(65, 8), std::string(8, ' '));
    EXPECT_EQ(banner.substr(73), " (DOS) ");
}

// Goes through a real sample file, so it covers the joining and casing of the name by ReadDropFile
// as well as its use in the greeting.
TEST(DoorSettingsTexts, ChatGreetingHoldsTheProperCasedDropFileName) {
    TestPlatform platform;
    CallerInfo caller = ReadDropFile(platform, std::string(GW_SOURCE_DIR) + "/assets/dropfiles/DORINFO1.DEF");
    ASSERT_EQ(caller.userName, "John Smith");  // JOHN / SMITH in the file
    DoorSettings settings = BuildDoorSettings(caller, platform);
    EXPECT_EQ(settings.texts.chatGreetingText, "\r\nHello John Smith, this is the Sysop.\r\n");
    EXPECT_EQ(settings.texts.callerName, "John Smith");
    EXPECT_EQ(settings.texts.statusBannerText.substr(65, 7), " (ANSI)");
}

TEST(DoorSettingsTexts, LocalModeShowsAvatarLabel) {
    TestPlatform platform;
    DoorSettings settings = BuildDoorSettings(ReadDropFile(platform, ""), platform);
    // The last 15 columns in one piece: seven for the graphics label, a blank, six for the
    // multitasker label and a final blank. AVT appears because local mode sets graphics to "2".
    EXPECT_EQ(settings.texts.statusBannerText.substr(65), "  (AVT)  (DOS) ");
    EXPECT_EQ(settings.texts.chatGreetingText, "\r\nHello Unknown, this is the Sysop.\r\n");
    EXPECT_EQ(settings.texts.speedText, "0 BAUD,N,8,1");
}

// The second half uses a caller without a comm type, to show that Telnet came from the caller and
// isn't a fixed value.
TEST(DoorSettingsLink, Door32CommTypeAndHandleReachTheDoorsCopy) {
    TestPlatform platform;
    CallerInfo caller = Caller("1");
    caller.commType = CommType::Telnet;
    caller.handle = 7;
    const CallerLink link = BuildDoorSettings(caller, platform).link;
    EXPECT_EQ(link.commType, CommType::Telnet);
    EXPECT_EQ(link.handle, 7);
    EXPECT_EQ(BuildDoorSettings(Caller("1"), platform).link.commType, CommType::NotSaid);
}

// The greeting is built with the name inside it, so when the real name arrives later SetCallerName
// has to renew the greeting along with the name; otherwise the placeholder would still be shown in
// chat.
TEST(DoorSettingsTexts, NameAskedOnTheLineReplacesThePlaceholderProperCased) {
    TestPlatform platform;
    LaunchOptions launch;
    launch.callerMode = true;
    launch.askName = true;
    DoorSettings settings = BuildDoorSettings(ReadDropFile(platform, launch), platform);
    ASSERT_EQ(settings.texts.callerName, kNameToBeAsked);
    SetCallerName(settings.texts, "rOBIN goodfellow");
    EXPECT_EQ(settings.texts.callerName, "Robin Goodfellow");
    EXPECT_EQ(settings.texts.chatGreetingText, "\r\nHello Robin Goodfellow, this is the Sysop.\r\n");
}

}  // namespace
}  // namespace gw
