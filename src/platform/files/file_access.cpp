#include <unistd.h>

#include "platform/files.h"

namespace gw {

// access() asks with the real ids, as the door runs: no setuid program here.
bool MayWrite(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

bool MayReadAndWrite(const std::string& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

}  // namespace gw
