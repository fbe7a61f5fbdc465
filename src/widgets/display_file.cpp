#include "widgets/display_file.h"

namespace gw {

void ShowDisplayFile(Door&, const std::string&) {}
void ReportMissingFile(Door&) {}

}  // namespace gw
