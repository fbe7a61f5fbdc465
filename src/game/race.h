#pragma once
// The track, the animated race, the settlement of the bet and the race speed.

#include <cstdint>

#include "game/game.h"

namespace gw {

constexpr int kFinishColumn = 70;
constexpr int kStartColumn = 6;

inline int LaneRow(int horse) { return 2 * horse + 3; }
inline int LabelRow(int horse) { return 2 * horse + 2; }

// Stripes back under the place where the menus open.
void RepaintMenuArea(Door& door);
// Clears the last race's marks and writes this race's labels.
void PrepareTrack(Door& door, const GameState& state);
// Starts the race for good: from here on, however the call ends, the race is run to
// its end (unseen, if the call is gone) and its result is saved.
void CommitRace(Game& game);
// Runs the race to the third place, then settles the bet.
void RunRace(Game& game);
// The rest of a race the call ended in, unseen, then its result saved. It neither prints,
// waits nor checks the call: it runs on the way out.
void FinishRaceUnseen(Game& game);
// One step's advance of a horse at these odds.
int16_t StepLength(Platform& platform, int odds);
// Pays or takes the bet, counts the race, saves the record, then shows the outcome.
void SettleBet(Game& game, const RaceResult& result);
// Adds a won bet's payout to the working cash and fills the payout text.
void PayOut(GameState& state, int amount, int odds, BetKind kind);
// The race-speed menu.
void AdjustRaceSpeed(Game& game);
// The finish post over the whole height of the track.
void DrawFinishPost(Door& door);
// Writes the cash figure of the header.
void ShowHeaderCash(Door& door, int32_t cash);

}  // namespace gw
