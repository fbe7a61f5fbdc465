// The files the built program writes in its folder: never through a link a player planted,
// shared by every player of a group folder, and a log whose lines stay whole whatever a
// drop file holds.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "support/scratch_folder.h"

namespace gw::testing {
namespace {

namespace fs = std::filesystem;

const char kOtherBytes[] = "another player's file\n";

// A link where the door writes user.lst or its log: the link's target is never written,
// and a dangling link's target is never made. The player file is the stop; the log is
// said once and the call plays on without it.
TEST(DoorFiles, ALinkInPlaceOfThePlayerFileOrTheLogIsRefusedAndItsTargetLeftAlone) {
    struct Case {
        const char* file;
        bool dangling;
    };
    const Case cases[] = {{"user.lst", false}, {"user.lst", true}, {"gallopwinds.log", false}, {"gallopwinds.log", true}};
    for (const Case& c : cases) {
        const bool playerFile = std::string(c.file) == "user.lst";
        SCOPED_TRACE(std::string(c.file) + (c.dangling ? " a dangling link" : " a link to another file"));
        ScratchFolder folder;
        MakeDoorFolder(folder);
        folder.Write("DOOR.SYS", DoorSys("Ada Lovelace"));
        const std::string other = folder.Path() + "/other";
        if (!c.dangling) folder.Write("other", kOtherBytes);
        fs::create_symlink(other, folder.Path() + "/" + c.file);

        ProgramCall call({{"DOOR.SYS"}, folder.Path(), LineKind::Socket, {}});
        if (playerFile) {
            ASSERT_TRUE(call.ReceiveUntil(QuitAtOnce().front().waitFor));
            call.Type(QuitAtOnce().front().keys);
        } else {
            PlaySteps(call, QuitAtOnce());
        }
        EXPECT_EQ(call.Ended(), playerFile ? 1 : 0);
        EXPECT_EQ(call.StandardError(),
                  playerFile ? "user.lst is a symbolic link: link the door's folder, not the file\n"
                             : "gallopwinds: the log gallopwinds.log is a symbolic link; the call goes on without it\n");
        if (c.dangling) EXPECT_FALSE(fs::exists(other)) << "the dangling link's target was made";
        else EXPECT_EQ(ReadWholeFile(other), kOtherBytes);
        EXPECT_TRUE(fs::is_symlink(folder.Path() + "/" + c.file));
    }
}

// --init copies into a folder that may hold what a player planted: a dangling link is
// never followed to make its target; a link to a file is taken as the sysop's own file.
TEST(DoorFiles, InitWritesNoCopyThroughALinkAndKeepsALinkedFile) {
    ScratchFolder folder;
    const std::string door = folder.Path() + "/door";
    fs::create_directory(door);
    fs::create_symlink(folder.Path() + "/nowhere", door + "/board.cfg");
    fs::create_symlink(folder.Write("shared/pony2.ANS", kOtherBytes), door + "/pony2.ANS");
    ProgramCall init({{"--init", door}, folder.Path(), LineKind::None, {}});
    EXPECT_EQ(init.Ended(), 1);
    EXPECT_TRUE(std::regex_match(init.StandardError(),
                                 std::regex("gallopwinds: cannot copy \\S+/board.cfg to " + door + "/board.cfg: " + door +
                                            "/board.cfg is a symbolic link\n")))
        << init.StandardError();
    EXPECT_FALSE(fs::exists(folder.Path() + "/nowhere"));

    fs::remove(door + "/board.cfg");
    ProgramCall again({{"--init", door}, folder.Path(), LineKind::None, {}});
    EXPECT_EQ(again.Ended(), 0) << again.StandardError();
    EXPECT_EQ(ReadWholeFile(folder.Path() + "/shared/pony2.ANS"), kOtherBytes);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(door + "/board.cfg")));
}

// A board may hand over a name of any length; each value is cut, never the line.
TEST(DoorFiles, AThousandByteNameInTheDropFileLeavesEveryLogLineWholeWithItsEvent) {
    ScratchFolder folder;
    MakeDoorFolder(folder);
    folder.Write("DOOR.SYS", DoorSys("Robin " + std::string(1300, 'g')));
    ProgramCall call({{"DOOR.SYS", "2"}, folder.Path(), LineKind::Socket, {}});
    PlaySteps(call, QuitAtOnce());
    EXPECT_EQ(call.Ended(), 0);
    const std::regex kLine(R"(\S+ node=2 name="Robin Gg{249}" event=[a-z-]+( [a-z_]+=("[^"]*"|[^ "]+))*)");
    const std::vector<std::string> lines = SplitLines(ReadWholeFile(folder.Path() + "/gallopwinds.log"));
    ASSERT_GE(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, kLine)) << line;
    EXPECT_NE(lines.back().find(" event=end how=quit "), std::string::npos) << lines.back();
}

// Two players of one group in a set-group-ID folder, as the README's ssh recipe sets it up:
// whoever calls first makes user.lst and the log, and the other can still play.
TEST(DoorFiles, TwoPlayersOfOneGroupBothPlayInAGroupFolderWhicheverCallsFirst) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to play as two users";
    constexpr gid_t kPlayers = 64000;
    constexpr uid_t kAda = 64001;
    constexpr uid_t kRobin = 64002;
    struct Player {
        uid_t uid;
        const char* name;
    };
    const Player ada{kAda, "Ada"};
    const Player robin{kRobin, "Robin"};
    const std::vector<Player> orders[] = {{ada, robin}, {robin, ada}};
    for (const std::vector<Player>& order : orders) {
        SCOPED_TRACE(std::string(order[0].name) + " first");
        ScratchFolder folder;
        MakeDoorFolder(folder);
        // chgrp players DIR && chmod 2775 DIR, as the README says.
        ASSERT_EQ(chown(folder.Path().c_str(), 0, kPlayers), 0);
        ASSERT_EQ(chmod(folder.Path().c_str(), 02775), 0);
        for (const Player& player : order) {
            SCOPED_TRACE(player.name);
            // The door as that player's ssh login starts it.
            ProgramSetup setup{{"--name", player.name}, folder.Path(), LineKind::Socket, {}};
            setup.login = PlayerLogin{player.uid, kPlayers, 022};
            ProgramCall call(setup);
            EXPECT_TRUE(PlaySteps(call, QuitAtOnce()));
            EXPECT_EQ(call.Ended(), 0) << call.StandardError();
            EXPECT_EQ(call.StandardError(), "");
        }
        const std::string players = ReadWholeFile(folder.Path() + "/user.lst");
        EXPECT_NE(players.find("Ada"), std::string::npos);
        EXPECT_NE(players.find("Robin"), std::string::npos);
        for (const char* made : {"user.lst", "gallopwinds.log"}) {
            struct stat info {};
            ASSERT_EQ(stat((folder.Path() + "/" + made).c_str(), &info), 0) << made;
            EXPECT_EQ(info.st_mode & 07777, 0664u) << made;
            EXPECT_EQ(info.st_gid, kPlayers) << made;
        }
    }
}

}  // namespace
}  // namespace gw::testing
