// The door on its line, measured from the caller's side: the built program runs on a packet
// socket pair (each send it makes arrives as one packet), as a board's caller would reach it;
// the idle wait is measured on a pair of pipes and a pseudo-terminal as well. Each figure is
// the median of five rounds or more, with their spread (slowest to fastest round); a figure
// that misses its target is marked MISSED. Prints one table; asserts nothing.
// Usage: bench_line_bench [PATH_TO_GALLOPWINDS] [--only=picture,keys,idle,peaks,start-up]
// (default: the door built beside it, every table)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ledger/player_file.h"
#include "rounds.h"

namespace {

using gw::bench::Rounds;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The drop file of a board's call on its own line.
void WriteDoorSys(const fs::path& folder, const std::string& caller) {
    std::string doorSys;
    for (int line = 1; line <= 20; ++line) {
        doorSys += line == 1 ? "COM1:" : line == 2 ? "38400" : line == 10 ? caller : line == 19 ? "60" : line == 20 ? "GR" : "0";
        doorSys += "\r\n";
    }
    WriteFile(folder / "DOOR.SYS", doorSys);
}

// A door folder with a DOOR.SYS of a board's call on its own line.
fs::path MakeFolder() {
    char pattern[] = "/tmp/gw-line-bench-XXXXXX";
    fs::path folder = mkdtemp(pattern);
    const fs::path assets = fs::path(GW_SOURCE_DIR) / "assets";
    WriteFile(folder / "board.cfg", "Bench BBS\r\nThe Sysop\r\n10\r\n0\r\n0\r\n0\r\n");
    for (const char* picture : {"pony2.ANS", "pony2.ASC"}) WriteFile(folder / picture, ReadFile(assets / picture));
    WriteDoorSys(folder, "Bench Caller");
    return folder;
}

// A user.lst of `players` in the folder, cash all over the range (about 200 MB at 4M).
void WritePlayers(const fs::path& folder, int64_t players) {
    std::ofstream out(folder / "user.lst", std::ios::binary | std::ios::trunc);
    uint32_t draw = 12345;
    for (int64_t i = 0; i < players; ++i) {
        draw = draw * 1103515245u + 12345u;
        gw::PlayerRecord record;
        record.name = "Stored Player " + std::to_string(i + 1);
        record.lastPlayDate = "12-23-2026";
        record.racesLeft = 5;
        record.cash = static_cast<int32_t>(draw >> 12) % 200000 - 50000;
        record.recordNumber = static_cast<int32_t>(i + 1);
        out << gw::EncodePlayerRecord(record);
    }
}

// Fields of /proc/<pid>/status and /proc/<pid>/stat.
long StatusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
    }
    return -1;
}

// The time the process has run on a processor, in nanoseconds (finer than utime+stime's ticks).
long long CpuNanoseconds(pid_t pid) {
    return std::atoll(ReadFile("/proc/" + std::to_string(pid) + "/schedstat").c_str());
}

// The kinds of line a board hands the door as its standard input and output.
enum class LineKind { Socket, Pipes, Terminal };

// Both sides of a caller's line: the door's stdin and stdout, and the bench's ends of them.
struct LineEnds {
    int doorIn = -1, doorOut = -1, callerRead = -1, callerWrite = -1;
};

std::optional<LineEnds> OpenLine(LineKind kind) {
    int a[2], b[2];
    switch (kind) {
        case LineKind::Socket:
            if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, a) != 0) return std::nullopt;
            return LineEnds{a[1], a[1], a[0], a[0]};
        case LineKind::Pipes:
            if (pipe2(a, O_CLOEXEC) != 0) return std::nullopt;
            if (pipe2(b, O_CLOEXEC) != 0) {
                close(a[0]);
                close(a[1]);
                return std::nullopt;
            }
            return LineEnds{a[0], b[1], b[0], a[1]};
        case LineKind::Terminal:
            // Left in the terminal's cooked mode, as a board hands it over: the door makes it raw.
            if (openpty(&a[0], &a[1], nullptr, nullptr, nullptr) != 0) return std::nullopt;
            fcntl(a[0], F_SETFD, FD_CLOEXEC);
            fcntl(a[1], F_SETFD, FD_CLOEXEC);
            return LineEnds{a[1], a[1], a[0], a[0]};
    }
    return std::nullopt;
}

