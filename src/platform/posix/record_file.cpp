#include "platform/files.h"

namespace gw {

RecordFile::~RecordFile() { Close(); }
bool RecordFile::Open(const std::string& path, std::string&) { path_ = path; return false; }
bool RecordFile::LockExclusive(std::string&) { return true; }
bool RecordFile::LockShared(std::string&) { return true; }
void RecordFile::Unlock() {}
bool RecordFile::Size(int64_t& size, std::string&) { size = 0; return true; }
bool RecordFile::ReadAt(int64_t, int64_t, std::string& bytes, std::string&) { bytes.clear(); return true; }
bool RecordFile::WriteAt(int64_t, const std::string&, std::string&) { return true; }
void RecordFile::Close() { fd_ = -1; }

}  // namespace gw
