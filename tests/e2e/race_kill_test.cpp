// A board that kills its door with SIGKILL when the caller drops: wherever the kill lands in a
// race, the record in user.lst holds the race, as lost until it has settled and as it came out
// from then on, and the log shows the race's start.

#include <signal.h>

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "ledger/player_file.h"
#include "support/scratch_folder.h"

namespace gw::testing {
namespace {

// Signs in a new player, makes the races "Pretty quick" (2 ticks a step, so a race takes
// a couple of seconds and no step comes within a tenth of one after another), and bets 10 on
// the first horse, Brown Sugar, to win.
const std::vector<Step> kToTheBet = {
    {"> to continue", "\r"},  // title screen
    {" New Player! ", "\r"},  // sign-in statistics
    {"uit to BBS", "A"},      // main menu: Adjust Race Speed
    {"eal slow", "P"},        // Pretty quick
    {"uit to BBS", "P"},      // Place your Bet
    {"aint it Black", "\r"},  // the first horse
    {"Amount:", "10\r"},      // the stake
    {"how  (", "\r"},         // Win
};

const char kMenu[] = "uit to BBS";
const char kResultPrompt[] = "> to continue";

// Where the kill lands, by what the caller has received.
enum class KillAt { BeforeBang, TrackDrawn, FirstPlace, ResultPrompt, AfterEnter };
// The record that must then be on disk.
enum class OnDisk { AsSignedIn, RaceAsLost, RaceAsItCameOut };

struct KillCase {
    const char* name;
    KillAt at;
    OnDisk expected;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kKillPoints[] = {
    {"BeforeBang", KillAt::BeforeBang, OnDisk::AsSignedIn},
    {"AfterTheTrackIsDrawn", KillAt::TrackDrawn, OnDisk::RaceAsLost},
    {"AfterFirstPlace", KillAt::FirstPlace, OnDisk::RaceAsLost},
    {"AtTheResultsPrompt", KillAt::ResultPrompt, OnDisk::RaceAsItCameOut},
    {"AfterItsEnter", KillAt::AfterEnter, OnDisk::RaceAsItCameOut},
};

struct Record {
    int32_t cash;
    int16_t wins;
    int16_t losses;
    int16_t racesLeft;
    bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
    *os << "cash " << r.cash << ", wins " << r.wins << ", losses " << r.losses << ", left " << r.racesLeft;
}

Record Stored(const std::string& file) {
    EXPECT_EQ(file.size(), 51u) << "one whole record";
    const PlayerRecord r = DecodePlayerRecord(file);
    return {r.cash, r.wins, r.losses, r.racesLeft};
}

// The odds of the first horse as the horse menu showed them.
int FirstHorsesOdds(const std::string& received) {
    std::smatch match;
    return std::regex_search(received, match, std::regex("Brown Sugar ([1-6]):1")) ? std::stoi(match[1]) : 0;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Record Expected(OnDisk expected, const std::string& received, const std::string& race) {
    switch (expected) {
    case OnDisk::AsSignedIn: return {100, 0, 0, 5};
    case OnDisk::RaceAsLost: break;
    case OnDisk::RaceAsItCameOut:
        if (Has(race, "You won!!!")) return {100 + 10 * FirstHorsesOdds(received), 1, 0, 4};
        break;
    }
    return {90, 0, 1, 4};
}

// Runs one call to the kill point, then checks the files; false when the third place came in
// the same burst as the first, so that the kill could not land between them: call again.
bool KillOneCall(const KillCase& c, bool lastTry) {
    ScratchFolder folder;
    MakeDoorFolder(folder);
    folder.Write("DOOR.SYS", DoorSys("Ada Lovelace"));
    ProgramCall call({{"DOOR.SYS"}, folder.Path(), LineKind::Socket, {}});
    if (!PlaySteps(call, kToTheBet) || !PlaySteps(call, {{kMenu, ""}})) return true;
    size_t raceFrom = call.Received().size();
    if (c.at != KillAt::BeforeBang) {
        call.Type("B");
        const char* waitFor = c.at == KillAt::TrackDrawn ? "@" : c.at == KillAt::FirstPlace ? "1st" : kResultPrompt;
        if (!PlaySteps(call, {{waitFor, c.at == KillAt::AfterEnter ? "\r" : ""}})) return true;
        if (c.at == KillAt::AfterEnter && !PlaySteps(call, {{kMenu, ""}})) return true;
    }
    kill(call.Pid(), SIGKILL);
    EXPECT_EQ(call.Ended(5.0), -SIGKILL);
    const std::string& received = call.ReceiveAll(0.3);  // with what was on its way when the door died
    const std::string race = received.substr(raceFrom);
    if (c.expected == OnDisk::RaceAsLost && Has(race, "3rd")) {
        if (!lastTry) return false;
        ADD_FAILURE() << "the third place came with the first in every call";
    }
    if (c.expected == OnDisk::RaceAsItCameOut) {
        EXPECT_TRUE(Has(race, "You won!!!") || Has(race, "Sorry... You lose.")) << "the result was shown";
    }
    EXPECT_EQ(Stored(ReadWholeFile(folder.Path() + "/user.lst")), Expected(c.expected, received, race));
    const std::string log = ReadWholeFile(folder.Path() + "/gallopwinds.log");
    EXPECT_EQ(Has(log, "event=race-start horse=1 stake=10 bet=win"), c.at != KillAt::BeforeBang) << log;
    EXPECT_FALSE(Has(log, "event=end")) << "killed: no ending of its own";
    return true;
}

class RaceKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(RaceKilled, RecordOnDiskIsTheRaceAsLostUntilItSettlesThenAsItCameOut) {
    constexpr int kTries = 4;
    for (int tries = 1; !KillOneCall(GetParam(), tries == kTries) && !HasFailure(); ++tries) {
    }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, RaceKilled, ::testing::ValuesIn(kKillPoints),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace gw::testing
