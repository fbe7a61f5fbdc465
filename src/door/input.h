#pragma once
#include <string>

namespace gw {

struct Door;

int KeyWaiting(Door& door);
void WaitForInput(Door& door);
std::string PollKey(Door& door);
std::string GetKey(Door& door);
std::string PollKeyDecoded(Door& door);
void FlushInput(Door& door);

}  // namespace gw
