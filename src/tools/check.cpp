/*
 * Works out what a call started with the same options would meet and prints it as named lines,
 * ending in a verdict and an exit code. RunCheck reads the drop file and then board.cfg, and
 * passes the results to the reporting functions. These print their facts at once, while warnings
 * and the reason not to start gather in one shared Report and are printed after them. The line and
 * the console both need the line plan, which needs board.cfg, so neither is reported when that
 * file does not load.
 */
#include "tools/check.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "door/call_log.h"
#include "door/command_line.h"
#include "door/door_settings.h"
#include "door/drop_file.h"
#include "door/startup.h"
#include "ledger/board_config.h"
#include "ledger/player_file.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/posix/caller_line.h"
#include "platform/posix/log_file.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// The pictures of the race screen, as --init places them.
const char* const kPictures[] = {"pony2.ANS", "pony2.ASC"};

// Boards write a fresh drop file for each call; one this old is a left-over.
constexpr auto kStaleDropFile = std::chrono::hours(24);

// What the check found, gathered as it goes.
struct Report {
    // Held by reference, so the stream must outlive the report.
    std::ostream& out;
    std::vector<std::string> warnings;
    std::string stop;  // why the call would not start; empty: it would

    // Nothing printed reaches the sysop's terminal as a control, whatever a path or a name holds.
    void Fact(const std::string& name, const std::string& value) {
        // Only the value is escaped. The name goes out as it stands, so pass nothing but fixed
        // words there.
        out << name << ": " << EscapedForTerminal(value) << "\n";
    }
    // Kept back until the facts are out, so that the warnings stand together just above the
    // verdict.
    void Warn(const std::string& text) { warnings.push_back(text); }
    // The first reason wins and later ones are dropped, so the order in which RunCheck calls the
    // reporting functions decides what the verdict names.
    void Stop(const std::string& why) {
        if (stop.empty()) stop = why;
    }
};

// Run in /srv/door, "./user.lst" becomes "/srv/door/user.lst". The tidying works on the text alone
// and follows no symbolic links. When the current folder cannot be found, the path comes back as
// given.
std::string Absolute(const std::string& path) {
    std::error_code ignored;
    const fs::path full = fs::absolute(path, ignored);
    return ignored ? path : full.lexically_normal().string();
}

// Auto leaves the switch and shares the last return, so the function has a text for whatever value
// it is given.
const char* TelnetText(TelnetChoice telnet) {
    switch (telnet) {
    case TelnetChoice::On: return "telnet on (--telnet)";
    case TelnetChoice::Off: return "no telnet (--no-telnet)";
    case TelnetChoice::Auto: break;
    }
    return "telnet when it is a TCP socket";
}

// Caller mode is tested before the kind of drop file, so a caller on standard input and output is
// not reported as local mode.
void ReportDropFile(Report& report, const LaunchOptions& launch, const CallerInfo& caller, DropFileKind kind) {
    if (launch.callerMode) {
        report.Fact("drop file", std::string("none: a caller on standard input and output (") +
                                     (launch.askName ? "--ask-name" : "--name") + ")");
    } else if (kind == DropFileKind::NoneGiven) {
        report.Fact("drop file", "none: local mode");
    } else {
        report.Fact("drop file", Absolute(caller.dropFilePath) + " (" + DropFileKindName(kind) + ")");
    }
    // The drop file's texts are code page 437, shown as the log shows them.
    report.Fact("name", launch.askName ? "asked on the line" : LogText(caller.userName));
    // Shows the number the text parses to, not the text itself, so the sysop sees what the minutes
    // were read as.
    report.Fact("minutes", std::to_string(ParseInteger(caller.minutesText)));
    report.Fact("graphics", GraphicsName(static_cast<int16_t>(ParseInteger(caller.graphicsText))));
    report.Fact("port", caller.portText + (caller.portText == "0" ? " (none)" : "") + ", speed " + LogText(caller.baudText));
}

// The device a port names, as the platform opens it; empty when it has none.
std::string DeviceOf(int16_t port) { return SerialDevicePath(port, std::getenv("GALLOPWINDS_DEVICE")); }

