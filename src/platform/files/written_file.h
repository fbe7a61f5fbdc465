#pragma once
// Opening the files the door writes, for the platform's own writers (the log, the player file).

#include <string>

#include "platform/files.h"

namespace gw {

// Opens `path` as WriteOpening says, close-on-exec and never as a controlling terminal:
// read-write (write-only when appending), created when missing. Returns the descriptor,
// or -1 with `fault` saying why.
int OpenFileToWrite(const std::string& path, const WriteOpening& how, FileFault& fault);

// All of `bytes` from the descriptor's offset on, or the errno that stopped it (0 when whole).
int WriteWhole(int fd, const std::string& bytes);

}  // namespace gw
