/*
 * Runs each download on its own std::thread. Transfer streams the archive through a QSaveFile,
 * then fetches the ".sig" file beside it, and returns an empty string on success or the reason for
 * failure. Each start makes a fresh shared Attempt: the worker polls its atomic cancel flag, and
 * start uses its done flag to find finished threads it may join. Progress and the result are
 * posted back to the object's thread with queued invokeMethod calls. Both are dropped unless that
 * Attempt is still current_, so a stopped or replaced download reports nothing.
 */
#include "update/UpdateDownload.h"

#include "sync/HttpClient.h"
#include "update/ApplyUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <cmath>

namespace tolka::update {

// Shared between the object and its worker thread, hence the atomics. stop or the destructor sets
// cancel and the transfer reads it; the worker sets done as its last step, so start can join that
// thread without blocking.
struct UpdateDownload::Attempt {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
};

namespace {

// A transport failure reports the client's own error text; a request that reached the server but
// did not succeed reports its status, e.g. "HTTP 404".
QString HttpFailure(const HttpResponse& r) {
    if (!r.transportOk) return r.error;
    return QStringLiteral("HTTP %1").arg(r.status);
}

// The archive streams into a file beside its final name, renamed over it only when complete.
QString Transfer(const QString& url, const QString& archivePath, int stallMs, const std::atomic<bool>& cancel,
                 const std::function<void(int)>& onPercent) {
    // mkpath also returns true when the folder already exists, so only a real failure to create it
    // stops the download here.
    if (!QDir().mkpath(QFileInfo(archivePath).absolutePath())) return QStringLiteral("cannot create ") + QFileInfo(archivePath).absolutePath();
    QSaveFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    HttpRequest req;
    req.url = url;
    req.connectTimeoutMs = 10000;
    // The archive's own size cap, not an ordinary answer's; no fixed deadline, only silence.
    req.maxBodyBytes = tolka::kMaxArchiveBytes;
    req.totalTimeoutMs = kUntilStalled;
    req.responseTimeoutMs = stallMs;
    req.cancel = &cancel;
    QString writeError;
    // Each received chunk goes straight to the file. A short write returns false and keeps the
    // file's reason in writeError, which is reported ahead of the HTTP result below.
    req.onData = [&](const char* data, size_t size) {
        if (file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
            writeError = file.errorString();
            return false;
        }
        return true;
    };
    // Starts at -1 so the first computed percent, even 0, is always reported.
    int lastPercent = -1;
    req.progress = [&](qint64 received, qint64 total) {
        if (total > 0) {
            // Rounded to the nearest whole percent, e.g. 2,495 of 10,000 bytes gives 24.95,
            // reported as 25. A server that gives no total (0 or less) yields no progress at all.
            const int percent = static_cast<int>(std::lround(double(received) / double(total) * 100.0));
            if (percent != lastPercent) {
                lastPercent = percent;
                onPercent(percent);
            }
        }
        // Returning the negated cancel flag lets this callback end the transfer as well once stop
        // has been asked for.
        return !cancel.load();
    };
    const HttpResponse r = PerformHttp(req);
    // A write failure is reported in preference to whatever the HTTP result then says.
    if (!writeError.isEmpty()) return writeError;
    if (!r.success()) return HttpFailure(r);
    // Only here does the archive replace archivePath. On any return before this, the uncommitted
    // QSaveFile is discarded and an earlier file of that name stays as it was.
    if (!file.commit()) return file.errorString();

    // The signature request has a fixed 30-second response timeout, not the configurable stall
    // timeout, but it shares the same cancel flag.
    HttpRequest sig;
    sig.url = url + QStringLiteral(".sig");
    sig.connectTimeoutMs = 10000;
    sig.responseTimeoutMs = 30000;
    sig.cancel = &cancel;
    const HttpResponse s = PerformHttp(sig);
    QString failure;
    QSaveFile sigFile(SignaturePath(archivePath));
    if (!s.success())
        failure = HttpFailure(s);
    else if (s.body.size() > 4096)
        failure = QStringLiteral("the signature is too large");
    else if (!sigFile.open(QIODevice::WriteOnly) || sigFile.write(s.body) != s.body.size() || !sigFile.commit())
        failure = sigFile.errorString();
    // An archive without its signature is of no use: the download failed as a whole.
    if (!failure.isEmpty()) QFile::remove(archivePath);
    // Empty only when both the archive and its signature were committed.
    return failure;
}

}  // namespace

UpdateDownload::UpdateDownload(QObject* parent) : QObject(parent) {}

// Workers capture this, so every thread is cancelled and joined before the object goes; calls
// still queued to it are dropped by Qt along with the object.
UpdateDownload::~UpdateDownload() {
    for (auto& [attempt, thread] : workers_) {
        attempt->cancel = true;
        if (thread.joinable()) thread.join();
    }
}

void UpdateDownload::start(const QString& url, const QString& archivePath) {
    // Cancels the current attempt first, so that attempt's later report fails the current_ check
    // in finish.
    stop();
    // Threads of stopped downloads that have ended are collected here.
    for (auto it = workers_.begin(); it != workers_.end();) {
        // Only threads whose done flag is set are joined, so start never waits. A thread still
        // draining a cancelled transfer stays listed until a later start or the destructor.
        if (it->first->done) {
            it->second.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    auto attempt = std::make_shared<Attempt>();
    current_ = attempt;
    // The worker gets its own copies of the strings and the stall timeout, plus a shared_ptr to
    // the Attempt, so stop resetting current_ never frees what the worker polls.
    std::thread worker([this, attempt, url, archivePath, stallMs = stallMs_] {
        const QString error = Transfer(url, archivePath, stallMs, attempt->cancel, [this, attempt](int percent) {
            // Posted to the object's thread and emitted only while this attempt is current, so a
            // late percent from a stopped download is dropped.
            QMetaObject::invokeMethod(this, [this, attempt, percent] {
                if (current_ == attempt) emit progress(percent);
            }, Qt::QueuedConnection);
        });
        // A cancelled transfer reports not ok even when Transfer returned no error.
        const bool ok = error.isEmpty() && !attempt->cancel;
        QMetaObject::invokeMethod(this, [this, attempt, ok, error] { finish(attempt, ok, error); }, Qt::QueuedConnection);
        // Set only after the result is queued, so a thread that start sees as done has nothing
        // left to do but return.
        attempt->done = true;
    });
    workers_.emplace_back(attempt, std::move(worker));
}

void UpdateDownload::stop() {
    if (current_) current_->cancel = true;
    current_.reset();
}

void UpdateDownload::finish(const std::shared_ptr<Attempt>& a, bool ok, const QString& error) {
    if (current_ != a) return;  // stopped, or replaced by a newer download
    // Cleared before emitting, so running() is false inside slots connected to finished and they
    // may start again.
    current_.reset();
    emit finished(ok, error);
}

}  // namespace tolka::update
