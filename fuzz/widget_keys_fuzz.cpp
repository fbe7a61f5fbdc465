// Drives the screen widgets with a hostile caller's bytes, as they arrive on
// the line. Besides the sanitizers' checks: the caller's bytes alone never end
// the call or reach the sysop's keys; a menu or bar answer is one of its items
// and shows one highlight; a typed field holds, within its length and without
// control bytes, exactly what the local screen shows in it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/output.h"
#include "platform/double/test_platform.h"
#include "support/door_fixture.h"
#include "widgets/choice_bar.h"
#include "widgets/field_input.h"
#include "widgets/light_bar_menu.h"

namespace {

// Less than the idle warning's wait, so a script that runs dry ends the run quietly.
constexpr int32_t kMostTicks = 1500;
constexpr int kFieldRow = 13;
constexpr int kFieldColumn = 32;
const std::string kPrompt = "Amount:";
const std::vector<std::string> kMenuItems = {"Bang! they're off!", "Place your Bet",
                                             "Adjust Race Speed", "Quit to BBS"};
// Digits that are both moves and hot keys, and a shared first character.
const std::vector<std::string> kTrickyItems = {"2 big", "Alpha", "1 one", "Apple", "8"};

void Require(bool condition) {
    if (!condition) std::abort();
}

// The first byte sets the run up: bits 0-1 the graphics mode, 2-3 the widget,
// 4-6 the field's length less one, 7 upper-casing.
struct Setup {
    explicit Setup(uint8_t b)
        : graphicsMode(b & 3), widget((b >> 2) & 3), fieldLength(1 + ((b >> 4) & 7)),
          upperCase((b & 0x80) != 0) {}
    int graphicsMode;
    int widget;
    int fieldLength;
    bool upperCase;
};

bool Drawable(const gw::Door& door) { return door.graphicsMode >= 1; }

void CheckField(gw::Door& door, const Setup& setup) {
    gw::MoveCursor(door, kFieldRow, kFieldColumn);
    const int row = door.screen.CursorRow();
    const int start = door.screen.CursorColumn() + static_cast<int>(kPrompt.size());
    const std::string typed =
        gw::FieldInput(door, kPrompt, 14, 4, setup.upperCase ? -setup.fieldLength : setup.fieldLength);
    Require(typed.size() <= static_cast<size_t>(setup.fieldLength));
    for (char c : typed) {
        const auto b = static_cast<uint8_t>(c);
        Require(b >= 32 && b != 127);
        Require(!setup.upperCase || b < 'a' || b > 'z');
    }
    const std::string shown = door.video.RowText(row).substr(static_cast<size_t>(start - 1),
                                                             static_cast<size_t>(setup.fieldLength));
    Require(shown == typed + std::string(static_cast<size_t>(setup.fieldLength) - typed.size(), ' '));
}

// How many of the rows from firstRow show `mark` in the column.
int CountInColumn(const gw::Door& door, int firstRow, int rows, int column, uint8_t mark) {
    int found = 0;
    for (int row = firstRow; row < firstRow + rows; ++row) found += door.video.CharacterAt(row, column) == mark;
    return found;
}

void CheckMenu(gw::Door& door, const std::vector<std::string>& items) {
    constexpr int kTop = 5;
    const int count = static_cast<int>(items.size());
    const int chosen = gw::LightBarMenu(door, "\xB5 Menu \xC6", items, count, 15, 10, 4, kTop, 2, false);
    Require(chosen >= 1 && chosen <= count);
    if (!Drawable(door)) return;
    size_t width = 0;
    for (const std::string& item : items) width = std::max(width, item.size());
    const int left = (80 - static_cast<int>(width)) / 2;
    Require(CountInColumn(door, kTop + 1, count + 2, left - 1, '>') == 1);
    Require(CountInColumn(door, kTop + 1, count + 2, left + static_cast<int>(width) + 2, '<') == 1);
}

void CheckBar(gw::Door& door) {
    gw::MoveCursor(door, 20, 32);
    const int row = door.screen.CursorRow();
    const int answer = gw::ChoiceBar(door, "Yes;No", 1);
    Require(answer == 1 || answer == 2);
    if (!Drawable(door)) return;
    const std::string bar = door.video.RowText(row);
    Require(std::count(bar.begin(), bar.end(), '[') == 1 && std::count(bar.begin(), bar.end(), ']') == 1);
}

void RunWidget(gw::Door& door, const Setup& setup) {
    switch (setup.widget) {
        case 0: CheckField(door, setup); break;
        case 1: CheckMenu(door, kMenuItems); break;
        case 2: CheckBar(door); break;
        default: CheckMenu(door, kTrickyItems); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Setup setup(data[0]);
    gw::TestPlatform platform;
    gw::Door door(platform);
    gw::testing::PrepareDoor(door, platform, setup.graphicsMode);
    platform.SetMaxWaitTicks(kMostTicks);
    // Enter at the end, more than once as an open escape may swallow one or two.
    platform.QueueReceived(std::string(reinterpret_cast<const char*>(data) + 1, size - 1) + "\r\r\r");
    try {
        RunWidget(door, setup);
    } catch (const gw::ScriptExhausted&) {
        // Waited past the script: nothing more to check.
    } catch (const gw::ProgramEnded&) {
        Require(false);  // the call ended on the caller's bytes alone
    }
    Require(platform.shellRuns == 0);
    return 0;
}
