// The packaged waiter app: what it carries, how it is unpacked (every entry checked first),
// and when WaiterServerHost unpacks it and starts the server.
#include "WaiterFixture.h"
#include "common/Messages.h"
#include "store/ConfigIni.h"
#include "store/DataModule.h"
#include "store/SettingsCache.h"
#include "waiter/WaiterServerHost.h"
#include "waiter/WebPackage.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QSet>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace tolka;
using namespace tolka::waiter;
using namespace tolka::waiter::test;

namespace {

// One archive member for MakeZip; when link is set, the member is stored as a Unix symbolic link
// whose target is data.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool link = false;
};

// Builds a zip archive entirely in memory. zip_source_keep adds a reference to the buffer source,
// so it outlives zip_close. After the close, the source holds the finished archive, and the rest
// of the function reads it back.
QByteArray MakeZip(const QList<ZipEntry>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_source_keep(src);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    for (const ZipEntry& e : entries) {
        // With freep 0, libzip neither copies nor frees the bytes. They must stay valid until
        // zip_close, and they do, because they belong to the caller's list.
        zip_source_t* s = zip_source_buffer(za, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        // ZIP_FL_ENC_RAW keeps the name bytes exactly as given. Names with backslashes, drive
        // letters or control bytes therefore reach the extractor unchanged.
        const zip_int64_t i = zip_file_add(za, e.name.constData(), s, ZIP_FL_ENC_RAW);
        // Unix file modes live in the upper 16 bits of the external attributes. S_IFLNK marks the
        // entry as a link, and the entry's data is the link target.
        if (e.link) zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    zip_close(za);
    // Opens the written buffer and seeks to its end to learn the size. It then rewinds and reads
    // everything into one QByteArray.
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    QByteArray out(static_cast<qsizetype>(size), '\0');
    zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(src);
    zip_source_free(src);
    return out;
}

// Lists files only, including hidden ones, relative to dir and sorted, so results can be compared
// with a fixed list. Empty folders never appear in the list.
QStringList FilesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

TEST(WebPackage, CarriesTheAppAndTheCategoryPictures) {
    QTemporaryDir dir;
    const QByteArray zip = EmbeddedWebZip();
    ASSERT_FALSE(zip.isEmpty()) << "the program carries no WEB_ZIP";
    QString why;
    ASSERT_TRUE(ExtractZipArchive(zip, dir.path(), &why)) << why.toStdString();
    EXPECT_TRUE(ReadAll(dir.path() + QStringLiteral("/index.html")).contains("<html"));
    QSet<QByteArray> pictures;
    for (int id = 0; id < kCategoryPictureCount; ++id) {
        const QByteArray png = ReadAll(dir.path() + QStringLiteral("/img/stuffcatimgs/%1.png").arg(id));
        ASSERT_TRUE(png.startsWith("\x89PNG")) << id;
        // The set of SHA-1 hashes reaches kCategoryPictureCount only if no two pictures have
        // identical bytes.
        pictures.insert(QCryptographicHash::hash(png, QCryptographicHash::Sha1));
    }
    EXPECT_EQ(pictures.size(), kCategoryPictureCount) << "every group picture differs";
    EXPECT_TRUE(ReadAll(dir.path() + QStringLiteral("/img/nopic.png")).startsWith("\x89PNG"));
    // Built from the source folder, byte for byte the same each time.
    QString again = dir.path() + QStringLiteral("/again.zip");
    // Rebuilding from the source folder must reproduce the shipped archive exactly. This means the
    // build has to give the same bytes on every run.
    ASSERT_TRUE(BuildWebPackage(QStringLiteral(TOLKA_WEB_SOURCE_DIR), again, &why)) << why.toStdString();
    EXPECT_EQ(ReadAll(again), ReadAll(QStringLiteral(TOLKA_WEB_ZIP_PATH)));
}

// The page's own style sheet and script go into it when packed: a phone waits for one answer.
TEST(WebPackage, PutsTheMarkedSheetAndScriptIntoThePage) {
    QTemporaryDir dir;
    QString why;
    ASSERT_TRUE(ExtractZipArchive(EmbeddedWebZip(), dir.path(), &why)) << why.toStdString();
    const QByteArray page = ReadAll(dir.path() + QStringLiteral("/index.html"));
    EXPECT_FALSE(page.contains("href=\"css/app.css\"")) << "no sheet left to ask for";
    EXPECT_FALSE(page.contains("src=\"js/app.js\"")) << "no script left to ask for";
    EXPECT_TRUE(page.contains(ReadAll(QStringLiteral(TOLKA_WEB_SOURCE_DIR "/js/app.js"))));
    EXPECT_TRUE(page.contains("url(fonts/vazirmatn-regular.woff2)")) << "the font found from the page's folder";
    EXPECT_FALSE(page.contains("../fonts/"));

    // A null page means BuildWebPackage must refuse these inputs. Otherwise, page is the exact
    // index.html expected after packing.
    struct Case {
        const char* what;
        QByteArray sheet, script;
        const char* page;  // nullptr: refused
    };
    // In the first case the sheet sits in css/, so its references are rewritten relative to the
    // page. For example, url(../img/a.png) becomes url(img/a.png) and url('x.woff2') becomes
    // url(css/x.woff2), with the quotes dropped. data: and absolute URLs stay as they are.
    const Case cases[] = {
        {"both, references resolved", "a{background:url(../img/a.png)} b{src:url('x.woff2')} c{x:url(data:abc)} d{x:url(/abs.png)}",
         "go();",
         "<head><style>a{background:url(img/a.png)} b{src:url(css/x.woff2)} c{x:url(data:abc)} d{x:url(/abs.png)}</style></head>"
         "<body><script>go();</script></body>"},
        {"a script that ends the tag", "a{}", "s = '</SCRIPT>';", nullptr},
        {"a sheet that ends the tag", "a{}</style>", "go();", nullptr},
    };
    // Each case gets a fresh source folder whose index.html links the sheet and script, both
    // marked data-inline.
    for (const Case& c : cases) {
        QTemporaryDir src;
        QDir().mkpath(src.path() + QStringLiteral("/css"));
        QDir().mkpath(src.path() + QStringLiteral("/js"));
        auto put = [&](const QString& name, const QByteArray& data) {
            QFile f(src.path() + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
        // Both references carry data-inline, which marks them to be put into the page.
        put(QStringLiteral("index.html"), "<head><link rel=\"stylesheet\" href=\"css/app.css\" data-inline></head>"
                                          "<body><script src=\"js/app.js\" data-inline></script></body>");
        put(QStringLiteral("css/app.css"), c.sheet);
        put(QStringLiteral("js/app.js"), c.script);
        const QString zip = src.path() + QStringLiteral("/out.zip");
        const bool built = BuildWebPackage(src.path(), zip, &why);
        // The build must succeed exactly when the case expects a page. On failure, why explains
        // the reason.
        EXPECT_EQ(built, c.page != nullptr) << c.what << ": " << why.toStdString();
        // A refused build leaves nothing to unpack, so the content checks are skipped.
        if (!built || !c.page) continue;
        QTemporaryDir out;
        QFile z(zip);
        ASSERT_TRUE(z.open(QIODevice::ReadOnly));
        ASSERT_TRUE(ExtractZipArchive(z.readAll(), out.path(), &why)) << why.toStdString();
        EXPECT_EQ(ReadAll(out.path() + QStringLiteral("/index.html")), QByteArray(c.page)) << c.what;
        EXPECT_EQ(ReadAll(out.path() + QStringLiteral("/js/app.js")), c.script) << "the files stay too";
    }
    QTemporaryDir src;
    QFile f(src.path() + QStringLiteral("/index.html"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<script src=\"js/gone.js\" data-inline></script>");
    f.close();
    // A data-inline reference to a file missing from the folder must fail the build.
    EXPECT_FALSE(BuildWebPackage(src.path(), src.path() + QStringLiteral("/out.zip"), &why)) << "a file the folder lacks";
}

// Every bad archive starts with a valid ok.txt. Since nothing may be written at all, the extractor
// must check every entry before writing the first one.
TEST(WebPackage, RefusesArchivesThatReachOutOfTheRoot) {
    const ZipEntry ok{"ok.txt", "fine"};
    const QList<QList<ZipEntry>> archives = {
        {ok, {"../evil.txt", "x"}},
        {ok, {"/tmp/evil.txt", "x"}},
        {ok, {"a/../../evil.txt", "x"}},
        {ok, {"a\\..\\..\\evil.txt", "x"}},
        {ok, {"C:/evil.txt", "x"}},
        {ok, {"a//b.txt", "x"}},
        {ok, {"./a.txt", "x"}},
        {ok, {QByteArray("a\x01.txt"), "x"}},
        {ok, {"link", "/etc/passwd", true}},
    };
    for (const auto& entries : archives) {
        QTemporaryDir dir;
        // root does not exist yet. Checking the parent with FilesUnder shows that a refused
        // archive creates no files there.
        const QString root = dir.path() + QStringLiteral("/web");
        QString why;
        EXPECT_FALSE(ExtractZipArchive(MakeZip(entries), root, &why)) << entries.last().name.constData();
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(FilesUnder(dir.path()), QStringList()) << entries.last().name.constData() << ": nothing is written";
    }
    QTemporaryDir dir;
    QString why;
    // Bytes that are not an archive at all must also be refused.
    EXPECT_FALSE(ExtractZipArchive("not a zip at all", dir.path(), &why));

    // A link inside the root cannot carry an entry elsewhere.
    const QString root = dir.path() + QStringLiteral("/web");
    QDir().mkpath(root);
    QDir().mkpath(dir.path() + QStringLiteral("/outside"));
    // img inside root is a link to a folder outside it. Writing img/x.png through the link must
    // fail and leave outside empty.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), root + QStringLiteral("/img")));
    EXPECT_FALSE(ExtractZipArchive(MakeZip({{"img/x.png", "x"}}), root, &why));
    EXPECT_EQ(FilesUnder(dir.path() + QStringLiteral("/outside")), QStringList());
}

// Binds loopback port 0 so the kernel chooses an unused port. It reads that port back with
// getsockname and closes the socket, leaving the port free for the server to take.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

class ServerStart : public ::testing::Test {
protected:
    // The server's web root is the Web folder under the test data directory.
    void SetUp() override { webRoot = DataDir() + QStringLiteral("Web"); }

    // The settings as loaded at start: the stored port and update number.
    void stored(int port, int updNo) {
        Sql(QStringLiteral("update Settings set webServerPort=:p, updNo=:u"), {{"p", port}, {"u", updNo}});
        Settings().update([&](SettingsValues& v) {
            v.WebServerPort = port;
            v.UpdNo = updNo;
        });
    }
    // Creates any missing parent folders first, so nested paths such as img/x can be planted.
    void plant(const QString& rel, const QByteArray& data) {
        QDir().mkpath(QFileInfo(webRoot + QLatin1Char('/') + rel).path());
        QFile f(webRoot + QLatin1Char('/') + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Nothing listens on port 1, so the picture copying fails immediately. The server is bound to
    // loopback only.
    std::unique_ptr<WaiterServerHost> create() {
        // No picture host: the copying ends at once.
        auto fs = std::make_unique<WaiterServerHost>(QStringLiteral("http://127.0.0.1:1"));
        fs->SetListenHost(QStringLiteral("127.0.0.1"));
        return fs;
    }
    int storedUpdNo() { return One(QStringLiteral("select updNo from Settings")).toInt(); }

    tolka::test::TempDb db;
    tolka::test::RecordingSink sink;
    QString webRoot;
};

// Port 0 means FormCreate succeeds without listening or unpacking and shows no message. The update
// number still advances to kAppUpdNo, both in the database and in the cache.
TEST_F(ServerStart, PortZeroMeansNoServerButTheUpdateNumberMovesOn) {
    stored(0, 0);
    auto fs = create();
    EXPECT_TRUE(fs->FormCreate());
    EXPECT_EQ(fs->ListeningPort(), 0);
    EXPECT_FALSE(QFileInfo::exists(webRoot));
    EXPECT_EQ(storedUpdNo(), kAppUpdNo);
    EXPECT_EQ(Settings().snapshot().UpdNo, kAppUpdNo);
    EXPECT_TRUE(sink.messages().isEmpty());
}

// A stored update number of 0 on a usable port means the app is unpacked. The server's "/" must
// return exactly the packaged index.html.
TEST_F(ServerStart, FirstStartUnpacksTheAppAndServesIt) {
    const int port = FreePort();
    stored(port, 0);
    auto fs = create();
    ASSERT_TRUE(fs->FormCreate());
    EXPECT_EQ(fs->ListeningPort(), port);
    httplib::Client c("127.0.0.1", port);
    auto r = c.Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    QTemporaryDir packed;
    QString why;
    ASSERT_TRUE(ExtractZipArchive(EmbeddedWebZip(), packed.path(), &why)) << why.toStdString();
    EXPECT_EQ(QByteArray::fromStdString(r->body), ReadAll(packed.path() + QStringLiteral("/index.html")));
    // The picture must be served with Content-Type image/png.
    auto pic = c.Get("/img/stuffcatimgs/109.png");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->get_header_value("Content-Type"), "image/png");
    // WaitForPictures comes first because PicturesDone reports whether the background copying has
    // ended. After Stop, requests must fail.
    fs->WaitForPictures();
    EXPECT_TRUE(fs->PicturesDone());
    fs->Stop();
    EXPECT_FALSE(c.Get("/")) << "stopped";
}

// mine.txt survives in every case, because unpacking overwrites packaged files but does not clear
// the web root.
TEST_F(ServerStart, ANewVersionUnpacksOverTheOldFilesOnlyWhenServing) {
    struct Case {
        int port;      // 0: no server at this start
        int updNo;     // as stored before the start
        bool freshIndex;
    };
    // A version change while the port was 0 leaves the old files; the same version never unpacks.
    const Case cases[] = {{0, 0, false}, {-1, kAppUpdNo, false}, {-1, 0, true}};
    for (const Case& c : cases) {
        plant(QStringLiteral("index.html"), "OLD");
        plant(QStringLiteral("mine.txt"), "KEEP");
        stored(c.port < 0 ? FreePort() : c.port, c.updNo);
        auto fs = create();
        EXPECT_TRUE(fs->FormCreate());
        // The comparison is true only when index.html no longer holds the planted "OLD".
        EXPECT_EQ(ReadAll(webRoot + QStringLiteral("/index.html")) != "OLD", c.freshIndex) << c.port << " " << c.updNo;
        EXPECT_EQ(ReadAll(webRoot + QStringLiteral("/mine.txt")), "KEEP");
        EXPECT_EQ(storedUpdNo(), kAppUpdNo);
    }
}

// Waiter prices follow the tax switch as stored, from the start, whether or not the cashier
// ever opens the desk in this run.
TEST_F(ServerStart, TheStoredTaxSwitchRulesFromTheStart) {
    // A missing checkTax key counts as on, "0" as off and "1" as on.
    const QPair<const char*, bool> cases[] = {{nullptr, true}, {"0", false}, {"1", true}};
    for (const auto& [text, on] : cases) {
        QFile::remove(ConfigIniPath());
        if (text) WriteConfigValue(ConfigIniPath(), QStringLiteral("checkTax"), QLatin1String(text));
        // The switch is first set to the opposite value, so a passing check shows that FormCreate
        // itself set it from the stored setting.
        SetWaiterTaxSwitch(!on);
        stored(FreePort(), kAppUpdNo);
        auto fs = create();
        ASSERT_TRUE(fs->FormCreate());
        EXPECT_EQ(WaiterTaxSwitch(), on) << (text ? text : "missing");
    }
}

TEST_F(ServerStart, AFailedStartIsShownOnceAndTheProgramGoesOn) {
    // The port is taken by another program.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 and listening keeps the chosen port taken while FormCreate tries to use
    // it.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(s, 1), 0);
    socklen_t len = sizeof(a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    stored(ntohs(a.sin_port), kAppUpdNo);
    QDir().mkpath(webRoot);
    auto fs = create();
    // A failed start returns false and shows exactly one error message. The message carries the
    // fixed heading, two carriage returns and the port number.
    EXPECT_FALSE(fs->FormCreate());
    ::close(s);
    ASSERT_EQ(sink.messages().size(), 1);
    const auto m = sink.messages().first();
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("خطا در شروع کردن وب سرور\r\r"))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QString::number(ntohs(a.sin_port))));
    EXPECT_EQ(m.caption, QStringLiteral("خطا"));
    EXPECT_EQ(m.kind, MsgError);

    // No web root and an archive that cannot be unpacked.
    QDir(webRoot).removeRecursively();
    stored(FreePort(), kAppUpdNo);
    auto broken = create();
    broken->SetWebZip("not a zip");
    EXPECT_FALSE(broken->FormCreate());
    ASSERT_EQ(sink.messages().size(), 2);
    EXPECT_EQ(sink.messages().last().text, QStringLiteral("خطا در شروع کردن وب سرور\r\rExtract Resource Error"));
}

}  // namespace
