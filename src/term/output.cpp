#include "term/output.h"

#include "door/door.h"
#include "door/watchdog.h"

namespace gw {

void PrintText(Door& door, const std::string& text) { PrintUntimed(door, text); UpdateCallTime(door); }
void PrintLine(Door& door, const std::string& text) { PrintText(door, text + "\r\n"); }
void PrintUntimed(Door& door, const std::string& text) { door.platform.SendText(text); ShowLocal(door, text); }
void SendBell(Door& door) { door.platform.SendText("\a"); }
void MoveCursor(Door&, int, int) {}
void SetColour(Door&, int, int) {}
void ClearScreen(Door&) {}
std::string CentredText(Door&, const std::string& text) { return text; }
std::string NumberText(long n) { return std::to_string(n); }
std::string SignedNumberText(long n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }
void NewLines(Door& door, int count) { for (int i = 0; i < count; ++i) PrintText(door, "\r\n"); }
void EraseBack(Door& door, int count) { for (int i = 0; i < count; ++i) PrintText(door, "\b \b"); }
Colour CurrentColour(Door& door) { return {door.screen.Attribute() % 16, door.screen.Attribute() / 16}; }
void ShowLocal(Door& door, const std::string& text) { door.screen.InterpretText(text); }

}  // namespace gw
