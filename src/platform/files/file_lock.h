#pragma once
// Advisory locks on a range of an open file, as the door's copies on other lines take them.

#include <chrono>
#include <cstdint>
#include <string>

namespace gw {

enum class LockTry { Taken, Busy, Failed };

// One try at the lock on `length` bytes from `start` (0: to the end, however long the file
// grows); F_UNLCK lets it go.
LockTry TryLock(int fd, short type, int64_t start, int64_t length, std::string& reason);
// Retries a busy lock for at most `patience`; false with the reason when it cannot be had.
bool LockWithin(int fd, short type, int64_t start, int64_t length, std::chrono::milliseconds patience,
                std::string& reason);

}  // namespace gw
