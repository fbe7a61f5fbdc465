// Score bulletins read back in each format and set against the in-door board.

#include "ledger/bulletin.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/caller_terminal.h"
#include "ledger/high_scores.h"
#include "ledger/ledger_fixture.h"
#include "codec/cp437.h"
#include "support/json_reader.h"
#include "support/markup_reader.h"
#include "term/ascii_glyphs.h"

namespace gw {
namespace {

using testing::JsonReader;
using testing::JsonValue;
using testing::LedgerDoor;
using testing::MarkupElement;
using testing::MarkupReader;
using testing::Player;
using testing::PlayerFileBytes;
using testing::ReadBytes;
using testing::WriteBytes;

// Passed to WriteBulletin as its time, so the output does not depend on the clock and the JSON
// test can compare it exactly.
const std::string kWrittenAt = "2026-12-23T18:04:05+00:00";
// Names that try to reach a terminal or a page: a clear and a title, a script, a line end.
const std::string kClearer = "\x1B[2J\x1B]0;pwn\x07Mallory";
// If this reached the page unescaped, the markup reader would find a script element; the HTML test
// looks for exactly that.
const std::string kScripter = "<script>alert(1)</script>";
const std::string kLineBreaker = "Eve\r\nInjected\"\\";

// Twelve players: equal cash in file order, debt, three-digit counts, accents, hostile names.
std::vector<PlayerRecord> Field() {
    // Two pairs share their cash: Robin and kScripter with 1250, Ada and Tom & Jerry's with 600.
    // Their order in the list must follow the file. The largest cash stands last in the file, so
    // listing the records unsorted would fail at rank 1.
    return {Player("Robin Goodfellow", 1250, 3, 2),  Player(kClearer, 5000, 12, 7),
            Player(kScripter, 1250, 1, 0),           Player("Jos\x82 Caf\x82", 700, 100, 250),
            Player(kLineBreaker, -40, 0, 9),         Player("Ada Lovelace", 600),
            Player("Tom & Jerry's", 600, 5, 5),      Player("Player Eight", 10),
            Player("Player Nine", 9),                Player("Player Ten", 8),
            Player("Player Eleven", 7),              Player("Player Twelve", 2000000000)};
}

// The in-door board's first page for the same file, shown on the test platform.
struct InDoorBoard : LedgerDoor {
    // The player file has to exist and the keys have to be queued before ShowHighScores runs,
    // because it reads both while it is working.
    explicit InDoorBoard(const std::vector<PlayerRecord>& players) {
        WriteBytes(ledger.path, PlayerFileBytes(players));
        platform.QueueReceived("\r\r\r");  // Yes to the board, No to more, the exit prompt
        ShowHighScores(door, ledger, config);
    }
    // The names as shown on rows 8 on, control bytes as blanks.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Ten rows, one for each player on the first page. Trimming takes off the padding and also
        // a leading blank that stands for a control byte.
        for (int row = 8; row <= 17; ++row) names.push_back(std::string(TrimBlanks(At(row, 4, 25))));
        return names;
    }
};

// The base constructor shows the board from the same file that Write later reads, so the tests
// compare two views of one set of records.
struct Bulletin : InDoorBoard {
    Bulletin() : InDoorBoard(Field()) {}
    std::string Write(const std::string& name, size_t top = kBulletinTopDefault) {
        RecordFile players;
        std::string reason;
        // EXPECT, since this function returns a value. The file is opened afresh on each call, so
        // a test can write several formats from one Bulletin.
        EXPECT_TRUE(players.Open(ledger.path, reason)) << reason;
        const std::string path = testing::FileIn(folder, name);
        EXPECT_TRUE(WriteBulletin(&players, path, top, kWrittenAt, reason)) << reason;
        return ReadBytes(path);
    }
};

// The stored name as a UTF-8 reader expects it: blanks trimmed, code page 437 as its glyphs.
std::string Utf8Name(const std::string& cp437) { return Utf8Text(std::string(TrimBlanks(cp437))); }

// Only converts: the names from InDoorBoard::Names are trimmed already.
std::vector<std::string> BoardOrderUtf8(const std::vector<std::string>& shown) {
    std::vector<std::string> names;
    for (const std::string& name : shown) names.push_back(Utf8Text(name));
    return names;
}

// A name as the board shows it: control bytes as blanks, then blanks trimmed.
std::string BoardName(const PlayerRecord& record) { return std::string(TrimBlanks(ShownName(record.name))); }

std::vector<PlayerRecord> InBoardOrder(std::vector<PlayerRecord> players) {
    // The sort must be stable to keep equal cash in file order, so Robin stays above kScripter at
    // 1250. The comparison has to stay a strict greater-than, as a sort may not be given one that
    // is true for equal items.
    std::stable_sort(players.begin(), players.end(), [](auto& a, auto& b) { return a.cash > b.cash; });
    return players;
}

#ifdef GW_HAVE_VTERM
TEST(AnsBulletin, ShowsOnATerminalCellForCellAsTheInDoorBoardShowsItsFirstPage) {
    Bulletin b;
    testing::CallerTerminal terminal;
    terminal.Receive(b.Write("scores.ans"));
    // The bulletin starts at the banner, the board's row 3.
    for (int row = 3; row <= 17; ++row) {
        // Board row 3 is terminal row 1, hence row - 2 below; board row 17 is terminal row 15.
        for (int column = 1; column <= kScreenColumns; ++column) {
            // The cast to uint8_t keeps glyphs above 127 from turning negative, which would not
            // match the terminal's values.
            std::pair<int, int> board{static_cast<uint8_t>(b.Row(row)[static_cast<size_t>(column - 1)]), b.Colour(row, column)};
            std::pair<int, int> shown = terminal.Cell(row - 2, column);
            if (board.first == ' ' && shown.first == ' ') continue;  // a blank shows no foreground
            ASSERT_EQ(shown, board) << "row " << row << " column " << column;
        }
    }
    // Below the list's last row the terminal must be blank down to its bottom row.
    for (int row = 16; row <= testing::kCallerRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) ASSERT_EQ(terminal.Cell(row, column).first, ' ');
    }
}
#endif

