// Plays whole calls, from the drop file to the return to the board, with a
// hostile caller on the line. Besides the sanitizers' checks: the caller's
// bytes never reach the shell or the sysop's keys, the call ends only with
// exit code 0 on one of the door's own endings, and the player file keeps
// whole records, each at its own number, with the other players untouched and
// the caller's races, wins and losses adding up.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game.h"
#include "ledger/player_file.h"
#include "platform/double/test_platform.h"
#include "support/scratch_folder.h"

namespace {

constexpr int32_t kMostTicks = 20000;
// Split the caller's bytes into what is typed at each key wait: the next part
// comes at once, or after the caller has sat idle for half a minute.
constexpr uint8_t kNextWait = 0xFF;
constexpr uint8_t kPauseThenNext = 0xFE;
constexpr int kPauseTicks = 30 * 18;
constexpr int16_t kRacesPerDay = 5;
const std::string kBoardConfig = "Fuzz Board\r\nThe Sysop\r\n5\r\n1\r\n0\r\n0\r\n";
const std::string kToday = "12-23-2026";
const std::string kYesterday = "12-22-2026";

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// --- The calls a board may start the game for ---

struct DropFile {
    const char* file;
    const char* graphics;  // as the file writes it
    const char* callerName;  // as the door proper-cases it
};

const DropFile kDropFiles[] = {
    {"DOOR.SYS", "NG", "Mary-Ann O'Neil"},  // ASCII
    {"DOOR.SYS", "GR", "Mary-Ann O'Neil"},  // ANSI
    {"DORINFO1.DEF", "0", "John Smith"},
    {"DORINFO1.DEF", "1", "John Smith"},
    {"DORINFO1.DEF", "2", "John Smith"},  // AVATAR
};
constexpr size_t kDropFileCount = std::size(kDropFiles);

const char* const kMinutes[] = {"45", "4"};  // the short limit reaches the time endings

std::string DropFileBytes(const DropFile& drop, const std::string& minutes) {
    if (std::string(drop.file) == "DOOR.SYS") {
        std::vector<std::string> lines(20, "0");
        lines[0] = "COM1:";
        lines[1] = "19200";
        lines[9] = "MARY-ANN O'NEIL";
        lines[18] = minutes;
        lines[19] = drop.graphics;
        return Lines(lines);
    }
    return Lines({"FUZZ BBS", "THE", "SYSOP", "COM1", "2400 BAUD,N,8,1", " 0", "JOHN", "SMITH",
                  "ANYTOWN, OH", drop.graphics, "30", minutes, "-1"});
}

// Each call's drop file sits in its own folder: <index>m<minutes>/<file>.
std::string DropFilePath(size_t drop, size_t minutes) {
    return std::to_string(drop) + "m" + kMinutes[minutes] + "/" + kDropFiles[drop].file;
}

// --- The player file each run starts from: three fixed records ---

struct Ledger {
    std::vector<gw::PlayerRecord> records;
};

gw::PlayerRecord Player(const std::string& name, const std::string& date, int16_t racesLeft, int16_t wins,
                        int16_t losses, int32_t cash, int32_t number) {
    // As stored and read back, so the fields carry their padding.
    return gw::DecodePlayerRecord(gw::EncodePlayerRecord({name, date, racesLeft, wins, losses, cash, number}));
}

const Ledger kLedgers[] = {
    // Both callers are new: one is added as record 4.
    {{Player("Old Timer", kYesterday, 3, 7, 9, 250, 1), Player("Lucky Lou", kToday, 0, 12, 1, 99999, 2),
      Player("Big Spender", "01-01-2026", 5, 0, 40, -500, 3)}},
    // Both come back on a new day.
    {{Player("Old Timer", kYesterday, 3, 7, 9, 250, 1), Player("John Smith", kYesterday, 0, 3, 4, 40, 2),
      Player("Mary-Ann O'Neil", "06-30-2025", 2, 0, 0, -15, 3)}},
    // Both have raced out today.
    {{Player("John Smith", kToday, 0, 5, 5, 10, 1), Player("Mary-Ann O'Neil", kToday, 0, 1, 9, 0, 2),
      Player("Old Timer", kYesterday, 3, 7, 9, 250, 3)}},
    // One race left today, with cash and counts near their limits.
    {{Player("Lucky Lou", kToday, 0, 12, 1, 99999, 1), Player("John Smith", kToday, 1, 0, 0, 2147483000, 2),
      Player("Mary-Ann O'Neil", kToday, 1, 30000, 32767, -2147483000, 3)}},
};
constexpr size_t kLedgerCount = std::size(kLedgers);

const char* const kKnownNames[] = {"Old Timer", "Lucky Lou", "Big Spender", "John Smith", "Mary-Ann O'Neil"};

std::string LedgerBytes(const Ledger& ledger) {
    std::string bytes;
    for (const gw::PlayerRecord& record : ledger.records) bytes += gw::EncodePlayerRecord(record);
    return bytes;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The scratch folder the calls run in, made once: the board's files, the pictures, every drop file.
const std::filesystem::path& WorkingFolder() {
    static gw::testing::ScratchFolder folder;
    static const std::filesystem::path path = [] {
        Require(!folder.Path().empty());
        folder.Write("board.cfg", kBoardConfig);
        for (const char* picture : {"pony2.ANS", "pony2.ASC"}) {
            folder.Write(picture, ReadWholeFile(std::string(GW_SOURCE_DIR) + "/assets/" + picture));
        }
        for (size_t drop = 0; drop < kDropFileCount; ++drop) {
            for (size_t minutes = 0; minutes < std::size(kMinutes); ++minutes) {
                folder.Write(DropFilePath(drop, minutes), DropFileBytes(kDropFiles[drop], kMinutes[minutes]));
            }
        }
        return std::filesystem::path(folder.Path());
    }();
    return path;
}

// The door finds its files in the working folder, as on a board; the fuzzer's own
// paths stay relative to where it was started, so the folder changes only for a call.
class InWorkingFolder {
public:
    InWorkingFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(WorkingFolder()); }
    ~InWorkingFolder() { std::filesystem::current_path(previous_); }
    InWorkingFolder(const InWorkingFolder&) = delete;
    InWorkingFolder& operator=(const InWorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// A crash inside a call is written under the artifact prefix from the scratch
// folder, so the prefix (and an exact artifact path) is made absolute up front.
void MakeArtifactPathsAbsolute(int* argc, char*** argv) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    const std::string here = std::filesystem::current_path().string() + "/";
    bool prefixGiven = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (arg.rfind(flag, 0) != 0) continue;
            prefixGiven = prefixGiven || flag == "-artifact_prefix=";
            if (arg.size() == flag.size() || arg[flag.size()] != '/') arg.insert(flag.size(), here);
        }
        args.push_back(arg);
    }
    if (!prefixGiven) args.push_back("-artifact_prefix=" + here);
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
}

