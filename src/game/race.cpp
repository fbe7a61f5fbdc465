#include "game/race.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "term/output.h"
#include "widgets/light_bar_menu.h"
#include "widgets/prompts.h"

namespace gw {
namespace {

const std::vector<std::string> kSpeedItems = {"Very fast", "Pretty quick", "Default", "Slower",
                                              "Real slow"};
constexpr std::array<int16_t, 5> kSpeedTicks = {0, 2, 4, 6, 8};

// Quarters of the stake times the odds that each kind of bet pays (Win, Place, Show).
constexpr std::array<int, 4> kPayQuarters = {0, 4, 2, 1};

const std::string kFinishPost = "\xBA";
// The stretch of each lane that is blanked before a race, up to the end of the furthest mark.
constexpr int kClearedFrom = 45;
constexpr int kClearedWidth = 31;
constexpr int kCashColumn = 64;
// Wide enough for any 32-bit cash, so a shorter figure leaves no stale digit.
constexpr int kCashWidth = 11;

struct Race {
    std::array<int16_t, kHorseCount> position{};
    RaceResult result;
};

bool IsHorse(int horse) { return horse >= 1 && horse <= kHorseCount; }

void DrawCallersHorse(Door& door, const GameState& state, const Race& race) {
    if (!IsHorse(state.chosenHorse)) return;
    SetColour(door, 10, 1);
    PrintAt(door, LaneRow(state.chosenHorse), race.position[state.chosenHorse - 1], "@");
    SetColour(door, 3, 1);
}

void LineUp(Door& door, const GameState& state, Race& race) {
    SetColour(door, 3, 1);
    for (int k = 1; k <= kHorseCount; ++k) {
        PrintAt(door, LaneRow(k), kStartColumn, "@");
        race.position[k - 1] = kStartColumn;
    }
    race.result = RaceResult{};
    DrawCallersHorse(door, state, race);
}

// Gives the horse the next free place; true when that was the third.
bool PlaceHorse(Door& door, Race& race, int horse) {
    RaceResult& r = race.result;
    const char* mark = "3rd";
    if (r.first == 0) {
        r.first = horse;
        mark = "1st";
    } else if (r.second == 0) {
        r.second = horse;
        mark = "2nd";
    } else {
        r.third = horse;
    }
    PrintAt(door, LaneRow(horse), race.position[horse - 1], mark);
    return r.third != 0;
}

// Moves one horse a step; true when it took the third place and the race is over.
bool MoveHorse(Door& door, const GameState& state, Race& race, int horse) {
    int16_t& column = race.position[horse - 1];
    if (column < kFinishColumn) {
        PrintAt(door, LaneRow(horse), column, " ");
        column = static_cast<int16_t>(column + StepLength(door.platform, state.odds[horse - 1]));
        PrintAt(door, LaneRow(horse), column, "@");
    }
    if (column >= kFinishColumn && !race.result.Placed(horse)) return PlaceHorse(door, race, horse);
    return false;
}

// One step of the race in horse order; true when the third place was decided.
bool RaceStep(Door& door, const GameState& state, Race& race) {
    if (state.stepDelayTicks > 0) door.platform.WaitTicks(state.stepDelayTicks);
    for (int k = 1; k <= kHorseCount; ++k) {
        if (MoveHorse(door, state, race, k)) return true;
    }
    if (!race.result.Placed(state.chosenHorse)) DrawCallersHorse(door, state, race);
    return false;
}

bool BetWon(const GameState& state, const RaceResult& result) {
    int horse = state.chosenHorse;
    switch (state.betKind) {
        case BetKind::Win: return horse == result.first;
        case BetKind::Place: return horse == result.first || horse == result.second;
        case BetKind::Show: return result.Placed(horse);
        case BetKind::None: break;
    }
    return false;
}

// Nearest whole number to q quarters, an exact half going to the even one.
int64_t NearestFromQuarters(int64_t q) {
    int64_t whole = q >= 0 ? q / 4 : -((-q + 3) / 4);
    int64_t rest = q - whole * 4;
    bool up = rest == 3 || (rest == 2 && whole % 2 != 0);
    return whole + (up ? 1 : 0);
}

int32_t ClampCash(int64_t cash) {
    return static_cast<int32_t>(std::clamp<int64_t>(cash, INT32_MIN, INT32_MAX));
}

// A 16-bit count stops at its largest value instead of turning negative.
void CountOne(int16_t& count) {
    if (count < INT16_MAX) ++count;
}

// A horse the last race left short of the blanked stretch would otherwise run beside its old mark.
void EraseShortMarks(Door& door, const GameState& state) {
    for (int k = 1; k <= kHorseCount; ++k) {
        const int column = state.lastColumns[k - 1];
        if (column > kStartColumn && column < kClearedFrom) PrintAt(door, LaneRow(k), column, " ");
    }
}

void ShowWin(Door& door, const GameState& state) {
    PrintCentred(door, 19, "    You won!!!    ");
    PrintCentred(door, 20, "Your horse paid $" + state.payoutText);
    PressEnterPrompt(door, 23, 28);
    BlankMessageRows(door);
    PrintAt(door, 23, 28, std::string(25, ' '));
}

void ShowLoss(Door& door) {
    PrintCentred(door, 19, "Sorry... You lose.");
    PressEnterPrompt(door, 20, 28);
    BlankMessageRows(door);
}

}  // namespace

void RepaintMenuArea(Door& door) {
    for (int row = 5; row <= 14; ++row) {
        SetColour(door, 7, row % 2 == 1 ? 1 : 6);
        PrintAt(door, row, 25, std::string(31, ' '));
    }
}

void PrepareTrack(Door& door, const GameState& state) {
    SetColour(door, 7, 6);
    for (int k = 1; k <= kHorseCount; ++k) PrintAt(door, LabelRow(k), kStartColumn, std::string(20, ' '));
    SetColour(door, 7, 1);
    for (int k = 1; k <= kHorseCount; ++k) PrintAt(door, LaneRow(k), kClearedFrom, std::string(kClearedWidth, ' '));
    EraseShortMarks(door, state);
    for (int k = 1; k <= kHorseCount; ++k) PrintAt(door, LaneRow(k), kFinishColumn, kFinishPost);
    SetColour(door, 0, 6);
    for (int k = 1; k <= kHorseCount; ++k) PrintAt(door, LabelRow(k), kStartColumn, state.runnerLabels[k - 1]);
}

void RunRace(Game& game) {
    Race race;
    LineUp(game.door, game.state, race);
    while (!RaceStep(game.door, game.state, race)) {
    }
    if (!race.result.Placed(game.state.chosenHorse)) DrawCallersHorse(game.door, game.state, race);
    game.state.lastColumns = race.position;
    SettleBet(game, race.result);
}

int16_t StepLength(Platform& platform, int odds) {
    if (odds <= 3) {
        int a = DrawBelow(platform, 4);
        int b = DrawBelow(platform, 4);
        return static_cast<int16_t>(std::max(a, b));
    }
    return static_cast<int16_t>(DrawBelow(platform, 5));
}

void PayOut(GameState& state, int amount, int odds, BetKind kind) {
    int index = std::clamp(static_cast<int>(kind), 0, 3);
    // Counted in quarters, so the halves and quarters of Place and Show stay exact.
    int64_t quarters = int64_t{amount} * odds * kPayQuarters[index];
    state.workingCash = ClampCash(NearestFromQuarters(int64_t{state.workingCash} * 4 + quarters));
    state.payoutText = NumberText(static_cast<long>(NearestFromQuarters(quarters)));
}

void SettleBet(Game& game, const RaceResult& result) {
    Door& door = game.door;
    GameState& state = game.state;
    PlayerRecord& record = game.ledger.current;
    SetColour(door, 10, 0);
    bool won = BetWon(state, result);
    if (won) {
        PayOut(state, state.betAmount, state.odds[state.chosenHorse - 1], state.betKind);
        CountOne(record.wins);
    } else {
        state.workingCash = ClampCash(int64_t{state.workingCash} - state.betAmount);
        CountOne(record.losses);
    }
    record.cash = state.workingCash;
    SetColour(door, 10, 0);
    ShowHeaderCash(door, state.workingCash);
    BlankMessageRows(door);
    if (won) {
        ShowWin(door, state);
    } else {
        ShowLoss(door);
    }
}

void AdjustRaceSpeed(Game& game) {
    int choice = LightBarMenu(game.door, "\xB5 Speed Adjust \xC6", kSpeedItems, 5, 15, 10, 4, 6, 2, false);
    game.state.stepDelayTicks = kSpeedTicks[std::clamp(choice, 1, 5) - 1];
    RepaintMenuArea(game.door);
}

void DrawFinishPost(Door& door) {
    SetColour(door, 7, 1);
    for (int row = 4; row <= 16; ++row) PrintAt(door, row, kFinishColumn, kFinishPost);
}

void ShowHeaderCash(Door& door, int32_t cash) {
    PrintAt(door, 2, kCashColumn, std::string(kCashWidth, ' '));
    PrintAt(door, 2, kCashColumn, SignedNumberText(cash));
}

}  // namespace gw
