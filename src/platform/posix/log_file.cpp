#include "platform/posix/log_file.h"

namespace gw {

void LogFile::Open(const std::string& path) {
    path_ = path;
    open_ = true;
}

void LogFile::Write(const std::string&) {}

void LogFile::WriteFatal(const std::string&) {}

}  // namespace gw
