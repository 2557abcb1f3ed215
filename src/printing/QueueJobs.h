#pragma once
// What became of a job handed to the system's print queue. A queue may refuse a job, or take it
// and abort it later; neither may pass for a printed receipt.
#include <QString>
#include <optional>

namespace tolka::printing {

enum class QueueJobState { Waiting, Printing, Done, Failed };

struct QueueJob {
    int id = 0;
    QueueJobState state = QueueJobState::Waiting;
    QString why;  // for Failed: stopped, cancelled or aborted
};

// False where the platform gives no access to its queues' jobs.
bool CanFollowQueueJobs();
// The newest job of `printer` titled `title`; none when the queue holds no such job (it refused it).
std::optional<QueueJob> FindQueueJob(const QString& printer, const QString& title);
// The job's state now; none when the queue no longer knows the job.
std::optional<QueueJob> QueueJobNow(const QString& printer, int jobId);

}  // namespace tolka::printing
