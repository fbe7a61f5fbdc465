// The player file at board sizes: the high-score board up to its first page, the
// sign-in lookup of the player stored last, and a plain read of the file through the
// same pass, each at 10k, 100k, 1M and 4M players. Peak resident memory is measured in
// a fresh copy of this program per size, so nothing else of the run is counted.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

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
#include "support/door_fixture.h"

namespace gw {
namespace {

constexpr int64_t kSizes[] = {10'000, 100'000, 1'000'000, 4'000'000};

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

void WritePlayerFile(const std::string& path, int64_t players) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint32_t spread = 12345;
    for (int64_t i = 0; i < players; ++i) {
        spread = spread * 1103515245u + 12345u;  // cash all over the range, with ties
        PlayerRecord record;
        record.name = PlayerName(i + 1);
        record.lastPlayDate = "12-23-2026";
        record.racesLeft = 5;
        record.wins = static_cast<int16_t>(spread % 300);
        record.losses = static_cast<int16_t>(spread % 200);
        record.cash = static_cast<int32_t>(spread >> 12) % 200000 - 50000;
        record.recordNumber = static_cast<int32_t>(i + 1);
        out << EncodePlayerRecord(record);
    }
}

// One user.lst per size, written once for the whole run.
const std::string& PlayerFileOf(int64_t players) {
    static const BenchFolder folder;
    static std::map<int64_t, std::string> files;
    auto found = files.find(players);
    if (found != files.end()) return found->second;
    const std::string path = (folder.path / ("user-" + std::to_string(players) + ".lst")).string();
    WritePlayerFile(path, players);
    return files.emplace(players, path).first->second;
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

void BoardFirstPage(benchmark::State& state) {
    const std::string& path = PlayerFileOf(state.range(0));
    for (auto _ : state) {
        EvictProcessorCaches(state);
        ShowFirstPage(path);
    }
}

void SignInLookupOfTheLastPlayer(benchmark::State& state) {
    const std::string& path = PlayerFileOf(state.range(0));
    for (auto _ : state) {
        EvictProcessorCaches(state);
        if (!LookUpLastPlayer(path, state.range(0))) state.SkipWithError("the last player was not found");
    }
}

void PlainReadOfTheFile(benchmark::State& state) {
    const std::string& path = PlayerFileOf(state.range(0));
    for (auto _ : state) {
        EvictProcessorCaches(state);
        ReadPlainly(path);
    }
}

void AllSizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : kSizes) b->Arg(size);
    b->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);
}
BENCHMARK(PlainReadOfTheFile)->Apply(AllSizes);
BENCHMARK(BoardFirstPage)->Apply(AllSizes);
BENCHMARK(SignInLookupOfTheLastPlayer)->Apply(AllSizes);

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

long PeakKilobytesOf(const std::string& what, int64_t players) {
    const std::string path = PlayerFileOf(players);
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

// --- The summary: figures against their peers in the same run ---

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name, int64_t size) const {
        auto found = medians.find(name + "/" + std::to_string(size) + "/iterations:30/repeats:3");
        return found == medians.end() ? 0 : found->second;
    }
    std::map<std::string, double> medians;
};

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

void PrintSummary(const RecordingReporter& r) {
    std::printf("\nPlayer file, medians of 3 rounds of 30, the processor caches evicted before each (targets: board <= 2x plain read at 1M, "
                "time(1M)/time(100k) < 11, peak resident < 8 MB at 4M)\n");
    std::printf("%10s %12s %12s %12s %10s %14s %14s\n", "players", "plain ms", "board ms", "lookup ms",
                "board/read", "board peak kB", "lookup peak kB");
    for (int64_t size : kSizes) {
        const double plain = r.Median("PlainReadOfTheFile", size);
        const double board = r.Median("BoardFirstPage", size);
        std::printf("%10lld %12.2f %12.2f %12.2f %10.2f %14ld %14ld\n", static_cast<long long>(size), plain, board,
                    r.Median("SignInLookupOfTheLastPlayer", size), Ratio(board, plain),
                    PeakKilobytesOf("board", size), PeakKilobytesOf("lookup", size));
    }
    std::printf("time(1M)/time(100k): board %.2f, lookup %.2f, plain read %.2f\n",
                Ratio(r.Median("BoardFirstPage", 1'000'000), r.Median("BoardFirstPage", 100'000)),
                Ratio(r.Median("SignInLookupOfTheLastPlayer", 1'000'000),
                      r.Median("SignInLookupOfTheLastPlayer", 100'000)),
                Ratio(r.Median("PlainReadOfTheFile", 1'000'000), r.Median("PlainReadOfTheFile", 100'000)));
}

}  // namespace
}  // namespace gw

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--peak-of") == 0) {
        return gw::MeasureInThisProcess(argv[2], argv[3], std::atoll(argv[4]));
    }
    benchmark::Initialize(&argc, argv);
    gw::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    gw::PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
