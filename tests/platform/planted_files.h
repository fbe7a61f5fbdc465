#pragma once
// For tests of the files the door writes: reading one back, and what a player of a shared
// door folder could put where the door writes (a link to another's file, "other" beside it
// holding kOtherBytes; a link to nothing; a FIFO; a folder; a link to a device).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scratch_folder.h"

namespace gw::testing {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const std::string kOtherBytes = "someone else's\n";

inline std::string OtherFile(const ScratchFolder& folder) { return folder.Path() + "/other"; }

using Plant = void (*)(const ScratchFolder& folder, const std::string& path);

inline void PlantLinkToOther(const ScratchFolder& folder, const std::string& path) {
    std::filesystem::create_symlink(folder.Write("other", kOtherBytes), path);
}
inline void PlantDanglingLink(const ScratchFolder& folder, const std::string& path) {
    std::filesystem::create_symlink(OtherFile(folder), path);
}
inline void PlantFifo(const ScratchFolder&, const std::string& path) { mkfifo(path.c_str(), 0600); }
inline void PlantFolder(const ScratchFolder&, const std::string& path) { std::filesystem::create_directory(path); }
inline void PlantLinkToNull(const ScratchFolder&, const std::string& path) {
    std::filesystem::create_symlink("/dev/null", path);
}
inline void PlantNothing(const ScratchFolder&, const std::string&) {}

}  // namespace gw::testing
