// The player file at board sizes: the high-score board up to its first page, the
// sign-in lookup of the player stored last, and a plain read of the file through the
// same pass, at 10k, 100k, 1M and 4M players with cash in random order, and at 1M and 4M
// in ascending and descending cash; then 256 new callers signing in at once, each in a
// process of its own, on 1M and 4M players. Peak resident memory is measured in a fresh
// copy of this program per size, so nothing else of the run is counted. Every figure is
// the median of five rounds or more, printed with their spread.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "door/door.h"
#include "ledger/board_config.h"
#include "ledger/high_scores.h"
#include "ledger/player_file.h"
#include "platform/double/test_platform.h"
#include "rounds.h"
#include "support/door_fixture.h"

namespace gw {
namespace {

using bench::Rounds;

constexpr int64_t kSizes[] = {10'000, 100'000, 1'000'000, 4'000'000};
constexpr int64_t kLargeSizes[] = {1'000'000, 4'000'000};
constexpr int kRounds = 5;
constexpr int kCrowd = 256;

enum class Order { Random, Ascending, Descending };
constexpr Order kOrders[] = {Order::Random, Order::Ascending, Order::Descending};

const char* OrderName(Order order) {
    switch (order) {
        case Order::Random: return "random";
        case Order::Ascending: return "ascending";
        case Order::Descending: return "descending";
    }
    return "";
}

std::string PlayerName(int64_t index) { return "Player Number " + std::to_string(index); }

// The run's player files, removed when the run ends (the largest is about 200 MB).
struct BenchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("gw-ledger-bench-" + std::to_string(getpid()));
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const BenchFolder& Folder() {
    static const BenchFolder folder;
    return folder;
}

// Cash all over the range with ties: drawn at random, or rising or falling with the
// position in the file.
int32_t CashOf(Order order, int64_t i, int64_t players, uint32_t draw) {
    const int64_t rising = i * 200000 / players - 50000;
    switch (order) {
        case Order::Random: return static_cast<int32_t>(draw >> 12) % 200000 - 50000;
        case Order::Ascending: return static_cast<int32_t>(rising);
        case Order::Descending: return static_cast<int32_t>(100000 - rising);
    }
    return 0;
}

void WritePlayerFile(const std::string& path, Order order, int64_t players) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint32_t spread = 12345;
    for (int64_t i = 0; i < players; ++i) {
        spread = spread * 1103515245u + 12345u;
        PlayerRecord record;
        record.name = PlayerName(i + 1);
        record.lastPlayDate = "12-23-2026";
        record.racesLeft = 5;
        record.wins = static_cast<int16_t>(spread % 300);
        record.losses = static_cast<int16_t>(spread % 200);
        record.cash = CashOf(order, i, players, spread);
        record.recordNumber = static_cast<int32_t>(i + 1);
        out << EncodePlayerRecord(record);
    }
}

// One user.lst at a time: the benchmarks of one file run one after the other, so the
// file before is removed when another is asked for, and /tmp never holds more than one.
const std::string& PlayerFileOf(Order order, int64_t players) {
    static Order heldOrder = Order::Random;
    static int64_t heldPlayers = -1;
    static std::string path;
    if (heldPlayers == players && heldOrder == order) return path;
    if (!path.empty()) std::filesystem::remove(path);
    path = (Folder().path / ("user-" + std::string(OrderName(order)) + "-" + std::to_string(players) + ".lst")).string();
    WritePlayerFile(path, order, players);
    heldOrder = order;
    heldPlayers = players;
    return path;
}

// --- The measured operations ---

// Yes to the board, No to "More ", Enter at the exit prompt.
void ShowFirstPage(const std::string& path) {
    BoardConfig config;
    config.bbsName = "Gallop BBS";
    TestPlatform platform;
    Door door(platform);
    testing::PrepareDoor(door, platform, 1);
    PlayerLedger ledger;
    ledger.path = path;
    platform.QueueReceived("\r\r\r");
    ShowHighScores(door, ledger, config);
    benchmark::DoNotOptimize(platform.sent.size());
}

bool LookUpLastPlayer(const std::string& path, int64_t players) {
    TestPlatform platform;
    PlayerLedger ledger;
    ledger.path = path;
    const PlayerLookup lookup = FindOrAddPlayer(platform, ledger, PlayerName(players), 5, "12-23-2026");
    benchmark::DoNotOptimize(ledger.current.cash);
    return lookup == PlayerLookup::Returning;
}

// The same pass under the same lock as the board's, doing nothing with the records.
void ReadPlainly(const std::string& path) {
    TestPlatform platform;
    PlayerLedger ledger;
    ledger.path = path;
    OpenPlayerFile(platform, ledger);
    std::string reason;
    ledger.file.LockShared(reason);
    size_t bytes = 0;
    ScanPlayerFile(platform, ledger, [&](int64_t, std::string_view records) {
        bytes += records.size();
        return true;
    });
    ledger.file.Unlock();
    benchmark::DoNotOptimize(bytes);
}

// A call finds user.lst in the page cache but not in the processor's caches: each round
// starts with them filled with other data. (Left warm, a file smaller than the last-level
// cache reads several times faster per byte than a larger one, and the sizes would not compare.)
void EvictProcessorCaches(benchmark::State& state) {
    static const std::vector<char> other(size_t{64} << 20, 1);
    state.PauseTiming();
    long sum = 0;
    for (size_t at = 0; at < other.size(); at += 64) sum += other[at];  // read only: nothing to write back later
    benchmark::DoNotOptimize(sum);
    state.ResumeTiming();
}

void Measure(benchmark::State& state, void (*operation)(const std::string&, int64_t), Order order,
             int64_t players) {
    const std::string& path = PlayerFileOf(order, players);
    for (auto _ : state) {
        EvictProcessorCaches(state);
        operation(path, players);
    }
}

void ShowFirstPageOf(const std::string& path, int64_t) { ShowFirstPage(path); }
void ReadPlainlyOf(const std::string& path, int64_t) { ReadPlainly(path); }
void LookUpLastPlayerOf(const std::string& path, int64_t players) {
    if (!LookUpLastPlayer(path, players)) std::fprintf(stderr, "ledger_bench: the last player was not found\n");
}

std::string Key(const char* what, Order order, int64_t players) {
    return std::string(what) + "/" + OrderName(order) + "/" + std::to_string(players);
}

// About the same time per round at every size.
int64_t IterationsFor(int64_t players) { return std::max<int64_t>(5, 2'000'000 / players); }

void Register(const char* what, void (*operation)(const std::string&, int64_t), Order order, int64_t players) {
    benchmark::RegisterBenchmark(Key(what, order, players).c_str(),
                                 [=](benchmark::State& state) { Measure(state, operation, order, players); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(IterationsFor(players))
        ->Repetitions(kRounds)
        ->ReportAggregatesOnly(false);
}

// Peers on the same file run one after the other, each file in turn.
void RegisterAll() {
    for (Order order : kOrders) {
        for (int64_t players : kSizes) {
            if (order != Order::Random && players < kLargeSizes[0]) continue;
            Register("PlainRead", ReadPlainlyOf, order, players);
            Register("BoardFirstPage", ShowFirstPageOf, order, players);
            if (order == Order::Random) Register("LookupOfTheLast", LookUpLastPlayerOf, order, players);
        }
    }
}

// --- Peak resident memory, in a fresh process ---

long HighWaterKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// The child's side: one operation, then its high-water mark on standard output.
int MeasureInThisProcess(const std::string& what, const std::string& path, int64_t players) {
    if (what == "board") ShowFirstPage(path);
    else if (what == "lookup") LookUpLastPlayer(path, players);
    else ReadPlainly(path);
    std::printf("%ld\n", HighWaterKilobytes());
    return 0;
}

long PeakKilobytesOf(const std::string& what, const std::string& path, int64_t players) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const std::string count = std::to_string(players);
        execl("/proc/self/exe", "ledger_bench", "--peak-of", what.c_str(), path.c_str(), count.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char text[64] = {};
    const ssize_t got = read(out[0], text, sizeof text - 1);
    close(out[0]);
    waitpid(child, nullptr, 0);
    return got > 0 ? std::atol(text) : -1;
}

// --- New callers at once, a process each, as copies of the door on as many lines ---

struct Crowd {
    int admitted = 0;
    double wallMilliseconds = 0;
    double cpuMillisecondsPerCall = 0;
};

double CpuMilliseconds(const rusage& usage) {
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Each caller waits until all are started, then signs in; admitted when it was added.
Crowd SignInAtOnce(const std::string& path, int round) {
    int go[2];
    if (pipe(go) != 0) return {};
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    std::vector<pid_t> callers;
    for (int i = 0; i < kCrowd; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char byte;
            if (read(go[0], &byte, 1) < 0) _exit(3);  // end of file: everyone starts
            TestPlatform platform;
            PlayerLedger ledger;
            ledger.path = path;
            const std::string name = "Crowd " + std::to_string(round) + " " + std::to_string(i);
            try {
                _exit(FindOrAddPlayer(platform, ledger, name, 5, "12-23-2026") == PlayerLookup::New ? 0 : 1);
            } catch (const ProgramEnded&) {
                _exit(2);  // turned away: the lock could not be had
            }
        }
        if (pid > 0) callers.push_back(pid);
    }
    close(go[0]);
    const auto start = std::chrono::steady_clock::now();
    close(go[1]);
    Crowd crowd;
    for (pid_t pid : callers) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++crowd.admitted;
    }
    crowd.wallMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    crowd.cpuMillisecondsPerCall = (CpuMilliseconds(after) - CpuMilliseconds(before)) / kCrowd;
    return crowd;
}

// --- The summary: figures against their peers in the same run ---

class RoundsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) shown.push_back(run);
            else rounds_[run.run_name.function_name].values.push_back(run.GetAdjustedRealTime());
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
    const Rounds& Of(const std::string& key) const {
        static const Rounds none;
        auto found = rounds_.find(key);
        return found == rounds_.end() ? none : found->second;
    }

private:
    std::map<std::string, Rounds> rounds_;
};

