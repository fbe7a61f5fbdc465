#include "game/race.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "door/ascii_lines.h"
#include "door/output.h"
#include "door/watchdog.h"
#include "game/betting.h"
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

bool IsHorse(int horse) { return horse >= 1 && horse <= kHorseCount; }

// The track as the local console shows it. An ASCII caller reads the race as
// lines instead: its start, then the placed horses.
void DrawOnTrack(Door& door, int row, int column, const std::string& text) {
    MoveCursor(door, row, column);
    PrintForConsole(door, text);
}

void SayPlaces(Door& door, const RaceResult& result) {
    const int places[] = {result.first, result.second, result.third};
    const char* names[] = {"1st", "2nd", "3rd"};
    for (int i = 0; i < 3; ++i) {
        if (IsHorse(places[i])) SayToCaller(door, std::string(names[i]) + ": " + HorseName(places[i]));
    }
}

void DrawCallersHorse(Door& door, const GameState& state, const RaceRun& race) {
    if (!IsHorse(state.chosenHorse)) return;
    SetColour(door, 10, 1);
    DrawOnTrack(door, LaneRow(state.chosenHorse), race.position[state.chosenHorse - 1], "@");
    SetColour(door, 3, 1);
}

void LineUp(Door& door, const GameState& state, const RaceRun& race) {
    SetColour(door, 3, 1);
    for (int k = 1; k <= kHorseCount; ++k) DrawOnTrack(door, LaneRow(k), kStartColumn, "@");
    DrawCallersHorse(door, state, race);
}

// Gives the horse the next free place and names it.
const char* PlaceHorse(RaceResult& r, int horse) {
    if (r.first == 0) {
        r.first = horse;
        return "1st";
    }
    if (r.second == 0) {
        r.second = horse;
        return "2nd";
    }
    r.third = horse;
    return "3rd";
}

// What one horse did in its turn, for drawing it.
struct HorseMove {
    int horse;
    int16_t from;
    bool moved;
    const char* mark;  // its place, when it just took one
};

// The race moved on by one horse's turn, in horse order, without drawing anything: a
// race run unseen takes the very same draws and ends the same.
HorseMove AdvanceRace(Platform& platform, const GameState& state, RaceRun& race) {
    const int horse = race.nextHorse;
    race.nextHorse = horse % kHorseCount + 1;
    int16_t& column = race.position[horse - 1];
    HorseMove move{horse, column, false, nullptr};
    if (column < kFinishColumn) {
        column = static_cast<int16_t>(column + StepLength(platform, state.odds[horse - 1]));
        move.moved = true;
    }
    if (column >= kFinishColumn && !race.result.Placed(horse)) move.mark = PlaceHorse(race.result, horse);
    return move;
}

void DrawMove(Door& door, const RaceRun& race, const HorseMove& move) {
    const int column = race.position[move.horse - 1];
    if (move.moved) {
        DrawOnTrack(door, LaneRow(move.horse), move.from, " ");
        DrawOnTrack(door, LaneRow(move.horse), column, "@");
    }
    if (move.mark != nullptr) DrawOnTrack(door, LaneRow(move.horse), column, move.mark);
}