// Each format's bytes, and the only controls each may hold: colour codes in .ans, line ends.
TEST(Bulletins, NoNameCarriesAControlByteOrSequenceIntoAnyFormat) {
    Bulletin b;
    // Matches colour codes only. A clear such as ESC[2J does not end in m, so its ESC stays in the
    // text and fails the check for bytes below 0x20.
    const std::regex kAnsiColour("\x1B\\[[0-9;]*m");
    struct Case {
        const char* file;
        bool carriageReturns;
        bool sevenBit;
    };
    for (const Case& c : {Case{"s.ans", true, false}, Case{"s.asc", true, true}, Case{"s.txt", false, false},
                          Case{"s.json", false, false}, Case{"s.html", false, false}}) {
        SCOPED_TRACE(c.file);
        const std::string bytes = std::regex_replace(b.Write(c.file), kAnsiColour, "");
        for (char ch : bytes) {
            // Where char is signed, a byte above 127 would be negative and fail the comparison
            // with 0x20, though it is allowed in the formats that are not 7-bit.
            const auto byte = static_cast<unsigned char>(ch);
            const bool lineEnd = ch == '\n' || (c.carriageReturns && ch == '\r');
            ASSERT_TRUE(lineEnd || (byte >= 0x20 && byte != 0x7F)) << "byte " << int{byte};
            if (c.sevenBit) {
                ASSERT_LT(byte, 0x80);
            }
        }
    }
}

TEST(Bulletins, TextAndAsciiListTheBoardsOrderInItsColumns) {
    Bulletin b;
    const std::vector<std::string> board = b.Names();
    struct Case {
        const char* file;
        const char* lineEnd;
        std::string (*glyphs)(const std::string&);
    };
    const auto ascii = [](const std::string& cp437) {
        std::string text;
        for (char c : cp437) text += AsciiGlyph(static_cast<uint8_t>(c));
        return text;
    };
    // The plus turns the lambda, which captures nothing, into the plain function pointer that the
    // field needs.
    for (const Case& c : {Case{"s.txt", "\n", Utf8Text}, Case{"s.asc", "\r\n", +ascii}}) {
        SCOPED_TRACE(c.file);
        const std::string text = b.Write(c.file);
        std::vector<std::string> rows;
        // Cuts the text at each line end and steps over it by its own length, one byte or two.
        // Anything after the last line end is not counted as a row.
        for (size_t at = 0, end; (end = text.find(c.lineEnd, at)) != std::string::npos; at = end + strlen(c.lineEnd)) {
            rows.push_back(text.substr(at, end - at));
        }
        // The two 80-column rules run on without a line end in .asc; the list's rows are the last ten.
        ASSERT_GE(rows.size(), 10u);
        const std::vector<std::string> listed(rows.end() - 10, rows.end());
        for (size_t i = 0; i < board.size(); ++i) {
            const std::string want = c.glyphs(board[i]);
            // The name is followed by the counts, so only its own length is compared. The row is
            // trimmed first because a name such as kClearer starts with a control byte: it shows
            // as a leading blank in the row, and the board's copy has lost it.
            EXPECT_EQ(std::string(TrimBlanks(listed[i].substr(3)).substr(0, want.size())), want) << "rank " << i + 1;
            EXPECT_EQ(listed[i].substr(0, 3), "   ");
        }
        // Index 1 is rank 2, the player with 5000 behind the one with 2000000000. Index 4 is rank
        // 5, with 700 after the two at 1250; its three-digit counts show that the columns stay in
        // line.
        EXPECT_NE(listed[1].find("12             7           5000"), std::string::npos) << listed[1];
        EXPECT_NE(listed[4].find("100           250          700"), std::string::npos) << listed[4];
    }
}

