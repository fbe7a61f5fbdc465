// The player file at board sizes: the high-score board up to its first page,
// and the sign-in lookup of the player stored last.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "door/door.h"
#include "ledger/board_config.h"
#include "ledger/high_scores.h"
#include "ledger/player_file.h"
#include "platform/double/test_platform.h"
#include "support/door_fixture.h"

namespace gw {
namespace {

std::string PlayerName(int64_t index) { return "Player Number " + std::to_string(index); }

// The run's player files, removed when the run ends (the largest is 51 MB).
struct BenchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "gw-ledger-bench";
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// One user.lst per size, written once for the whole run.
const std::string& PlayerFileOf(int64_t players) {
    static const BenchFolder folder;
    static std::map<int64_t, std::string> files;
    auto found = files.find(players);
    if (found != files.end()) return found->second;
    const std::string path = (folder.path / ("user-" + std::to_string(players) + ".lst")).string();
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
    return files.emplace(players, path).first->second;
}

// Yes to the board, No to "More ", Enter at the exit prompt.
void HighScoreBoardFirstPage(benchmark::State& state) {
    const std::string& path = PlayerFileOf(state.range(0));
    BoardConfig config;
    config.bbsName = "Gallop BBS";
    for (auto _ : state) {
        TestPlatform platform;
        Door door(platform);
        testing::PrepareDoor(door, platform, 1);
        PlayerLedger ledger;
        ledger.path = path;
        platform.QueueReceived("\r\r\r");
        ShowHighScores(door, ledger, config);
        benchmark::DoNotOptimize(platform.sent.size());
    }
    state.counters["players"] = static_cast<double>(state.range(0));
}
BENCHMARK(HighScoreBoardFirstPage)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The worst case of a returning player: the last record of the file.
void SignInLookupOfTheLastPlayer(benchmark::State& state) {
    const std::string& path = PlayerFileOf(state.range(0));
    const std::string name = PlayerName(state.range(0));
    TestPlatform platform;
    for (auto _ : state) {
        PlayerLedger ledger;
        ledger.path = path;
        const PlayerLookup lookup = FindOrAddPlayer(platform, ledger, name, 5, "12-23-2026");
        if (lookup != PlayerLookup::Returning) state.SkipWithError("the last player was not found");
        benchmark::DoNotOptimize(ledger.current.cash);
    }
}
BENCHMARK(SignInLookupOfTheLastPlayer)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gw

BENCHMARK_MAIN();
