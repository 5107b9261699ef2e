/*
 * Checks that a named lock admits one process at a time and is free again once its holder ends,
 * normally or by a crash. The question is always put by a forked child, which reports through its
 * exit status.
 */
#include "app/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Result of a fresh process taking the lock: 1 when it found it held.
int OtherProcessFindsItRunning(const std::string& name)
{
    pid_t child = fork();
    if (child == 0) {
        SingleInstanceLock lock(name);
        // Leaves at once, without running the exit handlers and buffered output inherited from the
        // test program.
        _exit(lock.AlreadyRunning() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WEXITSTATUS(status);
}

std::string UniqueName()
{
    // The process id keeps test runs going on side by side from refusing each other.
    return "Global\\{pw-test-" + std::to_string(getpid()) + "}";
}

}  // namespace

TEST(SingleInstance, LockFileIsNamedWithoutGlobalPrefix)
{
    const std::string path = SingleInstanceLockPath(kSingleInstanceMutexName);
    EXPECT_TRUE(path.ends_with("/{PDF_RECOVERY-98764tyu-09uj87-h4321-PAGEWRIGHT}")) << path;
}

TEST(SingleInstance, SecondProcessIsRefusedUntilTheFirstEnds)
{
    const std::string name = UniqueName();
    EXPECT_EQ(OtherProcessFindsItRunning(name), 0);  // nobody holds it
    {
        SingleInstanceLock first(name);
        EXPECT_FALSE(first.AlreadyRunning());
        EXPECT_EQ(OtherProcessFindsItRunning(name), 1);
    }
    EXPECT_EQ(OtherProcessFindsItRunning(name), 0);  // released with its holder
    std::filesystem::remove(SingleInstanceLockPath(name));
}

TEST(SingleInstance, LockDiesWithACrashedHolder)
{
    const std::string name = UniqueName() + "crash";
    pid_t holder = fork();
    if (holder == 0) {
        SingleInstanceLock lock(name);
        // No destructor runs on abort, so the lock can only go with the process itself.
        abort();
    }
    int status = 0;
    // Without this wait the check below could run before the holder has taken the lock or ended.
    waitpid(holder, &status, 0);
    EXPECT_EQ(OtherProcessFindsItRunning(name), 0);
    std::filesystem::remove(SingleInstanceLockPath(name));
}
