#include "widgets/light_bar_menu.h"

namespace gw {

int LightBarMenu(Door&, const std::string&, const std::vector<std::string>&, int, int, int, int, int, int, bool) { return 1; }

}  // namespace gw
