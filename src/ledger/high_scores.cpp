#include "ledger/high_scores.h"

#include <algorithm>
#include <string_view>

#include "door/door.h"
#include "ledger/board_config.h"
#include "ledger/player_file.h"
#include "ledger/title_screen.h"
#include "term/output.h"
#include "widgets/choice_bar.h"
#include "widgets/prompts.h"

namespace gw {
namespace {

constexpr int kFirstListRow = 8;
constexpr int kRowsPerPage = 10;
constexpr int kExitPromptRow = 23;

struct CashRank {
    int32_t cash;
    uint32_t index;
};

void OrderByCash(ScoreTable& table) {
    const size_t count = table.records.size() / kPlayerRecordBytes;
    std::vector<CashRank> ranks(count);
    for (size_t i = 0; i < count; ++i) {
        std::string_view record(table.records.data() + i * kPlayerRecordBytes, kPlayerRecordBytes);
        ranks[i] = {StoredCash(record), static_cast<uint32_t>(i)};
    }
    // Stable: players with equal cash keep their order in the file.
    std::stable_sort(ranks.begin(), ranks.end(),
                     [](const CashRank& a, const CashRank& b) { return a.cash > b.cash; });
    table.order.resize(count);
    for (size_t i = 0; i < count; ++i) table.order[i] = ranks[i].index;
}

// Asks before loading anything; true when the caller wants the board.
bool AskToView(Door& door) {
    SetColour(door, 10, 0);
    BlankMessageRows(door);
    PrintCentred(door, 19, "View High Scores?");
    PrintCentred(door, 20, std::string(30, ' '));
    MoveCursor(door, 20, 32);
    return ChoiceBar(door, "Yes;No", 1) == 1;
}

void ShowHeading(Door& door) {
    ShowBannerTitle(door, " High Scores ");
    SetColour(door, 10, 0);
    MoveCursor(door, 7, 4);
    PrintText(door, "Name                              Wins         Losses        Cash");
    SetColour(door, 9, 0);
}

void ShowScoreRow(Door& door, int row, const PlayerRecord& record) {
    const std::string wins = NumberText(record.wins);
    const std::string losses = NumberText(record.losses);
    MoveCursor(door, row, 4);
    PrintText(door, ShownName(record.name));
    MoveCursor(door, row, wins.size() == 1 ? 39 : 38);  // units line up under the heading
    PrintText(door, wins);
    MoveCursor(door, row, losses.size() == 1 ? 53 : 52);
    PrintText(door, losses);
    MoveCursor(door, row, 64);
    PrintText(door, SignedNumberText(record.cash));
}

// After a full page; true when the caller wants the next one.
bool AskForMore(Door& door) {
    MoveCursor(door, 20, 4);
    PrintText(door, "More ");
    if (ChoiceBar(door, "Yes;No", 2) != 1) return false;
    SetColour(door, 9, 0);
    for (int row = kFirstListRow; row <= kFirstListRow + kRowsPerPage; ++row) {
        MoveCursor(door, row, 1);
        PrintText(door, std::string(80, ' '));
    }
    MoveCursor(door, 20, 4);
    PrintText(door, std::string(30, ' '));
    return true;
}

void ShowPages(Door& door, const ScoreTable& table) {
    int row = kFirstListRow;
    for (size_t rank = 0; rank < table.Count(); ++rank) {
        ShowScoreRow(door, row++, table.Entry(rank));
        if (row < kFirstListRow + kRowsPerPage) continue;
        if (!AskForMore(door)) return;
        row = kFirstListRow;
    }
}

}  // namespace

PlayerRecord ScoreTable::Entry(size_t rank) const {
    return DecodePlayerRecord(
        std::string_view(records).substr(size_t{order.at(rank)} * kPlayerRecordBytes, kPlayerRecordBytes));
}

ScoreTable LoadScoreTable(Platform& platform, PlayerLedger& ledger) {
    OpenPlayerFile(platform, ledger);
    ScoreTable table;
    std::string reason;
    int64_t size = 0;
    if (!ledger.file.LockShared(reason)) PlayerFileFault(platform, ledger, "lock the file", reason);
    if (!ledger.file.Size(size, reason)) PlayerFileFault(platform, ledger, "find the file's size", reason);
    const int64_t whole = size / kPlayerRecordBytes * kPlayerRecordBytes;  // a torn tail is no player
    if (!ledger.file.ReadAt(0, whole, table.records, reason)) {
        PlayerFileFault(platform, ledger, "read the players", reason);
    }
    ledger.file.Unlock();
    table.records.resize(table.records.size() / kPlayerRecordBytes * kPlayerRecordBytes);
    OrderByCash(table);
    return table;
}

void ShowHighScores(Door& door, PlayerLedger& ledger, const BoardConfig& config) {
    if (AskToView(door)) {
        ClearScreen(door);
        const ScoreTable table = LoadScoreTable(door.platform, ledger);
        ShowHeading(door);
        ShowPages(door, table);
    }
    ShowExitPrompt(door, kExitPromptRow, config.bbsName);
}

}  // namespace gw
