#include "widgets/choice_bar.h"

namespace gw {

std::vector<std::string> SplitList(const std::string&, char) { return {}; }
int ChoiceBar(Door&, const std::string&, int firstSelected) { return firstSelected; }

}  // namespace gw