// --- One run ---

// What happens once the caller has nothing more to type: the run stops, the
// door waits out the caller's idle time, or the line goes dead.
enum class Afterwards { Stop, Linger, DropCarrier };

// The first byte sets the run up: bits 0-2 the drop file, 3-4 the player file,
// 5 the short time limit, 6-7 what happens after the caller's last key (1 linger,
// 2 drop the carrier, else stop; 3 also starts the call just before midnight).
struct Setup {
    explicit Setup(uint8_t b)
        : drop((b & 7) % kDropFileCount), ledger(((b >> 3) & 3) % kLedgerCount), minutes((b >> 5) & 1),
          afterwards((b >> 6) == 1 ? Afterwards::Linger : (b >> 6) == 2 ? Afterwards::DropCarrier : Afterwards::Stop),
          startTicks((b >> 6) == 3 ? gw::kTicksPerDay - 300 : 0) {}
    size_t drop;
    size_t ledger;
    size_t minutes;
    Afterwards afterwards;
    int32_t startTicks;
};

// The caller's keys for one key wait, and the idle ticks spent before typing them.
struct Typed {
    std::string bytes;
    int pauseTicks = 0;
};

std::vector<Typed> Script(const uint8_t* data, size_t size) {
    std::vector<Typed> script(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == kNextWait || data[i] == kPauseThenNext) {
            script.push_back({{}, data[i] == kPauseThenNext ? kPauseTicks : 0});
        } else {
            script.back().bytes += static_cast<char>(data[i]);
        }
    }
    return script;
}

// The caller's line: a wait for a key with nothing typed ahead is the caller's turn.
class HostileLine : public gw::TestPlatform {
public:
    HostileLine(std::vector<Typed> script, Afterwards afterwards)
        : script_(std::move(script)), afterwards_(afterwards) {}

    void ReleaseTimeSlice(int32_t maxTicks) override {
        if (CharsWaiting() == 0 && !LocalKeyWaiting()) CallersTurn();
        gw::TestPlatform::ReleaseTimeSlice(maxTicks);
    }

    bool carrierDropped = false;

private:
    void CallersTurn() {
        if (next_ == script_.size()) {
            AfterTheLastKey();
        } else if (script_[next_].pauseTicks > 0) {
            --script_[next_].pauseTicks;
        } else {
            QueueReceived(script_[next_++].bytes);
        }
    }

    void AfterTheLastKey() {
        switch (afterwards_) {
            case Afterwards::Stop: throw gw::ScriptExhausted{ticksWaited};
            case Afterwards::Linger: break;
            case Afterwards::DropCarrier:
                carrier = false;
                carrierDropped = true;
                break;
        }
    }

    std::vector<Typed> script_;
    size_t next_ = 0;
    Afterwards afterwards_;
};

