#pragma once
// The download of the update archive and its signature on a worker thread: progress in whole
// percents, a stop that takes effect at once for the window and within about a second for the
// transfer, and an archive file that appears only when it is complete.
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tolka::update {

class UpdateDownload : public QObject {
    Q_OBJECT
public:
    explicit UpdateDownload(QObject* parent = nullptr);
    // Stops every transfer still under way and waits for it.
    ~UpdateDownload() override;

    // Downloads `url` into `archivePath` and `url` + ".sig" beside it. A download started
    // earlier and not finished is stopped first; only the newest one reports.
    void start(const QString& url, const QString& archivePath);
    // The transfer under way stops; it reports nothing more.
    void stop();
    // A transfer fails after this long without a byte; it has no deadline of its own, since an
    // archive of tens of megabytes over a slow line takes as long as it takes.
    void setStallTimeout(int ms) { stallMs_ = ms; }
    bool running() const { return current_ != nullptr; }

signals:
    // Whole percents of the archive (only when the server tells the total length).
    void progress(int percent);
    // ok: the archive and its signature are complete on disk. Otherwise `error` says why in the
    // system's words.
    void finished(bool ok, const QString& error);

private:
    struct Attempt;
    void finish(const std::shared_ptr<Attempt>& a, bool ok, const QString& error);

    std::shared_ptr<Attempt> current_;
    int stallMs_ = 30000;
    std::vector<std::pair<std::shared_ptr<Attempt>, std::thread>> workers_;
};

}  // namespace tolka::update
