#include "door/door_settings.h"

namespace gw {

DoorSettings BuildDoorSettings(const CallerInfo&, Platform&) { return {}; }

}  // namespace gw
