/*
 * Reports every file as absent and fails every read.
 */
#include "platform/files.h"

namespace gw {

bool FileExists(const std::string&, std::string*) { return false; }
bool ReadFileBytes(const std::string&, std::string&, std::string& reason) { reason = "not built"; return false; }

}  // namespace gw
