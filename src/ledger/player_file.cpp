#include "ledger/player_file.h"

#include <algorithm>
#include <limits>

#include "door/call_log.h"
#include "door/door.h"
#include "door/output.h"
#include "door/startup.h"
#include "ledger/board_config.h"
#include "ledger/title_screen.h"
#include "widgets/frame.h"
#include "widgets/prompts.h"

namespace gw {
namespace {

// Where each field sits in the 51-byte record.
constexpr size_t kDateAt = 25;
constexpr size_t kRacesLeftAt = 37;
constexpr size_t kWinsAt = 39;
constexpr size_t kLossesAt = 41;
constexpr size_t kCashAt = kStoredCashAt;
constexpr size_t kRecordNumberAt = 47;

constexpr int32_t kNewPlayerCash = 100;
// Records read at a time on a pass over the file: 26 KB, which stays in the processor's
// nearest caches and keeps a call's peak resident memory low; more gained no speed.
constexpr int64_t kScanChunkRecords = 512;

void PutLittleEndian(std::string& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetLittleEndian(std::string_view bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return value;
}

int64_t RecordOffset(int32_t recordNumber) { return int64_t{recordNumber - 1} * kPlayerRecordBytes; }

// A failed write may have left part of a new record at the end: the file is cut back to its
// last whole record before the program stops, so the other records stay as they were.
void WriteRecord(Platform& platform, PlayerLedger& ledger, const PlayerRecord& record) {
    std::string reason;
    if (ledger.file.WriteAt(RecordOffset(record.recordNumber), EncodePlayerRecord(record), reason)) return;
    int64_t size = 0;
    std::string ignored;
    if (ledger.file.Size(size, ignored) && size % kPlayerRecordBytes != 0) {
        ledger.file.Truncate(size / kPlayerRecordBytes * kPlayerRecordBytes, ignored);
    }
    PlayerFileFault(platform, ledger, "write record " + std::to_string(record.recordNumber), reason);
}

void LockForWriting(Platform& platform, PlayerLedger& ledger) {
    std::string reason;
    if (!ledger.file.LockExclusive(reason)) PlayerFileFault(platform, ledger, "lock the file", reason);
}

// Counts the whole records; a torn tail is no record.
int64_t WholeRecords(Platform& platform, PlayerLedger& ledger) {
    int64_t size = 0;
    std::string reason;
    if (!ledger.file.Size(size, reason)) PlayerFileFault(platform, ledger, "find the file's size", reason);
    return size / kPlayerRecordBytes;
}

// True when a stored 25-byte name field, blanks trimmed, is `key`. A field that does not
// start with a blank (nearly every one) is `key` and blanks exactly; most differ at once.
bool NameFieldIs(std::string_view field, std::string_view key) {
    if (field.empty() || field[0] == ' ' || key.empty()) return TrimBlanks(field) == key;
    if (field[0] != key[0] || key.size() > field.size()) return false;
    if (field.compare(0, key.size(), key) != 0) return false;
    return field.find_first_not_of(' ', key.size()) == std::string_view::npos;
}

// The position (from 1) of the first record from index `from` on whose trimmed name is
// `key`; 0 when none. `found` receives its bytes.
int64_t FindRecord(Platform& platform, PlayerLedger& ledger, const std::string& key, int64_t from,
                   PlayerRecord& found) {
    int64_t position = 0;
    ScanPlayerFile(platform, ledger, [&](int64_t first, std::string_view records) {
        for (size_t at = 0; at < records.size(); at += kPlayerRecordBytes) {
            const std::string_view record = records.substr(at, kPlayerRecordBytes);
            if (!NameFieldIs(record.substr(0, kPlayerNameBytes), key)) continue;
            found = DecodePlayerRecord(record);
            position = first + static_cast<int64_t>(at / kPlayerRecordBytes) + 1;
            return false;
        }
        return true;
    }, from);
    return position;
}

// Takes the call's hold of its record, so the same player cannot sign in on another line.
PlayerLookup HoldForTheCall(Platform& platform, PlayerLedger& ledger, PlayerLookup found) {
    std::string reason;
    switch (ledger.file.HoldRecord(ledger.current.recordNumber, reason)) {
        case HoldResult::Held: return found;
        case HoldResult::HeldElsewhere: return PlayerLookup::OnAnotherLine;
        case HoldResult::Failed: break;
    }
    PlayerFileFault(platform, ledger, "hold the player's record", reason);
}

PlayerRecord NewPlayerRecord(const std::string& callerName, int16_t racesPerDay, const std::string& today,
                             int32_t recordNumber) {
    PlayerRecord record;
    record.name = FixedField(callerName, kPlayerNameBytes);
    record.lastPlayDate = today;
    record.racesLeft = racesPerDay;
    record.cash = kNewPlayerCash;
    record.recordNumber = recordNumber;
    return record;
}

// A new day refills the allowance (in memory; the next save writes it). True when it did.
bool ApplyDailyReset(PlayerRecord& record, const std::string& today, int16_t racesPerDay) {
    if (TrimBlanks(record.lastPlayDate) == TrimBlanks(today)) return false;
    record.lastPlayDate = today;
    record.racesLeft = racesPerDay;
    return true;
}

void ShowRule(Door& door, int row, char rule) {
    PrintAt(door, row, 1, std::string(80, rule));
}

// The refusals at sign-in: the greeting, why, and back to the board with nothing written.
[[noreturn]] void RefuseSignIn(Door& door, const BoardConfig& config, CallEnding ending, const std::string& why) {
    door.ending = ending;
    ShowBannerTitle(door, " Welcome Back! ");
    SetColour(door, 9, 0);
    PrintCentred(door, 18, why);
    ShowExitPrompt(door, 21, config.bbsName);
    ExitToBoard(door);
}

void LogSignIn(Door& door, bool isNew, const PlayerRecord& record) {
    door.signedIn = true;
    door.cashAtStart = record.cash;
    door.cashNow = record.cash;
    LogEvent(door, "sign-in",
             {{"player", isNew ? "new" : "returning"},
              {"cash", std::to_string(record.cash)},
              {"races_left", std::to_string(record.racesLeft)}});
}

}  // namespace

std::string FixedField(const std::string& value, size_t width) {
    std::string field = value.substr(0, width);
    field.resize(width, ' ');
    return field;
}

std::string ShownName(const std::string& name) { return ShownText(FixedField(name, kPlayerNameBytes)); }

std::string ShownText(std::string text) {
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return text;
}

std::string PlayerMatchKey(const std::string& callerName) {
    return std::string(TrimBlanks(std::string_view(callerName).substr(0, kPlayerNameBytes)));
}

std::string EncodePlayerRecord(const PlayerRecord& record) {
    std::string bytes = FixedField(record.name, kPlayerNameBytes) + FixedField(record.lastPlayDate, kPlayDateBytes);
    bytes.resize(kPlayerRecordBytes, '\0');
    PutLittleEndian(bytes, kRacesLeftAt, static_cast<uint16_t>(record.racesLeft), 2);
    PutLittleEndian(bytes, kWinsAt, static_cast<uint16_t>(record.wins), 2);
    PutLittleEndian(bytes, kLossesAt, static_cast<uint16_t>(record.losses), 2);
    PutLittleEndian(bytes, kCashAt, static_cast<uint32_t>(record.cash), 4);
    PutLittleEndian(bytes, kRecordNumberAt, static_cast<uint32_t>(record.recordNumber), 4);
    return bytes;
}

PlayerRecord DecodePlayerRecord(std::string_view bytes) {
    std::string whole(bytes.substr(0, kPlayerRecordBytes));
    whole.resize(kPlayerRecordBytes, '\0');  // a short buffer reads as zeros, never past its end
    PlayerRecord record;
    record.name = whole.substr(0, kPlayerNameBytes);
    record.lastPlayDate = whole.substr(kDateAt, kPlayDateBytes);
    record.racesLeft = static_cast<int16_t>(GetLittleEndian(whole, kRacesLeftAt, 2));
    record.wins = static_cast<int16_t>(GetLittleEndian(whole, kWinsAt, 2));
    record.losses = static_cast<int16_t>(GetLittleEndian(whole, kLossesAt, 2));
    record.cash = StoredCash(whole);
    record.recordNumber = static_cast<int32_t>(GetLittleEndian(whole, kRecordNumberAt, 4));
    return record;
}


void PlayerFileFault(Platform& platform, const PlayerLedger& ledger, const std::string& action,
                     const std::string& reason) {
    platform.FatalError(ledger.path + ": cannot " + action + ": " + reason);
}

void OpenPlayerFile(Platform& platform, PlayerLedger& ledger) {
    if (ledger.file.IsOpen()) return;
    FileFault fault;
    if (ledger.file.Open(ledger.path, fault)) return;
    if (!fault.NotRegular()) PlayerFileFault(platform, ledger, "open the file", fault.Reason());
    // A link would let a player of a shared folder write the records into another file.
    const char* cure = fault.kind == FileKind::SymbolicLink ? "link the door's folder, not the file"
                                                            : "the player file must be a regular file";
    platform.FatalError(ledger.path + " is " + FileKindName(fault.kind) + ": " + cure);
}

void ScanPlayerFile(Platform& platform, PlayerLedger& ledger,
                    const std::function<bool(int64_t first, std::string_view records)>& visit, int64_t from) {
    std::string reason;
    if (!ScanRecords(ledger.file, visit, reason, from)) platform.FatalError(ledger.path + ": cannot " + reason);
}

bool ScanRecords(RecordFile& file, const std::function<bool(int64_t first, std::string_view records)>& visit,
                 std::string& reason, int64_t from) {
    int64_t size = 0;
    if (!file.Size(size, reason)) {
        reason = "find the file's size: " + reason;
        return false;
    }
    const int64_t count = size / kPlayerRecordBytes;  // a torn tail is no record
    std::string chunk;
    for (int64_t first = from; first < count; first += kScanChunkRecords) {
        const int64_t records = std::min(kScanChunkRecords, count - first);
        if (!file.ReadAt(first * kPlayerRecordBytes, records * kPlayerRecordBytes, chunk, reason)) {
            reason = "read the players: " + reason;
            return false;
        }
        const size_t whole = chunk.size() / kPlayerRecordBytes * kPlayerRecordBytes;  // shrunk meanwhile
        if (whole == 0 || !visit(first, std::string_view(chunk).substr(0, whole))) return true;
    }
    return true;
}

namespace {

// The record at `position` as it is now, read under the shared lock so that no save is
// half written; false when it no longer bears the name (the file was cut or replaced).
bool RereadRecord(Platform& platform, PlayerLedger& ledger, const std::string& key, int64_t position,
                  PlayerRecord& found) {
    std::string reason;
    if (!ledger.file.LockShared(reason)) PlayerFileFault(platform, ledger, "lock the file", reason);
    std::string bytes;
    if (!ledger.file.ReadAt((position - 1) * kPlayerRecordBytes, kPlayerRecordBytes, bytes, reason)) {
        PlayerFileFault(platform, ledger, "read the players", reason);
    }
    ledger.file.Unlock();
    if (bytes.size() != kPlayerRecordBytes || !NameFieldIs(std::string_view(bytes).substr(0, kPlayerNameBytes), key)) {
        return false;
    }
    found = DecodePlayerRecord(bytes);
    return true;
}

PlayerLookup SignInAsReturning(Platform& platform, PlayerLedger& ledger, PlayerRecord found, int64_t position) {
    // Saves go where the record was found, whatever number a damaged file holds.
    found.recordNumber = static_cast<int32_t>(position);
    ledger.current = found;
    return HoldForTheCall(platform, ledger, PlayerLookup::Returning);
}

}  // namespace

PlayerLookup FindOrAddPlayerAfter(Platform& platform, PlayerLedger& ledger, const std::string& callerName,
                                  int16_t racesPerDay, const std::string& today, int64_t searched) {
    OpenPlayerFile(platform, ledger);
    const std::string key = PlayerMatchKey(callerName);
    LockForWriting(platform, ledger);
    PlayerRecord found;
    // A copy on another line may have added the caller since the search without the lock.
    if (int64_t position = FindRecord(platform, ledger, key, searched, found)) {
        const PlayerLookup lookup = SignInAsReturning(platform, ledger, found, position);
        ledger.file.Unlock();
        return lookup;
    }
    const int64_t count = WholeRecords(platform, ledger);
    if (count >= std::numeric_limits<int32_t>::max()) {
        PlayerFileFault(platform, ledger, "add a player", "the file holds the most players it can");
    }
    // A torn last record is overwritten: the new one takes the next whole position.
    ledger.current = NewPlayerRecord(callerName, racesPerDay, today, static_cast<int32_t>(count + 1));
    WriteRecord(platform, ledger, ledger.current);
    const PlayerLookup lookup = HoldForTheCall(platform, ledger, PlayerLookup::New);
    ledger.file.Unlock();
    return lookup;
}

// The long search takes no lock, so callers on other lines never queue behind it: names
// already stored never change, and only the tail grows. The record found is read again
// under the shared lock (the one saved last); the write lock is only for the tail and the append.
PlayerLookup FindOrAddPlayer(Platform& platform, PlayerLedger& ledger, const std::string& callerName,
                             int16_t racesPerDay, const std::string& today) {
    OpenPlayerFile(platform, ledger);
    const std::string key = PlayerMatchKey(callerName);
    const int64_t searched = WholeRecords(platform, ledger);
    PlayerRecord found;
    if (int64_t position = FindRecord(platform, ledger, key, 0, found)) {
        if (RereadRecord(platform, ledger, key, position, found)) {
            return SignInAsReturning(platform, ledger, found, position);
        }
        return FindOrAddPlayerAfter(platform, ledger, callerName, racesPerDay, today, 0);
    }
    return FindOrAddPlayerAfter(platform, ledger, callerName, racesPerDay, today, searched);
}

void SignInPlayer(Door& door, PlayerLedger& ledger, const BoardConfig& config) {
    const std::string today = door.platform.SystemDate();
    const PlayerLookup lookup =
        FindOrAddPlayer(door.platform, ledger, door.settings.texts.callerName, config.racesPerDay, today);
    if (lookup == PlayerLookup::OnAnotherLine) {
        RefuseSignIn(door, config, CallEnding::OnAnotherLine,
                     "You are already playing on another line. Please play again later!");
    }
    const bool isNew = lookup == PlayerLookup::New;
    const bool sameDay = !isNew && !ApplyDailyReset(ledger.current, today, config.racesPerDay);
    LogSignIn(door, isNew, ledger.current);
    if (sameDay && ledger.current.racesLeft <= 0) {
        RefuseSignIn(door, config, CallEnding::SameDay,
                     "You have used your " + NumberText(config.racesPerDay) +
                         " races for today. Please play again tommorow!");
    }
    ShowBannerTitle(door, isNew ? " New Player! " : " Welcome Back! ");
    ShowStatsBox(door, ledger.current);
    WaitForEnter(door);
}

void SavePlayer(Door& door, PlayerLedger& ledger) { SavePlayerAs(door, ledger, ledger.current); }

void SavePlayerAs(Door& door, PlayerLedger& ledger, const PlayerRecord& record) {
    if (!ledger.file.IsOpen() || ledger.current.recordNumber < 1) {
        PlayerFileFault(door.platform, ledger, "save the player", "no player has signed in");
    }
    LockForWriting(door.platform, ledger);
    WriteRecord(door.platform, ledger, record);
    ledger.file.Unlock();
}

void ShowCreditBanner(Door& door) {
    ShowRule(door, 3, '=');
    SetColour(door, kBannerCreditColour, 0);
    PrintCentred(door, 3, kCreditBannerText);
    SetColour(door, kBannerRuleColour, 0);
    ShowRule(door, 4, '-');
    ShowRule(door, 6, '-');
}

void ShowBannerTitle(Door& door, const std::string& title) {
    ShowCreditBanner(door);
    SetColour(door, kBannerTitleColour, 0);
    PrintCentred(door, 4, title);
}

void ShowStatsBox(Door& door, const PlayerRecord& record) {
    SetColour(door, 15, 1);
    DrawFrame(door, 26, 9, 53, 14, static_cast<int>(FrameStyle::DoubleTop), false);
    const std::string lines[] = {
        "\xB5 Stats \xC6",
        ShownName(record.name),
        "Wins: " + NumberText(record.wins) + "   Losses: " + NumberText(record.losses),
        "Cash: " + SignedNumberText(record.cash),
        "Races left today " + NumberText(record.racesLeft),
    };
    int row = 9;
    for (const std::string& line : lines) {
        MoveCursor(door, row++, 28);
        PrintText(door, line);
    }
}

}  // namespace gw
