#pragma once
// The signals the door answers: a hang-up or a termination request ends the
// call as a lost carrier would, a resize repaints, a crash restores the
// terminal before the process dies.

namespace gw::signals {

// Installs the handlers once per process; later calls do nothing.
void Install();
// True from the first SIGHUP or SIGTERM on.
bool HangUpSignalled();
// True once after each terminal resize.
bool TakeResize();

}  // namespace gw::signals
