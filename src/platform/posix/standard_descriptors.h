#pragma once
// Standard input, output and error as the program was started with them.

namespace gw {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so no file the
// program opens later lands there (the log on 1 would get the caller's screen). Call it
// first, before anything is opened.
void FillStandardDescriptors();
// True when descriptor `fd` (0-2) was closed when the program started.
bool StandardDescriptorWasClosed(int fd);

}  // namespace gw
