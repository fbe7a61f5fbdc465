#pragma once
// Files on the real file system, shared by the program and its tests (file
// contents are never scripted: tests use real files in a scratch folder).

#include <chrono>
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

// What a path is, where the door wants a regular file to write.
enum class FileKind { Regular, SymbolicLink, Directory, Fifo, Socket, CharacterDevice, BlockDevice, Other };
// "a symbolic link", "a FIFO", "a directory", ...
const char* FileKindName(FileKind kind);

// How a file the door writes is opened. The path is never followed through a symbolic
// link, and only a regular file is taken, so a link planted in a shared folder cannot turn
// a write into another file.
struct WriteOpening {
    bool mustBeNew = false;   // fail when the name is taken (temporary files, --init's copies)
    bool append = false;      // write-only, every write at the end (the log)
    bool sysopNamed = false;  // a path the sysop gave: links followed, a device or a FIFO taken too
};

// Why a file the door writes could not be opened: the path is not a regular file
// (`kind`), or the system said no (`error`, an errno).
struct FileFault {
    FileKind kind = FileKind::Regular;
    int error = 0;
    bool NotRegular() const { return kind != FileKind::Regular; }
    // "is a symbolic link", or the system's reason.
    std::string Reason() const;
};

// A file the door writes in the door's folder (bulletins and their temporary files,
// --init's copies), written by whole pieces. A file it creates in a group-writable folder
// gets group read and write whatever the umask, so every player of the group can play
// (others never write); a file that exists keeps its mode.
class WrittenFile {
public:
    WrittenFile() = default;
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;
    ~WrittenFile();

    bool Open(const std::string& path, const WriteOpening& how, FileFault& fault);
    bool IsOpen() const { return fd_ >= 0; }
    // All of `bytes` after what was written before (a full disk or a file-size limit is a failure).
    bool Write(const std::string& bytes, std::string& reason);
    // False with the reason when the last of the data could not be stored.
    bool Close(std::string& reason);

private:
    int fd_ = -1;
};

// Whether this process may write to the file or folder, or read and write the file, as
// the system would answer an open; nothing is opened.
bool MayWrite(const std::string& path);
bool MayReadAndWrite(const std::string& path);

// Record holds are placed from this byte on: far past any data, and past the end of
// the whole-file locks, so the two kinds never meet.
constexpr int64_t kRecordHoldOffset = int64_t{1} << 62;

// How long a lock is waited for before the operation gives up.
constexpr std::chrono::milliseconds kLockPatience{5000};

enum class HoldResult { Held, HeldElsewhere, Failed };

// A file of fixed-length records shared by several copies of the program,
// guarded by advisory locks (fcntl) of the whole file. Locks belong to this open
// file, not to the process, so no other open and close of the file drops them.
// No lock is ever waited for without bound. Every failing operation returns false
// and leaves the system's reason in `reason`.
class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Created empty when missing, under WrittenFile's rules; a path that is no regular file fails.
    bool Open(const std::string& path, FileFault& fault);
    bool Open(const std::string& path, std::string& reason);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // Wait at most the patience for other holders, then fail.
    bool LockExclusive(std::string& reason);
    bool LockShared(std::string& reason);
    void Unlock();  // the whole-file lock only; a record hold stays
    // Holds record `number` for as long as this file is open (the kernel lets go
    // however the program ends). One try: another open file's hold is not waited for.
    HoldResult HoldRecord(int64_t number, std::string& reason);
    void SetLockPatience(std::chrono::milliseconds patience) { patience_ = patience; }
    bool Size(int64_t& size, std::string& reason);
    // Reads up to `count` bytes at `offset`; fewer at the end of the file.
    bool ReadAt(int64_t offset, int64_t count, std::string& bytes, std::string& reason);
    // Writes all of `bytes` at `offset`, or reports why not (a write cut short by a
    // file-size limit or a full disk is a failure).
    bool WriteAt(int64_t offset, const std::string& bytes, std::string& reason);
    bool Truncate(int64_t size, std::string& reason);
    // One try at holding every record at once: HeldElsewhere while any call holds its
    // player's, and while held no call can take one. Kept until Close.
    HoldResult HoldAllRecords(std::string& reason);
    void Close();

private:
    int fd_ = -1;
    std::string path_;
    std::chrono::milliseconds patience_ = kLockPatience;
};

// A file written whole or not at all: the bytes go to a new temporary file in the same
// folder, and Commit puts it in place with one rename, so a reader of the file sees the old
// one or the new one, never half of one. Dropped without Commit, the temporary file goes.
class WholeFileWriter {
public:
    WholeFileWriter() = default;
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    ~WholeFileWriter();

    bool Begin(const std::string& path, std::string& reason);
    bool Append(const std::string& bytes, std::string& reason);
    // Replaces the file at the path; with `replace` false, a file there already is kept
    // and Commit fails with `exists` set.
    bool Commit(std::string& reason, bool replace = true, bool* exists = nullptr);

private:
    void Discard();
    int fd_ = -1;
    std::string path_;
    std::string temporary_;
};

}  // namespace gw
