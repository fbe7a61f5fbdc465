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

// The ranks of the best records seen so far on a pass; `slots` bounds the page. Only
// ranks are kept (no bytes, no allocation per record). A record that may belong is only
// appended; when the room past the page fills, the best `slots` are picked out and the
// worst of them becomes the floor. So a file in ascending cash, where every record
// displaces one, costs an append a record and a selection every few hundred.
class PageSelection {
public:
    PageSelection(const ScoreRank* after, size_t slots) : after_(after), slots_(slots) {
        kept_.reserve(slots + kRoom);
        if (after != nullptr) ceiling_ = after->cash;
    }

    void Offer(int64_t index, std::string_view record) {
        const int32_t cash = StoredCash(record);
        // The quick test every record meets: most are turned away on their cash alone.
        if (cash < floor_.cash || cash > ceiling_ || slots_ == 0) return;
        const ScoreRank rank{cash, index};
        if (!rank.Before(floor_)) return;  // no better than the worst of a full page
        if (after_ != nullptr && !after_->Before(rank)) return;  // shown on an earlier page
        kept_.push_back(rank);
        if (kept_.size() == slots_ + kRoom) KeepTheBest();
    }

    // The kept ranks, best first.
    std::vector<ScoreRank> Ranks() {
        KeepTheBest();
        std::sort(kept_.begin(), kept_.end(), Better);
        return kept_;
    }

private:
    static constexpr size_t kRoom = 64;  // ranks appended between selections
    static bool Better(const ScoreRank& a, const ScoreRank& b) { return a.Before(b); }

    void KeepTheBest() {
        if (slots_ == 0 || kept_.size() < slots_) return;
        std::nth_element(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(slots_ - 1), kept_.end(), Better);
        kept_.resize(slots_);
        floor_ = kept_.back();
    }

    const ScoreRank* after_;
    size_t slots_;
    std::vector<ScoreRank> kept_;
    // The worst kept rank once the page is full; until then below every record.
    ScoreRank floor_{std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::max()};
    int64_t ceiling_ = std::numeric_limits<int64_t>::max();  // the last shown record's cash
};

// The kept records, read again by position under the pass's lock: a page's worth of reads.
bool ReadKept(RecordFile& file, const std::vector<ScoreRank>& ranks, std::vector<ScoreEntry>& page,
              std::string& reason) {
    std::string bytes;
    for (const ScoreRank& rank : ranks) {
        if (!file.ReadAt(rank.index * kPlayerRecordBytes, kPlayerRecordBytes, bytes, reason)) {
            reason = "read the players: " + reason;
            return false;
        }
        page.push_back({rank, DecodePlayerRecord(bytes)});
    }
    return true;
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
    // Each chunk is offered from its last record back: in a file kept in rising cash the
    // chunk's best come first and raise the floor over the rest of it.
    bool read = ScanRecords(file, [&](int64_t first, std::string_view records) {
        for (size_t at = records.size(); at >= kPlayerRecordBytes;) {
            at -= kPlayerRecordBytes;
            selection.Offer(first + static_cast<int64_t>(at / kPlayerRecordBytes), records.substr(at, kPlayerRecordBytes));
        }
        return true;
    }, reason);
    page.clear();
    if (read) read = ReadKept(file, selection.Ranks(), page, reason);
    file.Unlock();
    return read;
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
