/*
 * Checks what a log file ends up holding and what the log says when it can't be written. A typical
 * test opens a LogFile on a path in its own scratch folder, sets a context, writes events, then
 * reads the bytes back with ReadAll, cuts them with LinesOf and compares them through
 * StartsWithStamp, because the time in front differs on each run. Failure tests hand the log the
 * write end of a FailureSink and read the complaint from the other end. Some tests change state
 * that belongs to the whole process (TZ, the current folder, descriptor 2) and put it back before
 * they finish.
 */
#include "platform/posix/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/log_fields.h"
#include "platform/planted_files.h"
#include "support/scratch_folder.h"

namespace gw {
namespace {

using gw::testing::ReadAll;
using gw::testing::ScratchFolder;
using gw::testing::kOtherBytes;
using gw::testing::OtherFile;
using gw::testing::Plant;
using gw::testing::PlantDanglingLink;
using gw::testing::PlantFifo;
using gw::testing::PlantLinkToNull;
using gw::testing::PlantLinkToOther;

// Cuts at each newline and drops it. After the loop |start| is one past the last newline, so it
// equals the size only when the text is empty or ends in a newline. For "a\nb" the result is
// {"a"}, and start 2 against size 3 fails the check; the unfinished "b" is not returned.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the log ends with a whole line";
    return lines;
}

// The line is a time stamp, one blank, then exactly |rest|.
bool StartsWithStamp(const std::string& line, const std::string& rest) {
    // The pattern ends in a blank, so the blank belongs to |head| and |rest| begins at the first
    // field.
    static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d )");
    // The sizes are unsigned: without this test a short line would make the subtraction below wrap
    // round.
    if (line.size() < rest.size()) return false;
    const std::string head = line.substr(0, line.size() - rest.size());
    // The head must match in full and the tail must equal |rest|, so extra text at either end or
    // between the two fails.
    return std::regex_match(head, stamp) && line.compare(head.size(), std::string::npos, rest) == 0;
}

