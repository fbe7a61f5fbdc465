// gallopwinds players: the sysop's view and edits of user.lst, under the same locks as the
// calls that share it, each change a line in the log.

#include <cstdio>
#include <filesystem>
#include <limits>
#include <ostream>
#include <sstream>

#include "door/call_log.h"
#include "door/drop_file.h"
#include "ledger/bulletin.h"
#include "ledger/player_file.h"
#include "ledger/player_roster.h"
#include "platform/platform.h"
#include "platform/posix/line_charset.h"
#include "tools/tool_command.h"

namespace gw {
namespace {

constexpr const char* kTool = "players";

// The fields `set` may change, each within what its stored field holds.
struct EditableField {
    const char* name;
    int64_t low;
    int64_t high;
    // Plain function pointers, which lambdas without captures convert to. `put` narrows the value
    // without testing it, so the value must already lie within low and high.
    int64_t (*get)(const PlayerRecord&);
    void (*put)(PlayerRecord&, int64_t);
};
// The counts are stored in 16 bits, so `set` takes 0 to 32767 for them and refuses negative
// numbers.
constexpr int64_t kCountHigh = std::numeric_limits<int16_t>::max();
// This order is also the order in which `show` prints the fields. The usage text in Set names the
// fields by hand, so a new entry needs a change there too.
const EditableField kFields[] = {
    {"cash", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
     [](const PlayerRecord& r) { return int64_t{r.cash}; },
     [](PlayerRecord& r, int64_t v) { r.cash = static_cast<int32_t>(v); }},
    {"races-left", 0, kCountHigh, [](const PlayerRecord& r) { return int64_t{r.racesLeft}; },
     [](PlayerRecord& r, int64_t v) { r.racesLeft = static_cast<int16_t>(v); }},
    {"wins", 0, kCountHigh, [](const PlayerRecord& r) { return int64_t{r.wins}; },
     [](PlayerRecord& r, int64_t v) { r.wins = static_cast<int16_t>(v); }},
    {"losses", 0, kCountHigh, [](const PlayerRecord& r) { return int64_t{r.losses}; },
     [](PlayerRecord& r, int64_t v) { r.losses = static_cast<int16_t>(v); }},
};

// The match is exact, capitals included. The result points into kFields, so it stays good for the
// whole run; an unknown name gives nullptr.
const EditableField* FindField(const std::string& name) {
    for (const EditableField& field : kFields) {
        if (name == field.name) return &field;
    }
    return nullptr;
}

// Takes an optional minus and then digits only, so blanks, "+5" and "1.5" are refused. For "-250"
// the digits are "250" and the value becomes -250, which is then held against the range.
bool ReadNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    // Eleven digits are enough for any 32-bit number and far below what 64 bits hold, so stoll
    // cannot overflow and throw.
    if (digits.empty() || digits.size() > 11 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // Written before the range is tested, so the caller may use it only when the function returns
    // true.
    value = std::stoll(digits) * (negative ? -1 : 1);
    return value >= low && value <= high;
}

// A name as typed on the sysop's terminal (UTF-8), as the door would hold it: code page 437,
// proper-cased, blanks trimmed. Empty when it cannot be a player's name.
std::string CallerKey(const std::string& typed) {
    Utf8Decoder decoder;
    const std::string cp437 = ProperCase(decoder.Decode(typed));
    for (char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters cannot be part of a name. Bytes from 0x80 up pass, as they are
        // letters and signs in code page 437.
        if (byte < 0x20 || byte == 0x7F) return {};
    }
    // Measured after the conversion, where each character is one byte: an "é" typed as two bytes
    // of UTF-8 counts once. A name that is too long is refused rather than cut.
    if (TrimBlanks(cp437).size() > kPlayerNameBytes) return {};
    return PlayerMatchKey(cp437);
}

// Does no trimming of its own, because the columns of `list` need the name's padding. ShownTrimmed
// is for sentences and log fields.
std::string Shown(const std::string& cp437) { return Utf8Text(ShownName(cp437)); }
std::string ShownTrimmed(const std::string& cp437) { return Utf8Text(std::string(TrimBlanks(ShownName(cp437)))); }

// The open player file and the one line a fault of it is.
class Roster {
public:
    // Keeps references and copies the log path but opens nothing, so a command can still refuse
    // its words before the file is touched.
    Roster(Platform& platform, const ToolWords& words, std::ostream& out, std::ostream& err)
        : platform_(platform), out_(out), err_(err), logPath_(words.logPath) {}

