#pragma once
#include <string>

#include "door/caller_info.h"

namespace gw {

class Platform;

// Reads the drop file named by the command line (empty: local mode). The error
// stop ends the program through the platform.
CallerInfo ReadDropFile(Platform& platform, const std::string& commandLine,
                        DropFileKind* kind = nullptr);
// The layout an upper-cased drop-file path names; NoMatch when none.
DropFileKind DropFileKindOf(const std::string& upperPath);
std::string ProperCase(const std::string& name);
int FEXIST(const std::string& fileName);

}  // namespace gw
