/*
 * Checks how the door opens files to write: what it accepts at a path, which mode a new file gets
 * and how a failure is explained. The first test plants something in a scratch folder, opens it
 * with a row's options, then either writes a byte or compares the FileFault. The umask and the
 * list of FIFO readers belong to the whole process, so they are put back or emptied around the
 * cases. The last test takes WrittenFile through Open, Write and Close, and then through a write
 * that fails.
 */
#include "platform/files/written_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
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
using gw::testing::PlantFolder;
using gw::testing::PlantLinkToNull;
using gw::testing::PlantLinkToOther;
using gw::testing::PlantNothing;
namespace fs = std::filesystem;

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A failed
// stat gives 0, which matches none of the expected modes.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets the umask for a scope.
class Umask {
public:
    // umask() sets the new mask and returns the old one, so this one call does both the change and
    // the saving.
    explicit Umask(mode_t mask) : saved_(umask(mask)) {}
    ~Umask() { umask(saved_); }
    // A copy would restore the mask a second time, perhaps after another scope had set its own.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

// Readers of the FIFOs PlantReadFifo makes, open until the case is done.
std::vector<int> readers;

// The list is emptied after closing, because a descriptor number closed twice may by then belong
// to another file.
void CloseReaders() {
    for (int fd : readers) close(fd);
    readers.clear();
}

void PlantReadFifo(const ScratchFolder& folder, const std::string& path) {
    PlantFifo(folder, path);
    // Opening a FIFO to read would wait for a writer; O_NONBLOCK makes it return at once. The
    // descriptor stays open because a non-blocking open for writing fails with ENXIO when no
    // reader is there.
    readers.push_back(open(path.c_str(), O_RDONLY | O_NONBLOCK));
}

// A link planted where the door writes must never carry a write into another file, nor
// create the file a dangling link names; only a path the sysop names is followed.
TEST(OpenFileToWrite, TakesOnlyARegularFileAndNeverWritesThroughALink) {
    struct Case {
        const char* name;
        Plant make;
        WriteOpening how;
        FileKind refused;  // Regular: opened
    };
    // The same object can be taken or refused by its options: a link to the null device is refused
    // as a link, but opened when the sysop names it. Regular in the last column then means only
    // that the open succeeds. A FIFO the sysop names still needs a reader.
    const Case cases[] = {
        {"a link to another file", PlantLinkToOther, {}, FileKind::SymbolicLink},
        {"a dangling link", PlantDanglingLink, {}, FileKind::SymbolicLink},
        {"a dangling link, appending", PlantDanglingLink, {.append = true}, FileKind::SymbolicLink},
        {"a dangling link for a new file", PlantDanglingLink, {.mustBeNew = true}, FileKind::SymbolicLink},
        {"a link to another file for a new file", PlantLinkToOther, {.mustBeNew = true}, FileKind::SymbolicLink},
        {"a FIFO", PlantFifo, {}, FileKind::Fifo},
        {"a FIFO, appending (no reader)", PlantFifo, {.append = true}, FileKind::Fifo},
        {"a folder", PlantFolder, {}, FileKind::Directory},
        {"a device behind a link", PlantLinkToNull, {}, FileKind::SymbolicLink},
        {"a device behind a link the sysop names", PlantLinkToNull, {.append = true, .sysopNamed = true},
         FileKind::Regular},
        {"a FIFO the sysop names, no reader", PlantFifo, {.append = true, .sysopNamed = true}, FileKind::Fifo},
        {"a FIFO the sysop names, read", PlantReadFifo, {.append = true, .sysopNamed = true}, FileKind::Regular},
        {"nothing there", PlantNothing, {}, FileKind::Regular},
        {"nothing there, for a new file", PlantNothing, {.mustBeNew = true}, FileKind::Regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the reader an earlier case left, so that a FIFO row meant to have no reader has
        // none.
        CloseReaders();
        ScratchFolder folder;
        const std::string path = folder.Path() + "/user.lst";
        c.make(folder, path);
        FileFault fault;
        const int fd = OpenFileToWrite(path, c.how, fault);
        if (c.refused == FileKind::Regular) {
            ASSERT_GE(fd, 0) << fault.Reason();
            // In the FIFO case the byte stays in the pipe's buffer; the reader held open keeps the
            // write from raising SIGPIPE.
            EXPECT_EQ(WriteWhole(fd, "x"), 0);
            close(fd);
            continue;
        }
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(fault.kind, c.refused) << fault.Reason();
        EXPECT_EQ(fault.Reason(), std::string("is ") + FileKindName(c.refused));
        // A dangling link's target made by the open would be there now, empty.
        if (fs::exists(OtherFile(folder))) {
            EXPECT_EQ(ReadAll(OtherFile(folder)), kOtherBytes) << "the link's target written or made";
        }
    }
    CloseReaders();
}

TEST(OpenFileToWrite, ANewFileOnlyFailsOnAFileThatIsThereWithTheSystemsReason) {
    ScratchFolder folder;
    const std::string path = folder.Write("board.cfg", "kept");
    FileFault fault;
    EXPECT_EQ(OpenFileToWrite(path, {.mustBeNew = true}, fault), -1);
    // What stands there is an ordinary file, so the refusal must show in the error number and not
    // in the file kind.
    EXPECT_FALSE(fault.NotRegular());
    EXPECT_EQ(fault.error, EEXIST);
    EXPECT_EQ(ReadAll(path), "kept");
}

// In a folder its group may write, every player of the group must be able to open the
// files the first player's door made, whatever that player's umask.
TEST(OpenFileToWrite, AFileMadeInAGroupWritableFolderIsGroupReadWriteAndAFileThereKeepsItsMode) {
    struct Case {
        mode_t folderMode;
        mode_t mask;
        bool existing;  // a file there at 0644 before
        mode_t expected;
    };
    // A new file starts from 0666 less the umask: 022 gives 0644. In a group-writable folder,
    // group read and write are added and write for others is taken away, so 022 gives 0664, 077
    // gives 0600 and then 0660, and 000 gives 0664 where a 0755 folder gives 0666.
    const Case cases[] = {
        {02775, 022, false, 0664},
        {0770, 077, false, 0660},
        {02775, 000, false, 0664},  // others never write
        {0755, 022, false, 0644},   // no group folder: as the umask says
        {0755, 000, false, 0666},
        {02775, 022, true, 0644},  // a file there is left as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << "folder " << c.folderMode << " umask " << c.mask
                                          << (c.existing ? " existing" : ""));
        ScratchFolder scratch;
        const std::string folder = scratch.Path() + "/door";
        fs::create_directory(folder);
        // The mode create_directory gives is cut by the umask; chmod sets the exact bits, setgid
        // included.
        chmod(folder.c_str(), c.folderMode);
        const std::string path = folder + "/gallopwinds.log";
        if (c.existing) {
            scratch.Write("door/gallopwinds.log", "");
            chmod(path.c_str(), 0644);
        }
        // Set only once the folder and any existing file are in place, so it bears on the open
        // under test alone; it is restored at the end of each case.
        const Umask mask(c.mask);
        // The first pass makes the file when none is there; the second opens it again to append
        // and must find the mode unchanged.
        for (const bool append : {false, true}) {
            FileFault fault;
            const int fd = OpenFileToWrite(path, {.append = append}, fault);
            ASSERT_GE(fd, 0) << fault.Reason();
            close(fd);
            EXPECT_EQ(ModeOf(path), c.expected) << std::oct << ModeOf(path);
        }
    }
}

TEST(WrittenFile, WritesItsPiecesInOrderAndSaysWhyAWriteFails) {
    ScratchFolder folder;
    const std::string path = folder.Path() + "/scores.txt.tmp";
    WrittenFile file;
    FileFault fault;
    ASSERT_TRUE(file.Open(path, {.mustBeNew = true}, fault)) << fault.Reason();
    std::string reason;
    EXPECT_TRUE(file.Write("first ", reason));
    EXPECT_TRUE(file.Write("second", reason));
    EXPECT_TRUE(file.Close(reason)) << reason;
    EXPECT_EQ(ReadAll(path), "first second");

    WrittenFile full;
    // On Linux /dev/full can be opened, but each write to it fails with ENOSPC. It is a device, so
    // it is opened as a path the sysop names.
    ASSERT_TRUE(full.Open("/dev/full", {.sysopNamed = true}, fault)) << fault.Reason();
    // The failure must come from Write itself, not wait for Close, so a caller learns at once
    // which piece was lost.
    EXPECT_FALSE(full.Write("x", reason));
    EXPECT_EQ(reason, "No space left on device");
}

}  // namespace
}  // namespace gw
