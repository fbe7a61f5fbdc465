#include "ledger/title_screen.h"

namespace gw {

void ShowTitleScreen(Door&) {}
void ShowExitPrompt(Door&, int, const std::string&) {}

}  // namespace gw
