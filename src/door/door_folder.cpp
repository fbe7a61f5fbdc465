#include "door/door_folder.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "platform/files.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// What a door folder needs from the shipped files; user.lst the door makes itself.
const char* const kShippedFiles[] = {"board.cfg", "pony2.ANS", "pony2.ASC"};
// Beside the program's folder: an installed tree first, then a checkout's build folder.
const char* const kShippedPlaces[] = {"../share/gallopwinds", "../assets"};

bool HoldsShippedFiles(const fs::path& folder) {
    for (const char* name : kShippedFiles) {
        std::error_code ignored;
        if (!fs::is_regular_file(folder / name, ignored)) return false;
    }
    return true;
}

fs::path ProgramFolder(const std::string& programPath) { return fs::path(programPath).parent_path(); }

// Copies one file unless the folder has it already, in any case of its name.
bool PlaceFile(const fs::path& from, const fs::path& folder, const char* name, std::ostream& out,
               std::ostream& err) {
    const fs::path target = folder / name;
    std::string existing;
    if (FileExists(target.string(), &existing)) {
        out << "Kept " << existing << " (already there)\n";
        return true;
    }
    std::error_code error;
    fs::copy_file(from / name, target, fs::copy_options::none, error);
    if (error == std::errc::file_exists) {
        out << "Kept " << target.string() << " (already there)\n";
        return true;
    }
    if (error) {
        err << "gallopwinds: cannot copy " << (from / name).string() << " to " << target.string() << ": "
            << error.message() << "\n";
        return false;
    }
    // A read-only source (a packaged tree) must not leave the sysop a board.cfg they cannot edit.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
    out << "Copied " << target.string() << "\n";
    return true;
}

}  // namespace

std::string FindShippedFiles(const std::string& programPath) {
    for (const char* place : kShippedPlaces) {
        const fs::path candidate = (ProgramFolder(programPath) / place).lexically_normal();
        if (HoldsShippedFiles(candidate)) return candidate.string();
    }
    return "";
}

int MakeDoorFolder(const std::string& folder, const std::string& programPath, std::ostream& out,
                   std::ostream& err) {
    const std::string from = FindShippedFiles(programPath);
    if (from.empty()) {
        err << "gallopwinds: the door's own board.cfg and pictures are in neither "
            << (ProgramFolder(programPath) / kShippedPlaces[0]).lexically_normal().string() << " nor "
            << (ProgramFolder(programPath) / kShippedPlaces[1]).lexically_normal().string() << "\n";
        return 1;
    }
    std::error_code error;
    const bool made = fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        err << "gallopwinds: cannot make the door folder " << folder << ": "
            << (error ? error.message() : "a file of that name is in the way") << "\n";
        return 1;
    }
    if (made) out << "Made the folder " << folder << "\n";
    for (const char* name : kShippedFiles) {
        if (!PlaceFile(from, folder, name, out, err)) return 1;
    }
    out << "The door folder " << folder << " is ready (from " << from
        << "): set the board's name and sysop in board.cfg, then start gallopwinds there.\n";
    return 0;
}

}  // namespace gw
