#include "widgets/frame.h"

namespace gw {

void DrawFrame(Door&, int, int, int, int, int, bool) {}

}  // namespace gw