TEST(JsonBulletin, ParsesWithEachPlayerInTheBoardsOrderAndNamesExactlyAsStored) {
    Bulletin b;
    const std::optional<JsonValue> json = JsonReader::Read(b.Write("scores.json"));
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ((*json)["written"].text, kWrittenAt);
    const std::vector<JsonValue>& players = (*json)["players"].items;
    // Asserted before the loop, which indexes the board's ten names and the sorted field by the
    // same i.
    ASSERT_EQ(players.size(), 10u);
    const std::vector<PlayerRecord> field = InBoardOrder(Field());
    const std::vector<std::string> board = b.Names();
    for (size_t i = 0; i < players.size(); ++i) {
        SCOPED_TRACE("rank " + std::to_string(i + 1));
        const JsonValue& player = players[i];
        EXPECT_EQ(player["rank"].number, static_cast<double>(i + 1));
        // Compared with the stored name and not with the board's, because the board blanks control
        // bytes and the JSON must keep the name whole. The board's order is checked on its own
        // through BoardName.
        EXPECT_EQ(player["name"].text, Utf8Name(field[i].name));
        EXPECT_EQ(BoardName(field[i]), board[i]);  // the in-door board's order
        EXPECT_EQ(player["cash"].number, field[i].cash);
        EXPECT_EQ(player["wins"].number, field[i].wins);
        EXPECT_EQ(player["losses"].number, field[i].losses);
        EXPECT_EQ(player["lastPlayDate"].text, "12-23-2026");
    }
}

TEST(HtmlBulletin, IsWellFormedWithNamesAsTextAndNoMarkupFromThem) {
    Bulletin b;
    // The reader gives no value for a page that is not well formed, so an unescaped "&" or "<"
    // from a name would already stop the test here.
    const std::optional<MarkupElement> page = MarkupReader::Read(b.Write("scores.html"));
    ASSERT_TRUE(page.has_value());
    std::vector<const MarkupElement*> scripts;
    page->FindAll("script", scripts);
    EXPECT_TRUE(scripts.empty());
    std::vector<const MarkupElement*> rows;
    page->FindAll("tr", rows);
    ASSERT_EQ(rows.size(), 11u);  // the heading and ten players
    const std::vector<std::string> board = BoardOrderUtf8(b.Names());
    // Starts at 1 to pass over the heading row, so i is also the rank; the board's names count
    // from 0, hence i - 1.
    for (size_t i = 1; i < rows.size(); ++i) {
        // Asserted because the lines below index the rank and name cells directly.
        ASSERT_EQ(rows[i]->children.size(), 6u);
        EXPECT_EQ(rows[i]->children[0].text, std::to_string(i));
        EXPECT_EQ(std::string(TrimBlanks(rows[i]->children[1].text)), board[i - 1]) << "rank " << i;
    }
}

TEST(Bulletins, TopChoosesHowManyAcrossPassesAndAnEmptyFileListsNone) {
    std::vector<PlayerRecord> many;
    // 7919 shares no factor with 1000, so the cash runs through all of 0 to 999 before it repeats.
    // Players 0, 1000 and 2000 therefore tie at 0, which tests file order between records that lie
    // far apart.
    for (int i = 0; i < 2500; ++i) many.push_back(Player("P" + std::to_string(i), (i * 7919) % 1000));
    struct Case {
        size_t players;
        size_t top;
        size_t listed;
    };
    // Covers a top below, above and equal to the number of players, and no players at all. Asking
    // for 50 of 12 lists 12.
    for (const Case& c : {Case{0, 10, 0}, Case{12, 3, 3}, Case{12, 50, 12}, Case{2500, 1500, 1500},
                          Case{2500, 2500, 2500}}) {
        SCOPED_TRACE(std::to_string(c.players) + " players, top " + std::to_string(c.top));
        LedgerDoor d;
        WriteBytes(d.ledger.path, PlayerFileBytes({many.begin(), many.begin() + static_cast<long>(c.players)}));
        RecordFile players;
        std::string reason;
        ASSERT_TRUE(players.Open(d.ledger.path, reason));
        const std::string path = testing::FileIn(d.folder, "top.json");
        ASSERT_TRUE(WriteBulletin(&players, path, c.top, kWrittenAt, reason)) << reason;
        const std::optional<JsonValue> json = JsonReader::Read(ReadBytes(path));
        ASSERT_TRUE(json.has_value());
        const std::vector<JsonValue>& listed = (*json)["players"].items;
        ASSERT_EQ(listed.size(), c.listed);
        // Sorts only the players that were written to this case's file, not all 2500.
        const std::vector<PlayerRecord> want = InBoardOrder({many.begin(), many.begin() + static_cast<long>(c.players)});
        for (size_t i = 0; i < listed.size(); ++i) ASSERT_EQ(listed[i]["name"].text, Utf8Name(want[i].name)) << i;
    }
}

