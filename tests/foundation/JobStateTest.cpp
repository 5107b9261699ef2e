/*
 * Checks the state a recovery run shares between the application and its engines, and the threads
 * that do the work. The running flag is the centre: the application's job object and the free
 * functions the engines call must reach the same value, and a confirmed stop clears it. Progress
 * goes to a receiver that may be null. The worker tests start real threads, so they must wait for
 * them before they read a result.
 */
#include "runstate/RecoveryJob.h"
#include "runstate/WorkerThread.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

TEST(JobState, StartsIdleAndEmpty)
{
    RecoveryJob job;
    EXPECT_EQ(job.m_nProcessRunning.load(), 0);
    EXPECT_EQ(job.m_pFileListCtrl, nullptr);
    EXPECT_EQ(job.m_nSourceKind, 0);
    EXPECT_EQ(job.m_nRecoveryMode, 0);
    EXPECT_TRUE(job.m_strSourcePath.empty());
}

TEST(JobState, EnginesSeeTheApplicationsFlag)
{
    TheRecoveryJob().m_nProcessRunning = 1;
    EXPECT_TRUE(IsProcessRunning());
    // Written through the other access path this time, so sharing is proved both ways. It also
    // leaves the process-wide flag at 0 for the tests that follow.
    ProcessRunningFlag() = 0;
    EXPECT_EQ(TheRecoveryJob().m_nProcessRunning.load(), 0);
    EXPECT_FALSE(IsProcessRunning());
}

TEST(OnStopProcess, AsksOnlyWhileRunningAndStopsOnlyOnYes)
{
    struct Case {
        int32_t running;
        bool answer;
        bool expectAsked;
        int32_t expectFlag;
    };
    const Case cases[] = {
        {0, true, false, 0},   // idle: no question
        {1, false, true, 1},   // No: the run goes on
        {1, true, true, 0},    // Yes: the flag is cleared
    };
    for (const Case& c : cases) {
        RecoveryJob job;
        job.m_nProcessRunning = c.running;
        std::string asked;
        // The callback stands in for the question box. If it is not called, asked stays empty,
        // which is how the idle case shows that no question came up.
        OnStopProcess(job, [&](const std::string& question) {
            asked = question;
            return c.answer;
        });
        EXPECT_EQ(!asked.empty(), c.expectAsked);
        if (c.expectAsked) {
            EXPECT_EQ(asked, "Are you sure to stop the running process?");
        }
        EXPECT_EQ(job.m_nProcessRunning.load(), c.expectFlag);
    }
}

TEST(RecoveryProgress, MessageValueAndNullReceiver)
{
    EXPECT_EQ(WM_RECOVERY_PROGRESS, 1185u);
    SendRecoveryProgress(nullptr, 500);  // no receiver: nothing happens
    fixture::RecordingNotify notify;
    SendRecoveryProgress(&notify, 1000);
    EXPECT_EQ(notify.Progress(), std::vector<uint64_t>{1000});
}

TEST(WorkerThread, RunsWorkAndSwallowsExceptions)
{
    std::atomic<int> done{0};
    StartWorkerThread([&] { done += 1; });
    // An exception that leaves a thread's function ends the whole process, so reaching the wait
    // below already shows that it was caught. The count is raised before the throw so that this
    // worker is counted as well.
    StartWorkerThread([&] {
        done += 1;
        throw std::runtime_error("escaped");
    });
    // Both workers hold a reference to done, so they must end before it is read and before it goes
    // out of scope.
    WaitForWorkerThreads();
    EXPECT_EQ(done.load(), 2);
}

// Workers are sized from the processors the process may use (as taskset
// sets them), not from the machine's count. Each narrower mask is set on a
// thread of its own, so the test's own thread keeps its processors.
TEST(WorkerThread, UsableProcessorsFollowTheAffinityMask)
{
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    // Tries one processor, then two if the process has them. The masks are built from allowed
    // processors only, since the machine may have others this process cannot use.
    for (size_t count = 1; count <= std::min<size_t>(2, processors.size()); ++count) {
        SCOPED_TRACE(count);
        // Stays 0 if the narrower mask is refused, and the comparison then fails because count is
        // at least 1. It is read only after the join, so the two threads never touch it at once.
        unsigned seen = 0;
        std::thread narrowed([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (size_t i = 0; i < count; ++i)
                CPU_SET(processors[i], &some);
            if (::sched_setaffinity(0, sizeof some, &some) == 0)
                seen = UsableProcessors();
        });
        narrowed.join();
        EXPECT_EQ(seen, count);
    }
}
