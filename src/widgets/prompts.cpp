#include "widgets/prompts.h"

namespace gw {

void PressEnterPrompt(Door&, int, int) {}
void WaitForEnter(Door&) {}
void ShowNotice(Door&, const std::string&) {}
void ShowCreditLines(Door&) {}

}  // namespace gw