TEST(Bulletins, AFileThatCannotBeWrittenIsReportedAndLeavesNoTemporaryFile) {
    LedgerDoor d;
    const std::string missing = testing::FileIn(d.folder, "no/such/folder/s.json");
    std::string reason;
    // A null player file is accepted. The failure here comes from the path, and the reason carries
    // the system's own message.
    EXPECT_FALSE(WriteBulletin(nullptr, missing, 10, kWrittenAt, reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
    EXPECT_FALSE(WriteBulletin(nullptr, testing::FileIn(d.folder, "s.doc"), 10, kWrittenAt, reason));
    // An old bulletin stays whole when the new one fails, and nothing is left beside it.
    WriteBytes(testing::FileIn(d.folder, "old.txt"), "old");
    // Without write permission on the folder no new file can be created in it, though old.txt can
    // still be read.
    std::filesystem::permissions(d.folder.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Kept in a variable so that the permissions are put back before anything is checked; the
    // folder needs them again for its own clean-up.
    const bool refused = !WriteBulletin(nullptr, testing::FileIn(d.folder, "old.txt"), 10, kWrittenAt, reason);
    std::filesystem::permissions(d.folder.Path(), std::filesystem::perms::owner_all);
    // A user such as root is not held back by permission bits, and then the write goes through.
    // The old content can only be expected where the write was refused.
    if (refused) {
        EXPECT_EQ(ReadBytes(testing::FileIn(d.folder, "old.txt")), "old");
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(d.folder.Path())) ++entries;
    // Also shows that the refused s.doc left nothing behind.
    EXPECT_EQ(entries, 1u);  // old.txt alone
}

TEST(Bulletins, InAGroupFolderTheGroupMayReplaceThemWhateverTheUmask) {
    LedgerDoor d;
    namespace fs = std::filesystem;
    fs::permissions(d.folder.Path(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                         fs::perms::others_exec);
    // A umask of 022 takes group write away from newly created files, so the permission found
    // below must have been set on purpose.
    const mode_t before = umask(022);
    std::string reason;
    const std::string path = testing::FileIn(d.folder, "s.txt");
    const bool written = WriteBulletin(nullptr, path, 10, kWrittenAt, reason);
    // The umask belongs to the whole process, so it is put back before the ASSERT, which could
    // leave the test early.
    umask(before);
    ASSERT_TRUE(written) << reason;
    const fs::perms perms = fs::status(path).permissions();
    // The folder lets its group write but not others, and the bulletin has to follow it in both.
    EXPECT_NE(perms & fs::perms::group_write, fs::perms::none);
    EXPECT_EQ(perms & fs::perms::others_write, fs::perms::none);
}

TEST(Bulletins, FormatIsChosenByTheExtensionInAnyCase) {
    struct Case {
        const char* path;
        std::optional<BulletinFormat> format;
    };
    // Only the ending after the last dot of the path counts: the ".json" in a folder's name does
    // not matter, "g.ans.bak" is not an .ans file, and "ans" without a dot has no format.
    for (const Case& c : {Case{"a.ans", BulletinFormat::Ansi}, Case{"B.ASC", BulletinFormat::Ascii},
                          Case{"dir.json/c.Txt", BulletinFormat::Text}, Case{"d.json", BulletinFormat::Json},
                          Case{"e.HTML", BulletinFormat::Html}, Case{"f.htm", std::nullopt},
                          Case{"ans", std::nullopt}, Case{"g.ans.bak", std::nullopt}}) {
        EXPECT_EQ(BulletinFormatOf(c.path), c.format) << c.path;
    }
}

}  // namespace
}  // namespace gw
