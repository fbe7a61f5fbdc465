/*
 * Drives a signed-in player's session: it sets up the run, paints the screen and then repeats one
 * menu pass until something ends the call. A bet must come before a race and a race before the
 * next bet; betPlaced carries that rule, set here after the prompts and cleared when the race is
 * settled. Quitting and running out of time both save the player before leaving through
 * ExitToBoard.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "door/output.h"
#include "door/startup.h"
#include "door/watchdog.h"
#include "game/betting.h"
#include "game/game.h"
#include "game/race.h"
#include "ledger/high_scores.h"
#include "widgets/display_file.h"
#include "widgets/light_bar_menu.h"
#include "widgets/prompts.h"

namespace gw {
namespace {

// The values are the 1-based positions in kMenuItems, since MenuPass casts the item number
// straight to this type.
enum class MenuChoice { Race = 1, Bet = 2, Speed = 3, Quit = 4 };

const std::vector<std::string> kMenuItems = {"Bang! they're off!", "Place your Bet",
                                             "Adjust Race Speed", "Quit to BBS"};

// The tag after the stake in the header, by kind of bet.
const std::string& BetTag(BetKind kind) {
    static const std::string kTags[] = {"", "'W' ", "'P' ", "'S' "};
    return kTags[std::clamp(static_cast<int>(kind), 0, 3)];
}

constexpr int kOutOfTimeMinutes = 3;
constexpr int kOutOfTimePauseTicks = 36;
constexpr int kBetFieldWidth = 12;  // up to the cash field at column 58

void StartRun(Game& game) {
    GameState& state = game.state;
    state.workingCash = game.ledger.current.cash;
    state.betAmount = 0;
    state.stepDelayTicks = 4;
    state.horseLabel = "None :-(";
}

// The labels fix the columns of later updates: "Bet: " at 40 is five characters long, so
// ShowBetInHeader writes the stake at 45.
void DrawHeader(Game& game) {
    Door& door = game.door;
    PrintAt(door, 2, 1, std::string(80, ' '));
    DrawFinishPost(door);
    SetColour(door, 13, 0);
    PrintAt(door, 2, 4, "Your horse: " + game.state.horseLabel);
    PrintAt(door, 2, 40, "Bet: " + NumberText(game.state.betAmount));
    PrintAt(door, 2, 58, "Cash: " + SignedNumberText(game.state.workingCash));
    PrintAt(door, 23, 4, "Races left today " + NumberText(game.ledger.current.racesLeft) + " ");
}

void ShowRacesLeft(Game& game) {
    SetColour(game.door, 10, 0);
    // The trailing space wipes the old second digit when the count drops from 10 to 9.
    PrintAt(game.door, 23, 21, NumberText(game.ledger.current.racesLeft) + " ");
}

void ShowDailyLimit(Game& game) {
    Door& door = game.door;
    PrintCentred(door, 19, "Max " + NumberText(game.config.racesPerDay) + " races today. Play again tommorow!");
    PressEnterPrompt(door, 20, 28);
    BlankMessageRows(door);
    game.state.racesExhausted = true;
}

void ShowBetInHeader(Game& game) {
    Door& door = game.door;
    GameState& state = game.state;
    SetColour(door, 10, 0);
    PrintAt(door, 2, 16, std::string(24, ' '));
    PrintAt(door, 2, 16, state.horseLabel);
    state.betTag = BetTag(state.betKind);
    PrintAt(door, 2, 45, std::string(kBetFieldWidth, ' '));
    PrintAt(door, 2, 45, NumberText(state.betAmount) + " " + state.betTag);
}

// Each returns true when the action completed, false when it was refused.
bool ChooseRace(Game& game) {
    if (!game.state.betPlaced) {
        ShowNotice(game.door, "You must place your bet first!");
        return false;
    }
    // Comes before any drawing: the race is filed as lost and an exit hook set, so a call that
    // ends during the repaint still has its race finished and saved.
    CommitRace(game);
    RepaintMenuArea(game.door);
    PrepareTrack(game.door, game.state);
    RunRace(game);
    return true;
}

bool ChooseBet(Game& game) {
    // Each bet draws new odds, so refusing a second one keeps the player from redrawing them
    // before the race is run.
    if (game.state.betPlaced) {
        ShowNotice(game.door, "You must run this race first!");
        return false;
    }
    PlaceBet(game);
    RepaintMenuArea(game.door);
    ShowBetInHeader(game);
    game.state.betPlaced = true;
    return true;
}

[[noreturn]] void QuitToBoard(Game& game) {
    game.door.ending = CallEnding::Quit;
    SavePlayer(game.door, game.ledger);
    ShowHighScores(game.door, game.ledger, game.config);
    SetColour(game.door, 7, 0);
    ClearScreen(game.door);
    ExitToBoard(game.door);
}

bool Act(Game& game, MenuChoice choice) {
    switch (choice) {
        case MenuChoice::Race: return ChooseRace(game);
        case MenuChoice::Bet: return ChooseBet(game);
        case MenuChoice::Speed: AdjustRaceSpeed(game); return true;
        case MenuChoice::Quit: QuitToBoard(game);
    }
    return false;
}

void MenuPass(Game& game) {
    ShowRacesLeft(game);
    if (game.ledger.current.racesLeft < 1) ShowDailyLimit(game);
    ShowCreditLines(game.door);
    int item = LightBarMenu(game.door, "\xB5 Gallopwinds \xC6", kMenuItems, 4, 15, 10, 4, 7, 2, false);
    auto choice = static_cast<MenuChoice>(std::clamp(item, 1, 4));
    // Once the races are used up, anything but Quit falls through to the next pass, which shows
    // the limit again.
    if (game.state.racesExhausted && choice != MenuChoice::Quit) return;
    if (!Act(game, choice)) return;
    ShowCreditLines(game.door);
    if (MinutesLeft(game.door) <= kOutOfTimeMinutes) OutOfTime(game);
}

}  // namespace

// 182 ticks give 9 seconds and 183 give 10. The product needs 64 bits, as a day's ticks times
// 65536 is far beyond 32.
void SeedFromClock(Platform& platform) {
    // Ticks to whole seconds: 1193182/65536 ticks a second.
    int64_t seconds = int64_t{platform.ReadTickCount()} * 65536 / 1193182;
    platform.SeedRandom(static_cast<uint32_t>(seconds));
}

int DrawBelow(Platform& platform, int n) {
    auto value = static_cast<int>(std::floor(platform.NextRandom() * n));
    // Guards the top end: a product that reaches n itself, say 6 for n = 6, becomes 5.
    return std::clamp(value, 0, n - 1);
}

void OutOfTime(Game& game) {
    Door& door = game.door;
    door.ending = CallEnding::TimeUp;
    SetColour(door, 12, 0);
    PrintCentred(door, 19, "Sorry... you're out of time");
    PrintCentred(door, 20, " Play again tommorow!");
    // Saved before the pause, so a call that ends during those 36 ticks, about two seconds,
    // already has its record written.
    SavePlayer(door, game.ledger);
    door.platform.WaitTicks(kOutOfTimePauseTicks);
    ExitToBoard(door);
}

void PlayGame(Game& game) {
    StartRun(game);
    ShowDisplayFile(game.door, "pony2");
    DrawHeader(game);
    ShowCreditLines(game.door);
    for (;;) MenuPass(game);
}

}  // namespace gw