// A pipe standing in for standard error: what the log says of its own failures.
class FailureSink {
public:
    FailureSink() {
        // The object holds its own write end open, so a blocking read would never see the end of
        // the pipe; non-blocking, it returns -1 once the pipe is empty.
        if (pipe(fds_) == 0) fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~FailureSink() {
        close(fds_[0]);
        close(fds_[1]);
    }
    int WriteEnd() const { return fds_[1]; }
    // Reading takes the text out of the pipe: a second call gives only what was written since the
    // first.
    std::string Said() {
        std::string text;
        char chunk[1024];
        for (ssize_t n; (n = read(fds_[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
        return text;
    }

private:
    int fds_[2] = {-1, -1};
};

TEST(LogFile, EachLineIsTheLocalTimeTheCallsContextAndTheFieldsAppendedWhole) {
    ScratchFolder folder;
    const std::string path = folder.Path() + "/gallopwinds.log";
    folder.Write("gallopwinds.log", "an older line\n");
    // Two logs open on one path stand for two nodes sharing a file; their lines must come out in
    // the order of the calls, each with its own context.
    LogFile node1;
    LogFile node2;
    node1.Open(path);
    node2.Open(path);
    node1.SetContext("node=1 name=\"Ada Lovelace\"");
    node2.SetContext("node=2 name=\"Robin Goodfellow\"");
    node1.Write("event=start kind=door.sys");
    node2.Write("event=start kind=dorinfo");
    // The message goes in with bare quotes; the log itself adds the event, the seconds and the
    // backslashes before the inner quotes.
    node1.WriteFatal("Cannot read \"board.cfg\": No such file or directory");
    std::vector<std::string> lines = LinesOf(ReadAll(path));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "an older line") << "appended, never truncated";
    const std::string rests[] = {
        R"(node=1 name="Ada Lovelace" event=start kind=door.sys)",
        R"(node=2 name="Robin Goodfellow" event=start kind=dorinfo)",
        R"(node=1 name="Ada Lovelace" event=end how=error seconds=N reason="Cannot read \"board.cfg\": No such file or directory")",
    };
    // The fault's end line gives the call's length so far, whatever the machine's speed.
    lines[3] = std::regex_replace(lines[3], std::regex(" seconds=[0-9]+ "), " seconds=N ");
    // Offset by one, since lines[0] is the older line, which has no stamp.
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(StartsWithStamp(lines[i + 1], rests[i])) << lines[i + 1];
}

TEST(LogFile, NoContextYetGivesTheTimeThenTheFields) {
    ScratchFolder folder;
    LogFile log;
    log.Open(folder.Path() + "/x.log");
    log.Write("event=end how=error reason=x");
    const std::vector<std::string> lines = LinesOf(ReadAll(folder.Path() + "/x.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(StartsWithStamp(lines[0], "event=end how=error reason=x")) << lines[0];
}

TEST(LogFile, TimeIsIso8601InLocalTimeWithTheZonesOffset) {
    struct Zone {
        const char* tz;
        const char* epoch;  // the Unix epoch in that zone
    };
    // A POSIX TZ string counts hours west of Greenwich, so the sign turns over: EST5 is -05:00 and
    // IST-5:30 is +05:30. The zones west of it also move the date back to 1969, and the half and
    // quarter hours show that the minutes of the offset are kept.
    const Zone zones[] = {
        {"UTC0", "1970-01-01T00:00:00+00:00"},
        {"EST5", "1969-12-31T19:00:00-05:00"},
        {"IST-5:30", "1970-01-01T05:30:00+05:30"},
        {"NPT-5:45", "1970-01-01T05:45:00+05:45"},
        {"NST3:30", "1969-12-31T20:30:00-03:30"},
    };
    const char* saved = std::getenv("TZ");
    // Copied, because the setenv calls below may invalidate the pointer getenv gave.
    const std::string savedValue = saved != nullptr ? saved : "";
    for (const Zone& zone : zones) {
        setenv("TZ", zone.tz, 1);
        // Makes the C library take up the new TZ before the time is formatted.
        tzset();
        EXPECT_EQ(LogTime(0), zone.epoch) << zone.tz;
    }
    // A TZ that was unset is removed again, not left as an empty string, which is a different
    // setting.
    if (saved != nullptr) setenv("TZ", savedValue.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(LogFile, TextIsUtf8FromCodePage437AndNoControlByteC0OrC1Survives) {
    // Each control byte becomes one question mark, so "\r\n" gives two. The printable rest of an
    // escape sequence stays: "\x1B[2J" turns into the harmless text "?[2J". The NUL case passes
    // its length of 8, as the literal would otherwise stop at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"Robin Goodfellow", "Robin Goodfellow"},
        {"Zo\x89", "Zo\xC3\xAB"},                           // e with diaeresis
        {"\xB3\xC4\xDB", "\xE2\x94\x82\xE2\x94\x80\xE2\x96\x88"},  // box line, bar, block
        {"\x1B[2J\x1B]0;owned\x07", "?[2J?]0;owned?"},
        {"two\r\nlines\tand\x7F", "two??lines?and?"},
        {std::string("nul\0byte", 8), "nul?byte"},
    };
    for (const auto& [cp437, utf8] : cases) EXPECT_EQ(LogText(cp437), utf8) << ::testing::PrintToString(cp437);

    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    const std::string text = LogText(everyByte);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "a C0 control or DEL at " << i;
        // C1 controls U+0080-U+009F are C2 80 - C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < text.size()) {
            // From A0 up the second byte is a printable sign, such as the cent sign, C2 A2, which
            // code page 437 has at 9B.
            EXPECT_FALSE(static_cast<uint8_t>(text[i + 1]) < 0xA0) << "a C1 control at " << i;
        }
    }
}

TEST(LogFile, AHostileNameStaysOnOneLineWithNoEscapeByte) {
    ScratchFolder folder;
    LogFile log;
    log.Open(folder.Path() + "/gallopwinds.log");
    log.SetContext("node=1 name=\"Evil\x1B[2J\r\nfake line\"");
    log.Write("event=start");
    const std::string bytes = ReadAll(folder.Path() + "/gallopwinds.log");
    EXPECT_EQ(LinesOf(bytes).size(), 1u);
    EXPECT_EQ(bytes.find('\x1B'), std::string::npos);
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST(LogFile, ALogThatCannotBeOpenedOrWrittenIsSaidOnceAndNothingElseHappens) {
    ScratchFolder folder;
    const std::string notAFolder = folder.Write("plain-file", "x");
    struct FailCase {
        std::string path;
        std::string reason;
    };
    // The first two paths can't be used as a log file at all, while the third fails only at the
    // write, so both kinds of failure must lead to the same single line.
    const FailCase cases[] = {
        {notAFolder + "/gallopwinds.log", "Not a directory"},  // fails for root too
        {folder.Path(), "is a directory"},
        {"/dev/full", "No space left on device"},  // opens, but every write fails
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.path);
        FailureSink sink;
        LogFile log(sink.WriteEnd());
        log.Open(c.path);
        // Three events and a fatal line give four chances to complain; the count below allows one.
        for (int i = 0; i < 3; ++i) log.Write("event=start");
        log.WriteFatal("the door stops");
        const std::string said = sink.Said();
        EXPECT_EQ(LinesOf(said).size(), 1u) << said;
        EXPECT_NE(said.find(c.path), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
}

TEST(LogFile, ALockHeldElsewhereHoldsALineUpOnlyBrieflyAndTheLineIsStillWritten) {
    ScratchFolder folder;
    const std::string path = folder.Write("gallopwinds.log", "");
    // An open-file-description lock conflicts with the log's record lock even in this process.
    const int other = open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // The braces zero the rest: start 0 and length 0 cover the file to its end however far it
    // grows, and F_OFD_SETLK demands a zero l_pid.
    struct flock held {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &held), 0);
    FailureSink sink;
    LogFile log(sink.WriteEnd());
    log.Open(path);
    const auto start = std::chrono::steady_clock::now();
    log.Write("event=start");
    // The other lock stays held until the close at the end, so a log that waited for it without a
    // limit would hang here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(LinesOf(ReadAll(path)).size(), 1u);
    EXPECT_EQ(sink.Said(), "");
    close(other);
}

TEST(LogFile, TheLockIsLetGoOnceTheLineIsWritten) {
    ScratchFolder folder;
    const std::string path = folder.Write("gallopwinds.log", "");
    LogFile log;
    log.Open(path);
    log.Write("event=start");
    const int other = open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Tried before any descriptor of the file is closed: closing one would drop the process's
    // record locks on that file and hide a lock the log had kept.
    EXPECT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0) << "another door could not write next";
    close(other);
}

// Runs |body| with standard error going to a file, and gives back what it said.
template <typename Body>
std::string StandardErrorOf(const ScratchFolder& folder, Body body) {
    const std::string capture = folder.Path() + "/stderr";
    // Descriptor 2 itself is swapped, so output that bypasses the C++ streams is caught too. The
    // copy in |saved| is what brings the real one back, once |body| has returned.
    const int saved = dup(2);
    const int file = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
    body();
    dup2(saved, 2);
    close(saved);
    return ReadAll(capture);
}

TEST(LogFile, DashIsStandardErrorAndNoPathIsGallopwindsLogInTheCurrentFolder) {
    ScratchFolder folder;
    const std::string said = StandardErrorOf(folder, [] {
        LogFile log;
        log.Open("-");
        log.Write("event=start");
    });
    EXPECT_EQ(LinesOf(said).size(), 1u);
    // Takes off the closing newline. If nothing was said, size() - 1 wraps to npos, substr gives
    // an empty string and the match simply fails.
    EXPECT_TRUE(StartsWithStamp(said.substr(0, said.size() - 1), "event=start")) << said;

    const std::filesystem::path before = std::filesystem::current_path();
    // An empty path is resolved against the current folder, so the test moves into the scratch
    // folder to keep the log out of the place it was started from.
    std::filesystem::current_path(folder.Path());
    {
        LogFile log;
        log.Open("");
        log.Write("event=start");
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(LinesOf(ReadAll(folder.Path() + "/gallopwinds.log")).size(), 1u);
}

// The default log lies in the door's folder, where players may plant links: never through
// one, only a regular file. A path the sysop names is followed, and may be a device.
TEST(LogFile, TheDefaultLogIsARegularFileOnlyWhileANamedLogMayBeALinkOrADevice) {
    // |said| is the middle of the expected complaint; |named| decides whether the log is given the
    // path or an empty string.
    struct Case {
        const char* name;
        bool named;
        Plant make;
        std::string said;  // empty: the log is written
    };
    const Case cases[] = {
        {"the default log a link to another file", false, PlantLinkToOther, "is a symbolic link"},
        {"the default log a dangling link", false, PlantDanglingLink, "is a symbolic link"},
        {"the default log a FIFO", false, PlantFifo, "is a FIFO"},
        {"the default log a link to /dev/null", false, PlantLinkToNull, "is a symbolic link"},
        {"a named log through a link", true, PlantLinkToOther, ""},
        {"a named /dev/null through a link", true, PlantLinkToNull, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.Path() + "/gallopwinds.log";
        c.make(folder, path);
        FailureSink sink;
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        {
            LogFile log(sink.WriteEnd());
            // Both choices lead to the same file, since the current folder is the scratch folder;
            // only the naming differs.
            log.Open(c.named ? path : "");
            log.Write("event=start");
            log.Write("event=end how=quit");
        }
        std::filesystem::current_path(before);
        const std::string other = OtherFile(folder);
        if (c.said.empty()) {
            EXPECT_EQ(sink.Said(), "");
            if (std::filesystem::exists(other)) {
                // The one line of kOtherBytes plus the two events, which shows that the link was
                // followed and the file appended to.
                EXPECT_EQ(LinesOf(ReadAll(other)).size(), 3u);
            }
            continue;
        }
        // Exact text, so the second Write must add nothing to it.
        EXPECT_EQ(sink.Said(), "gallopwinds: the log gallopwinds.log " + c.said + "; the call goes on without it\n");
        if (std::filesystem::exists(other)) {
            // For the dangling link "other" must not exist at all: had the log made it, even
            // empty, its bytes would differ from kOtherBytes.
            EXPECT_EQ(ReadAll(other), kOtherBytes) << "written through the link or made";
        }
    }
}

// The cap is on each value: a thousand-byte name is cut inside its quotes, and the rest of
// the line (the event above all) is still there.
TEST(LogFile, ALongValueIsCutInsideItsQuotesAndTheLineStaysWhole) {
    const std::string longName(1300, 'A');
    const std::string cut(kLongestLogValue, 'A');
    EXPECT_EQ(QuotedLogValue(longName), "\"" + cut + "\"");
    EXPECT_EQ(LogValue(longName), cut);
    // A cut that ends on a quote or a backslash still escapes it and closes the quotes.
    const std::string endsOnBackslash = std::string(kLongestLogValue - 1, 'a') + "\\\"tail";
    // The backslash is the last byte that fits, and the quote and "tail" are cut. It still comes
    // out doubled, so the limit counts the bytes before escaping, and the closing quote is not
    // swallowed.
    EXPECT_EQ(QuotedLogValue(endsOnBackslash), "\"" + std::string(kLongestLogValue - 1, 'a') + "\\\\\"");

    ScratchFolder folder;
    const std::string path = folder.Path() + "/gallopwinds.log";
    LogFile log;
    log.Open(path);
    log.SetContext("node=2 name=" + QuotedLogValue("Robin " + longName));
    log.Write("event=start dropfile=" + LogValue(std::string(2000, 'd')) + " graphics=ansi");
    log.WriteFatal(longName + " is broken");
    const std::vector<std::string> lines = LinesOf(ReadAll(path));
    ASSERT_EQ(lines.size(), 2u);
    // "Robin " is 6 bytes, so 250 of the A's fit into 256. The fields after the cut dropfile value
    // must survive, while " is broken" falls beyond the limit of the reason.
    const std::regex whole(R"(\S+ node=2 name="Robin A{250}" event=(start dropfile=d{256} graphics=ansi|)"
                           R"(end how=error seconds=\d+ reason="A{256}"))");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

}  // namespace
}  // namespace gw