// --- Checks after the run ---

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Every way the door itself ends a call leaves its mark; a sysop key would leave none.
bool EndedOnItsOwn(const HostileLine& line) {
    static const char* const kEndMarks[] = {
        "> to exit to ",                   // quit, or no races left today
        "Sorry... you're out of time",     // the game's own time ending
        "User inactivity timeout, Hanging Up",
        "Time Limit Exceeded",
    };
    for (const char* mark : kEndMarks) {
        if (Contains(line.sent, mark)) return true;
    }
    return line.carrierDropped;
}

void CheckLine(const HostileLine& line) {
    Require(line.shellRuns == 0);
    Require(line.consoleLines.empty());
    Require(!Contains(line.sent, "Sysop Chat Mode Entered"));
    Require(!Contains(line.sent, "The Sysop has shelled"));
}

bool KnownName(const std::string& field) {
    for (char c : field) Require(static_cast<uint8_t>(c) >= 32);
    const std::string name(gw::TrimBlanks(field));
    for (const char* known : kKnownNames) {
        if (name == known) return true;
    }
    return false;
}

// The caller's record as the run started it: found, or added at sign-in.
gw::PlayerRecord StartingRecord(const Ledger& ledger, const std::string& callerName, bool& found) {
    for (const gw::PlayerRecord& record : ledger.records) {
        if (gw::TrimBlanks(record.name) == callerName) {
            found = true;
            return record;
        }
    }
    found = false;
    return Player(callerName, kToday, kRacesPerDay, 0, 0, 100, static_cast<int32_t>(ledger.records.size() + 1));
}

// A saved record: today's date, and one win or loss for every race taken off today's allowance.
void CheckCallersRecord(const gw::PlayerRecord& stored, const gw::PlayerRecord& start) {
    if (gw::EncodePlayerRecord(stored) == gw::EncodePlayerRecord(start)) return;
    Require(stored.lastPlayDate == kToday + "  ");
    const int startRaces = start.lastPlayDate == kToday + "  " ? start.racesLeft : kRacesPerDay;
    Require(stored.racesLeft >= 0 && stored.racesLeft <= startRaces);
    const int raced = startRaces - stored.racesLeft;
    Require(stored.wins >= start.wins && stored.losses >= start.losses);
    const int counted = stored.wins - start.wins + stored.losses - start.losses;
    // A count that has reached its largest value stays there.
    const bool stuck = stored.wins == INT16_MAX || stored.losses == INT16_MAX;
    Require(stuck ? counted <= raced : counted == raced);
}

void CheckPlayerFile(const Setup& setup, const std::filesystem::path& players) {
    const Ledger& ledger = kLedgers[setup.ledger];
    const std::string callerName = kDropFiles[setup.drop].callerName;
    const std::string bytes = ReadWholeFile(players);
    Require(bytes.size() % gw::kPlayerRecordBytes == 0);
    bool found = false;
    const gw::PlayerRecord start = StartingRecord(ledger, callerName, found);
    const size_t count = bytes.size() / gw::kPlayerRecordBytes;
    Require(count == ledger.records.size() || (!found && count == ledger.records.size() + 1));
    for (size_t i = 0; i < count; ++i) {
        const gw::PlayerRecord stored = gw::DecodePlayerRecord(
            std::string_view(bytes).substr(i * gw::kPlayerRecordBytes, gw::kPlayerRecordBytes));
        Require(stored.recordNumber == static_cast<int32_t>(i + 1));
        Require(KnownName(stored.name));
        if (static_cast<int32_t>(i + 1) == start.recordNumber) {
            Require(stored.name == start.name);  // the caller's own name, stored as read
            CheckCallersRecord(stored, start);
        } else {
            Require(gw::EncodePlayerRecord(stored) == gw::EncodePlayerRecord(ledger.records[i]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    MakeArtifactPathsAbsolute(argc, argv);
    WorkingFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Setup setup(data[0]);
    const std::filesystem::path players = WorkingFolder() / "user.lst";
    std::ofstream(players, std::ios::binary | std::ios::trunc) << LedgerBytes(kLedgers[setup.ledger]);
    HostileLine line(Script(data + 1, size - 1), setup.afterwards);
    line.SetMaxWaitTicks(kMostTicks);
    line.date = kToday;
    line.SetTicks(setup.startTicks);
    try {
        InWorkingFolder call;
        gw::RunGame(line, DropFilePath(setup.drop, setup.minutes));
    } catch (const gw::ProgramEnded& end) {
        Require(end.errorLine.empty());
        Require(end.exitCode == 0);
        Require(EndedOnItsOwn(line));
    } catch (const gw::ScriptExhausted&) {
        // Still waiting for the caller when the script ran dry.
    }
    CheckLine(line);
    CheckPlayerFile(setup, players);
    return 0;
}
