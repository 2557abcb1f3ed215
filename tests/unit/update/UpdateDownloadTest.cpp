// The archive's download against the reference service: progress to 100 %, a stop that leaves
// nothing behind, a new download from 0, and a failure in the system's words.
#include "UpdateSigning.h"
#include "support/RefServiceFixture.h"
#include "sync/HttpClient.h"
#include "update/ApplyUpdate.h"
#include "update/UpdateDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tolka;
using namespace tolka::update;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Processes events until `done` holds or a generous deadline passes.
bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Recorder {
    explicit Recorder(UpdateDownload& d) {
        QObject::connect(&d, &UpdateDownload::progress, [this](int p) { percents.append(p); });
        QObject::connect(&d, &UpdateDownload::finished, [this](bool o, const QString& e) {
            ++finishedCount;
            ok = o;
            error = e;
        });
    }
    QList<int> percents;
    int finishedCount = 0;
    bool ok = false;
    QString error;
};

// Random bytes do not compress: the archive keeps its 600 KB and arrives in many pieces.
QByteArray Archive() {
    QByteArray program(600 * 1024, '\0');
    QRandomGenerator gen(18);
    gen.fillRange(reinterpret_cast<quint32*>(program.data()), program.size() / 4);
    return refservice::BuildZip({{"TolkaVesk", program}});
}

// The reference service serving an archive and its signature, and where the download goes.
struct Served {
    explicit Served(int chunkBytes = 0, int pauseMs = 0, QByteArray archive = Archive()) : zip(std::move(archive)) {
        service->setUpdateArchive(zip);
        service->setUpdateSignature(sig);
        service->setUpdateDownloadPace(chunkBytes, pauseMs);
    }
    test::RefServiceFixture service;
    const QByteArray zip;
    const QByteArray sig = QByteArray(64, 's');
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("update/TolkaVesk.zip"));
};

}  // namespace

