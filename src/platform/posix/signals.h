#pragma once
// The signals the door answers: a hang-up, a termination request, an interrupt
// or a quit ends the call as a lost carrier would, a resize repaints, a crash restores the
// terminal before the process dies.

namespace gw::signals {

// Installs the handlers once per process; later calls do nothing.
void Install();
// True from the first SIGHUP, SIGTERM, SIGINT or SIGQUIT on.
bool HangUpSignalled();
// True once after each terminal resize.
bool TakeResize();
// Readable once a hang-up, termination or resize has come: an idle wait watches it, so a
// signal ends the wait at once even when it comes just before the wait begins.
int WakeFd();
// Empties WakeFd after a wait.
void TakeWakes();

}  // namespace gw::signals
