#include "platform/posix/posix_platform.h"

#include <cstdio>
#include <cstdlib>

namespace gw {

PosixPlatform::PosixPlatform() = default;
PosixPlatform::~PosixPlatform() = default;
int32_t PosixPlatform::ReadTickCount() { return 0; }
void PosixPlatform::WaitTicks(int) {}
void PosixPlatform::ReleaseTimeSlice() {}
bool PosixPlatform::LocalKeyWaiting() { return false; }
std::string PosixPlatform::ReadLocalKey() { return {}; }
bool PosixPlatform::AltHeld() { return false; }
int PosixPlatform::ReadKeyCode() { return 0; }
bool PosixPlatform::FossilPresent(int) { return false; }
void PosixPlatform::OpenLink(int, int&, int, bool) {}
void PosixPlatform::SetCarrierWatch(int) {}
int PosixPlatform::SendText(const std::string&) { return 0; }
int PosixPlatform::CharsWaiting() { return 0; }
uint8_t PosixPlatform::ReadChar() { return 0; }
bool PosixPlatform::CarrierLost() { return false; }
void PosixPlatform::SetDtr(bool) {}
void PosixPlatform::FlushReceive() {}
void PosixPlatform::CloseLink() {}
void PosixPlatform::AttachConsole() {}
void PosixPlatform::PresentScreen(const ScreenMemory&, int, int) {}
std::string PosixPlatform::SystemDate() { return "01-01-2000"; }
void PosixPlatform::RunCommandInterpreter() {}
void PosixPlatform::SeedRandom(uint32_t) {}
double PosixPlatform::NextRandom() { return 0.0; }
void PosixPlatform::WriteConsoleLine(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }
void PosixPlatform::DoEndProgram(int exitCode) { std::exit(exitCode); }
void PosixPlatform::DoFatalError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); std::exit(1); }

}  // namespace gw