// The device as the line says it; `problem` gets what would stop a call that opens it.
std::string SerialDeviceText(int16_t port, const BoardConfig& config, std::string& problem) {
    // The text is returned in each case, while a fault only goes into `problem`. ReportLine
    // decides whether that fault stops the call.
    const std::string device = DeviceOf(port);
    if (device.empty()) {
        problem = "port " + std::to_string(port) + " has no serial device: set GALLOPWINDS_DEVICE to the device's path";
        return "serial device of port " + std::to_string(port) + ": none";
    }
    std::error_code ignored;
    // Looks only for the path and does not open the device, so a port in use by another program is
    // not noticed here.
    if (!fs::exists(device, ignored)) problem = "the serial device " + device + " is not there";
    return "serial device " + device + ", flow control " + std::to_string(config.flowControl);
}

void ReportLine(Report& report, const LaunchOptions& launch, const LinePlan& plan, const DoorSettings& settings,
                const BoardConfig& config) {
    // Both texts are built ahead of the switch because more than one case uses them.
    const std::string handle = "descriptor " + std::to_string(settings.link.handle) +
                               ": passed by the board at call time, not checked here";
    const std::string standardIo = std::string("standard input and output, as the board passes them, ") +
                                   TelnetText(launch.line.telnet);
    std::string line;
    std::string deviceProblem;
    switch (plan.choice) {
    case LineChoice::None: line = "none: local mode, no line opened"; break;
    case LineChoice::BoardLine: line = standardIo; break;
    case LineChoice::BoardOrSerial:
        // The device is only the second choice here, yet it is looked up now, so that its absence
        // is known before a call needs it.
        line = standardIo + "; when they are closed, the " + SerialDeviceText(plan.port, config, deviceProblem);
        break;
    case LineChoice::Serial: line = "the " + SerialDeviceText(plan.port, config, deviceProblem) + " (link mode 1)"; break;
    case LineChoice::HandedSocket:
        // Only --no-telnet turns telnet off on a handed socket: On and Auto both read "telnet on".
        // On standard input and output, Auto has a text of its own.
        line = "the DOOR32.SYS socket, " + handle + "; " +
               (launch.line.telnet == TelnetChoice::Off ? "no telnet (--no-telnet)" : "telnet on");
        break;
    case LineChoice::HandedSerial: line = "the DOOR32.SYS serial device, " + handle; break;
    }
    report.Fact("line", line);
    // These faults count only for a plan that drives a serial device. Flow control is tested
    // first, so when both are wrong the verdict names flow control.
    if (DrivesSerialDevice(plan)) {
        if (std::string fault = FlowControlFault(config); !fault.empty()) report.Stop(fault);
        if (!deviceProblem.empty()) report.Stop(deviceProblem);
    }
}

// The call's own decision, from what it would see of standard input and output here.
void ReportConsole(Report& report, Platform& platform, const LaunchOptions& launch, const LinePlan& plan) {
    const ConsoleDecision console = DecideConsole(launch, PlaceOf(plan), platform.LookAtStandardIo());
    report.Fact("console", std::string(console.given ? "given: " : "not given: ") + console.why);
    // The notice becomes one of the check's own warnings, so it is printed on the same stream as
    // the rest.
    if (console.noticeOnStandardError) report.Warn(console.notice);
}

void ReportNode(Report& report, const LaunchOptions& launch, const CallerInfo& caller) {
    // Names only where the number came from; the number itself is CallNode's. The two must choose
    // in the same order, or the line would credit the wrong source.
    const char* from = launch.NodeGiven() ? "given" : (caller.node > 0 ? "the drop file's" : "the default");
    report.Fact("node", std::to_string(CallNode(launch, caller)) + " (" + from + ")");
}

// The call creates user.lst on its first sign-in and opens it for reading and writing.
void ReportPlayerFile(Report& report) {
    const std::string playerFile = PlayerLedger().path;
    const std::string path = Absolute(playerFile);
    std::error_code error;
    if (!fs::exists(playerFile, error)) {
        report.Fact("player file", path + ": not there yet, the first call makes it");
        // Making a new file takes write permission on the folder, so the folder is tested here and
        // the file itself further down.
        if (!MayWrite(".")) report.Stop("user.lst is not there and the door folder cannot be written");
        return;
    }
    const auto bytes = fs::file_size(playerFile, error);
    if (error) {
        report.Fact("player file", path + ": " + error.message());
        report.Stop("user.lst: " + error.message());
        return;
    }
    // Whole records only. A file of five records and half a sixth gives 5 players, and the
    // remainder is told as the torn record.
    const auto players = bytes / kPlayerRecordBytes;
    std::string count = std::to_string(players) + (players == 1 ? " player" : " players");
    if (bytes % kPlayerRecordBytes != 0) count += ", and a torn record at the end that the next new player takes over";
    report.Fact("player file", path + ": " + count);
    if (!MayReadAndWrite(playerFile)) report.Stop("user.lst cannot be opened for reading and writing");
}

