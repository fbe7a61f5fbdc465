#include "door/input.h"

#include "door/door.h"

namespace gw {

int KeyWaiting(Door& door) { return door.platform.LocalKeyWaiting() || door.platform.CharsWaiting(); }
void WaitForInput(Door& door) { while (!KeyWaiting(door)) door.platform.ReleaseTimeSlice(); }
std::string PollKey(Door& door) {
    if (door.platform.LocalKeyWaiting()) return door.platform.ReadLocalKey();
    if (door.platform.CharsWaiting()) return std::string(1, static_cast<char>(door.platform.ReadChar()));
    return {};
}
std::string GetKey(Door& door) { for (;;) { WaitForInput(door); auto k = PollKey(door); if (!k.empty()) return k; } }
std::string PollKeyDecoded(Door& door) { return PollKey(door); }
void FlushInput(Door&) {}

}  // namespace gw
