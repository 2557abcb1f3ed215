#pragma once
// The reference online service: plays the accounting service, the update-information service,
// the download server and the picture host on one loopback address, from its own SQLite file
// with a Persian café as demo data. Tests start it in-process on a free port and steer it
// through this class: faults to inject, requests and uploaded documents to look at.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QString>
#include <memory>

namespace tolka::refservice {

// The one online account of the demo shop and the values its login answers with. The texts are
// sent as the service sends them (names form-encoded, the tax rate as typed there).
struct AccountInfo {
    qint64 tolkaId = 1001;
    QString user = QStringLiteral("demo");
    QString password = QStringLiteral("demo1234");
    QString finId = QStringLiteral("1");
    QString fundId = QStringLiteral("1");
    QString storeId = QStringLiteral("1");
    QString veskTyp = QStringLiteral("0");
    QString userId = QStringLiteral("1");
    QString userNameFamily = QStringLiteral("مدیر کافه");
    QString shopName = QStringLiteral("کافه نمونه تولکا");
    QString tax = QStringLiteral("9");
    QString currencyId = QStringLiteral("1");
};

// What the update-information service says about versions.
struct AppSettings {
    int latestUpdNo = 1;      // builds below this number are offered an update
    bool force = false;       // the update is mandatory
    bool disableOnline = false;
    QStringList notes;        // release notes, one line each
};

enum class FaultKind {
    Refuse,         // HTTP 503 without a body
    Delay,          // waits delayMs, then answers normally
    Relogin,        // {"result":"0","error":"relogin"}
    InvalidJson,    // a 200 answer that is not JSON
    DropAfterWork,  // does the work, then closes the connection before the answer is complete
    NonUtf8,        // a JSON answer whose Persian text is in Windows-1256 bytes
    Body,           // answers `body` as it is, status 200
    Trickle,        // answers `body` one byte every delayMs (a service that never goes silent)
    Huge,           // a 200 answer of `size` bytes of JSON list padding
    Hold,           // keeps the request until releaseHeld() (or stop()), then answers normally
    Redirect,       // 302 to the address in `body`
    HoldPart,       // answers `body`, held after its first `size` bytes until releaseHeld() (or stop())
};

struct Fault {
    FaultKind kind = FaultKind::Refuse;
    int times = 1;          // requests it applies to; < 0 means until cleared
    QString pathPrefix;     // only requests whose path starts with this ("" = all)
    QString command;        // only requests whose "cmd" or "api" parameter is this ("" = all)
    int delayMs = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra answer headers of a Body fault
    qint64 size = 0;  // Huge; HoldPart
};

struct RecordedRequest {
    QString method;
    QString path;
    QString rawQuery;                  // as it came on the wire
    QMap<QString, QString> params;     // decoded query parameters
    QString cookie;                    // the Cookie header
    QString userAgent;
    QString contentType;
    QByteArray body;
    QString param(const QString& name) const { return params.value(name); }
};

struct UploadedDocument {
    qint64 factorId = 0;
    qint64 factorNo = 0;
    QString guid;
    qint64 veskFactorId = 0;
    QString query;       // decoded parameters as received last, "name=value" joined with '&'
    QByteArray body;     // the JSON body as received last
    int timesReceived = 0;
};

class RefService {
public:
    struct Options {
        QString dbPath;       // "" keeps the data in memory
        int goods = 36;       // size of the demo menu; beyond the café's 36 items come numbered variants
        int customers = 24;
        QString host = QStringLiteral("127.0.0.1");
        int port = 0;         // 0 picks a free port
        bool resetData = false;
        QString updateArchivePath;  // served as the update archive; "" serves a small notes archive
        // Its detached signature; "" takes the archive's path with ".sig" added, when that exists.
        QString updateSignaturePath;
        bool oneReaderOneGroup = false;  // a shop with one card reader and one goods group
        // Every captcha shows these digits (a program driven from outside cannot read a picture);
        // "" draws random ones.
        QString fixedCaptcha;
    };

    explicit RefService(Options options);
    RefService() : RefService(Options{}) {}
    ~RefService();
    RefService(const RefService&) = delete;
    RefService& operator=(const RefService&) = delete;

    // Opens the store (building the demo data when needed), binds and starts serving on a
    // thread of its own. False with a reason when the store or the address cannot be used.
    bool start(QString* error = nullptr);
    void stop();
    bool running() const;
    int port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // Faults apply in the order injected; each is used up after `times` matching requests.
    void injectFault(const Fault& fault);
    void clearFaults();
    // Requests a Hold (or HoldPart) fault keeps waiting now; releaseHeld() lets them and later
    // ones through until the next such fault is injected.
    int heldCount() const;
    void releaseHeld();

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests();

    QList<UploadedDocument> documents() const;

    // Strict (the default): requests the real service would refuse (parameters missing, out of
    // order, repeated, unknown, not percent-encoded, not numbers; a document body of the wrong
    // shape) are refused with "درخواست نامعتبر است" and a line on stderr, and listed here.
    void setStrict(bool strict);
    QStringList refusals() const;
    // Merging (the default) keeps one document per (GUID, terminal factor id), as the service
    // does; without it only the service's document id ("FactorID") names an earlier document,
    // so every upload without it is a new document.
    void setMergeRepeatedDocuments(bool merge);

    AccountInfo account() const;
    void setAccount(const AccountInfo& account);
    void setAppSettings(const AppSettings& settings);
    void setUpdateArchive(const QByteArray& zip);
    // The detached signature served at the archive's address with ".sig" added.
    void setUpdateSignature(const QByteArray& signature);
    // Sends the archive `chunkBytes` at a time with a pause after each (0: all at once), so a
    // test can watch the progress and stop half-way.
    void setUpdateDownloadPace(int chunkBytes, int pauseMs);

    // Pages for tests of the web shell: `path` answers `html` as a page.
    void servePage(const QString& path, const QByteArray& html);

    // The code the captcha of this session id shows ("" when none was drawn).
    QString captchaCode(const QString& sessionId) const;
    // A session as a successful login would open it; returns its id.
    QString openSession();
    // Every session ends: the next command answers "relogin".
    void expireSessions();
    bool sessionValid(const QString& sessionId) const;

    int goodsCount() const;
    int customersCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tolka::refservice
