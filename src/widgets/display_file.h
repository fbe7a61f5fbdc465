#pragma once
#include <string>

namespace gw {

struct Door;

void ShowDisplayFile(Door& door, const std::string& baseName);
void ReportMissingFile(Door& door);

}  // namespace gw
