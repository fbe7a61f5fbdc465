/*
 * Checks the 51-byte player record, and the sign-in and save that work on it, against real files
 * in a scratch folder. The sign-in tests write a player file as bytes, run SignInPlayer through
 * SignIn::Run, then compare the file, ledger.current and the rows of the screen. A sign-in that
 * goes on leaves ledger.current filled and the player's record held through ledger.file, and
 * SavePlayer works from that state. A second call by the same caller therefore gets in after the
 * first call's file has been closed. Record n starts at byte (n - 1) * 51, hence the offsets 51,
 * 102 and 153.
 */
#include "ledger/player_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "door/drop_file.h"
#include "ledger/ledger_fixture.h"

namespace gw {
namespace {

using testing::LedgerDoor;
using testing::Player;
using testing::PlayerFileBytes;
using testing::ReadBytes;
using testing::ReadPlayers;
using testing::WriteBytes;

TEST(PlayerRecordCodec, FieldsSitAtTheirOffsetsLittleEndianAndBlankPadded) {
    PlayerRecord record;
    record.name = "Bob";
    record.lastPlayDate = "01-02-2026";
    record.racesLeft = 3;
    record.wins = 258;
    record.losses = -1;
    record.cash = -2;
    record.recordNumber = 0x01020304;
    // The layout is 25 bytes of name, 12 of date, three 16-bit numbers and two 32-bit ones: 25 +
    // 12 + 6 + 8 = 51. Wins of 258 is 0x0102 and so is stored as 02 01. The length 14 has to be
    // given because the second byte is zero and would otherwise end the string there.
    const std::string expected = "Bob" + std::string(22, ' ') + "01-02-2026  " +
                                 std::string("\x03\x00\x02\x01\xFF\xFF\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 14);
    ASSERT_EQ(expected.size(), 51u);
    EXPECT_EQ(EncodePlayerRecord(record), expected);

    PlayerRecord back = DecodePlayerRecord(expected);
    EXPECT_EQ(back.name, "Bob" + std::string(22, ' '));  // shown whole, trailing blanks included
    EXPECT_EQ(back.lastPlayDate, "01-02-2026  ");
    EXPECT_EQ(back.racesLeft, 3);
    EXPECT_EQ(back.wins, 258);
    EXPECT_EQ(back.losses, -1);
    EXPECT_EQ(back.cash, -2);
    EXPECT_EQ(back.recordNumber, 0x01020304);
}

TEST(PlayerRecordCodec, LongNameIsCutToTwentyFiveAndExtremesRoundTrip) {
    // The numbers after the name are cash, wins, losses and races left, in that order. Each of the
    // first three sits at a limit of its type, so a field that is too narrow or loses its sign
    // shows up on the way back.
    PlayerRecord record = Player("Maximilian Alexander Fitzgerald", INT32_MIN, INT16_MAX, INT16_MIN, -1);
    record.recordNumber = INT32_MAX;
    const std::string bytes = EncodePlayerRecord(record);
    ASSERT_EQ(bytes.size(), 51u);
    EXPECT_EQ(bytes.substr(0, 25), "Maximilian Alexander Fitz");
    PlayerRecord back = DecodePlayerRecord(bytes);
    EXPECT_EQ(back.cash, INT32_MIN);
    EXPECT_EQ(back.wins, INT16_MAX);
    EXPECT_EQ(back.losses, INT16_MIN);
    EXPECT_EQ(back.racesLeft, -1);
    EXPECT_EQ(back.recordNumber, INT32_MAX);
}

TEST(PlayerRecordCodec, ShortBufferDecodesWithoutReadingPastItsEnd) {
    // Three bytes end inside the name field. The rest of the record decodes as zero bytes, so the
    // name is filled up with NULs here and not with the blanks that encoding would write.
    PlayerRecord back = DecodePlayerRecord(std::string("Ann"));
    EXPECT_EQ(back.name, std::string("Ann") + std::string(22, '\0'));
    EXPECT_EQ(back.cash, 0);
}

TEST(PlayerMatchKey, TrimsAndKeepsOnlyWhatARecordCanHold) {
    EXPECT_EQ(PlayerMatchKey("John Smith"), "John Smith");
    EXPECT_EQ(PlayerMatchKey("  John Smith "), "John Smith");
    EXPECT_EQ(PlayerMatchKey("Maximilian Alexander Fitzgerald"), "Maximilian Alexander Fitz");
    // The first 25 bytes end in one blank after "Fit", so trailing blanks have to go after the cut
    // as well. Otherwise the key would keep a blank that the trimmed stored name lacks, and this
    // caller would be added anew on a later call.
    EXPECT_EQ(PlayerMatchKey("Maximilian Alexander Fit  zz"), "Maximilian Alexander Fit");
}

// --- Sign-in ---

struct SignIn : LedgerDoor {
    // Signs in with Enter waiting for the stats screen; true when the call went on.
    bool Run() {
        // The key has to be queued before the call, because the sign-in waits for Enter and
        // nothing else supplies one here.
        platform.QueueReceived("\r");
        try {
            SignInPlayer(door, ledger, config);
            return true;
        } catch (const ProgramEnded& end) {
            // Kept so that a test can look at the exit code and the error line after a false
            // result.
            ended = end;
            return false;
        }
    }
    // The exit code starts at -1, so a test that expects 0 can't pass unless an end was really
    // caught.
    ProgramEnded ended{-1, {}};
};

TEST(SignInPlayer, FirstCallerOnAMissingFileBecomesRecordOne) {
    SignIn s;
    ASSERT_TRUE(s.Run());
    // The size is asserted first because the next line takes element 0 of the list without a
    // check.
    ASSERT_EQ(ReadBytes(s.ledger.path).size(), 51u);
    PlayerRecord stored = ReadPlayers(s.ledger.path)[0];
    EXPECT_EQ(stored.name, FixedField("John Smith", 25));
    // The date has ten characters in a field of twelve, so it comes back with two trailing blanks.
    EXPECT_EQ(stored.lastPlayDate, "12-23-2026  ");
    EXPECT_EQ(stored.racesLeft, 5);
    EXPECT_EQ(stored.wins, 0);
    EXPECT_EQ(stored.losses, 0);
    EXPECT_EQ(stored.cash, 100);
    EXPECT_EQ(stored.recordNumber, 1);
    EXPECT_EQ(s.ledger.current.recordNumber, 1);
    EXPECT_NE(s.Row(4).find(" New Player! "), std::string::npos) << s.Row(4);
}

TEST(SignInPlayer, NewCallerIsWrittenAtTheNextWholePositionLeavingTheRestAlone) {
    const std::string two = PlayerFileBytes({Player("Ann", 5), Player("Bea", 6)});
    struct Case {
        const char* what;
        std::string before;
        size_t kept;  // bytes of whole records before the new one
        int32_t number;
    };
    // The new record goes to the first whole position: 153 bytes are three records, so it becomes
    // number 4. The torn file has 102 + 30 = 132 bytes, which still hold two whole records, so the
    // new one starts at byte 102 as number 3. Its 30 spare bytes cover the full name and five
    // bytes of the date, enough for a search that ignored the record's length to find the caller
    // there.
    const Case cases[] = {
        {"empty file", "", 0, 1},
        {"three records", PlayerFileBytes({Player("Ann", 5), Player("Bea", 6), Player("Cal", 7)}), 153, 4},
        // The torn tail holds the caller's own name: it is no record and is overwritten.
        {"torn last record", two + EncodePlayerRecord(Player("John Smith", 999)).substr(0, 30), 102, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignIn s;
        WriteBytes(s.ledger.path, c.before);
        ASSERT_TRUE(s.Run());
        const std::string after = ReadBytes(s.ledger.path);
        // In the torn case the 51 new bytes cover the 30 old ones completely, so the file ends
        // exactly after the new record.
        ASSERT_EQ(after.size(), c.kept + 51);
        EXPECT_EQ(after.substr(0, c.kept), c.before.substr(0, c.kept));
        PlayerRecord added = DecodePlayerRecord(after.substr(c.kept));
        EXPECT_EQ(added.recordNumber, c.number);
        EXPECT_EQ(added.name, FixedField("John Smith", 25));
        EXPECT_EQ(added.cash, 100);
        EXPECT_EQ(s.ledger.current.recordNumber, c.number);
        EXPECT_NE(s.Row(4).find(" New Player! "), std::string::npos) << s.Row(4);
    }
}

TEST(SignInPlayer, ReturningPlayerIsFoundAndNothingIsWritten) {
    SignIn s;
    // The stored name has blanks at both ends, so this also shows that matching goes by the
    // trimmed name. The unchanged bytes show that a match doesn't rewrite the field in trimmed
    // form.
    const std::string before =
        PlayerFileBytes({Player("Ann", 5), Player("  John Smith  ", 250, 7, 3, 2), Player("Cal", 7)});
    WriteBytes(s.ledger.path, before);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(ReadBytes(s.ledger.path), before);
    EXPECT_EQ(s.ledger.current.recordNumber, 2);
    EXPECT_EQ(s.ledger.current.cash, 250);
    EXPECT_EQ(s.ledger.current.racesLeft, 2);  // same day: no reset
    EXPECT_NE(s.Row(4).find(" Welcome Back! "), std::string::npos) << s.Row(4);
}

TEST(SignInPlayer, OfTwoRecordsWithTheSameNameTheFirstIsUsed) {
    SignIn s;
    // The two namesakes differ in cash, which tells which of them was loaded: 300 is the earlier
    // one.
    WriteBytes(s.ledger.path, PlayerFileBytes({Player("Ann", 5), Player("John Smith", 300), Player("John Smith", 900)}));
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.ledger.current.recordNumber, 2);
    EXPECT_EQ(s.ledger.current.cash, 300);
}

TEST(SignInPlayer, ComparisonIsCaseSensitiveSoOnlyTheNormalisedNameMatches) {
    SignIn s;
    WriteBytes(s.ledger.path, PlayerFileBytes({Player("JOHN SMITH", 300)}));
    ASSERT_TRUE(s.Run());
    // Number 2 means that the upper-case record was passed over and the caller was appended as a
    // new player.
    EXPECT_EQ(s.ledger.current.recordNumber, 2);
}

TEST(SignInPlayer, CapitalisedNameFromTheDropFileMatchesTheStoredProperCasedName) {
    SignIn s;
    WriteBytes(s.ledger.path, PlayerFileBytes({Player("Ann", 5), Player("John O'Brien-Smith", 300)}));
    std::string doorSys;
    for (int line = 1; line <= 20; ++line) {
        doorSys += line == 1 ? "COM1:" : line == 10 ? "JOHN O'BRIEN-SMITH" : line == 20 ? "GR" : "0";
        doorSys += "\r\n";
    }
    const std::string dropPath = FileIn(s.folder, "DOOR.SYS");
    WriteBytes(dropPath, doorSys);
    s.door.settings.texts.callerName = ReadDropFile(s.platform, dropPath).userName;
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.ledger.current.recordNumber, 2);
    EXPECT_EQ(s.ledger.current.cash, 300);
}

TEST(SignInPlayer, SameDayWithNoRacesLeftIsToldAndSentBackWithNothingWritten) {
    SignIn s;
    // The stored date equals the day of the call, so the zero is today's count and is not renewed.
    const std::string before = PlayerFileBytes({Player("John Smith", 80, 1, 4, 0, "12-23-2026")});
    WriteBytes(s.ledger.path, before);
    ASSERT_FALSE(s.Run());
    EXPECT_EQ(s.ended.exitCode, 0);
    // Running out of races is an ordinary end of the call: exit code 0 and no error line, unlike
    // the file failures further down.
    EXPECT_TRUE(s.ended.errorLine.empty());
    EXPECT_NE(s.Row(4).find(" Welcome Back! "), std::string::npos);
    EXPECT_NE(s.Row(18).find("You have used your 5 races for today. Please play again tommorow!"),
              std::string::npos)
        << s.Row(18);
    EXPECT_NE(s.Row(21).find("Press <ENTER> to exit to Gallop BBS"), std::string::npos) << s.Row(21);
    EXPECT_TRUE(s.RowBlank(10));  // no statistics box
    EXPECT_EQ(ReadBytes(s.ledger.path), before);
}

TEST(SignInPlayer, ThePlayerOnAnotherLineIsRefusedThereAndTheFirstCallKeepsItsRecord) {
    for (const bool newPlayer : {true, false}) {
        SCOPED_TRACE(newPlayer ? "new player" : "returning player");
        SignIn first;
        // The caller's record comes last in both rounds, as number 1 of an empty file or as number
        // 2 after Ann. That is why back() finds it below.
        const std::string before = newPlayer ? "" : PlayerFileBytes({Player("Ann", 5), Player("John Smith", 250)});
        WriteBytes(first.ledger.path, before);
        ASSERT_TRUE(first.Run());
        const std::string afterFirst = ReadBytes(first.ledger.path);

        SignIn second;
        // The path is all the two calls share. Each has its own ledger and so its own open file,
        // as two copies of the door would.
        second.ledger.path = first.ledger.path;
        ASSERT_FALSE(second.Run());
        EXPECT_EQ(second.ended.exitCode, 0);
        EXPECT_TRUE(second.ended.errorLine.empty());
        EXPECT_EQ(second.door.ending, CallEnding::OnAnotherLine);
        EXPECT_NE(second.Row(18).find("You are already playing on another line. Please play again later!"),
                  std::string::npos)
            << second.Row(18);
        EXPECT_NE(second.Row(21).find("Press <ENTER> to exit to Gallop BBS"), std::string::npos) << second.Row(21);
        EXPECT_TRUE(second.RowBlank(10)) << "no statistics box";
        // For a new player this also shows that the refused call did not append a second record.
        EXPECT_EQ(ReadBytes(first.ledger.path), afterFirst) << "nothing written";

        first.ledger.current.cash = 777;  // the first call plays on and saves as usual
        SavePlayer(first.door, first.ledger);
        EXPECT_EQ(ReadPlayers(first.ledger.path).back().cash, 777);

        // Closing the file is what gives up the hold on the record; the save just before it did
        // not.
        first.ledger.file.Close();  // the first call ends: the player may sign in again
        SignIn third;
        third.ledger.path = first.ledger.path;
        EXPECT_TRUE(third.Run());
        // Loading 777 shows that the refused call in between did no harm to the saved record.
        EXPECT_EQ(third.ledger.current.cash, 777);
    }
}

TEST(SignInPlayer, TheSignInIsLoggedAndStartsTheCallsCash) {
    struct Case {
        std::vector<PlayerRecord> players;
        const char* line;
        int32_t cash;
    };
    // The third player has no races left but a date of the day before, so the line reports the
    // renewed allowance of 5 while the cash stays at 60. The second has the day's own date and
    // keeps his 1 race, and negative cash is logged with its sign.
    const Case cases[] = {
        {{}, "event=sign-in player=new cash=100 races_left=5", 100},
        {{Player("John Smith", -40, 2, 3, 1)}, "event=sign-in player=returning cash=-40 races_left=1", -40},
        {{Player("John Smith", 60, 2, 3, 0, "12-22-2026")}, "event=sign-in player=returning cash=60 races_left=5",
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SignIn s;
        WriteBytes(s.ledger.path, PlayerFileBytes(c.players));
        ASSERT_TRUE(s.Run());
        ASSERT_EQ(s.platform.logLines.size(), 1u);
        // The recorded line begins with a blank, which is put in front here.
        EXPECT_EQ(s.platform.logLines[0], " " + std::string(c.line));
        EXPECT_EQ(s.door.cashAtStart, c.cash);
        EXPECT_EQ(s.door.cashNow, c.cash);
    }
}

TEST(SignInPlayer, NegativeRacesLeftOnTheSameDayIsAlsoRefused) {
    SignIn s;
    // With -2 stored, a test for exactly zero would let this player in.
    WriteBytes(s.ledger.path, PlayerFileBytes({Player("John Smith", 80, 1, 4, -2, "12-23-2026")}));
    EXPECT_FALSE(s.Run());
}

TEST(SignInPlayer, ADifferentStoredDateResetsTheAllowanceInMemoryOnly) {
    struct Case {
        const char* what;
        const char* storedDate;
    };
    // Any date other than today's renews the races, a later one or a blank one included. A test
    // for "earlier than today" would leave a player with a date of 01-01-2027 without races until
    // that day came.
    const Case cases[] = {{"new day", "12-22-2026"}, {"clock set back", "01-01-2027"}, {"blank date", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignIn s;
        const std::string before = PlayerFileBytes({Player("John Smith", 80, 1, 4, 0, c.storedDate)});
        WriteBytes(s.ledger.path, before);
        ASSERT_TRUE(s.Run());
        EXPECT_EQ(s.ledger.current.racesLeft, 5);
        EXPECT_EQ(TrimBlanks(s.ledger.current.lastPlayDate), "12-23-2026");
        EXPECT_EQ(ReadBytes(s.ledger.path), before);  // the reset waits for the next save
        // The save writes the whole of ledger.current, so the new date and the new allowance reach
        // the file together.
        SavePlayer(s.door, s.ledger);
        PlayerRecord saved = ReadPlayers(s.ledger.path)[0];
        EXPECT_EQ(saved.racesLeft, 5);
        EXPECT_EQ(saved.lastPlayDate, "12-23-2026  ");
    }
}

TEST(SignInPlayer, AllowanceZeroStillSignsInOnANewDayWithNoRaces) {
    SignIn s;
    // An allowance of 0 replaces the 3 stored races with 0, yet the call goes on. The refusal is
    // for a player who comes back on the same day, not for a count of zero as such.
    s.config.racesPerDay = 0;
    WriteBytes(s.ledger.path, PlayerFileBytes({Player("John Smith", 80, 1, 4, 3, "12-22-2026")}));
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.ledger.current.racesLeft, 0);
}

TEST(SignInPlayer, StatsBoxShowsTheRecordInWhiteOnBlue) {
    SignIn s;
    WriteBytes(s.ledger.path, PlayerFileBytes({Player("John Smith", -50, 12, 345, 4)}));
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.At(9, 28, 9), "\xB5 Stats \xC6");
    EXPECT_EQ(s.At(10, 28, 25), FixedField("John Smith", 25));
    EXPECT_EQ(s.At(11, 28, 22), "Wins: 12   Losses: 345");
    // The minus sign takes the place of the second blank that a positive amount has after the
    // colon.
    EXPECT_EQ(s.At(12, 28, 10), "Cash: -50 ");
    EXPECT_EQ(s.At(13, 28, 18), "Races left today 4");
    // In a PC text attribute the high digit is the background and the low digit the foreground, so
    // 0x1F is bright white on blue.
    EXPECT_EQ(s.Colour(12, 28), 0x1F);
    EXPECT_EQ(s.Colour(13, 45), 0x1F);
}

TEST(SignInPlayer, ControlBytesInAStoredNameNeverReachTheTerminal) {
    SignIn s;
    // The zero byte is added on its own, because a string built from a literal alone would stop at
    // it and lose "Ann".
    const std::string name = std::string("Jo\x1B]2;x\a") + '\0' + "Ann";  // a terminal title command
    WriteBytes(s.ledger.path, PlayerFileBytes({Player(name, 80)}));
    s.door.settings.texts.callerName = name;
    ASSERT_TRUE(s.Run());
    // Matching uses the raw bytes, and control bytes are replaced just for display. Cleaning the
    // name before the search would turn this player into a new one.
    EXPECT_EQ(s.ledger.current.recordNumber, 1) << "still found by the name as stored";
    // Looks for the pair that opens a title command, since ESC by itself also starts ordinary
    // colour and cursor sequences.
    EXPECT_EQ(s.platform.sent.find("\x1B]"), std::string::npos);
    EXPECT_EQ(s.platform.sent.find('\a'), std::string::npos);
    // Each control byte becomes one blank, so the text keeps its width: BEL and the zero byte give
    // the two blanks before "Ann".
    EXPECT_EQ(s.At(10, 28, 25), FixedField("Jo ]2;x  Ann", 25));
    EXPECT_EQ(ShownName(std::string("\x7F\x01\xB0", 3)), FixedField("  \xB0", 25)) << "cp437 glyphs stay";
}

TEST(SignInPlayer, NewPlayersCashHasTwoBlanksAfterTheColon) {
    SignIn s;
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.At(12, 28, 10), "Cash:  100");
}

TEST(SignInPlayer, StatsBoxFrameSpansColumns26To53Rows9To14) {
    SignIn s;
    ASSERT_TRUE(s.Run());
    // The glyphs are code page 437 box characters, a double line across and a single line down.
    // The two columns and two rows checked here are the outer edges of the box, whose text starts
    // at column 28.
    EXPECT_EQ(s.At(9, 26, 1), "\xD5");
    EXPECT_EQ(s.At(9, 53, 1), "\xB8");
    EXPECT_EQ(s.At(14, 26, 1), "\xD4");
    EXPECT_EQ(s.At(14, 53, 1), "\xBE");
    EXPECT_EQ(s.At(11, 26, 1), "\xB3");
}

TEST(SignInPlayer, CreditBannerFillsRowsThreeToSix) {
    SignIn s;
    ASSERT_TRUE(s.Run());
    std::string row3 = s.Row(3);
    const size_t at = row3.find(kCreditBannerText);
    ASSERT_NE(at, std::string::npos) << row3;
    // On a row of 80 columns, 56 characters of text leave 24 for the fill of equals signs. A
    // longer text would shift the banner.
    EXPECT_EQ(std::string(kCreditBannerText).size(), 56u);
    EXPECT_EQ(row3.substr(0, at), std::string(at, '='));
    EXPECT_EQ(s.Colour(3, static_cast<int>(at) + 2), 12);
    EXPECT_EQ(s.Row(6), std::string(80, '-'));
    EXPECT_TRUE(s.RowBlank(5));
}

TEST(SignInPlayer, LongNameIsStoredCutAndFoundAgainOnTheNextCall) {
    const std::string longName = "Maximilian Alexander Fitzgerald";
    SignIn first;
    first.door.settings.texts.callerName = longName;
    ASSERT_TRUE(first.Run());
    const std::string path = first.ledger.path;
    const std::string afterFirst = ReadBytes(path);
    ASSERT_EQ(afterFirst.size(), 51u);
    // The cut is at 25 bytes. The next call has to bring its 31-character name down to the same 25
    // before comparing, or it would append a second record.
    EXPECT_EQ(afterFirst.substr(0, 25), "Maximilian Alexander Fitz");
    first.ledger.file.Close();  // that call has ended

    SignIn second;
    second.ledger.path = path;
    second.door.settings.texts.callerName = longName;
    ASSERT_TRUE(second.Run());
    EXPECT_EQ(ReadBytes(path), afterFirst);
    EXPECT_EQ(second.ledger.current.recordNumber, 1);
    EXPECT_NE(second.Row(4).find(" Welcome Back! "), std::string::npos);
}

TEST(SignInPlayer, SaveGoesToTheRecordsPositionEvenWhenItsStoredNumberIsDamaged) {
    SignIn s;
    std::string bytes = PlayerFileBytes({Player("Ann", 5), Player("John Smith", 40), Player("Cal", 7)});
    PlayerRecord damaged = DecodePlayerRecord(bytes.substr(51, 51));
    // A save that trusted this number would write to byte 0. The sign-in takes the number from the
    // place where the record was found, so the save goes to byte 51 and puts the right number 2
    // back into the record.
    damaged.recordNumber = 1;  // would overwrite Ann
    bytes.replace(51, 51, EncodePlayerRecord(damaged));
    WriteBytes(s.ledger.path, bytes);
    ASSERT_TRUE(s.Run());
    s.ledger.current.cash = 77;
    SavePlayer(s.door, s.ledger);
    auto players = ReadPlayers(s.ledger.path);
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0].cash, 5);
    EXPECT_EQ(players[1].cash, 77);
    EXPECT_EQ(players[1].recordNumber, 2);
}

