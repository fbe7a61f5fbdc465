// The whole run of one call: the log, the caller's facts, the door's start, the
// title and sign-in, then the race screen until the call ends.

#include <string>
#include <vector>

#include "door/call_log.h"
#include "door/door_settings.h"
#include "door/drop_file.h"
#include "door/output.h"
#include "door/startup.h"
#include "game/game.h"
#include "ledger/bulletin.h"
#include "ledger/player_file.h"
#include "ledger/title_screen.h"
#include "widgets/field_input.h"

namespace gw {
namespace {

// Logged before the door starts, so a call that ends there (no time left, a line that
// cannot be opened, a broken board.cfg) still shows what it was.
void LogStart(Door& door, const CallerInfo& caller, DropFileKind kind, const std::vector<std::string>& warnings) {
    const bool fromFile = kind != DropFileKind::NoneGiven && !door.launch.callerMode;
    std::vector<LogField> fields{{"dropfile", fromFile ? caller.dropFilePath : ""},
                                 {"kind", door.launch.callerMode ? "caller" : DropFileKindName(kind)},
                                 {"speed", caller.baudText},
                                 {"graphics", GraphicsName(static_cast<int16_t>(ParseInteger(caller.graphicsText)))},
                                 {"minutes", std::to_string(ParseInteger(caller.minutesText))}};
    std::string warning;
    for (const std::string& each : warnings) warning += (warning.empty() ? "board.cfg: " : "; ") + each;
    if (!warning.empty()) fields.push_back({"warning", warning});
    LogEvent(door, "start", fields);
}

// Asks until a name comes; a caller who never answers meets the idle limit as anywhere.
void AskCallerName(Door& door) {
    std::string name;
    while (name.empty()) {
        SetColour(door, 11, 0);
        const std::string typed = FieldInput(door, "\r\n\r\n  Your name: ", 14, 4, kPlayerNameBytes);
        name = TrimBlanks(typed);
    }
    SetCallerName(door.settings.texts, name);  // proper-cases it
    door.platform.SetLogContext(LogContext(door.node, door.settings.texts.callerName));
}

// Until the drop file is read only a node given on the command line is known.
void SetEarlyLogContext(Platform& platform, const LaunchOptions& launch) {
    if (launch.NodeGiven()) platform.SetLogContext("node=" + std::to_string(launch.node));
}

}  // namespace

void RunGame(Platform& platform, const std::string& dropFile) {
    LaunchOptions launch;
    launch.dropFile = dropFile;
    RunGame(platform, launch);
}

void RunGame(Platform& platform, const LaunchOptions& launch) {
    platform.OpenLog(launch.logPath);
    SetEarlyLogContext(platform, launch);
    DropFileKind kind = DropFileKind::NoneGiven;
    CallerInfo caller = ReadDropFile(platform, launch, &kind);
    DoorSettings settings = BuildDoorSettings(caller, platform);
    Door door(platform);
    door.launch = launch;
    door.node = CallNode(launch, caller);
    platform.SetLogContext(LogContext(door.node, caller.userName));
    Game game(door);
    if (!launch.bulletins.empty()) {
        // However the call ends: through the door's own endings, or a fault that stops it.
        const auto writeBulletins = [&game] {
            Platform& machine = game.door.platform;
            machine.SetBeforeFatalError(nullptr);
            WriteCallBulletins(machine, game.ledger.path,
                               {game.door.launch.bulletins, kBulletinTopDefault, machine.LocalTime()});
        };
        door.afterCall = writeBulletins;
        platform.SetBeforeFatalError(writeBulletins);
    }
    // A run that unwinds instead of exiting (the test double's) leaves the platform no hook into it.
    struct FatalHookRelease {
        Platform& platform;
        ~FatalHookRelease() { platform.SetBeforeFatalError(nullptr); }
    } release{platform};
    std::string configFault;
    const bool configRead = LoadBoardConfig(kBoardConfigFile, game.config, configFault);
    LogStart(door, caller, kind, configRead ? BoardConfigWarnings(game.config) : std::vector<std::string>{});
    if (!configRead) platform.FatalError(configFault);
    StartDoor(door, settings, game.config.linkMode, game.config.flowControl, game.config.irqLine,
              FlowControlFault(game.config));
    if (launch.askName) AskCallerName(door);
    ClearScreen(door);
    ShowTitleScreen(door);
    ClearScreen(door);
    SignInPlayer(door, game.ledger, game.config);
    ClearScreen(door);
    SeedFromClock(platform);
    PlayGame(game);
}

}  // namespace gw
