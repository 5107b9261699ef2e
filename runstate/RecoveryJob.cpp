/*
 * Keeps the process's single job, built at first use, and lets a confirmed Stop clear its running
 * flag.
 */
#include "runstate/RecoveryJob.h"

RecoveryJob& TheRecoveryJob()
{
    static RecoveryJob job;
    return job;
}

std::atomic<int32_t>& ProcessRunningFlag()
{
    return TheRecoveryJob().m_nProcessRunning;
}

void OnStopProcess(RecoveryJob& job, const YesNoPrompt& ask)
{
    if (job.m_nProcessRunning.load() != 1)
        return;
    if (ask(kStopQuestion))
        job.m_nProcessRunning.store(0);
}
