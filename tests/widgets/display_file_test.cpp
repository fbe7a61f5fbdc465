/*
 * Shows pictures from a scratch folder through a door whose platform records what is sent. The
 * viewer picks a file by the caller's graphics mode and sends it in pieces of twelve bytes,
 * looking at the keyboard along the way. Most of the tests turn on what happens between two
 * pieces: keys dropped, a repaint, the sysop's shell, the time running out. The files are written
 * first, then the door is prepared, then the picture is shown, and the sent bytes and the local
 * screen are compared.
 */
#include "widgets/display_file.h"

#include <filesystem>
#include <fstream>

#include "door/input.h"
#include "door/watchdog.h"
#include "widget_fixture.h"

namespace gw::testing {
namespace {

namespace fs = std::filesystem;

const std::string kNotFound = "\r\n\r\nData file not found.\r\n";

class DisplayFileTest : public WidgetTest {
protected:
    // Named after the running test, so that tests do not meet in one folder. SetUp clears it
    // first, in case an earlier run ended before its TearDown.
    fs::path folder;

    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("widgets_display_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void Write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the door reads them. An existing file of that name is replaced.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // The path has no extension; the viewer adds .ANS or .ASC itself.
    std::string Base() const { return (folder / "pony2").string(); }
    void PrepareViewer(int graphicsMode) {
        Prepare(graphicsMode);
        door.settings.texts.fileNotFoundText = kNotFound;
        door.settings.numbers.notFoundPauseTicks = 72;
        door.viewerKeyCheck = true;
        // Comes last, so that the record starts empty and holds what the viewer sends, without
        // anything sent while the door was made ready.
        ForgetSent();
    }
};

struct ChoiceCase {
    const char* name;
    std::vector<std::string> files;  // each holds its own name as its picture
    int graphicsMode;
    std::string shown;
};

TEST_F(DisplayFileTest, PicksTheVersionForTheCallersGraphics) {
    // The fallback goes one way: an ANSI or AVATAR caller gets the .ASC picture when there is no
    // .ANS, but an ASCII caller gets the notice rather than a picture full of escape sequences.
    const ChoiceCase cases[] = {
        {"ansi caller, both present", {"pony2.ANS", "pony2.ASC"}, 1, "pony2.ANS"},
        {"avatar caller, both present", {"pony2.ANS", "pony2.ASC"}, 2, "pony2.ANS"},
        {"ascii caller, both present", {"pony2.ANS", "pony2.ASC"}, 0, "pony2.ASC"},
        {"negative mode is ascii", {"pony2.ANS", "pony2.ASC"}, -1, "pony2.ASC"},
        {"ansi caller, only the plain one", {"pony2.ASC"}, 1, "pony2.ASC"},
        {"ascii caller, only the ansi one", {"pony2.ANS"}, 0, kNotFound + "\r\n"},
        {"neither present", {}, 1, kNotFound + "\r\n"},
        {"name on disk in another case", {"PONY2.ans"}, 1, "PONY2.ans"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, or a picture from the case before would still be found and hide
        // the fallback.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const std::string& name : c.files) Write(name, name);
        PrepareViewer(c.graphicsMode);
        ShowDisplayFile(door, Base());
        EXPECT_EQ(platform.sent, c.shown) << c.name;
    }
}

// The .ANS picture is there but does not serve a caller in mode 0, so the log names the .ASC file
// that was looked for. The 72 ticks are the pause set in PrepareViewer.
TEST_F(DisplayFileTest, MissingFileNoticeIsFollowedByItsPauseAndALogLine) {
    Write("pony2.ANS", "ansi picture");
    PrepareViewer(0);
    ShowDisplayFile(door, Base());
    EXPECT_EQ(platform.ticksWaited, 72);
    ASSERT_EQ(platform.logLines.size(), 1u);
    EXPECT_NE(platform.logLines[0].find("event=display-file-missing file="), std::string::npos) << platform.logLines[0];
    EXPECT_NE(platform.logLines[0].find("pony2.ASC"), std::string::npos) << platform.logLines[0];
}

TEST_F(DisplayFileTest, GoesOutInTwelveByteChunksWithNothingPadded) {
    // 13 bytes go out as 12 and 1, not as two full pieces. An empty file counts as present:
    // nothing is sent, not even the notice.
    const struct {
        size_t size;
        std::vector<size_t> chunks;
    } cases[] = {
        {0, {}}, {1, {1}}, {12, {12}}, {13, {12, 1}}, {24, {12, 12}}, {25, {12, 12, 1}},
    };
    for (const auto& c : cases) {
        std::string bytes;
        for (size_t i = 0; i < c.size; ++i) bytes += static_cast<char>('a' + i % 26);
        Write("pony2.ANS", bytes);
        PrepareViewer(1);
        ShowDisplayFile(door, Base());
        std::vector<size_t> chunks;
        for (const std::string& send : platform.sends) chunks.push_back(send.size());
        EXPECT_EQ(chunks, c.chunks) << c.size << " bytes";
        EXPECT_EQ(platform.sent, bytes) << c.size << " bytes";
    }
}

// The local screen reads the picture behind the caller; where it ends must not depend on it.
TEST_F(DisplayFileTest, TheLocalScreenEndsAsIfThePictureWereShownInOnePiece) {
    // The cuts fall every twelve bytes without regard to the commands. In the first picture two
    // sequences of four bytes are followed by one of six, so the first cut leaves "1H" of the
    // cursor move for the next piece. The AVATAR picture is joined from short literals so that a
    // letter after a hex escape is not read as part of it.
    const struct {
        const char* what;
        int graphicsMode;
        std::string picture;
    } cases[] = {
        {"colours cut at every piece", 1,
         Csi("0m") + Csi("2J") + Csi("1;1H") + Csi("0;1;31;40m") + "\xDF" + Csi("0;1;32;44m") + "\xDB\xDB" +
             Csi("10;20H") + Csi("0;33m") + "pony" + Csi("5C") + "\r\nnext row" + Csi("s") + Csi("1;1H") + Csi("u") + "!"},
        {"avatar commands cut", 2,
         std::string("\x16\x01\x1E") + "AB" + "\x16\x08\x05\x0A" + "\x19" + "*" + "\x07" + "\x16\x01\x4F" + "CD" +
             "\x16\x19\x03" + "xy" + "\x02" + "\x16\x0C\x1F\x02\x03" + "end"},
        {"a picture longer than what is held back", 1, std::string(5000, '\xB0') + Csi("1;31m") + "tail"},
    };
    for (const auto& c : cases) {
        Write("pony2.ANS", c.picture);
        PrepareViewer(c.graphicsMode);
        ShowDisplayFile(door, Base());
        // A second door with its own platform prints the same picture in one call, and its screen
        // is the measure for the first.
        RecordingPlatform wholePlatform;
        Door whole{wholePlatform};
        PrepareDoor(whole, wholePlatform, c.graphicsMode);
        PrintText(whole, c.picture);
        EXPECT_EQ(platform.sent, c.picture) << c.what;
        EXPECT_TRUE(door.video.Memory() == whole.video.Memory()) << c.what;
        EXPECT_EQ(door.screen.CursorRow(), whole.screen.CursorRow()) << c.what;
        EXPECT_EQ(door.screen.CursorColumn(), whole.screen.CursorColumn()) << c.what;
        EXPECT_EQ(door.screen.Attribute(), whole.screen.Attribute()) << c.what;
        EXPECT_EQ(door.video.CursorRow(), whole.video.CursorRow()) << c.what;
        EXPECT_EQ(door.video.CursorColumn(), whole.video.CursorColumn()) << c.what;
        // Nothing may stay held back once the picture has ended, or later output would reach the
        // local screen behind it.
        EXPECT_TRUE(door.sentAhead.empty()) << c.what;
    }
}

// A repaint key typed over the picture repaints what the caller has been sent so far.
TEST_F(DisplayFileTest, ARepaintKeyOverThePictureRepaintsThePiecesSentSoFar) {
    Write("pony2.ANS", "ABCDEFGHIJKLMNOPQRSTUVWX");
    PrepareViewer(1);
    // Queued before the picture starts, so the check at the first piece finds it. The 24 letters
    // make two pieces, and the repaint comes between them.
    platform.QueueReceived("\x12");
    ShowDisplayFile(door, Base());
    ASSERT_EQ(platform.sent.substr(0, 12), "ABCDEFGHIJKL");
    // The repaint is what lies between the first twelve bytes and the last twelve, hence 24 off
    // the total. An M in it would mean that the second piece was painted before it was sent.
    const std::string repaint = platform.sent.substr(12, platform.sent.size() - 24);
    EXPECT_NE(repaint.find("ABCDEFGHIJKL"), std::string::npos) << repaint;
    EXPECT_EQ(repaint.find('M'), std::string::npos) << repaint;
    EXPECT_EQ(platform.sent.substr(platform.sent.size() - 12), "MNOPQRSTUVWX");
}

// The sysop's shell taken over the picture gives the caller back the screen as sent so far.
TEST_F(DisplayFileTest, TheSysopsShellOverThePictureGivesBackThePiecesSentSoFar) {
    Write("pony2.ANS", "ABCDEFGHIJKLMNOPQRSTUVWX");
    PrepareViewer(1);
    door.settings.texts.shellReturnText = "back from the shell";
    platform.QueueAltKey(36);  // Alt-J
    ShowDisplayFile(door, Base());
    const size_t back = platform.sent.find("back from the shell");
    ASSERT_NE(back, std::string::npos) << platform.sent;
    // Runs from the return text up to the last twelve bytes, which are the second piece.
    const std::string givenBack = platform.sent.substr(back, platform.sent.size() - back - 12);
    EXPECT_NE(givenBack.find("ABCDEFGHIJKL"), std::string::npos) << givenBack;
    EXPECT_EQ(givenBack.find('M'), std::string::npos) << givenBack;
}

// Two minutes pass with every send.
class SlowLinePlatform : public RecordingPlatform {
public:
    int SendText(const std::string& bytes) override {
        // The clock moves before the bytes are recorded. 120 * 18 is 2160 ticks, at about 18 ticks
        // a second.
        SetTicks(ReadTickCount() + 120 * 18);
        return RecordingPlatform::SendText(bytes);
    }
};

// The time running out over the picture is shown locally after the piece sent before it.
TEST_F(DisplayFileTest, TheTimeRunningOutOverThePictureComesAfterItsFirstPiece) {
    Write("pony2.ANS", "ABCDEFGHIJKLMNOPQRSTUVWX");
    SlowLinePlatform slow;
    Door timed{slow};
    PrepareDoor(timed, slow, 1);
    timed.viewerKeyCheck = true;
    timed.settings.texts.timeUpText = "time up";
    timed.settings.numbers.timeWarningSeconds = 0;
    // With a limit of 60 seconds counted from now, the first send takes the clock 120 seconds on
    // and past it, so the time is up before the second piece.
    timed.time.limitSeconds = 60;
    timed.time.startMark = CurrentUnits(timed);
    // Drops what was sent while the door was prepared, so that the first twelve bytes are the
    // picture's.
    slow.sent.clear();
    EXPECT_THROW(ShowDisplayFile(timed, Base()), ProgramEnded);
    // Twelve letters and the seven of "time up" make the 19 columns compared.
    EXPECT_EQ(timed.video.RowText(1).substr(0, 19), "ABCDEFGHIJKLtime up");
    EXPECT_EQ(slow.sent.substr(0, 12), "ABCDEFGHIJKL");
    EXPECT_EQ(slow.sent.find('M'), std::string::npos);
}

TEST_F(DisplayFileTest, KeysTypedMeanwhileAreDroppedOnePerChunk) {
    Write("pony2.ANS", std::string(13, '*'));
    PrepareViewer(1);
    // Thirteen bytes make two pieces and so two checks, which take x and y and leave z for the
    // next reader.
    platform.QueueReceived("xyz");
    ShowDisplayFile(door, Base());
    EXPECT_EQ(platform.sent, std::string(13, '*'));
    EXPECT_EQ(PollKey(door), "z");
    EXPECT_EQ(KeyWaiting(door), 0);
}

// Half of a key dropped would leave its last letter for the next menu as a hot key.
TEST_F(DisplayFileTest, ACursorKeyTypedMeanwhileIsDroppedWhole) {
    Write("pony2.ANS", std::string(13, '*'));
    PrepareViewer(1);
    // There are two checks for three bytes, so dropping them singly would leave the B behind.
    platform.QueueReceived("\x1BOB");
    ShowDisplayFile(door, Base());
    EXPECT_EQ(KeyWaiting(door), 0) << "the first chunk's check took all three bytes";
}

TEST_F(DisplayFileTest, KeysStayWhenTheViewerKeyCheckIsOff) {
    Write("pony2.ANS", std::string(13, '*'));
    PrepareViewer(1);
    door.viewerKeyCheck = false;
    platform.QueueReceived("xy");
    ShowDisplayFile(door, Base());
    EXPECT_EQ(PollKey(door), "x");
}

TEST_F(DisplayFileTest, FolderNamedLikeThePictureIsPassedOver) {
    // The name matches but it is not a regular file, so the search goes on to the plain picture.
    fs::create_directories(folder / "pony2.ANS");
    Write("pony2.ASC", "plain picture");
    PrepareViewer(1);
    ShowDisplayFile(door, Base());
    EXPECT_EQ(platform.sent, "plain picture");
}

TEST_F(DisplayFileTest, UnreadableFileStopsTheProgramNamingIt) {
    Write("pony2.ANS", "secret");
    fs::permissions(folder / "pony2.ANS", fs::perms::none);
    // Being able to open the file shows that the permissions did not hold. Resizing it to one byte
    // over 64 MiB makes it fail for its size instead.
    if (std::ifstream(folder / "pony2.ANS").good()) {
        // Permissions do not bind here (root): a file too large to take in instead.
        fs::resize_file(folder / "pony2.ANS", (64u << 20) + 1);
    }
    PrepareViewer(1);
    // Caught by hand rather than with EXPECT_THROW, so that the exit code and the error line can
    // be looked at.
    try {
        ShowDisplayFile(door, Base());
        ADD_FAILURE() << "the program went on";
    } catch (const ProgramEnded& end) {
        EXPECT_NE(end.exitCode, 0);
        EXPECT_NE(end.errorLine.find("pony2.ANS"), std::string::npos) << end.errorLine;
    }
    // The caller gets nothing, not even the notice for a missing file, since the file is there and
    // the failure is the sysop's to see.
    EXPECT_EQ(platform.sent, "");
}

}  // namespace
}  // namespace gw::testing