TEST(SavePlayer, WritesOnlyTheCurrentRecordAtItsPosition) {
    SignIn s;
    const std::string before = PlayerFileBytes({Player("Ann", 5), Player("John Smith", 40), Player("Cal", 7)});
    WriteBytes(s.ledger.path, before);
    ASSERT_TRUE(s.Run());
    s.ledger.current.cash = -12;
    s.ledger.current.wins = 9;
    s.ledger.current.racesLeft = 1;
    SavePlayer(s.door, s.ledger);
    const std::string after = ReadBytes(s.ledger.path);
    ASSERT_EQ(after.size(), 153u);
    EXPECT_EQ(after.substr(0, 51), before.substr(0, 51));
    // Cal's record starts at byte 102. Comparing both sides of the saved record shows that the
    // write neither strayed nor cut the file short.
    EXPECT_EQ(after.substr(102), before.substr(102));
    EXPECT_EQ(after.substr(51, 51), EncodePlayerRecord(s.ledger.current));
}

TEST(SavePlayer, WithoutASignedInPlayerStopsInsteadOfWritingRecordZero) {
    LedgerDoor d;
    try {
        SavePlayer(d.door, d.ledger);
        // Reached if SavePlayer returns, which would otherwise let the test pass with no check
        // made.
        ADD_FAILURE() << "saved nothing without a word";
    } catch (const ProgramEnded& end) {
        EXPECT_NE(end.exitCode, 0);
        // rfind with position 0 compares at the start of the string alone, so this means "begins
        // with the path".
        EXPECT_EQ(end.errorLine.rfind(d.ledger.path + ": ", 0), 0u) << end.errorLine;
    }
}

