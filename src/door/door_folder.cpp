/*
 * Makes a door folder ready to use by copying the shipped files into it. MakeDoorFolder picks one
 * source place through FindShippedFiles, creates the folder, then has PlaceFile handle the files
 * one by one. Progress goes to one stream and faults to the other, and a fault ends the work with
 * exit code 1. No state is kept between calls, so what is already on disk decides what a repeated
 * run still copies.
 */
#include "door/door_folder.h"

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "door/build_info.h"
#include "platform/files.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// What a door folder needs from the shipped files; user.lst the door makes itself.
const char* const kShippedFiles[] = {"board.cfg", "pony2.ANS", "pony2.ASC"};
// Beside the program's folder, as make install lays it out.
constexpr const char* kInstalledPlace = "../share/gallopwinds";

// A place counts only when it holds the complete set, so files from two places are never mixed.
bool HoldsShippedFiles(const fs::path& folder) {
    for (const char* name : kShippedFiles) {
        // The error_code overload keeps a missing or unreadable place from throwing; it just
        // counts as not holding the file.
        std::error_code ignored;
        if (!fs::is_regular_file(folder / name, ignored)) return false;
    }
    return true;
}

fs::path ProgramFolder(const std::string& programPath) { return fs::path(programPath).parent_path(); }

// A fault naming the file, on one line.
bool CopyFault(const fs::path& from, const fs::path& target, const std::string& why, std::ostream& err) {
    err << "gallopwinds: cannot copy " << from.string() << " to " << target.string() << ": " << why << "\n";
    return false;
}

// Copies one file unless the folder has it already, in any case of its name. The copy is
// a new file, never written through a link that is in the way.
bool PlaceFile(const fs::path& from, const fs::path& folder, const char* name, std::ostream& out,
               std::ostream& err) {
    const fs::path target = folder / name;
    std::string existing;
    // The existing file may differ from the target in the case of its name, so the message shows
    // the name that was found.
    if (FileExists(target.string(), &existing)) {
        out << "Kept " << existing << " (already there)\n";
        return true;
    }
    std::string bytes;
    std::string reason;
    if (!ReadFileBytes((from / name).string(), bytes, reason)) return CopyFault(from / name, target, reason, err);
    WrittenFile copy;
    FileFault fault;
    if (!copy.Open(target.string(), WriteOpening{.mustBeNew = true}, fault)) {
        // A regular file can still turn up between the check above and this exclusive open, and it
        // is kept just the same. Anything else in the way, such as a link, is a fault.
        if (fault.error == EEXIST && !fault.NotRegular()) {
            out << "Kept " << target.string() << " (already there)\n";
            return true;
        }
        return CopyFault(from / name, target, target.string() + " " + fault.Reason(), err);
    }
    // Closing can fail as well as writing, so the copy is reported only after both succeed.
    if (!copy.Write(bytes, reason) || !copy.Close(reason)) return CopyFault(from / name, target, reason, err);
    out << "Copied " << target.string() << "\n";
    return true;
}

}  // namespace

std::vector<std::string> ShippedPlaces(const std::string& programPath) {
    // The path is tidied as text without looking at the disk: /usr/bin/gallopwinds gives
    // /usr/bin/../share/gallopwinds, then /usr/share/gallopwinds.
    return {(ProgramFolder(programPath) / kInstalledPlace).lexically_normal().string(), GW_SOURCE_ASSETS};
}

std::string FindShippedFiles(const std::vector<std::string>& places) {
    for (const std::string& place : places) {
        if (HoldsShippedFiles(place)) return place;
    }
    return "";
}

int MakeDoorFolder(const std::string& folder, const std::vector<std::string>& places, std::ostream& out,
                   std::ostream& err) {
    const std::string from = FindShippedFiles(places);
    if (from.empty()) {
        err << "gallopwinds: the door's own board.cfg and pictures are in none of ";
        for (size_t i = 0; i < places.size(); ++i) err << (i > 0 ? ", " : "") << places[i];
        err << "\n";
        return 1;
    }
    std::error_code error;
    const bool made = fs::create_directories(folder, error);
    // When creation failed, the short circuit skips the second call, which would otherwise
    // overwrite the error about to be printed.
    if (error || !fs::is_directory(folder, error)) {
        err << "gallopwinds: cannot make the door folder " << folder << ": "
            << (error ? error.message() : "a file of that name is in the way") << "\n";
        return 1;
    }
    if (made) out << "Made the folder " << folder << "\n";
    for (const char* name : kShippedFiles) {
        // Files placed before a fault stay where they are; the next run reports them as kept and
        // goes on to the rest.
        if (!PlaceFile(from, folder, name, out, err)) return 1;
    }
    out << "The door folder " << folder << " is ready (from " << from
        << "): set the board's name and sysop in board.cfg, then start gallopwinds there.\n";
    return 0;
}

}  // namespace gw
