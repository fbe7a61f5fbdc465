#include "ledger/high_scores.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "door/door.h"
#include "door/output.h"
#include "ledger/board_config.h"
#include "ledger/player_file.h"
#include "ledger/title_screen.h"
#include "widgets/choice_bar.h"
#include "widgets/prompts.h"

namespace gw {
namespace {

constexpr int kFirstListRow = 8;
constexpr int kRowsPerPage = 10;
constexpr int kExitPromptRow = 23;

// The best records seen so far on a pass, in the board's order; `slots` bounds them.
class PageSelection {
public:
    PageSelection(const ScoreRank* after, size_t slots) : after_(after), slots_(slots) {
        kept_.reserve(slots);
        if (after != nullptr) ceiling_ = after->cash;
    }

    void Offer(int64_t index, std::string_view record) {
        const int32_t cash = StoredCash(record);
        // The quick test every record meets: most are turned away on their cash alone.
        if (cash <= floor_ || cash > ceiling_) return;
        const ScoreRank rank{cash, index};
        if (after_ != nullptr && !after_->Before(rank)) return;  // shown on an earlier page
        if (kept_.size() == slots_) kept_.pop_back();
        auto at = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return rank.Before(k.rank); });
        kept_.insert(at, Kept{rank, std::string(record)});
        // The pass runs in file order, so equal cash never displaces a record kept before it.
        if (kept_.size() == slots_) floor_ = kept_.back().rank.cash;
    }

    std::vector<ScoreEntry> Entries() const {
        std::vector<ScoreEntry> entries;
        for (const Kept& k : kept_) entries.push_back({k.rank, DecodePlayerRecord(k.bytes)});
        return entries;
    }

private:
    struct Kept {
        ScoreRank rank;
        std::string bytes;
    };
    const ScoreRank* after_;
    size_t slots_;
    std::vector<Kept> kept_;
    int64_t floor_ = std::numeric_limits<int64_t>::min();  // the last kept record's cash, once the page is full
    int64_t ceiling_ = std::numeric_limits<int64_t>::max();  // the last shown record's cash
};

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
    ShowBannerTitle(door, kHighScoresTitle);
    SetColour(door, kScoreHeadingColour, 0);
    MoveCursor(door, 7, kScoreHeadingColumn);
    PrintText(door, kScoreHeading);
    SetColour(door, kScoreListColour, 0);
}

void ShowScoreRow(Door& door, int row, const PlayerRecord& record) {
    const std::string wins = NumberText(record.wins);
    const std::string losses = NumberText(record.losses);
    MoveCursor(door, row, kScoreNameColumn);
    PrintText(door, ShownName(record.name));
    MoveCursor(door, row, ScoreWinsColumn(wins));
    PrintText(door, wins);
    MoveCursor(door, row, ScoreLossesColumn(losses));
    PrintText(door, losses);
    MoveCursor(door, row, kScoreCashColumn);
    PrintText(door, SignedNumberText(record.cash));
}

// After a full page; true when the caller wants the next one.
bool AskForMore(Door& door) {
    MoveCursor(door, 20, 4);
    PrintText(door, "More ");
    if (ChoiceBar(door, "Yes;No", 2) != 1) return false;
    SetColour(door, kScoreListColour, 0);
    for (int row = kFirstListRow; row <= kFirstListRow + kRowsPerPage; ++row) {
        MoveCursor(door, row, 1);
        PrintText(door, std::string(80, ' '));
    }
    MoveCursor(door, 20, 4);
    PrintText(door, std::string(30, ' '));
    return true;
}

// A page's pass is made when the page is shown, so nothing is held while the caller reads.
void ShowPages(Door& door, PlayerLedger& ledger) {
    std::vector<ScoreEntry> page = ReadScorePage(door.platform, ledger, nullptr);
    while (!page.empty()) {
        int row = kFirstListRow;
        for (const ScoreEntry& entry : page) ShowScoreRow(door, row++, entry.record);
        if (page.size() < kScoresPerPage || !AskForMore(door)) return;
        const ScoreRank last = page.back().rank;
        page = ReadScorePage(door.platform, ledger, &last);
    }
}

}  // namespace

std::vector<ScoreEntry> ReadScorePage(Platform& platform, PlayerLedger& ledger, const ScoreRank* after,
                                      size_t count) {
    OpenPlayerFile(platform, ledger);
    std::vector<ScoreEntry> page;
    std::string reason;
    if (!ReadScorePage(ledger.file, after, count, page, reason)) platform.FatalError(ledger.path + ": cannot " + reason);
    return page;
}

bool ReadScorePage(RecordFile& file, const ScoreRank* after, size_t count, std::vector<ScoreEntry>& page,
                   std::string& reason) {
    if (!file.LockShared(reason)) {
        reason = "lock the file: " + reason;
        return false;
    }
    PageSelection selection(after, count);
    const bool read = ScanRecords(file, [&](int64_t first, std::string_view records) {
        for (size_t at = 0; at < records.size(); at += kPlayerRecordBytes) {
            const std::string_view record = records.substr(at, kPlayerRecordBytes);
            selection.Offer(first + static_cast<int64_t>(at / kPlayerRecordBytes), record);
        }
        return true;
    }, reason);
    file.Unlock();
    if (!read) return false;
    page = selection.Entries();
    return true;
}

bool ForEachInBoardOrder(RecordFile& file, size_t top, const std::function<void(const ScoreEntry&)>& visit,
                         std::string& reason) {
    // Larger pages mean fewer passes over the file for a long list; memory stays bounded.
    constexpr size_t kPassRecords = 1024;
    std::vector<ScoreEntry> page;
    std::optional<ScoreRank> last;
    for (size_t left = top; left > 0;) {
        const size_t wanted = std::min(left, kPassRecords);
        if (!ReadScorePage(file, last ? &*last : nullptr, wanted, page, reason)) return false;
        for (const ScoreEntry& entry : page) visit(entry);
        if (page.size() < wanted) return true;
        left -= page.size();
        last = page.back().rank;
    }
    return true;
}

void ShowHighScores(Door& door, PlayerLedger& ledger, const BoardConfig& config) {
    if (AskToView(door)) {
        ClearScreen(door);
        ShowHeading(door);
        ShowPages(door, ledger);
    }
    ShowExitPrompt(door, kExitPromptRow, config.bbsName);
}

}  // namespace gw
