#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace gw {
namespace {

// No file this program reads is anywhere near this; a larger one is refused
// rather than pulled into memory.
constexpr size_t kWholeFileLimit = 16u * 1024u * 1024u;

bool IsFileNotFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(const std::string& a, const char* b) {
    size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Every entry of `folder` whose name equals `leaf` but for case, sorted so
// that the choice among several is always the same.
std::vector<std::string> CaseInsensitiveMatches(const std::string& folder, const std::string& leaf) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        if (SameNameIgnoringCase(leaf, entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string SystemReason(int error) { return std::strerror(error); }

// Reads at most `limit` bytes; `cut` tells whether the file went on beyond them.
// Opened without blocking so that a pipe or a device never stalls the door.
bool ReadUpTo(const std::string& path, size_t limit, std::string& bytes, bool& cut, std::string& reason) {
    bytes.clear();
    cut = false;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    char buffer[8192];
    bool ok = true;
    while (ok) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = SystemReason(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else {
            size_t room = limit - bytes.size();
            size_t take = std::min(room, static_cast<size_t>(got));
            bytes.append(buffer, take);
            if (take < static_cast<size_t>(got)) {
                cut = true;
                break;
            }
        }
    }
    close(fd);
    return ok;
}

}  // namespace

bool FileExists(const std::string& name, std::string* actual) {
    if (name.empty()) return false;
    if (IsFileNotFolder(name)) {
        if (actual != nullptr) *actual = name;
        return true;
    }
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    if (leaf.empty()) return false;
    for (const std::string& candidate : CaseInsensitiveMatches(folder, leaf)) {
        std::string path = folder + candidate;
        if (IsFileNotFolder(path)) {
            if (actual != nullptr) *actual = path;
            return true;
        }
    }
    return false;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason) {
    bool cut = false;
    if (!ReadUpTo(path, kWholeFileLimit, bytes, cut, reason)) return false;
    if (cut) {
        bytes.clear();
        reason = "file larger than " + std::to_string(kWholeFileLimit) + " bytes";
        return false;
    }
    return true;
}

bool ReadFileHead(const std::string& path, size_t maxBytes, std::string& bytes, bool& cut, std::string& reason) {
    return ReadUpTo(path, maxBytes, bytes, cut, reason);
}

}  // namespace gw
