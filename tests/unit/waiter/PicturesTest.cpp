// Pictures: the category picture a group shows, and the shop's pictures copied once from the
// picture host into the web root.
#include "WaiterFixture.h"
#include "waiter/WaiterPictures.h"

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <thread>

using namespace tolka;
using namespace tolka::waiter;
using namespace tolka::waiter::test;

namespace {

TEST(CategoryPictures, MatchedByNameAndRemembered) {
    tolka::test::TempDb db;
    struct Case {
        const char* name;
        const char* stored;
        const char* picture;
    };
    const Case cases[] = {
        {"قهوه", "0", "2"},             // a catalogue name
        {"کافی", "0", "2"},             // another name of the same picture
        {"بی نام", "7", "7"},           // already chosen: no look-up
        {"آمریکا", "0", "7"},           // held by a catalogue name
        {"قهوه ترک ویژه", "0", "8"},    // holds catalogue names: the longest one
        {"zzz", "0", "1"},              // nothing alike
        {"قهوه", "", "2"},              // never chosen (NULL) is like 0
    };
    qint64 id = 1000;
    for (const Case& c : cases) {
        ++id;
        Sql(QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_CatID) values(:id,:n,:c)"),
            {{"id", id}, {"n", QString::fromUtf8(c.name)}, {"c", QString::fromLatin1(c.stored).toInt()}});
        EXPECT_EQ(MatchCategoryImage(Db(), id, QString::fromUtf8(c.name), QString::fromLatin1(c.stored)),
                  QLatin1String(c.picture))
            << c.name;
        EXPECT_EQ(One(QStringLiteral("select STFD_CatID from StuffDetails where ID=:id"), {{"id", id}}).toString(),
                  QLatin1String(c.picture));
    }
}

// A small picture in `format` ("PNG", "JPG"), filled with `rgb`.
std::string Picture(const char* format, QRgb rgb) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(rgb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// A picture host on loopback: the logo, one goods picture, one missing, one empty, and what a
// captive portal or a broken host answers instead of a picture.
class PictureHost {
public:
    PictureHost() {
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard l(lock);
                paths << QString::fromStdString(req.path);
            }
            if (req.path == "/assets/img/logo/1001.png") return res.set_content(logo, "image/png");
            if (req.path == "/stuffs/img/1001/1.jpg") return res.set_content(pic1, "image/jpeg");
            if (req.path == "/stuffs/img/1001/3.jpg") return res.set_content("", "image/jpeg");
            if (req.path == "/stuffs/img/1001/6.jpg")
                return res.set_content("<html><body>Log in to the network</body></html>", "text/html");
            if (req.path == "/stuffs/img/1001/7.jpg") return res.set_content(pic1.substr(0, 8) + "PIC1", "image/jpeg");
            if (req.path == "/stuffs/img/1001/8.jpg") return res.set_content("PIC1", "image/jpeg");
            res.status = 404;
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~PictureHost() {
        server.stop();
        thread.join();
    }
    QStringList take() {
        std::lock_guard l(lock);
        QStringList out = paths;
        paths.clear();
        out.sort();
        return out;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    httplib::Server server;
    const std::string logo = Picture("PNG", qRgb(200, 30, 30));
    const std::string pic1 = Picture("JPG", qRgb(30, 30, 200));
    std::mutex lock;
    QStringList paths;
    int port = 0;
    std::thread thread;
};

TEST(StuffPictures, CopiedOnceAndNeverHalfWritten) {
    tolka::test::TempDb db;
    PictureHost host;
    const QString root = db.dir() + QStringLiteral("Web");
    QDir().mkpath(root + QStringLiteral("/img/stuff"));
    QFile old(root + QStringLiteral("/img/stuff/5.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("OLD");
    old.close();
    Sql(QStringLiteral("insert into Stuff(ID,STF_ImgEx) values (1,'.jpg'),(2,'.jpg'),(3,'.png'),(4,''),(5,'.jpg'),"
                       "(6,'.jpg'),(7,'.jpg'),(8,'.jpg')"));

    std::atomic<bool> stop{false};
    const PictureDownloadStats first = DownloadStuffImages(root, 1001, host.url(), stop);
    const QStringList notPictures{"/stuffs/img/1001/6.jpg", "/stuffs/img/1001/7.jpg", "/stuffs/img/1001/8.jpg"};
    EXPECT_EQ(host.take(), (QStringList{"/assets/img/logo/1001.png", "/stuffs/img/1001/1.jpg", "/stuffs/img/1001/2.jpg",
                                        "/stuffs/img/1001/3.jpg"} + notPictures));
    EXPECT_EQ(first.fetched, 2);
    EXPECT_EQ(first.missing, 5);
    auto content = [&](const QString& rel) {
        QFile f(root + QLatin1Char('/') + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    EXPECT_EQ(content(QStringLiteral("img/1001.png")).toStdString(), host.logo);
    EXPECT_EQ(content(QStringLiteral("img/stuff/1.jpg")).toStdString(), host.pic1);
    EXPECT_EQ(content(QStringLiteral("img/stuff/2.jpg")), "<none>");  // 404
    EXPECT_EQ(content(QStringLiteral("img/stuff/3.jpg")), "<none>");  // 200 with nothing in it
    EXPECT_EQ(content(QStringLiteral("img/stuff/5.jpg")), "OLD");     // never fetched again
    EXPECT_EQ(content(QStringLiteral("img/stuff/6.jpg")), "<none>");  // a portal's page
    EXPECT_EQ(content(QStringLiteral("img/stuff/7.jpg")), "<none>");  // a picture's header before garbage
    EXPECT_EQ(content(QStringLiteral("img/stuff/8.jpg")), "<none>");  // neither
    EXPECT_EQ(QDir(root + QStringLiteral("/img/stuff")).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary files left behind";

    // The next start asks only for what is still missing.
    DownloadStuffImages(root, 1001, host.url(), stop);
    EXPECT_EQ(host.take(), (QStringList{"/stuffs/img/1001/2.jpg", "/stuffs/img/1001/3.jpg"} + notPictures));

    // No host at all: nothing written, nothing thrown.
    QFile::remove(root + QStringLiteral("/img/1001.png"));
    const PictureDownloadStats offline = DownloadStuffImages(root, 1001, QStringLiteral("http://127.0.0.1:1"), stop);
    EXPECT_EQ(offline.fetched, 0);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/img/1001.png")));
}

}  // namespace