void PrintTimes(const RoundsReporter& r) {
    std::printf("\nPlayer file: medians of %d rounds (slowest-fastest round), the processor caches evicted "
                "before each call\n", kRounds);
    std::printf("%-11s %9s %22s %22s %22s %24s\n", "cash order", "players", "plain read ms", "board ms",
                "lookup of the last ms", "board / plain read");
    for (Order order : kOrders) {
        for (int64_t players : kSizes) {
            const Rounds& plain = r.Of(Key("PlainRead", order, players));
            if (plain.Empty()) continue;
            const Rounds& board = r.Of(Key("BoardFirstPage", order, players));
            const bench::Ratio ratio(board, plain);
            const bool judged = players >= kLargeSizes[0];
            std::printf("%-11s %9lld %22s %22s %22s %24s  %s\n", OrderName(order), static_cast<long long>(players),
                        bench::WithSpread(plain).c_str(), bench::WithSpread(board).c_str(),
                        bench::WithSpread(r.Of(Key("LookupOfTheLast", order, players))).c_str(), ratio.Text().c_str(),
                        judged ? bench::AtMost(ratio.median, 2.0).c_str() : "");
        }
    }
    for (const char* what : {"BoardFirstPage", "LookupOfTheLast", "PlainRead"}) {
        const bench::Ratio growth(r.Of(Key(what, Order::Random, 1'000'000)), r.Of(Key(what, Order::Random, 100'000)));
        std::printf("time(1M)/time(100k), random cash, %-16s %s  %s\n", what, growth.Text().c_str(),
                    std::string(what) == "BoardFirstPage" ? bench::Below(growth.median, 11).c_str() : "");
    }
}

void PrintPeaksAndCrowds() {
    std::printf("\nPeak resident memory (VmHWM) of one call of each in a fresh process, random cash\n");
    std::printf("%9s %16s %16s %16s\n", "players", "board kB", "lookup kB", "plain read kB");
    std::vector<std::pair<int64_t, std::vector<Crowd>>> crowds;
    for (int64_t players : kSizes) {
        const std::string& path = PlayerFileOf(Order::Random, players);
        const long board = PeakKilobytesOf("board", path, players);
        std::printf("%9lld %16ld %16ld %16ld  %s\n", static_cast<long long>(players), board,
                    PeakKilobytesOf("lookup", path, players), PeakKilobytesOf("plain", path, players),
                    players == 4'000'000 ? bench::Below(static_cast<double>(board) / 1024, 8, " MB").c_str() : "");
        if (players < kLargeSizes[0]) continue;
        std::vector<Crowd> rounds;
        for (int round = 0; round < kRounds; ++round) rounds.push_back(SignInAtOnce(path, round));
        crowds.emplace_back(players, rounds);
    }
    std::printf("\n%d new callers signing in at once, a process each, %d rounds (%ld cores online)\n", kCrowd, kRounds,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%9s %18s %26s %26s\n", "players", "admitted (fewest)", "wall ms", "CPU ms per call");
    for (const auto& [players, rounds] : crowds) {
        Rounds wall, cpu;
        int fewest = kCrowd;
        for (const Crowd& crowd : rounds) {
            wall.values.push_back(crowd.wallMilliseconds);
            cpu.values.push_back(crowd.cpuMillisecondsPerCall);
            fewest = std::min(fewest, crowd.admitted);
        }
        std::printf("%9lld %14d/%d %26s %26s  %s\n", static_cast<long long>(players), fewest, kCrowd,
                    bench::WithSpread(wall, 1).c_str(), bench::WithSpread(cpu, 2).c_str(),
                    bench::AtLeast(fewest, kCrowd, " admitted").c_str());
    }
}

}  // namespace
}  // namespace gw

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--peak-of") == 0) {
        return gw::MeasureInThisProcess(argv[2], argv[3], std::atoll(argv[4]));
    }
    gw::RegisterAll();
    benchmark::Initialize(&argc, argv);
    gw::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    gw::PrintTimes(reporter);
    gw::PrintPeaksAndCrowds();
    benchmark::Shutdown();
    return 0;
}