    // A folder with no player file is not the door's, or has had no call: nothing is made.
    bool Open() {
        std::string reason;
        std::error_code error;
        if (!std::filesystem::exists(path_, error)) {
            Fault("open the file", "there is none here; run this in the door folder or give -C FOLDER");
            return false;
        }
        if (file_.Open(path_, reason)) return true;
        Fault("open the file", reason);
        return false;
    }
    // The faults and refusals, each one line; they return the exit code.
    int Fault(const std::string& action, const std::string& reason) { return Fault(action + ": " + reason); }
    // The failure follows the word "cannot", so it must begin with a verb, as "lock the file: ..."
    // does. Reasons passed here alone, as FindNamed passes them, must read that way too.
    int Fault(const std::string& failure) {
        err_ << path_ << ": cannot " << failure << "\n";
        return 1;
    }
    // For requests that are understood but declined, such as an unknown player, where no file
    // operation has failed.
    int Refuse(const std::string& why) {
        err_ << "gallopwinds players: " << why << "\n";
        return 1;
    }
    int Usage(const std::string& what) { return ToolUsageError(err_, kTool, what); }
    int NotAName(const std::string& typed) { return Usage("'" + typed + "' cannot be a player's name"); }
    // Enough for `list` and `show`, which only read. Nothing in this class gives a lock back: it
    // is taken once, for the one command the Roster is made for.
    bool LockShared() {
        std::string reason;
        if (file_.LockShared(reason)) return true;
        Fault("lock the file", reason);
        return false;
    }
    bool LockExclusive() {
        std::string reason;
        if (file_.LockExclusive(reason)) return true;
        Fault("lock the file", reason);
        return false;
    }

    // Under a lock already taken: the player's position, or 0 once the fault or the refusal
    // is said (exit code 1).
    int64_t FindNamed(const std::string& key, PlayerRecord& record) {
        int64_t position = 0;
        std::string reason;
        // Two outcomes must be kept apart: false is a fault in reading, while true with position 0
        // means that no record has the name. Real positions therefore start at 1.
        if (!FindPlayerRecord(file_, key, position, record, reason)) {
            Fault(reason);
            return 0;
        }
        if (position == 0) Refuse(Utf8Text(key) + ": no such player");
        return position;
    }

    // Under the exclusive lock: the player's record, held as a call holds it. 0 when refused.
    int64_t TakePlayer(const std::string& typed, PlayerRecord& record, int& status) {
        // Covers each refusal below except a bad name, which takes the usage error's code. It
        // stays 1 on success as well, so callers read it only when the position is 0.
        status = 1;
        const std::string key = CallerKey(typed);
        if (key.empty()) {
            status = NotAName(typed);
            return 0;
        }
        // Locked before the search, so that the position found still belongs to this player when
        // the caller writes to it.
        if (!LockExclusive()) return 0;
        const int64_t position = FindNamed(key, record);
        if (position == 0) return 0;
        std::string reason;
        // The file lock does not tell whether the player is on. A call holds its player's record,
        // so a record held elsewhere means an edit here would meet a running game.
        switch (file_.HoldRecord(position, reason)) {
        case HoldResult::Held: return position;
        case HoldResult::HeldElsewhere: Refuse(Utf8Text(key) + " is playing on another line"); return 0;
        case HoldResult::Failed: Fault("hold the player's record", reason); return 0;
        }
        return 0;
    }

    // Under the exclusive lock, with no call on at all.
    bool TakeQuietFile() {
        // For commands that remove records or empty the file. Calls hold their records by
        // position, and these commands change what stands at a position, so every record must be
        // free first.
        if (!LockExclusive()) return false;
        std::string reason;
        switch (file_.HoldAllRecords(reason)) {
        case HoldResult::Held: return true;
        case HoldResult::HeldElsewhere:
            Refuse("a call is on; run this with the board quiet");
            return false;
        case HoldResult::Failed: Fault("hold the records", reason); return false;
        }
        return false;
    }

    // The log is opened by the first change, so that looking makes no file.
    void LogEdit(const std::string& name, const std::vector<LogField>& fields) {
        if (!logOpen_) platform_.OpenLog(logPath_);
        logOpen_ = true;
        // Set anew for each entry, since `delete --damaged` logs a different player each time.
        platform_.SetLogContext(LogContext(0, name));
        LogEvent(platform_, "sysop-edit", fields);
    }

