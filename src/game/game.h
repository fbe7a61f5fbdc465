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

struct GameState {
    int16_t chosenHorse = 0;
    std::string horseLabel = "None :-(";
    std::array<std::string, 6> runnerLabels{};  // [0] is horse 1
    std::array<int16_t, 6> odds{};
    int16_t betAmount = 0;
    BetKind betKind = BetKind::None;
    std::string betTag;
    int32_t workingCash = 0;
    int16_t stepDelayTicks = 4;
    bool betPlaced = false;
    bool racesExhausted = false;
    std::string payoutText;
};

struct Game {
    explicit Game(Door& d) : door(d) {}
    Door& door;
    BoardConfig config;
    PlayerLedger ledger;
    GameState state;
};

// The whole run, from the command line to the return to the board.
[[noreturn]] void RunGame(Platform& platform, const std::string& commandLine);

}  // namespace gw
