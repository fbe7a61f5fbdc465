#pragma once
#include <string>

#include "door/caller_info.h"
#include "door/launch_options.h"

namespace gw {

class Platform;

// Fills CallerInfo from what the command line asked for: the drop file (or the one
// found in a folder), the options of a caller with no drop file, or, with neither,
// local mode. The error stop ends the program through the platform.
CallerInfo ReadDropFile(Platform& platform, const LaunchOptions& launch, DropFileKind* kind = nullptr);
// The same for one drop file's path (empty: local mode).
CallerInfo ReadDropFile(Platform& platform, const std::string& dropFile, DropFileKind* kind = nullptr);

// The call's node: the one given with -N, else the drop file's own, else 1.
int CallNode(const LaunchOptions& launch, const CallerInfo& caller);

// The layout a drop file's own name (never the folders above it) names, in any case.
DropFileKind DropFileKindOf(const std::string& path);
// A port text as boards write it ("COM1:", "2", " COM10 "): the number, 0 for anything else.
int ParsePort(const std::string& text);
std::string ProperCase(const std::string& name);
int FEXIST(const std::string& fileName);

// The name a caller who is to be asked for one holds until it is asked on the line.
inline const std::string kNameToBeAsked = "Unknown";

}  // namespace gw