TEST(SignInPlayer, APlayerFileThatIsNoRegularFileOrCannotBeOpenedStopsWithALineNamingIt) {
    struct Case {
        const char* name;
        // Puts the fault in place at the usual path and gives the path the door is to use.
        std::function<std::string(const std::string& path)> make;
        std::string line;  // after the path
    };
    // Opening a FIFO can block until its other end is opened, so the kind of file has to be told
    // apart for the call to end with a line and not hang. In the last case the parent of the path
    // is a plain file, which makes the system's own reason part of the expected text.
    const Case cases[] = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); return path; },
         " is a directory: the player file must be a regular file"},
        {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); return path; },
         " is a FIFO: the player file must be a regular file"},
        {"under a plain file", [](const std::string& path) { WriteBytes(path, "x"); return path + "/user.lst"; },
         ": cannot open the file: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn s;
        // The path is replaced by the one the fault returns, because the error line has to name
        // the path the door was given, "/user.lst" included in the last case.
        s.ledger.path = c.make(s.ledger.path);
        ASSERT_FALSE(s.Run());
        EXPECT_EQ(s.ended.exitCode, 1);
        EXPECT_EQ(s.ended.errorLine, s.ledger.path + c.line);
    }
}

// Holds files of this process to `bytes` while it lives, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ ends a process by default. With the signal ignored, the write fails with "File
        // too large", which the door can report.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the tests
        rlimit limit = saved_;
        // Lowers the soft limit alone. The hard limit stays as it was, so the destructor may raise
        // the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler, so at no moment is the low limit in force
        // together with the deadly default action.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    // A copy would restore the old limit when it was destroyed, while the first object still
    // counted on the low one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

