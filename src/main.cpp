#include <string>

#include "door/launch_options.h"
#include "game/game.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
    // The board hands over the drop file's path as the whole command line.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    gw::PosixPlatform platform;
    gw::LaunchOptions launch;
    launch.dropFile = commandLine;
    gw::RunGame(platform, launch);
}
