// Where a page's download is kept: never outside the downloads folder, never over a file there.
#include "webshell/Downloads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolka::webshell;

// Each suggested name is cut to its last part after "/" or "\". Leading dots go, reserved
// characters become "_", and a reserved device name such as CON gains a leading "_". Trailing dots
// and spaces are dropped, and an empty name or ".." becomes "download". Non-ASCII letters and
// spaces stay.
TEST(Downloads, NamesStayInTheFolderAndAreFileSystemSafe) {
    QTemporaryDir dir;
    const struct {
        const char* suggested;
        const char* name;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"/etc/passwd", "passwd"},
        {"a<b>c:d|e?f*.xlsx", "a_b_c_d_e_f_.xlsx"},
        {"", "download"},
        {"..", "download"},
        {"CON.txt", "_CON.txt"},
        {"report.pdf. ", "report.pdf"},
        {"فاکتور ۱۴۰۵.pdf", "فاکتور ۱۴۰۵.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadFileName(dir.path(), QString::fromUtf8(c.suggested)).toStdString(), c.name) << c.suggested;
}

TEST(Downloads, AnExistingFileIsNeverOverwritten) {
    QTemporaryDir dir;
    // The files are only created empty. Existence alone must be enough to steer the naming.
    for (const char* existing : {"report.pdf", "report (2).pdf", "notes"}) {
        QFile f(QDir(dir.path()).filePath(QString::fromUtf8(existing)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // With "report.pdf" and "report (2).pdf" taken, numbering goes on to (3), placed before the
    // extension. A name without an extension gets the number at the end, and a free name comes
    // back unchanged.
    EXPECT_EQ(DownloadFileName(dir.path(), QStringLiteral("report.pdf")), QStringLiteral("report (3).pdf"));
    EXPECT_EQ(DownloadFileName(dir.path(), QStringLiteral("notes")), QStringLiteral("notes (2)"));
    EXPECT_EQ(DownloadFileName(dir.path(), QStringLiteral("other.pdf")), QStringLiteral("other.pdf"));
}