TEST(SignInPlayer, NewPlayerThatCannotBeWrittenStopsTheCallAndIsCutBackToTheLastWholeRecord) {
    const std::string before = PlayerFileBytes({Player("Ann", 5), Player("Bea", 6)});
    SignIn full;
    WriteBytes(full.ledger.path, before);
    {
        // The limit is 102 + 30 = 132 bytes, so 30 of the record's 51 bytes fit before the write
        // fails. The limit applies to the whole process, hence the block that ends it before the
        // test touches files again.
        FileSizeLimit limit(before.size() + 30);  // room for more than half of one more record
        EXPECT_FALSE(full.Run());
    }
    EXPECT_NE(full.ended.exitCode, 0);
    EXPECT_EQ(full.ended.errorLine, full.ledger.path + ": cannot write record 3: File too large");
    // The file must be back at 102 bytes, so a failed sign-in leaves no torn tail behind.
    EXPECT_EQ(ReadBytes(full.ledger.path), before) << "the part of the new record is cut off";
    full.ledger.file.Close();  // the stopped program's lock goes with it

    SignIn next;
    next.ledger.path = full.ledger.path;
    next.door.settings.texts.callerName = "Cal Next";
    ASSERT_TRUE(next.Run());
    const auto players = ReadPlayers(next.ledger.path);
    // 102 + 51 = 153 bytes make three records, which also guards the use of players[2] below.
    ASSERT_EQ(ReadBytes(next.ledger.path).size(), before.size() + 51);
    EXPECT_EQ(ReadBytes(next.ledger.path).substr(0, before.size()), before);
    EXPECT_EQ(TrimBlanks(players[2].name), "Cal Next");
    EXPECT_EQ(players[2].recordNumber, 3);
}

