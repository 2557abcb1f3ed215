// Hosting: the app's files from the web root, the command interface on the same port, the
// cross-origin headers, and nothing outside the root, however the path is written.
#include "WaiterFixture.h"

#include <QFile>

using namespace tolka;
using namespace tolka::waiter;
using namespace tolka::waiter::test;

namespace {

// Checks the three cross-origin headers against exact text, so any change to the allowed methods
// or headers on the server must be copied here. It dereferences r, so every caller asserts the
// result first.
void ExpectCors(const httplib::Result& r) {
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "Content-Type, Authorization, X-Requested-With");
}

// Builds a small tree inside the web root. Beside the root, in the temp store's folder, it puts a
// file and a folder that both hold "SECRET". From inside the root they can be reached only through
// the symbolic links leak.txt and linkdir.
class StaticFiles : public WaiterServerTest {
protected:
    void SetUp() override {
        WaiterServerTest::SetUp();
        // writeFile creates missing parent folders, so img/stuff and fonts exist after these
        // calls.
        writeFile(QStringLiteral("index.html"), "<html>index</html>");
        writeFile(QStringLiteral("img/stuff/15.jpg"), "JPEGDATA");
        writeFile(QStringLiteral("fonts/v.woff"), "WOFF");
        // A secret beside the root, and links inside the root that lead to it.
        QFile secret(db.dir() + QStringLiteral("secret.txt"));
        // db.dir() is the parent of webRoot (the fixture sets webRoot to db.dir() + "web"), so
        // "/../secret.txt" taken literally from the root would land on this file.
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET");
        secret.close();
        QDir().mkpath(db.dir() + QStringLiteral("outside"));
        QFile other(db.dir() + QStringLiteral("outside/x.txt"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("SECRET");
        other.close();
        // Both links point out of the root. A server that followed them without checking where
        // they resolve would serve "SECRET". If links cannot be made here, the ASSERT ends the
        // test early.
        ASSERT_TRUE(QFile::link(db.dir() + QStringLiteral("secret.txt"), webRoot + QStringLiteral("/leak.txt")));
        ASSERT_TRUE(QFile::link(db.dir() + QStringLiteral("outside"), webRoot + QStringLiteral("/linkdir")));
    }
};

// Each path is checked for status, body, Content-Type and the cross-origin headers. "/" must serve
// index.html, and the upper-case "/IMG/Stuff/15.JPG" must find the lower-case file.
TEST_F(StaticFiles, ServesFilesWithTheirTypesWhateverTheCase) {
    struct Case {
        const char* path;
        const char* body;
        const char* type;
    };
    // .woff is not in the type table, so it falls back to application/octet-stream, as in the
    // MimeTypes test below.
    const Case cases[] = {
        {"/", "<html>index</html>", "text/html; charset=utf-8"},
        {"/index.html", "<html>index</html>", "text/html; charset=utf-8"},
        {"/img/stuff/15.jpg", "JPEGDATA", "image/jpeg"},
        {"/IMG/Stuff/15.JPG", "JPEGDATA", "image/jpeg"},
        {"/fonts/v.woff", "WOFF", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        auto r = client->Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(r->body, c.body) << c.path;
        EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
        ExpectCors(r);
    }
    // HEAD must answer 200 for an existing file while sending no body.
    auto head = client->Head("/img/stuff/15.jpg");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
}

// Files carry validators; asked again with them, an unchanged file is "not modified" and a
// changed one is sent whole with new validators.
TEST_F(StaticFiles, UnchangedFilesAreNotSentAgain) {
    // The first plain GET supplies the validators that the cases below send back.
    auto first = client->Get("/img/stuff/15.jpg");
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    const std::string lastModified = first->get_header_value("Last-Modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(lastModified.empty());
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    // The second case lists the tag after another tag and behind a "W/" prefix, so matching must
    // split the list and ignore the weak marker. The last case shows that If-None-Match, when
    // present, decides over If-Modified-Since.
    const Case cases[] = {
        {"its tag", {{"If-None-Match", etag}}, 304},
        {"its tag among others", {{"If-None-Match", "\"x\", W/" + etag}}, 304},
        {"another tag", {{"If-None-Match", "\"x\""}}, 200},
        {"its date", {{"If-Modified-Since", lastModified}}, 304},
        {"an older date", {{"If-Modified-Since", "Sun, 06 Nov 1994 08:49:37 GMT"}}, 200},
        {"another tag and its date: the tag decides", {{"If-None-Match", "\"x\""}, {"If-Modified-Since", lastModified}}, 200},
    };
    for (const Case& c : cases) {
        auto r = client->Get("/img/stuff/15.jpg", c.headers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        // A 304 carries no body but still repeats the same ETag.
        EXPECT_EQ(r->body, c.status == 304 ? "" : "JPEGDATA") << c.what;
        EXPECT_EQ(r->get_header_value("ETag"), etag) << c.what;
    }
    // The new content has a different length and text, so its tag differs. The old tag then no
    // longer matches, and the whole new body comes back with 200.
    writeFile(QStringLiteral("img/stuff/15.jpg"), "A NEWER PICTURE");
    auto changed = client->Get("/img/stuff/15.jpg", {{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "A NEWER PICTURE");
    EXPECT_NE(changed->get_header_value("ETag"), etag);
}

// The 404 body names only the last path segment, never the folders or where the web root lies on
// disk.
TEST_F(StaticFiles, MissingFileNamesOnlyTheFile) {
    auto r = client->Get("/img/stuff/99.jpg");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body, "File Not Found: 99.jpg");
}

// Every way out of the root answers 403 or 404 and never shows what lies outside.
TEST_F(StaticFiles, NothingOutsideTheRootIsServed) {
    // The paths cover several forms: dot segments, percent-encoded dots and slashes, backslashes
    // plain and encoded, double encoding ("%252e" decodes once to "%2e"), doubled slashes, NUL
    // bytes and a run of 40 dots. They also cover both symbolic links, in either case.
    const std::string paths[] = {
        "/../secret.txt",
        "/img/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/img/%2e%2e/%2e%2e/secret.txt",
        "/..%5csecret.txt",
        "/img%5c..%5c..%5csecret.txt",
        "/%5c%5c..%5c..%5csecret.txt",
        "//../secret.txt",
        "/%2f..%2fsecret.txt",
        "/..%2f..%2f..%2fetc%2fpasswd",
        "/%252e%252e/secret.txt",
        "/leak.txt",
        "/LEAK.TXT",
        "/linkdir/x.txt",
        "/" + std::string(40, '.') + "/secret.txt",
        "/%00../secret.txt",
        "/img/stuff/15.jpg%00.html",
    };
    for (const std::string& p : paths) {
        auto r = client->Get(p.c_str());
        ASSERT_TRUE(r) << p;
        // Any of 400, 403 or 404 passes here. What matters is that the body never contains
        // "SECRET", which both outside files hold.
        EXPECT_TRUE(r->status == 403 || r->status == 404 || r->status == 400) << p << " gave " << r->status;
        EXPECT_EQ(r->body.find("SECRET"), std::string::npos) << p;
    }
    // The plain climbs are recognised as such.
    for (const char* p : {"/../secret.txt", "/%2e%2e/secret.txt", "/..%5csecret.txt", "/leak.txt", "/linkdir/x.txt"}) {
        auto r = client->Get(p);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403) << p;
        EXPECT_EQ(r->body, "Access Denied") << p;
    }
}

// ResolveStaticPath is called directly, without HTTP. canonicalFilePath hands it the root with
// links and dot segments already resolved.
TEST_F(StaticFiles, ResolvesPathsLikeTheServer) {
    const QString root = QFileInfo(webRoot).canonicalFilePath();
    struct Case {
        const char* path;
        StaticTarget::Kind kind;
    };
    // Empty and "/" both give the index file, and backslashes count as separators. "." and ".."
    // inside the root are folded before existence is checked, which is why "/web/../../secret.txt"
    // is Forbidden although no "web" folder exists in the root. A folder is NotFound rather than a
    // listing, and a control character is BadRequest.
    const Case cases[] = {
        {"", StaticTarget::File},
        {"/", StaticTarget::File},
        {"\\index.html", StaticTarget::File},
        {"/img\\stuff\\15.jpg", StaticTarget::File},
        {"/img/./stuff/../stuff/15.jpg", StaticTarget::File},
        {"/img", StaticTarget::NotFound},
        {"/img/../..", StaticTarget::Forbidden},
        {"/web/../../secret.txt", StaticTarget::Forbidden},
        {"/a\x01.html", StaticTarget::BadRequest},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveStaticPath(root, QString::fromLatin1(c.path)).kind, c.kind) << c.path;
}

// The type is chosen from the extension lower-cased, so ".HTM" and ".PNG" match. Extensions not in
// the table (svg, woff) and names without one get application/octet-stream.
TEST(MimeTypes, ByLowerCaseExtension) {
    const QPair<const char*, const char*> cases[] = {
        {"a.html", "text/html; charset=utf-8"}, {"a.HTM", "text/html; charset=utf-8"},
        {"a.css", "text/css"},                  {"a.js", "application/javascript"},
        {"a.PNG", "image/png"},                 {"a.jpg", "image/jpeg"},
        {"a.gif", "image/gif"},                 {"a.json", "application/json; charset=utf-8"},
        {"a.svg", "application/octet-stream"},  {"a.woff", "application/octet-stream"},
        {"noext", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(MimeTypeOf(QLatin1String(c.first)), QLatin1String(c.second)) << c.first;
}

TEST_F(StaticFiles, CommandsAndPreflightShareThePort) {
    // "/" with a command, "/api" in any case with or without one: all reach the commands (which
    // refuse a caller without a session).
    for (const char* p : {"/?cmd=viewShop&gId=3", "/api?cmd=viewShop&gId=3", "/API", "/api", "/img/x.png?cmd=viewShop"}) {
        auto r = client->Get(p);
        ASSERT_TRUE(r) << p;
        EXPECT_EQ(r->status, 200) << p;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8") << p;
        EXPECT_EQ(r->body, "{\"result\":\"0\", \"msg\":\"گارسون شناسایی نشد\"}") << p;
        ExpectCors(r);
    }
    // An empty "cmd" is no command: the file is served.
    auto file = client->Get("/index.html?cmd=");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "<html>index</html>");

    // OPTIONS on any path answers 200 with an empty body and the cross-origin headers, so
    // preflights succeed without reaching files or commands.
    for (const char* p : {"/", "/anything/at/all", "/api"}) {
        auto r = client->Options(p);
        ASSERT_TRUE(r) << p;
        EXPECT_EQ(r->status, 200);
        EXPECT_TRUE(r->body.empty());
        ExpectCors(r);
    }
    // DELETE, a method the server does not handle, gets 405.
    auto del = client->Delete("/index.html");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->status, 405);
}

TEST_F(StaticFiles, OversizedRequestsGetAClearRefusal) {
    // A body of (1 << 20) + 10 = 1048586 bytes is over the server's body limit. It is refused with
    // 413 and a JSON answer that still carries the cross-origin headers.
    auto body = client->Post("/?cmd=sendBasket&gId=1", std::string((1 << 20) + 10, '['), "application/json");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->status, 413);
    EXPECT_EQ(body->body, "{\"result\":\"0\", \"msg\":\"Request Too Large\"}");
    ExpectCors(body);

    // A query string of over 5000 characters is refused with 414 and the same JSON text.
    auto query = client->Get(("/?cmd=viewShop&x=" + std::string(5000, 'a')).c_str());
    ASSERT_TRUE(query);
    EXPECT_EQ(query->status, 414);
    EXPECT_EQ(query->body, "{\"result\":\"0\", \"msg\":\"Request Too Large\"}");
    // The server goes on serving.
    auto after = client->Get("/");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

// A second server on the port the fixture's server already holds must fail to start. Its error
// must contain the port number and "in use" in any letter case.
TEST_F(StaticFiles, APortInUseIsReportedWithItsReason) {
    WaiterServerOptions o;
    o.webRoot = webRoot;
    o.host = QStringLiteral("127.0.0.1");
    o.port = server->port();
    WaiterServer second(o, api);
    QString error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_TRUE(error.contains(QString::number(server->port()))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("in use"), Qt::CaseInsensitive)) << error.toStdString();
}

}  // namespace
