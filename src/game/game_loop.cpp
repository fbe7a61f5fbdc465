#include "door/door_settings.h"
#include "door/drop_file.h"
#include "door/startup.h"
#include "game/game.h"

namespace gw {

void RunGame(Platform& platform, const std::string& commandLine) {
    CallerInfo caller = ReadDropFile(platform, commandLine);
    DoorSettings settings = BuildDoorSettings(caller, platform);
    Door door(platform);
    Game game(door);
    game.config = ReadBoardConfig(platform);
    StartDoor(door, settings, game.config.linkMode, game.config.flowControl, game.config.irqLine);
    ExitToBoard(door);
}

}  // namespace gw