    RecordFile& File() { return file_; }
    const std::string& Path() const { return path_; }
    std::ostream& Out() { return out_; }
    std::string Today() { return platform_.SystemDate(); }

private:
    Platform& platform_;
    std::ostream& out_;
    std::ostream& err_;
    std::string logPath_;
    bool logOpen_ = false;
    std::string path_ = PlayerLedger().path;
    RecordFile file_;
};

std::string ListLine(int64_t position, const PlayerRecord& record, const std::string& damage) {
    // Cash needs at most 11 characters, as -2147483648 does, and a 16-bit count at most 6, so the
    // line fits with room to spare.
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%11d %5d %6d %5d  ", record.cash, record.wins, record.losses,
                  record.racesLeft);
    std::string line = std::to_string(position);
    // Right-aligns the position in five columns: 42 gets three blanks. The size is tested first
    // because the subtraction is unsigned and would wrap for six digits; such a number just widens
    // its line.
    line.insert(0, line.size() < 5 ? 5 - line.size() : 0, ' ');
    // Only the first ten characters of the last play date fit the column. `show` and the JSON give
    // the whole field.
    line += "  " + Shown(record.name) + " " + numbers + Utf8Text(ShownText(record.lastPlayDate.substr(0, 10)));
    if (!damage.empty()) line += "  damaged: " + damage;
    return line;
}

std::string JsonEntry(int64_t position, const PlayerRecord& record, const std::string& damage) {
    // The name is only trimmed and converted here, not passed through ShownName as in the text
    // list; quoting is left to JsonString. A record without damage gets null, not an empty string.
    return "{\"position\":" + std::to_string(position) +
           ",\"name\":" + JsonString(Utf8Text(std::string(TrimBlanks(record.name)))) +
           ",\"cash\":" + std::to_string(record.cash) + ",\"wins\":" + std::to_string(record.wins) +
           ",\"losses\":" + std::to_string(record.losses) + ",\"racesLeft\":" + std::to_string(record.racesLeft) +
           ",\"lastPlayDate\":" + JsonString(Utf8Text(std::string(TrimBlanks(record.lastPlayDate)))) +
           ",\"damage\":" + (damage.empty() ? "null" : JsonString(damage)) + "}";
}

int List(Roster& roster, const ToolWords& words) {
    // The shared lock is held through the scan and the look at the tail, so both describe the same
    // state of the file.
    if (!roster.Open() || !roster.LockShared()) return 1;
    std::ostream& out = roster.Out();
    if (words.json) out << "{\"players\":[";
    else out << "    #  Name                             Cash  Wins Losses  Left  Last played\n";
    std::string reason;
    bool first = true;
    const bool read = ScanRecords(roster.File(), [&](int64_t start, std::string_view records) {
        for (size_t at = 0; at < records.size(); at += kPlayerRecordBytes) {
            const std::string_view bytes = records.substr(at, kPlayerRecordBytes);
            // `start` counts the records before this batch, and positions start at 1: with start
            // 100, the third record of the batch is 100 + 2 + 1 = 103.
            const int64_t position = start + static_cast<int64_t>(at / kPlayerRecordBytes) + 1;
            const PlayerRecord record = DecodePlayerRecord(bytes);
            // Damaged records are listed like the others with the damage beside them, so that the
            // sysop can see what `delete --damaged` would remove.
            const std::string damage = RecordDamage(bytes, position);
            if (words.json) out << (first ? "\n" : ",\n") << JsonEntry(position, record, damage);
            else out << ListLine(position, record, damage) << "\n";
            // Lives outside the callback so that it carries over from batch to batch; otherwise
            // each batch would begin without its comma.
            first = false;
        }
        return true;
    }, reason);
    int64_t tail = 0;
    // The JSON is closed only after both reads have succeeded, so output cut short by a fault
    // cannot be taken for a whole list.
    if (!read || !TornTailBytes(roster.File(), tail, reason)) return roster.Fault(reason);
    // JSON states the tail even when it is 0, so that readers find the same keys each time; the
    // text list mentions only a real one.
    if (words.json) {
        out << "\n],\"tornTailBytes\":" << tail << "}\n";
    } else if (tail > 0) {
        out << "    -  damaged: a torn tail of " << tail << " bytes\n";
    }
    return 0;
}

int Show(Roster& roster, const std::vector<std::string>& rest) {
    if (rest.size() != 2) return roster.Usage("show takes one NAME");
    const std::string key = CallerKey(rest[1]);
    if (key.empty()) return roster.NotAName(rest[1]);
    if (!roster.Open() || !roster.LockShared()) return 1;
    PlayerRecord record;
    const int64_t position = roster.FindNamed(key, record);
    if (position == 0) return 1;
    std::string reason;
    std::string bytes;
    roster.File().ReadAt((position - 1) * kPlayerRecordBytes, kPlayerRecordBytes, bytes, reason);
    const std::string damage = RecordDamage(bytes, position);
    std::ostream& out = roster.Out();
    out << "name: " << ShownTrimmed(record.name) << "\nposition: " << position << "\n";
    // Driven by the same table as `set`, so the names printed here are the ones `set` accepts.
    for (const EditableField& field : kFields) out << field.name << ": " << field.get(record) << "\n";
    out << "last-play-date: " << Utf8Text(ShownText(std::string(TrimBlanks(record.lastPlayDate)))) << "\n";
    if (!damage.empty()) out << "damaged: " << damage << "\n";
    return 0;
}

int Set(Roster& roster, const std::vector<std::string>& rest) {
    if (rest.size() < 3) return roster.Usage("set takes NAME and FIELD=N...");
    struct Change {
        const EditableField* field;
        int64_t value;
    };
    std::vector<Change> changes;
    // Words 0 and 1 are the command and the name. All changes are read before the file is opened,
    // so one bad word leaves the record untouched.
    for (size_t i = 2; i < rest.size(); ++i) {
        const size_t equals = rest[i].find('=');
        // Without "=", `equals` is npos and substr takes the whole word. A bare "cash" then finds
        // its field, which is why the test below looks at `equals` too.
        const EditableField* field = FindField(rest[i].substr(0, equals));
        if (field == nullptr || equals == std::string::npos) {
            return roster.Usage("'" + rest[i] + "' is not cash=, races-left=, wins= or losses=");
        }
        int64_t value = 0;
        // For "cash=-250" the text read is "-250". Nothing after the "=" is refused, not taken as
        // 0.
        if (!ReadNumber(rest[i].substr(equals + 1), field->low, field->high, value)) {
            return roster.Usage(std::string(field->name) + " takes a whole number from " + std::to_string(field->low) +
                                      " to " + std::to_string(field->high));
        }
        changes.push_back({field, value});
    }
    if (!roster.Open()) return 1;
    int status = 0;
    PlayerRecord record;
    const int64_t position = roster.TakePlayer(rest[1], record, status);
    if (position == 0) return status;
    // The record as read is kept beside the copy, because the log needs the old values after the
    // write.
    PlayerRecord changed = record;
    // Applied in the order given, so a field named twice ends with the later value. All changes
    // then go to the file in a single write.
    for (const Change& change : changes) change.field->put(changed, change.value);
    std::string reason;
    if (!WritePlayerRecord(roster.File(), position, changed, reason)) return roster.Fault("write the record", reason);
    // Logged only once the write has succeeded, with a line of its own for each change.
    for (const Change& change : changes) {
        roster.LogEdit(ShownTrimmed(record.name),
                       {{"action", "set"}, {"position", std::to_string(position)}, {"field", change.field->name},
                        {"old", std::to_string(change.field->get(record))}, {"new", std::to_string(change.value)}});
    }
    roster.Out() << ShownTrimmed(record.name) << ": changed\n";
    return 0;
}

int Rename(Roster& roster, const std::vector<std::string>& rest) {
    if (rest.size() != 3) return roster.Usage("rename takes OLD and NEW");
    // The new name passes the same rules as a caller's name, and before the file is opened, so a
    // bad one takes no lock.
    const std::string newKey = CallerKey(rest[2]);
    if (newKey.empty()) return roster.NotAName(rest[2]);
    if (!roster.Open()) return 1;
    int status = 0;
    PlayerRecord record;
    const int64_t position = roster.TakePlayer(rest[1], record, status);
    if (position == 0) return status;
    int64_t taken = 0;
    PlayerRecord other;
    std::string reason;
    // Searched under the exclusive lock that TakePlayer took, so no other program keeping to the
    // locks can add the name between this look and the write.
    if (!FindPlayerRecord(roster.File(), newKey, taken, other, reason)) return roster.Fault(reason);
    // 0 means that the name is free. The player's own position is let through, so a new name that
    // matches the same record is not refused as taken.
    if (taken != 0 && taken != position) return roster.Refuse(Utf8Text(newKey) + " is taken");
    PlayerRecord renamed = record;
    // Stored in the record's fixed width. CallerKey has already refused a name longer than that.
    renamed.name = FixedField(newKey, kPlayerNameBytes);
    if (!WritePlayerRecord(roster.File(), position, renamed, reason)) return roster.Fault("write the record", reason);
    // Logged under the old name, so the entry joins the player's earlier ones and leads on to the
    // new name.
    roster.LogEdit(ShownTrimmed(record.name), {{"action", "rename"},
                                               {"position", std::to_string(position)},
                                               {"old", ShownTrimmed(record.name)},
                                               {"new", ShownTrimmed(renamed.name)}});
    roster.Out() << ShownTrimmed(record.name) << ": now " << Utf8Text(newKey) << "\n";
    return 0;
}

// The values of a record that is being removed, so that the log still holds them when the file
// does not.
std::vector<LogField> RecordFields(const PlayerRecord& record) {
    return {{"cash", std::to_string(record.cash)},
            {"wins", std::to_string(record.wins)},
            {"losses", std::to_string(record.losses)},
            {"races_left", std::to_string(record.racesLeft)},
            {"date", ShownText(std::string(TrimBlanks(record.lastPlayDate)))}};
}

int DeleteDamaged(Roster& roster) {
    if (!roster.Open() || !roster.TakeQuietFile()) return 1;
    int64_t tail = 0;
    int64_t dropped = 0;
    std::string reason;
    // Measured before the removal, so that the log and the closing line can still tell of it.
    if (!TornTailBytes(roster.File(), tail, reason)) return roster.Fault(reason);
    // The callback both picks the records and logs them, because a record's bytes are at hand only
    // there. A record without damage returns early and leaves no log line.
    const bool removed = RemoveRecords(roster.File(), [&](int64_t position, std::string_view bytes) {
        const std::string damage = RecordDamage(bytes, position);
        if (damage.empty()) return false;
        const PlayerRecord record = DecodePlayerRecord(bytes);
        std::vector<LogField> fields{{"action", "delete-damaged"}, {"position", std::to_string(position)},
                                     {"damage", damage}};
        for (const LogField& field : RecordFields(record)) fields.push_back(field);
        roster.LogEdit(ShownTrimmed(record.name), fields);
        return true;
    }, true, dropped, reason);
    if (!removed) return roster.Fault("remove the damaged records", reason);
    // The tail is less than a record and has neither name nor position, so it is logged with an
    // empty name and the word "tail".
    if (tail > 0) {
        roster.LogEdit("", {{"action", "delete-damaged"}, {"position", "tail"}, {"damage", "torn tail"},
                            {"bytes", std::to_string(tail)}});
    }
    roster.Out() << dropped << " damaged records removed" << (tail > 0 ? ", and a torn tail" : "") << "\n";
    return 0;
}

int Delete(Roster& roster, const ToolWords& words) {
    const std::vector<std::string>& rest = words.rest;
    if (words.damaged) {
        // The command word itself is rest[0], so a size of 1 means that no name was given.
        // Together with --damaged a name would leave unclear what is to go.
        if (rest.size() != 1) return roster.Usage("delete --damaged takes no NAME");
        return DeleteDamaged(roster);
    }
    if (rest.size() != 2) return roster.Usage("delete takes one NAME, or --damaged");
    const std::string key = CallerKey(rest[1]);
    if (key.empty()) return roster.NotAName(rest[1]);
    // Removing a record can move those after it, so one quiet player is not enough: the whole file
    // must be free of calls.
    if (!roster.Open() || !roster.TakeQuietFile()) return 1;
    PlayerRecord record;
    const int64_t position = roster.FindNamed(key, record);
    if (position == 0) return 1;
    std::string reason;
    int64_t dropped = 0;
    // Picks the record by its position, not its name, so exactly the one found above goes. The
    // lock held since then keeps that position right.
    if (!RemoveRecords(roster.File(), [&](int64_t at, std::string_view) { return at == position; }, false, dropped,
                       reason)) {
        return roster.Fault("delete the record", reason);
    }
    std::vector<LogField> fields{{"action", "delete"}, {"position", std::to_string(position)}};
    // The values come from the copy that FindNamed read before the removal.
    for (const LogField& field : RecordFields(record)) fields.push_back(field);
    roster.LogEdit(ShownTrimmed(record.name), fields);
    roster.Out() << ShownTrimmed(record.name) << ": deleted\n";
    return 0;
}

// user.lst.YYYY-MM-DD, then -2, -3 ... for more seasons the same day.
std::string SeasonCopyName(const std::string& path, const std::string& systemDate, int attempt) {
    // Turns the system date around, "03-09-2024" into "2024-03-09", so that the copies sort by
    // date in a listing. A date of another length is used as it is.
    const std::string day = systemDate.size() == 10
                                ? systemDate.substr(6, 4) + "-" + systemDate.substr(0, 2) + "-" + systemDate.substr(3, 2)
                                : systemDate;
    return path + "." + day + (attempt > 1 ? "-" + std::to_string(attempt) : "");
}

int NewSeason(Roster& roster, const std::vector<std::string>& rest) {
    if (rest.size() != 1) return roster.Usage("new-season takes no other word");
    if (!roster.Open() || !roster.TakeQuietFile()) return 1;
    std::string reason;
    int64_t size = 0;
    // Taken while the players are still in the file, because the log tells how many the old season
    // had.
    if (!roster.File().Size(size, reason)) return roster.Fault("find the file's size", reason);
    const std::string today = roster.Today();
    std::string kept;
    constexpr int kMostCopies = 1000;
    // Goes on only while the name is already in use: if user.lst.2024-03-09 exists, the next try
    // ends in "-2". Any other failure ends the command with the player file not yet emptied.
    for (int attempt = 1; kept.empty(); ++attempt) {
        if (attempt > kMostCopies) return roster.Refuse("too many seasons kept today");
        const std::string name = SeasonCopyName(roster.Path(), today, attempt);
        bool exists = false;
        if (CopyPlayerFile(roster.File(), name, exists, reason)) kept = name;
        else if (!exists) return roster.Fault("keep a copy as " + name, reason);
    }
    // Must come after the copy is made, since from here on the copy is the only place that holds
    // the old season.
    if (!roster.File().Truncate(0, reason)) return roster.Fault("empty the file", reason);
    roster.LogEdit("", {{"action", "new-season"},
                        {"players", std::to_string(size / kPlayerRecordBytes)},
                        {"kept", kept}});
    roster.Out() << "a new season: the old one is kept as " << kept << "\n";
    return 0;
}

// One signature for all commands, so that the table can hold them. The command word is still in
// `rest` at index 0, which is why the commands count it in their size tests.
struct Command {
    const char* name;
    int (*run)(Roster&, const ToolWords&);
};
const Command kCommands[] = {
    {"list", [](Roster& r, const ToolWords& w) {
         return w.rest.size() == 1 ? List(r, w) : r.Usage("list takes no other word");
     }},
    {"show", [](Roster& r, const ToolWords& w) { return Show(r, w.rest); }},
    {"set", [](Roster& r, const ToolWords& w) { return Set(r, w.rest); }},
    {"rename", [](Roster& r, const ToolWords& w) { return Rename(r, w.rest); }},
    {"delete", [](Roster& r, const ToolWords& w) { return Delete(r, w); }},
    {"new-season", [](Roster& r, const ToolWords& w) { return NewSeason(r, w.rest); }},
};

}  // namespace

int RunPlayersTool(Platform& platform, const ToolWords& words, std::ostream& out, std::ostream& err) {
    // Must come first, since the command name is read from rest[0] below.
    if (words.rest.empty()) return ToolUsageError(err, kTool, "name a command: list, show, set, rename, delete or new-season");
    if (words.top) return ToolUsageError(err, kTool, "--top is for bulletin");
    const std::string& name = words.rest[0];
    // Options are held against the command's name before the table is searched, so an option the
    // command cannot use is refused instead of being silently ignored.
    if (words.json && name != "list") return ToolUsageError(err, kTool, "--json is for list");
    if (words.damaged && name != "delete") return ToolUsageError(err, kTool, "--damaged is for delete");
    for (const Command& command : kCommands) {
        if (name != command.name) continue;
        // Made only for a known command and used for that one alone. The commands test their words
        // before they open it, so a usage error takes no lock.
        Roster roster(platform, words, out, err);
        return command.run(roster, words);
    }
    return ToolUsageError(err, kTool, "no command '" + name + "'");
}

}  // namespace gw
