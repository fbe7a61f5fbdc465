#pragma once
// The race game's state for one run, and the run itself.

#include <array>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "ledger/board_config.h"
#include "ledger/player_file.h"

namespace gw {

enum class BetKind : int16_t { None = 0, Win = 1, Place = 2, Show = 3 };

constexpr int kHorseCount = 6;

struct GameState {
    int16_t chosenHorse = 0;
    std::string horseLabel = "None :-(";
    std::array<std::string, kHorseCount> runnerLabels{};  // [0] is horse 1
    std::array<int16_t, kHorseCount> odds{};
    int16_t betAmount = 0;
    BetKind betKind = BetKind::None;
    std::string betTag;
    int32_t workingCash = 0;
    int16_t stepDelayTicks = 4;
    bool betPlaced = false;
    bool racesExhausted = false;
    std::string payoutText;
    // Where the last race left each horse, so the next one can take away the marks (0 before the first).
    std::array<int16_t, kHorseCount> lastColumns{};
};

// The first three places of a race, by horse number (0 while undecided).
struct RaceResult {
    int first = 0;
    int second = 0;
    int third = 0;

    bool Placed(int horse) const { return horse == first || horse == second || horse == third; }
};

// A race from the moment it starts until its result is kept: the call may end anywhere in
// between, and the rest is then run unseen from exactly here.
struct RaceRun {
    std::array<int16_t, kHorseCount> position{};
    RaceResult result;
    int nextHorse = 1;  // the horse to move next in the current step
    bool underWay = false;

    bool Over() const { return result.third != 0; }
};

struct Game {
    explicit Game(Door& d) : door(d) {}
    Door& door;
    BoardConfig config;
    PlayerLedger ledger;
    GameState state;
    RaceRun race;
};

// The whole run, from the parsed command line to the return to the board.
[[noreturn]] void RunGame(Platform& platform, const LaunchOptions& launch);
// The same for a bare drop-file path (empty: local mode).
[[noreturn]] void RunGame(Platform& platform, const std::string& dropFile);

// The race screen and its main menu for a signed-in player, until the run ends.
[[noreturn]] void PlayGame(Game& game);

// Seeds the random source from the seconds since midnight.
void SeedFromClock(Platform& platform);
// floor(n r) for a fresh uniform draw r: 0 to n - 1, each equally likely.
int DrawBelow(Platform& platform, int n);

// Writes the record, says so on screen and ends the call.
[[noreturn]] void OutOfTime(Game& game);

}  // namespace gw
