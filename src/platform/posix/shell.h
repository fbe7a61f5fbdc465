#pragma once
// Runs the sysop's command interpreter on the terminal and waits for it.

#include <string>

namespace gw {

// $SHELL, else /bin/sh.
std::string SysopShellPath(const char* shellVariable);
// Runs the shell with no command and waits until it ends. Interrupt and quit
// keys typed in it reach the shell, not the door.
void RunShellAndWait(const std::string& shell);

}  // namespace gw
