#pragma once
// Everything the program changes on its terminals and descriptors, kept so it
// can be put back on every way out, a crash signal included. The records are
// process-wide because a signal handler has nothing else to reach them by.

namespace gw::terminal_state {

enum class Slot { Console, Line, Serial };

// Remembers the terminal mode of fd; false when fd is no terminal. With
// `keepLineUp` the mode put back never drops DTR when the device is closed.
bool Save(Slot slot, int fd, bool keepLineUp = false);
// Puts back the mode saved in the slot and forgets it.
void Restore(Slot slot);
// Puts back the mode saved in the slot for a while; it stays the one restored at the end.
void Reapply(Slot slot);
// Raw mode: no echo, no line editing, no signals, no CR/LF translation, 8 bits clean.
bool MakeRaw(int fd);

// Remembers fd's status flags before they are changed (up to three descriptors).
void SaveFlags(int fd);
void RestoreFlags(int fd);

// The alternate screen shows on fd: leaving it is part of restoring.
void ScreenShown(int fd, bool shown);
// The bytes that leave the alternate screen and give the cursor back.
const char* LeaveScreenBytes();

// Puts back everything recorded. Safe inside a signal handler.
void RestoreAll();

}  // namespace gw::terminal_state
