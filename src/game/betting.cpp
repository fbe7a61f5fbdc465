/*
 * Fills the game state with one bet through a fixed chain of prompts. The odds come first because
 * the labels built from them are the menu items, and the chosen label is then copied for the
 * header. Nothing here marks the bet as placed or touches the cash; the caller does the first and
 * the settling of the race the second.
 */
#include "game/betting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "door/output.h"
#include "widgets/field_input.h"
#include "widgets/light_bar_menu.h"
#include "widgets/prompts.h"

namespace gw {
namespace {

const std::array<std::string, kHorseCount> kHorseNames = {
    "Brown Sugar", "Gallopwinds", "Honkey Tonk Women", "Start Me Up", "Mamas Little Helper",
    "Paint it Black",
};

const std::vector<std::string> kKindItems = {
    "Win   (amt x bet)",
    "Place (amt x bet \xF6 2)",
    "Show  (amt x bet \xF6 4)",
};

// Must agree with the $2.00 spelled out in the notice.
constexpr int16_t kAdjustedStake = 2;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Odds run from 1 to 6 and also shape the race: at 3 or less a horse steps by the better of two
// draws.
void DrawOdds(Platform& platform, GameState& state) {
    for (int k = 0; k < kHorseCount; ++k) {
        state.odds[k] = static_cast<int16_t>(DrawBelow(platform, 6) + 1);
        state.runnerLabels[k] = kHorseNames[k] + SignedNumberText(state.odds[k]) + ":1";
    }
}

void PickHorse(Door& door, GameState& state) {
    std::vector<std::string> items(state.runnerLabels.begin(), state.runnerLabels.end());
    int horse = LightBarMenu(door, "\xB5 Pick yer pony \xC6", items, kHorseCount, 15, 10, 4, 5, 2, false);
    // A menu result outside 1 to 6 is pulled to the nearest horse, so the index below stays in the
    // array.
    state.chosenHorse = static_cast<int16_t>(std::clamp(horse, 1, kHorseCount));
    state.horseLabel = state.runnerLabels[state.chosenHorse - 1];
}

void TakeStake(Door& door, GameState& state) {
    MoveCursor(door, 13, 32);
    state.betAmount = StakeFromText(FieldInput(door, "Amount:", 14, 4, 2));
    // A stake below 1 would let a lost bet pay the player; it is set like an empty one.
    if (state.betAmount < 1) {
        ShowNotice(door, "Your bet has been adjusted to $2.00!");
        ShowCreditLines(door);
        state.betAmount = kAdjustedStake;
    }
}

void PickKind(Door& door, GameState& state) {
    int kind = LightBarMenu(door, "\xB5 Win Place or Show \xC6", kKindItems, 3, 14, 14, 1, 7, 2, false);
    // The clamp rules out None, a kind that can never win.
    state.betKind = static_cast<BetKind>(std::clamp(kind, 1, 3));
}

}  // namespace

const std::string& HorseName(int horse) { return kHorseNames.at(horse - 1); }

int16_t StakeFromText(const std::string& text) {
    constexpr int64_t kLargest = 32767;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t whole = 0;
    // Holding at 32768 keeps a long run of digits from overflowing, while the loop still reads on
    // to the decimal point.
    for (; i < text.size() && IsDigit(text[i]); ++i) whole = std::min(whole * 10 + (text[i] - '0'), kLargest + 1);
    // Only the first fraction digit and whether any later one is not zero decide the rounding.
    int firstFraction = 0;
    bool moreFraction = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (i < text.size() && IsDigit(text[i])) firstFraction = text[i++] - '0';
        for (; i < text.size() && IsDigit(text[i]); ++i) moreFraction = moreFraction || text[i] != '0';
    }
    // 2.5 gives 2 and 3.5 gives 4, but 2.51 gives 3 because a later digit breaks the tie.
    bool up = firstFraction > 5 || (firstFraction == 5 && (moreFraction || whole % 2 == 1));
    whole = std::min(whole + (up ? 1 : 0), kLargest);
    return static_cast<int16_t>(negative ? -whole : whole);
}

void PlaceBet(Game& game) {
    DrawOdds(game.door.platform, game.state);
    PickHorse(game.door, game.state);
    TakeStake(game.door, game.state);
    PickKind(game.door, game.state);
}

}  // namespace gw
