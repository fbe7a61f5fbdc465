/*
 * Starts the program and chooses one path from the command line: a tool command, a printed answer,
 * setting up a door folder, a check, or the game. Tool words are tested before the ordinary parser
 * sees the arguments.
 */
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "door/command_line.h"
#include "door/door_folder.h"
#include "game/game.h"
#include "ledger/bulletin.h"
#include "tools/tool_command.h"
#include "tools/check.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/standard_descriptors.h"

namespace {

// The program's own path, for the files shipped beside it.
std::string ProgramPath(const char* argv0) {
    // On Linux this link names the running executable whatever the current folder is. If it cannot
    // be read, argv0 is made absolute against the current folder; the error_code forms report
    // failure without throwing.
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self.string();
    return std::filesystem::absolute(argv0 != nullptr ? argv0 : "gallopwinds", error).string();
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything opens a file: the system hands out the lowest free descriptor, so a
    // file could otherwise take the number of a closed standard stream.
    gw::FillStandardDescriptors();
    if (argc > 1 && gw::IsToolWord(argv[1])) {
        gw::PosixPlatform platform;
        return gw::RunTool(platform, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    }
    // Help, version and usage errors touch no file and start nothing.
    const gw::CommandLine command = gw::ParseCommandLine(argc, argv);
    switch (command.action) {
    case gw::CommandAction::Help: std::fputs(command.text.c_str(), stdout); return 0;
    case gw::CommandAction::Version: std::printf("%s\n", command.text.c_str()); return 0;
    case gw::CommandAction::Usage: std::fprintf(stderr, "%s\n", command.text.c_str()); return 2;
    case gw::CommandAction::Init:
        return gw::MakeDoorFolder(command.text, gw::ShippedPlaces(ProgramPath(argv[0])), std::cout, std::cerr);
    case gw::CommandAction::Check: {
        gw::PosixPlatform platform;
        return gw::RunCheck(platform, command.launch, std::cout);
    }
    case gw::CommandAction::Run: break;
    }
    // Bulletin names are checked before the platform exists, so a bad ending exits with 2 like a
    // usage error.
    for (const std::string& bulletin : command.launch.bulletins) {
        if (gw::BulletinFormatOf(bulletin)) continue;
        std::fprintf(stderr, "gallopwinds: --bulletin %s does not end in .ans, .asc, .txt, .json or .html; try gallopwinds --help\n", bulletin.c_str());
        return 2;
    }
    gw::PosixPlatform platform;
    gw::RunGame(platform, command.launch);
}