TEST(UpdateDownload, ArchiveAndSignatureArriveWithProgressToOneHundred) {
    Served s(32 * 1024, 2);
    const QString& archive = s.archive;

    UpdateDownload download;
    Recorder r(download);
    download.start(ArchiveUrl(s.service.services().addresses), archive);
    ASSERT_TRUE(WaitFor([&] { return r.finishedCount > 0; }));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.finishedCount, 1);
    ASSERT_FALSE(r.percents.isEmpty());
    EXPECT_EQ(r.percents.last(), 100);
    EXPECT_TRUE(std::is_sorted(r.percents.begin(), r.percents.end()));
    EXPECT_GT(r.percents.size(), 3);
    EXPECT_EQ(ReadAll(archive), s.zip);
    EXPECT_EQ(ReadAll(SignaturePath(archive)), s.sig);
    EXPECT_EQ(QDir(s.dir.filePath(QStringLiteral("update"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A real build of the program, packed as the publisher packs it, is tens of megabytes: far more
// than an ordinary answer may bring.
TEST(UpdateDownload, AnArchiveOfTheBuiltProgramArrivesWhole) {
    const QByteArray program = ReadAll(QStringLiteral(TOLKA_BIN_DIR "/TolkaVesk"));
    ASSERT_FALSE(program.isEmpty());
    Served s(0, 0, refservice::BuildZip({{"TolkaVesk", program}}));
    ASSERT_GT(s.zip.size(), kMaxAnswerBytes);
    UpdateDownload download;
    Recorder r(download);
    download.start(ArchiveUrl(s.service.services().addresses), s.archive);
    ASSERT_TRUE(WaitFor([&] { return r.finishedCount > 0; }, 300000));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.percents.last(), 100);
    EXPECT_TRUE(ReadAll(s.archive) == s.zip);
}

// The transfer has no deadline of its own, only a limit on silence: a slow line that keeps
// sending finishes however long it takes; a line that goes quiet fails.
TEST(UpdateDownload, ATransferEndsOnSilenceNotOnTheClock) {
    {
        // About ten pieces, each after a pause shorter than the limit: the whole takes longer.
        Served s(64 * 1024, 300);
        UpdateDownload download;
        download.setStallTimeout(1500);
        Recorder r(download);
        download.start(ArchiveUrl(s.service.services().addresses), s.archive);
        ASSERT_TRUE(WaitFor([&] { return r.finishedCount > 0; }));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(ReadAll(s.archive), s.zip);
    }
    {
        Served s(64 * 1024, 5000);
        UpdateDownload download;
        download.setStallTimeout(1000);
        Recorder r(download);
        download.start(ArchiveUrl(s.service.services().addresses), s.archive);
        ASSERT_TRUE(WaitFor([&] { return r.finishedCount > 0; }));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("The server did not answer within 1000 ms"));
        EXPECT_FALSE(QFile::exists(s.archive));
    }
}

TEST(UpdateDownload, AStoppedDownloadLeavesNothingAndTheNextStartsFromTheBeginning) {
    Served s(16 * 1024, 20);
    const QString& archive = s.archive;

    UpdateDownload download;
    Recorder r(download);
    download.start(ArchiveUrl(s.service.services().addresses), archive);
    ASSERT_TRUE(WaitFor([&] { return !r.percents.isEmpty() && r.percents.last() >= 40; }));
    download.stop();
    EXPECT_FALSE(download.running());
    // The stopped transfer ends by itself and reports nothing; no partial archive stays.
    const int before = r.percents.size();
    ASSERT_TRUE(WaitFor([&] { return QDir(s.dir.filePath(QStringLiteral("update"))).entryList(QDir::Files | QDir::Hidden).isEmpty(); }));
    EXPECT_EQ(r.finishedCount, 0);
    EXPECT_EQ(r.percents.size(), before);

    s.service->setUpdateDownloadPace(64 * 1024, 1);
    r.percents.clear();
    download.start(ArchiveUrl(s.service.services().addresses), archive);
    ASSERT_TRUE(WaitFor([&] { return r.finishedCount > 0; }));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_FALSE(r.percents.isEmpty());
    EXPECT_LT(r.percents.first(), 40);
    EXPECT_EQ(r.percents.last(), 100);
    EXPECT_EQ(ReadAll(archive), s.zip);
}

TEST(UpdateDownload, FailuresAreReportedInTheSystemsWordsAndLeaveNoArchive) {
    Served s;
    auto& service = s.service;
    const QString& archive = s.archive;
    struct Case {
        const char* what;
        QString pathPrefix;
        const char* expected;
    };
    const Case cases[] = {
        {"archive refused", QStringLiteral("/updateacc/TolkaVesk.zip"), "HTTP 503"},
        {"signature refused", QStringLiteral("/updateacc/TolkaVesk.zip.sig"), "HTTP 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service->clearFaults();
        tolka::refservice::Fault f;
        f.kind = tolka::refservice::FaultKind::Refuse;
        f.pathPrefix = c.pathPrefix;
        f.times = -1;
        service->injectFault(f);
        UpdateDownload download;
        Recorder r(download);
        download.start(ArchiveUrl(s.service.services().addresses), archive);
        ASSERT_TRUE(WaitFor([&] { return r.finishedCount > 0; }));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QString::fromLatin1(c.expected));
        // An archive without its signature is no download: neither file stays.
        EXPECT_FALSE(QFile::exists(archive));
        EXPECT_FALSE(QFile::exists(SignaturePath(archive)));
    }

    service->clearFaults();
    service->stop();  // nobody listens any more
    UpdateDownload download;
    Recorder r(download);
    download.start(ArchiveUrl(s.service.services().addresses), archive);
    ASSERT_TRUE(WaitFor([&] { return r.finishedCount > 0; }));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());  // libcurl's own words, e.g. "Couldn't connect to server"
    EXPECT_FALSE(QFile::exists(archive));
}