TEST(SignInPlayer, ReadOnlyPlayerFileStopsWithTheReasonAndIsLeftAsItWas) {
    SignIn s;
    const std::string before = PlayerFileBytes({Player("John Smith", 40)});
    WriteBytes(s.ledger.path, before);
    std::filesystem::permissions(s.ledger.path, std::filesystem::perms::owner_read);
    // Append mode neither truncates nor writes on opening, so the probe leaves the file as it is.
    // It succeeds for a user such as root, whom permission bits don't stop, and then there is no
    // failure to test.
    if (std::ofstream(s.ledger.path, std::ios::app)) GTEST_SKIP() << "this user may write any file";
    ASSERT_FALSE(s.Run());
    EXPECT_NE(s.ended.exitCode, 0);
    EXPECT_EQ(s.ended.errorLine.rfind(s.ledger.path + ": cannot open the file: ", 0), 0u) << s.ended.errorLine;
    EXPECT_EQ(ReadBytes(s.ledger.path), before);
}

// Stored name fields against the caller "John Smith": the quick comparison of a field that
// starts with a glyph must agree with the trimmed one of a field that starts with a blank.
TEST(FindOrAddPlayer, AStoredNameMatchesExactlyWhenItsBlanksAreTrimmedWhereverItStarts) {
    struct Case {
        const char* stored;
        bool matches;
    };
    // The near misses differ by one character at the front, in the middle or at the end, so a
    // comparison that stops early or skips the first byte is caught. A blank stored name must not
    // match either.
    const Case cases[] = {
        {"John Smith", true},
        {"   John Smith", true},  // a drop file's name line that started with blanks
        {" John Smith   ", true},
        {"John Smithe", false},
        {"John Smit", false},
        {"John  Smith", false},
        {"JJohn Smith", false},
        {" John Smit", false},
        {"Xohn Smith", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        testing::ScratchFolder folder;
        PlayerLedger ledger;
        ledger.path = testing::FileIn(folder, "user.lst");
        WriteBytes(ledger.path, PlayerFileBytes({Player("Ann", 5), Player(c.stored, 321)}));
        TestPlatform platform;
        const PlayerLookup lookup = FindOrAddPlayer(platform, ledger, "John Smith", 5, "12-23-2026");
        EXPECT_EQ(lookup, c.matches ? PlayerLookup::Returning : PlayerLookup::New);
        // A match is the second record. Without one the caller is appended after Ann and the
        // stored name, as number 3.
        EXPECT_EQ(ledger.current.recordNumber, c.matches ? 2 : 3);
        EXPECT_EQ(ReadPlayers(ledger.path).size(), c.matches ? 2u : 3u);
    }
}

// The search runs without the lock: a copy on another line may append the same caller
// before this one takes it. The records added since the search are looked at again.
TEST(FindOrAddPlayer, ACallerAddedOnAnotherLineDuringTheSearchIsNotAddedTwice) {
    testing::ScratchFolder folder;
    const std::string path = testing::FileIn(folder, "user.lst");
    WriteBytes(path, PlayerFileBytes({Player("Ann", 5), Player("Cal", 7)}));
    TestPlatform platform;
    PlayerLedger other;
    other.path = path;
    ASSERT_EQ(FindOrAddPlayer(platform, other, "John Smith", 5, "12-23-2026"), PlayerLookup::New);

    PlayerLedger late;  // searched the two records before the other line appended
    late.path = path;
    // The last argument is the number of records already searched. Record 3 lies beyond it and is
    // looked at again; it is this caller's and the other ledger still holds it, so the answer is a
    // refusal and not an append.
    EXPECT_EQ(FindOrAddPlayerAfter(platform, late, "John Smith", 5, "12-23-2026", 2), PlayerLookup::OnAnotherLine);
    EXPECT_EQ(ReadPlayers(path).size(), 3u);

    other.file.Close();  // that call ended: the caller's next call finds the record it added
    PlayerLedger next;
    next.path = path;
    const std::string before = ReadBytes(path);
    // The same stale count of 2 now leads to record 3, whose hold went with the closed file, so
    // the caller is loaded as returning.
    EXPECT_EQ(FindOrAddPlayerAfter(platform, next, "John Smith", 5, "12-23-2026", 2), PlayerLookup::Returning);
    EXPECT_EQ(next.current.recordNumber, 3);
    EXPECT_EQ(next.current.cash, 100);
    EXPECT_EQ(ReadBytes(path), before) << "nothing written";
}

}  // namespace
}  // namespace gw