// The pause before a step. A line that dropped while the horses run ends the call here
// rather than at the result; the race is then finished unseen.
void PauseStep(Door& door, const GameState& state) {
    if (state.stepDelayTicks > 0) door.platform.WaitTicks(state.stepDelayTicks);
    if (CarrierGone(door)) EndOnCarrierLoss(door);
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
        if (column > kStartColumn && column < kClearedFrom) DrawOnTrack(door, LaneRow(k), column, " ");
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

const char* BetName(BetKind kind) {
    static constexpr std::array<const char*, 4> kNames{"none", "win", "place", "show"};
    return kNames[static_cast<size_t>(std::clamp(static_cast<int>(kind), 0, 3))];
}

std::string PlaceName(const RaceResult& result, int horse) {
    const int places[] = {result.first, result.second, result.third};
    for (int place = 1; place <= 3; ++place) {
        if (horse != 0 && places[place - 1] == horse) return std::to_string(place);
    }
    return "none";
}

void LogRace(Door& door, const GameState& state, const RaceResult& result, bool won) {
    const int horse = state.chosenHorse;
    LogEvent(door, "race",
             {{"horse", std::to_string(horse)},
              {"odds", std::to_string(IsHorse(horse) ? state.odds[horse - 1] : 0)},
              {"stake", std::to_string(state.betAmount)},
              {"bet", BetName(state.betKind)},
              {"place", PlaceName(result, horse)},
              {"result", won ? "won" : "lost"},
              {"cash", std::to_string(state.workingCash)}});
}

int32_t CashAfterLoss(int32_t cash, int stake) { return ClampCash(int64_t{cash} - stake); }

// One race on a record: the cash it left, a win or a loss counted, one race fewer left.
void CountRace(PlayerRecord& record, int32_t cash, bool won) {
    record.cash = cash;
    CountOne(won ? record.wins : record.losses);
    --record.racesLeft;
}

// The record on disk as if the race were lost, before its first byte is sent: a door killed
// outright mid-race runs nothing on its way out, and must not leave a loss undone. Memory
// keeps the record as it was; the settling writes the true result over this one.
void FileRaceAsLost(Game& game) {
    const GameState& state = game.state;
    PlayerRecord asLost = game.ledger.current;
    CountRace(asLost, CashAfterLoss(state.workingCash, state.betAmount), false);
    SavePlayerAs(game.door, game.ledger, asLost);
    LogEvent(game.door, "race-start",
             {{"horse", std::to_string(state.chosenHorse)},
              {"stake", std::to_string(state.betAmount)},
              {"bet", BetName(state.betKind)}});
}

// The bet paid or taken and the race counted, in memory only; true when it was won.
bool SettleInMemory(Game& game, const RaceResult& result) {
    GameState& state = game.state;
    const bool won = BetWon(state, result);
    if (won) {
        PayOut(state, state.betAmount, state.odds[state.chosenHorse - 1], state.betKind);
    } else {
        state.workingCash = CashAfterLoss(state.workingCash, state.betAmount);
    }
    CountRace(game.ledger.current, state.workingCash, won);
    state.betPlaced = false;
    game.race.underWay = false;
    game.door.cashNow = state.workingCash;
    LogRace(game.door, state, result, won);
    return won;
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
    for (int k = 1; k <= kHorseCount; ++k) DrawOnTrack(door, LabelRow(k), kStartColumn, std::string(20, ' '));
    SetColour(door, 7, 1);
    for (int k = 1; k <= kHorseCount; ++k) DrawOnTrack(door, LaneRow(k), kClearedFrom, std::string(kClearedWidth, ' '));
    EraseShortMarks(door, state);
    for (int k = 1; k <= kHorseCount; ++k) DrawOnTrack(door, LaneRow(k), kFinishColumn, kFinishPost);
    SetColour(door, 0, 6);
    for (int k = 1; k <= kHorseCount; ++k) DrawOnTrack(door, LabelRow(k), kStartColumn, state.runnerLabels[k - 1]);
}

void CommitRace(Game& game) {
    FileRaceAsLost(game);
    game.race = RaceRun{};
    game.race.position.fill(kStartColumn);
    game.race.underWay = true;
    game.door.beforeExit = [&game] { FinishRaceUnseen(game); };
}

void RunRace(Game& game) {
    if (!game.race.underWay) CommitRace(game);
    Door& door = game.door;
    const GameState& state = game.state;
    RaceRun& race = game.race;
    SayToCaller(door, "They're off and running!");
    LineUp(door, state, race);
    while (!race.Over()) {
        if (race.nextHorse == 1) PauseStep(door, state);
        const HorseMove move = AdvanceRace(door.platform, state, race);
        DrawMove(door, race, move);
        const bool stepDone = race.nextHorse == 1 && !race.Over();
        if (stepDone && !race.result.Placed(state.chosenHorse)) DrawCallersHorse(door, state, race);
    }
    if (!race.result.Placed(state.chosenHorse)) DrawCallersHorse(door, state, race);
    SayPlaces(door, race.result);
    game.state.lastColumns = race.position;
    SettleBet(game, race.result);
}

void FinishRaceUnseen(Game& game) {
    RaceRun& race = game.race;
    if (race.underWay) {
        while (!race.Over()) AdvanceRace(game.door.platform, game.state, race);
        game.state.lastColumns = race.position;
        SettleInMemory(game, race.result);
    }
    SavePlayer(game.door, game.ledger);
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
    SetColour(door, 10, 0);
    const bool won = SettleInMemory(game, result);
    SavePlayer(door, game.ledger);
    door.beforeExit = nullptr;  // kept: the call may end at the result's prompt without loss
    ShowHeaderCash(door, game.state.workingCash);
    BlankMessageRows(door);
    if (won) {
        ShowWin(door, game.state);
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
    for (int row = 4; row <= 16; ++row) DrawOnTrack(door, row, kFinishColumn, kFinishPost);
}

void ShowHeaderCash(Door& door, int32_t cash) {
    PrintAt(door, 2, kCashColumn, std::string(kCashWidth, ' '));
    PrintAt(door, 2, kCashColumn, SignedNumberText(cash));
    MarkForCaller(door, 2, 1, kScreenColumns);  // an ASCII caller reads the whole header again
}

}  // namespace gw