void ReportLog(Report& report, const LaunchOptions& launch) {
    // "-" is tested before the path is made absolute, or it would be shown as a file of that name
    // in the door folder.
    if (launch.logPath == "-") return report.Fact("log", "standard error (--log -)");
    report.Fact("log", Absolute(launch.logPath.empty() ? kDefaultLogFile : launch.logPath));
}

void WarnOfFolder(Report& report) {
    if (!MayWrite(".")) report.Warn("the door folder " + Absolute(".") + " cannot be written by this user");
    std::error_code error;
    const fs::perms perms = fs::status(".", error).permissions();
    // Warns when the group may write but new files would not take the folder's group: mode 0775
    // warns, while 2775 and 0755 do not.
    if (!error && (perms & fs::perms::group_write) != fs::perms::none && (perms & fs::perms::set_gid) == fs::perms::none) {
        report.Warn("the door folder is group-writable without set-group-ID: files the door makes get the "
                    "caller's own group, and other players cannot use them (chmod g+s)");
    }
    for (const char* picture : kPictures) {
        if (!FileExists(picture)) report.Warn(std::string(picture) + " is missing: callers see \"Data file not found.\"");
    }
}

void WarnOfDropFile(Report& report, const std::string& path) {
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    // With no readable time there is no age to judge, so no warning is given.
    if (error) return;
    const auto age = fs::file_time_type::clock::now() - written;
    // Exactly 24 hours still passes. The cast drops part hours, so an age of 30 hours and 50
    // minutes is told as 30.
    if (age > kStaleDropFile) {
        const auto hours = std::chrono::duration_cast<std::chrono::hours>(age).count();
        report.Warn("the drop file is " + std::to_string(hours) +
                    " hours old: boards write a fresh one for each call, so this may not be the node's");
    }
}

}  // namespace

int RunCheck(Platform& platform, const LaunchOptions& launch, std::ostream& out) {
    Report report{out, {}, {}};
    DropFileKind kind = DropFileKind::NoneGiven;
    const CallerInfo caller = ReadDropFile(platform, launch, &kind);  // a fault ends here, as the call's would
    const DoorSettings settings = BuildDoorSettings(caller, platform);
    ReportDropFile(report, launch, caller, kind);

    BoardConfig config;
    std::string fault;
    // Nothing before this can stop the call, so a fault in board.cfg is the reason the verdict
    // gives. The node, player file and log are still reported after it.
    if (LoadBoardConfig(kBoardConfigFile, config, fault)) {
        for (const std::string& warning : BoardConfigWarnings(config)) report.Warn("board.cfg: " + warning);
        const LinePlan plan = PlanLine(platform, launch, settings, config.linkMode);
        ReportLine(report, launch, plan, settings, config);
        ReportConsole(report, platform, launch, plan);
    } else {
        report.Stop(fault);
    }
    ReportNode(report, launch, caller);
    ReportPlayerFile(report);
    ReportLog(report, launch);

    if (launch.local) {
        report.Warn("--local is given: no line is opened and this terminal gets the sysop's keys; "
                    "never put it in a board's door command");
    }
    WarnOfFolder(report);
    // Without a drop file there is no path whose age could be read.
    if (kind != DropFileKind::NoneGiven) WarnOfDropFile(report, caller.dropFilePath);
    // Printed through Fact so that paths and board.cfg texts inside the warnings are escaped too.
    for (const std::string& warning : report.warnings) report.Fact("warning", warning);
    report.Fact("call", report.stop.empty() ? "would start" : "would not start: " + report.stop);
    out.flush();
    return report.stop.empty() ? 0 : 1;
}

}  // namespace gw
