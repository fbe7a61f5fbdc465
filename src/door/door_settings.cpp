/*
 * Builds the texts and link data the door runs with, from fixed wording, the caller's facts and
 * the multitasker the platform reports. BuildDoorSettings fills the messages, copies the caller's
 * facts and lays two labels into an 80-column status banner. SetCallerName can later replace the
 * name, and it remakes the greeting so that the two agree.
 */
#include "door/door_settings.h"

#include <cstddef>

#include "door/drop_file.h"
#include "platform/platform.h"

namespace gw {
namespace {

// Columns count from 1. The banner text is 64 characters long, so the labels fall on padding:
// graphics on columns 66 to 72, multitasker on 74 to 79.
constexpr size_t kBannerColumns = 80;
constexpr size_t kGraphicsLabelColumn = 66;
constexpr size_t kMultitaskerLabelColumn = 74;

// What the sysop sees on the status bar: the game, then the Alt hot keys.
constexpr const char* kBannerText = " Gallopwinds \xB3 Alt: X Exit  H Hang Up  J Shell  C Chat  -/= Time";

// Empty: no label, the banner keeps its blanks.
std::string GraphicsLabel(const std::string& graphicsText) {
    // Each label is padded in front to seven characters, so the closing bracket lands in column 72
    // whichever one is chosen.
    if (graphicsText == "0") return "(ASCII)";
    if (graphicsText == "1") return " (ANSI)";
    if (graphicsText >= "2") return "  (AVT)";  // byte by byte, so "10" sorts before "2"
    return "";
}

std::string MultitaskerLabel(int code) {
    static const char* const kLabels[] = {" (DOS)", " (WIN)", "  (DV)", "(DDOS)", " (PCM)", "(OS/2)"};
    // The range test comes before the table is indexed; a code outside 0 to 5 gives an empty
    // label. The labels are all six characters wide, so a change of wording must keep that width.
    return (code >= 0 && code <= 5) ? kLabels[code] : "";
}

void LayOver(std::string& banner, size_t column, const std::string& label) {
    // Column 66 becomes index 65. As many characters are replaced as the label has, so the banner
    // keeps its length, and an empty label changes nothing.
    banner.replace(column - 1, label.size(), label);
}

std::string StatusBanner(const std::string& graphicsText, int multitasker) {
    std::string banner = kBannerText;
    // The padding must come before the labels, since replacing at a position past the end of a
    // string throws.
    banner.resize(kBannerColumns, ' ');
    LayOver(banner, kGraphicsLabelColumn, GraphicsLabel(graphicsText));
    LayOver(banner, kMultitaskerLabelColumn, MultitaskerLabel(multitasker));
    return banner;
}

std::string ChatGreeting(const std::string& userName) {
    return "\r\nHello " + userName + ", this is the Sysop.\r\n";
}

// Only the greeting depends on the caller. The caller's facts and the status banner are not set
// here; BuildDoorSettings adds them afterwards.
void FillMessages(DoorTexts& t, const std::string& userName) {
    const std::string crlf = "\r\n";
    t.chatStartText = "\f" + crlf + crlf + "Sysop Chat Mode Entered...";
    t.chatHelpText = "\xFE ESC to End Chat Mode" + crlf;
    t.chatGreetingText = ChatGreeting(userName);
    t.sysopSpeaksText = "";
    t.callerSpeaksText = "";
    t.chatEndText = crlf + crlf + "Sysop Chat Mode Ended." + crlf;
    t.idleWarningText = crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
    t.idleHangUpText = crlf + "**** User inactivity timeout, Hanging Up...";
    t.hangingUpText = " Hanging Up...";
    t.noCarrierText = "No Carrier, Communication Lost.";
    t.fileNotFoundText = crlf + crlf + "Data file not found." + crlf;
    t.returningText = "  Returning to BBS...";
    t.exceededText = "Exceeded  ";
    t.timeUpText = crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
    t.pausedText = " Paused   ";
    t.shellNoticeText = crlf + "The Sysop has shelled to DOS...";
    t.shellBannerText = "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
    t.shellReturnText = crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
    t.timeWarningText = crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
    t.localModeText = "Local Mode";
    t.minutesSuffixText = " min. ";
}

void CopyCallerFacts(DoorTexts& t, const CallerInfo& caller) {
    t.callerName = caller.userName;
    t.speedText = caller.baudText;
    t.portText = caller.portText;
    t.graphicsText = caller.graphicsText;
    t.minutesText = caller.minutesText;
}

}  // namespace

DoorSettings BuildDoorSettings(const CallerInfo& caller, Platform& platform) {
    DoorSettings settings;  // the numbers keep their declared defaults
    FillMessages(settings.texts, caller.userName);
    CopyCallerFacts(settings.texts, caller);
    // The multitasker is asked for once and its label stays in the banner text. The caller's name
    // is not part of the banner, so SetCallerName need not rebuild it.
    settings.texts.statusBannerText = StatusBanner(caller.graphicsText, platform.DetectMultitasker());
    settings.link = CallerLink{caller.commType, caller.handle};
    return settings;
}

void SetCallerName(DoorTexts& texts, const std::string& name) {
    // The name is stored first because the greeting on the next line is made from the proper-cased
    // form.
    texts.callerName = ProperCase(name);
    texts.chatGreetingText = ChatGreeting(texts.callerName);
}

}  // namespace gw
