// Many copies of the door signing new callers in at once on one large user.lst: the
// search for a caller takes no lock, so none may be turned away, none added twice, and
// no record torn or moved.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "ledger/player_file.h"

namespace {

using gw::testing::LineKind;
using gw::testing::ProgramCall;
using gw::testing::ProgramSetup;
using gw::testing::ReadWholeFile;
using gw::testing::ScratchFolder;

constexpr int kStoredPlayers = 100'000;
constexpr int kCopies = 32;

std::string StoredName(int i) { return "Stored Player " + std::to_string(i); }
std::string NewName(int i) { return "Newcomer " + std::to_string(i); }

std::string StoredPlayers() {
    std::string bytes;
    bytes.reserve(size_t{kStoredPlayers} * gw::kPlayerRecordBytes);
    for (int i = 1; i <= kStoredPlayers; ++i) {
        gw::PlayerRecord record;
        record.name = StoredName(i);
        record.lastPlayDate = "12-23-2026";
        record.racesLeft = 5;
        record.cash = 1000 + i;
        record.recordNumber = i;
        bytes += gw::EncodePlayerRecord(record);
    }
    return bytes;
}

// What the caller waits to see, then types: the title, the statistics, Quit, No to the
// board, the exit prompt.
const std::pair<const char*, const char*> kSignInAndOut[] = {
    {"> to continue", "\r"}, {" New Player! ", "\r"}, {"uit to BBS", "Q"}, {"View High Scores?", "6\r"},
    {"> to exit to ", "\r"},
};

TEST(ManyCallers, ThirtyTwoNewCallersAtOnceAllGetInEachAddedOnceAndEveryRecordWhole) {
    ScratchFolder folder;
    gw::testing::MakeDoorFolder(folder);
    const std::string stored = StoredPlayers();
    folder.Write("user.lst", stored);

    std::vector<std::unique_ptr<ProgramCall>> calls;
    for (int i = 1; i <= kCopies; ++i) {
        calls.push_back(std::make_unique<ProgramCall>(
            ProgramSetup{{"--name", NewName(i)}, folder.Path(), LineKind::Socket, {}}));
    }
    // Every copy is started before any is answered, so their sign-ins overlap.
    for (const auto& [text, keys] : kSignInAndOut) {
        for (int i = 0; i < kCopies; ++i) {
            ProgramCall& call = *calls[static_cast<size_t>(i)];
            ASSERT_TRUE(call.ReceiveUntil(text, 60.0))
                << NewName(i + 1) << " never saw " << text << ": " << call.StandardError();
            call.Type(keys);
        }
    }
    for (int i = 0; i < kCopies; ++i) {
        EXPECT_EQ(calls[static_cast<size_t>(i)]->Ended(30.0), 0) << NewName(i + 1);
    }

    const std::string file = ReadWholeFile(folder.Path() + "/user.lst");
    ASSERT_EQ(file.size(), size_t{kStoredPlayers + kCopies} * gw::kPlayerRecordBytes);
    EXPECT_EQ(file.compare(0, stored.size(), stored), 0) << "the stored players are left as they were";
    std::map<std::string, int> added;
    for (int position = kStoredPlayers + 1; position <= kStoredPlayers + kCopies; ++position) {
        const gw::PlayerRecord record = gw::DecodePlayerRecord(
            std::string_view(file).substr(size_t(position - 1) * gw::kPlayerRecordBytes, gw::kPlayerRecordBytes));
        const std::string name(gw::TrimBlanks(record.name));
        ++added[name];
        EXPECT_EQ(record.recordNumber, position) << name;
        EXPECT_EQ(record.cash, 100) << name;
        EXPECT_EQ(record.racesLeft, 5) << name;
        EXPECT_EQ(record.wins + record.losses, 0) << name;
    }
    for (int i = 1; i <= kCopies; ++i) EXPECT_EQ(added[NewName(i)], 1) << NewName(i);
}

}  // namespace
