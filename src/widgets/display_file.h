#pragma once
#include <string>

namespace gw {

struct Door;

// Sends baseName.ANS (to a caller with colour graphics) or baseName.ASC as it
// stands, in small chunks, dropping keys typed meanwhile when the viewer key
// check is on. When neither fits, shows the missing-file notice instead. A
// file that is there but cannot be read stops the program with its reason.
void ShowDisplayFile(Door& door, const std::string& baseName);
// The missing-file notice on both sides, then its pause.
void ReportMissingFile(Door& door);

}  // namespace gw
