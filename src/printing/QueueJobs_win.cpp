#include "printing/QueueJobs.h"

namespace tolka::printing {

// The spooler's jobs are not followed here: a job the driver took counts as printed.
bool CanFollowQueueJobs() { return false; }
std::optional<QueueJob> FindQueueJob(const QString&, const QString&) { return std::nullopt; }
std::optional<QueueJob> QueueJobNow(const QString&, int) { return std::nullopt; }

}  // namespace tolka::printing
