/*
 * Follows a print job through CUPS. findJob fetches every job the server reports for one printer,
 * keeps the highest-ID job a predicate accepts, and jobFrom maps its IPP state to a QueueJobState.
 * FindQueueJob matches by title to find a job just handed to the queue; QueueJobNow then reads
 * that job again by ID to learn how it ended.
 */
#include "printing/QueueJobs.h"

#include <cups/cups.h>

namespace tolka::printing {

namespace {

QueueJob jobFrom(const cups_job_t& j) {
    QueueJob out;
    out.id = j.id;
    switch (j.state) {
    // A held job is still waiting, not failed.
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_HELD:
        out.state = QueueJobState::Waiting;
        break;
    case IPP_JSTATE_PROCESSING:
        out.state = QueueJobState::Printing;
        break;
    case IPP_JSTATE_COMPLETED:
        out.state = QueueJobState::Done;
        break;
    // Stopped, cancelled and aborted all count as Failed, told apart only by `why`.
    case IPP_JSTATE_STOPPED:
        out.state = QueueJobState::Failed;
        out.why = QStringLiteral("the queue stopped the job");
        break;
    case IPP_JSTATE_CANCELED:
        out.state = QueueJobState::Failed;
        out.why = QStringLiteral("the job was cancelled");
        break;
    case IPP_JSTATE_ABORTED:
        out.state = QueueJobState::Failed;
        out.why = QStringLiteral("the queue aborted the job");
        break;
    }
    return out;
}

// Every job of the printer, this user's or not; `pick` chooses one.
template <typename Pick>
std::optional<QueueJob> findJob(const QString& printer, Pick pick) {
    cups_job_t* jobs = nullptr;
    const QByteArray name = printer.toUtf8();
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    std::optional<QueueJob> found;
    // Job IDs are positive, so 0 means nothing chosen yet; the highest ID wins, the newest of
    // several jobs with the same title.
    int best = 0;
    for (int i = 0; i < n; ++i)
        if (jobs[i].id > best && pick(jobs[i])) {
            best = jobs[i].id;
            found = jobFrom(jobs[i]);
        }
    // The array is freed only when jobs were returned; `found` holds plain values, nothing that
    // points into it.
    if (n > 0) cupsFreeJobs(n, jobs);
    return found;
}

}  // namespace

bool CanFollowQueueJobs() { return true; }

std::optional<QueueJob> FindQueueJob(const QString& printer, const QString& title) {
    const QByteArray t = title.toUtf8();
    // A job with no title never matches.
    return findJob(printer, [&](const cups_job_t& j) { return j.title && t == j.title; });
}

std::optional<QueueJob> QueueJobNow(const QString& printer, int jobId) {
    return findJob(printer, [&](const cups_job_t& j) { return j.id == jobId; });
}

}  // namespace tolka::printing
