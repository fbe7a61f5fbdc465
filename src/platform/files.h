#pragma once
// Files on the real file system, shared by the program and its tests (file
// contents are never scripted: tests use real files in a scratch folder).

#include <cstddef>
#include <cstdint>
#include <string>

namespace gw {

// True when a file (not a directory) of that name exists. Tries the exact name,
// then a case-insensitive match in the same folder, since DOS names carry no
// case; `actual` (when given) receives the name that matched.
bool FileExists(const std::string& name, std::string* actual = nullptr);

// Reads a whole file. On failure returns false with the system's reason.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason);

// Reads at most `maxBytes` from the start of a file; `cut` is set when the file
// holds more. On failure returns false with the system's reason.
bool ReadFileHead(const std::string& path, size_t maxBytes, std::string& bytes, bool& cut,
                  std::string& reason);

// A file of fixed-length records shared by several copies of the program,
// guarded by advisory record locks (fcntl) of the whole file. Every failing
// operation returns false and leaves the system's reason in `reason`.
class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    bool Open(const std::string& path, std::string& reason);  // created empty when missing
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    bool LockExclusive(std::string& reason);  // waits for other holders
    bool LockShared(std::string& reason);
    void Unlock();
    bool Size(int64_t& size, std::string& reason);
    // Reads up to `count` bytes at `offset`; fewer at the end of the file.
    bool ReadAt(int64_t offset, int64_t count, std::string& bytes, std::string& reason);
    // Writes all of `bytes` at `offset`, or reports why not.
    bool WriteAt(int64_t offset, const std::string& bytes, std::string& reason);
    void Close();

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace gw
