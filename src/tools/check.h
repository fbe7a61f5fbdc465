#pragma once
// gallopwinds --check: what a call started with the same words would be, read as that call
// reads the drop file and board.cfg, with no line opened and no file written.

#include <iosfwd>

#include "door/launch_options.h"

namespace gw {

class Platform;

// One line for each fact of the call, then a warning for each set-up fault sysops make, then
// whether the call would start: 0 when it would, 1 when not. A drop file the call would stop
// at ends the program as that call would: its line on standard error, exit 1.
int RunCheck(Platform& platform, const LaunchOptions& launch, std::ostream& out);

}  // namespace gw
