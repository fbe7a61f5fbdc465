#pragma once

namespace gw {

struct Door;

void SysopChat(Door& door);

}  // namespace gw
