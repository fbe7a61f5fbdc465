#include "door/chat.h"

namespace gw {

void SysopChat(Door&) {}

}  // namespace gw
