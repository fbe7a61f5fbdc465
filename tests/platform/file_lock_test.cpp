#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/scratch_folder.h"

namespace gw {
namespace {

using gw::testing::ScratchFolder;

// The sysop told who holds a lock the door gave up on: a process where the lock names one
// (a classic lock, as other programs take), else the door's own kind of lock.
TEST(LockWithin, ALockThatCannotBeHadNamesItsHolderWhereTheLockTellsOne) {
    struct Case {
        const char* name;
        int command;  // how the other holder locks
        bool namesProcess;
    };
    const Case cases[] = {
        {"a classic lock of another program", F_SETLK, true},
        {"an open-file lock of another copy of the door", F_OFD_SETLK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.Write("user.lst", "");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            const int fd = open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char done = fcntl(fd, c.command, &lock) == 0 ? 'y' : 'n';
            [[maybe_unused]] ssize_t put = write(ready[1], &done, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char done = 0;
        ASSERT_EQ(read(ready[0], &done, 1), 1);
        close(ready[0]);
        ASSERT_EQ(done, 'y');

        const int fd = open(path.c_str(), O_RDWR);
        std::string reason;
        EXPECT_FALSE(LockWithin(fd, F_WRLCK, 0, 0, std::chrono::milliseconds(50), reason));
        const std::string holderText = c.namesProcess ? "held by process " + std::to_string(holder)
                                                      : "held by another copy of the door or another program";
        EXPECT_EQ(reason, holderText + " for 0.05 seconds");
        close(fd);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
}

}  // namespace
}  // namespace gw