const char* LineName(LineKind kind) {
    switch (kind) {
        case LineKind::Socket: return "a socket";
        case LineKind::Pipes: return "a pair of pipes";
        case LineKind::Terminal: return "a pseudo-terminal";
    }
    return "";
}

class Door {
public:
    // With `traceTo`, the door runs under strace -c, its summary written there.
    Door(const std::string& program, const fs::path& folder, bool unbuffered, const std::string& traceTo = "",
         LineKind kind = LineKind::Socket) {
        std::optional<LineEnds> line = OpenLine(kind);
        if (!line) return;
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            if (unbuffered) setenv("GALLOPWINDS_UNBUFFERED", "1", 1);
            // A terminal line is the door's controlling terminal, as on a board's own line.
            if (kind == LineKind::Terminal && (setsid() < 0 || ioctl(line->doorIn, TIOCSCTTY, 0) != 0)) _exit(125);
            dup2(line->doorIn, 0);
            dup2(line->doorOut, 1);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            if (!traceTo.empty()) {
                execlp("strace", "strace", "-f", "-c", "-o", traceTo.c_str(), program.c_str(), "DOOR.SYS",
                       static_cast<char*>(nullptr));
            }
            execl(program.c_str(), program.c_str(), "DOOR.SYS", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(line->doorIn);
        if (line->doorOut != line->doorIn) close(line->doorOut);
        reader_ = line->callerRead;
        writer_ = line->callerWrite;
    }
    ~Door() {
        close(reader_);
        if (writer_ != reader_) close(writer_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    pid_t Pid() const { return pid_; }
    Clock::time_point Started() const { return started_; }
    // A door that has ended shows frozen counts, which would pass for an idle one.
    bool Running() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        return pid_ > 0;
    }

    // One packet (on pipes or a terminal, what is there), waiting at most `milliseconds`;
    // false when none came.
    bool ReadPacket(int milliseconds) {
        pollfd ready{reader_, POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0) return false;
        char chunk[65536];
        ssize_t n = read(reader_, chunk, sizeof chunk);
        if (n <= 0) {
            ended_ = true;  // the door closed its end (a terminal's master reads EIO)
            return false;
        }
        ++packets_;
        if (!firstByte_) firstByte_ = Clock::now();
        seen_.append(chunk, static_cast<size_t>(n));
        return true;
    }
    bool Await(const std::string& text, double seconds = 15) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (seen_.find(text) == std::string::npos) {
            if (ended_ || Clock::now() > end) return false;
            ReadPacket(100);
        }
        seen_.erase(0, seen_.find(text) + text.size());
        return true;
    }
    void Drain(int quietMilliseconds) {
        while (ReadPacket(quietMilliseconds)) {
        }
        seen_.clear();
    }
    void Type(const std::string& keys) {
        if (write(writer_, keys.data(), keys.size()) < 0) std::perror("write");
    }
    long Packets() const { return packets_; }
    // Waits for the door to end by itself.
    void Finish() {
        for (int i = 0; i < 1000 && pid_ > 0; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Clock::time_point FirstByte() const { return firstByte_.value_or(Clock::time_point{}); }

private:
    pid_t pid_ = -1;
    int reader_ = -1, writer_ = -1;
    Clock::time_point started_;
    std::optional<Clock::time_point> firstByte_;
    std::string seen_;
    long packets_ = 0;
    bool ended_ = false;
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

constexpr int kRounds = 5;

// --- Picture display: from the sign-in's Enter to the whole main menu, the pony2 picture
// being nearly all of it.
struct Picture {
    double milliseconds = 0;
    long sends = 0;
};

Picture ShowPicture(const std::string& program, bool unbuffered) {
    fs::path folder = MakeFolder();
    Picture shown;
    {
        Door door(program, folder, unbuffered);
        if (door.Await("> to continue")) door.Type("\r");
        if (door.Await(" New Player! ")) {
            door.Drain(50);
            long before = door.Packets();
            auto start = Clock::now();
            door.Type("\r");
            door.Await("uit to BBS");
            shown.milliseconds = Milliseconds(Clock::now() - start);
            door.Drain(50);
            shown.sends = door.Packets() - before;
        }
    }
    fs::remove_all(folder);
    return shown;
}

// The system calls of a whole call (to the main menu and out again), as strace counts them.
long CallSystemCalls(const std::string& program, bool unbuffered) {
    fs::path folder = MakeFolder();
    const std::string summary = (folder / "strace.txt").string();
    {
        Door door(program, folder, unbuffered, summary);
        for (auto [text, keys] : {std::pair{"> to continue", "\r"}, {" New Player! ", "\r"}, {"uit to BBS", "Q"},
                                  {"View High Scores?", "6\r"}, {"> to exit to ", "\r"}}) {
            door.Await(text);
            door.Type(keys);
        }
        door.Finish();
    }
    long total = -1;
    std::ifstream in(summary);
    for (std::string line; std::getline(in, line);) {
        if (line.find("total") == std::string::npos) continue;
        std::vector<std::string> words;
        for (size_t at = 0; at < line.size();) {
            size_t start = line.find_first_not_of(' ', at);
            if (start == std::string::npos) break;
            size_t end = line.find(' ', start);
            words.push_back(line.substr(start, end - start));
            at = end == std::string::npos ? line.size() : end;
        }
        if (words.size() >= 4) total = std::atol(words[3].c_str());
    }
    fs::remove_all(folder);
    return total;
}

bool HaveStrace() { return std::system("command -v strace >/dev/null 2>&1") == 0; }

// --- Key to answer: each key's first byte of answer, a few hundred keys.
std::vector<double> KeyAnswers(Door& door, const std::vector<std::string>& keys, int rounds) {
    std::vector<double> answers;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        door.Type(keys[static_cast<size_t>(i) % keys.size()]);
        if (!door.ReadPacket(2000)) break;
        answers.push_back(Milliseconds(Clock::now() - start));
        door.Drain(3);
    }
    return answers;
}

struct Call {
    std::vector<double> menu, arrow, stake;  // each key's answer, ms
    long hwmKilobytes = 0;
};

// A whole call in `folder`: sign-in, a race, out through the high-score question (the board
// seen to its first page or declined), its peak resident memory read at the exit prompt.
Call PlayCall(const std::string& program, const fs::path& folder, bool measureKeys, bool showBoard) {
    Call call;
    Door door(program, folder, false);
    door.Await("> to continue");
    door.Type("\r");
    door.Await(" Player! ");  // new or welcome back
    door.Type("\r");
    door.Await("uit to BBS");
    door.Drain(100);
    if (measureKeys) {
        call.menu = KeyAnswers(door, {"2", "8"}, 300);            // keypad down, up
        call.arrow = KeyAnswers(door, {"\x1b[B", "\x1b[A"}, 300);  // arrow down, up
    }
    door.Drain(50);
    door.Type("P");
    door.Await("Pick yer pony");
    door.Type("B");
    door.Await("Amount:");
    door.Drain(50);
    if (measureKeys) call.stake = KeyAnswers(door, {"1", "\b"}, 300);
    door.Type("5\r");
    door.Await("Win Place or Show");
    door.Type("W");
    door.Await("uit to BBS");
    door.Type("Q");
    door.Await("View High Scores?");
    if (showBoard) {
        door.Type("\r");
        door.Await("More ");
        door.Type("\r");  // no more
    } else {
        door.Type("6\r");  // over to No
    }
    door.Await("> to exit to ");
    call.hwmKilobytes = StatusField(door.Pid(), "VmHWM");
    door.Type("\r");
    return call;
}

// Rounds of a key's answers: each round's median and 99th percentile.
struct KeyRounds {
    Rounds median, p99, max;
    void Add(const std::vector<double>& answers) {
        median.values.push_back(Percentile(answers, 0.5));
        p99.values.push_back(Percentile(answers, 0.99));
        max.values.push_back(answers.empty() ? 0 : *std::max_element(answers.begin(), answers.end()));
    }
};

void KeyRow(const char* what, const KeyRounds& keys, bool judged) {
    std::printf("%-44s median %s, p99 %s, max %s ms  %s\n", what, gw::bench::WithSpread(keys.median, 3).c_str(),
                gw::bench::WithSpread(keys.p99, 3).c_str(), gw::bench::WithSpread(keys.max, 3).c_str(),
                judged ? (gw::bench::Below(keys.median.Median(), 0.2) + ", " + gw::bench::Below(keys.p99.Median(), 1))
                             .c_str()
                       : "");
}

// --- Idle: one door on each kind of line waits at the main menu, all in the same 10 s.
struct Idle {
    LineKind kind;
    bool atMenu = false;
    double wakesPerSecond = 0;
    double corePercent = 0;
};

std::vector<Idle> IdleAtMenu(const std::string& program, const std::vector<LineKind>& kinds) {
    constexpr int kSeconds = 10;
    std::vector<fs::path> folders;
    std::vector<std::unique_ptr<Door>> doors;
    std::vector<Idle> idles;
    for (LineKind kind : kinds) {
        folders.push_back(MakeFolder());
        doors.push_back(std::make_unique<Door>(program, folders.back(), false, "", kind));
        Door& door = *doors.back();
        Idle idle{kind};
        idle.atMenu = door.Await("> to continue");
        if (idle.atMenu) door.Type("\r");
        idle.atMenu = idle.atMenu && door.Await(" New Player! ");
        if (idle.atMenu) door.Type("\r");
        idle.atMenu = idle.atMenu && door.Await("uit to BBS");
        idles.push_back(idle);
    }
    std::vector<long> switches;
    std::vector<long long> cpu;
    for (auto& door : doors) {
        door->Drain(200);
        switches.push_back(StatusField(door->Pid(), "voluntary_ctxt_switches"));
        cpu.push_back(CpuNanoseconds(door->Pid()));
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    for (size_t i = 0; i < doors.size(); ++i) {
        const pid_t pid = doors[i]->Pid();
        idles[i].wakesPerSecond =
            static_cast<double>(StatusField(pid, "voluntary_ctxt_switches") - switches[i]) / kSeconds;
        idles[i].corePercent = 100.0 * static_cast<double>(CpuNanoseconds(pid) - cpu[i]) / 1e9 / kSeconds;
        idles[i].atMenu = idles[i].atMenu && doors[i]->Running();
    }
    doors.clear();
    for (const fs::path& folder : folders) fs::remove_all(folder);
    return idles;
}

// --- Start-up: exec to the first byte on the line, against exec to the end of /bin/true.
double StartToFirstByte(const std::string& program) {
    fs::path folder = MakeFolder();
    double milliseconds = 0;
    {
        Door door(program, folder, false);
        if (door.ReadPacket(5000)) milliseconds = Milliseconds(door.FirstByte() - door.Started());
    }
    fs::remove_all(folder);
    return milliseconds;
}

double TrueRun() {
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/true", "true", static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
    return Milliseconds(Clock::now() - start);
}

std::string Spread(const Rounds& r, const char* unit, int decimals = 2) {
    return gw::bench::WithSpread(r, decimals) + " " + unit;
}

void PrintPicture(const std::string& program, bool haveStrace) {
    // More rounds than elsewhere: a round is short, and the shared machine's noise is not.
    constexpr int kPictureRounds = 15;
    Rounds heldTime, unheldTime, heldSends, unheldSends;
    for (int round = 0; round < kPictureRounds; ++round) {
        const Picture held = ShowPicture(program, false);
        const Picture unheld = ShowPicture(program, true);
        heldTime.values.push_back(held.milliseconds);
        unheldTime.values.push_back(unheld.milliseconds);
        heldSends.values.push_back(static_cast<double>(held.sends));
        unheldSends.values.push_back(static_cast<double>(unheld.sends));
    }
    std::printf("picture display (pony2.ANS to a socket), %d rounds: held output against each piece sent at once\n",
                kPictureRounds);
    const gw::bench::Ratio sends(unheldSends, heldSends);
    const gw::bench::Ratio time(unheldTime, heldTime);
    std::printf("  %-42s %s against %s: gain %s  %s\n", "sends", Spread(heldSends, "", 0).c_str(),
                Spread(unheldSends, "", 0).c_str(), sends.Text().c_str(), gw::bench::AtLeast(sends.median, 3).c_str());
    std::printf("  %-42s %s against %s: gain %s  %s\n", "time", Spread(heldTime, "ms").c_str(),
                Spread(unheldTime, "ms").c_str(), time.Text().c_str(), gw::bench::AtLeast(time.median, 3).c_str());
    const long heldCalls = haveStrace ? CallSystemCalls(program, false) : -1;
    const long unheldCalls = haveStrace ? CallSystemCalls(program, true) : -1;
    if (heldCalls > 0 && unheldCalls > 0) {
        std::printf("  %-42s %ld against %ld: %.1fx (one call each)\n", "a whole call to the menu: system calls",
                    heldCalls, unheldCalls, static_cast<double>(unheldCalls) / static_cast<double>(heldCalls));
    } else {
        std::printf("  %-42s no strace\n", "a whole call to the menu: system calls");
    }
}

// Returns the peak of those calls, which decline the board on an empty user.lst.
Rounds PrintKeys(const std::string& program) {
    KeyRounds menu, arrow, stake;
    Rounds peak;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path folder = MakeFolder();
        const Call call = PlayCall(program, folder, true, false);
        fs::remove_all(folder);
        menu.Add(call.menu);
        arrow.Add(call.arrow);
        stake.Add(call.stake);
        peak.values.push_back(static_cast<double>(call.hwmKilobytes));
    }
    std::printf("\nkey to answer, 300 keys a call, %d calls (each round's median, p99 and max)\n", kRounds);
    KeyRow("  main menu, keypad 2/8", menu, true);
    KeyRow("  main menu, arrow keys", arrow, true);
    KeyRow("  stake field, digit and backspace", stake, false);
    return peak;
}

void PrintIdle(const std::string& program) {
    const std::vector<LineKind> kinds = {LineKind::Socket, LineKind::Pipes, LineKind::Terminal};
    std::vector<Rounds> wakes(kinds.size()), cores(kinds.size());
    std::vector<bool> atMenu(kinds.size(), true);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<Idle> idles = IdleAtMenu(program, kinds);
        for (size_t i = 0; i < idles.size(); ++i) {
            atMenu[i] = atMenu[i] && idles[i].atMenu;
            wakes[i].values.push_back(idles[i].wakesPerSecond);
            cores[i].values.push_back(idles[i].corePercent);
        }
    }
    std::printf("\nwaiting 10 s at the main menu, %d rounds, one door on each kind of line at once\n", kRounds);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const std::string what = std::string("  on ") + LineName(kinds[i]);
        if (!atMenu[i]) {
            std::printf("%-44s not at the menu\n", what.c_str());
            continue;
        }
        std::printf("%-44s %s wake-ups/s  %s,  %s %% of a core  %s\n", what.c_str(),
                    gw::bench::WithSpread(wakes[i], 1).c_str(), gw::bench::AtMost(wakes[i].Median(), 2).c_str(),
                    gw::bench::WithSpread(cores[i], 4).c_str(), gw::bench::Below(cores[i].Median(), 0.02).c_str());
    }
}

// Whole calls of new callers on a user.lst of that many players, the board declined and seen.
void PrintPeaks(const std::string& program, const Rounds& emptyFile) {
    constexpr double kTargetKilobytes = 4096;
    std::printf("\npeak resident memory of a whole call (VmHWM), KiB, %d calls each\n", kRounds);
    if (!emptyFile.Empty()) {
        std::printf("  %-42s %s  %s\n", "empty user.lst, board declined", gw::bench::WithSpread(emptyFile, 0).c_str(),
                    gw::bench::Below(emptyFile.Median(), kTargetKilobytes, " KiB").c_str());
    }
    for (int64_t players : {int64_t{10'000}, int64_t{4'000'000}}) {
        const fs::path folder = MakeFolder();
        WritePlayers(folder, players);
        Rounds declined, shown;
        for (int round = 0; round < kRounds; ++round) {
            WriteDoorSys(folder, "Declining Caller " + std::to_string(round));
            declined.values.push_back(static_cast<double>(PlayCall(program, folder, false, false).hwmKilobytes));
            WriteDoorSys(folder, "Viewing Caller " + std::to_string(round));
            shown.values.push_back(static_cast<double>(PlayCall(program, folder, false, true).hwmKilobytes));
        }
        fs::remove_all(folder);
        const std::string count = std::to_string(players);
        std::printf("  %-42s %s  %s\n", (count + " players, board declined").c_str(),
                    gw::bench::WithSpread(declined, 0).c_str(),
                    gw::bench::Below(declined.Median(), kTargetKilobytes, " KiB").c_str());
        std::printf("  %-42s %s  %s\n", (count + " players, board to its first page").c_str(),
                    gw::bench::WithSpread(shown, 0).c_str(),
                    gw::bench::Below(shown.Median(), kTargetKilobytes, " KiB").c_str());
    }
}

void PrintStartUp(const std::string& program) {
    Rounds starts, trues;
    for (int round = 0; round < 21; ++round) {
        starts.values.push_back(StartToFirstByte(program));
        trues.values.push_back(TrueRun());
    }
    std::printf("\n%-44s %s, /bin/true %s, 21 rounds\n", "start-up to the first byte on the line",
                Spread(starts, "ms").c_str(), Spread(trues, "ms").c_str());
}

// The tables asked for by --only=picture,keys,idle,peaks,start-up (all when not given).
struct Sections {
    std::string only;
    bool Has(const std::string& name) const {
        return only.empty() || ("," + only + ",").find("," + name + ",") != std::string::npos;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Options meant for Google Benchmark programs (bench/run passes BENCH_ARGS to all) are not a path.
    std::string path = GW_PROGRAM;
    Sections sections;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--only=", 0) == 0) sections.only = arg.substr(7);
        else if (arg[0] != '-') path = arg;
    }
    // Absolute, since each door runs in its own folder.
    const std::string program = fs::absolute(path).string();
    signal(SIGPIPE, SIG_IGN);
    std::printf("Line benchmark of %s: medians of rounds (slowest-fastest round)\n\n", program.c_str());
    if (sections.Has("picture")) PrintPicture(program, HaveStrace());
    // The keys' calls give the empty file's peak; without them the peaks leave that row out.
    const Rounds emptyFilePeak = sections.Has("keys") ? PrintKeys(program) : Rounds{};
    if (sections.Has("idle")) PrintIdle(program);
    if (sections.Has("peaks")) PrintPeaks(program, emptyFilePeak);
    if (sections.Has("start-up")) PrintStartUp(program);
    return 0;
}
