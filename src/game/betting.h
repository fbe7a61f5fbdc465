#pragma once
// Fresh odds, the horse, the stake and the kind of bet.

#include <string>

#include "game/game.h"

namespace gw {

// Draws the odds and labels, then asks for horse, stake and kind.
void PlaceBet(Game& game);

// The number at the start of the typed text, made whole (halves to even);
// text that does not start with a number counts as 0.
int16_t StakeFromText(const std::string& text);

// The horse's name as shown in the menu and on the track.
const std::string& HorseName(int horse);

}  // namespace gw
