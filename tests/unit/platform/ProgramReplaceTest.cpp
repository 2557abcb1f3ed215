// Putting a new program file in place: the Windows script as text, the atomic replacement here.
#include "common/CodePage.h"
#include "platform/ProgramReplace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolka;

TEST(UpdateScript, FiveLinesForAFolderWithSpacesAndPersianLettersInTheAnsiCodePage) {
    const QString folder = QStringLiteral("C:/Program Files/فروشگاه تولکا");
    const QString newProgram = folder + QStringLiteral("/update/TolkaVesk.exe");
    const QString program = folder + QStringLiteral("/TolkaVesk.exe");
    const QString native = QStringLiteral("C:\\Program Files\\فروشگاه تولکا");

    const QStringList lines = platform::UpdateScriptLines(newProgram, program);
    const QStringList expected = {
        QStringLiteral("@echo off"),
        QStringLiteral("timeout /t 2 /nobreak > nul"),
        QStringLiteral("copy /y \"") + native + QStringLiteral("\\update\\TolkaVesk.exe\" \"") + native +
            QStringLiteral("\\TolkaVesk.exe\""),
        QStringLiteral("start \"\" \"") + native + QStringLiteral("\\TolkaVesk.exe\""),
        QStringLiteral("del \"%~f0\""),
    };
    EXPECT_EQ(lines, expected);

    const QByteArray bytes = platform::UpdateScriptBytes(newProgram, program);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, ToAnsi(expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    // One byte per Persian letter, Windows-1256's own: "تولکا" is CA E6 E1 98 C7, not UTF-8.
    EXPECT_TRUE(bytes.contains(QByteArray("\xCA\xE6\xE1\x98\xC7")));
    EXPECT_EQ(bytes.count("\r\n"), 5);
}

TEST(UpdateScript, PathsTheScriptCouldMisreadAreEscapedOrRefused) {
    // cmd expands %...% inside quotes: a folder named with '%' must stay that folder.
    const QStringList lines = platform::UpdateScriptLines(QStringLiteral("D:/100% Shop/update/TolkaVesk.exe"),
                                                          QStringLiteral("D:/100% Shop/TolkaVesk.exe"));
    EXPECT_EQ(lines[2], QStringLiteral("copy /y \"D:\\100%% Shop\\update\\TolkaVesk.exe\" \"D:\\100%% Shop\\TolkaVesk.exe\""));
    EXPECT_EQ(lines[3], QStringLiteral("start \"\" \"D:\\100%% Shop\\TolkaVesk.exe\""));

    // Persian yeh has no byte of its own in 1256 (it would become the Arabic yeh: another
    // folder), and a quote would end the path early: no script rather than a wrong one.
    for (const QString& folder : {QStringLiteral("C:/پایانه فروش"), QStringLiteral("C:/a\"b")}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(platform::UpdateScriptBytes(folder + QStringLiteral("/update/TolkaVesk.exe"),
                                                folder + QStringLiteral("/TolkaVesk.exe")).isEmpty());
    }
}

namespace {
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
}  // namespace

TEST(ProgramReplace, TheNewFileTakesTheOldOnesPlaceWholeAndKeepsItRunnable) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("TolkaVesk"));
    const QString fresh = dir.filePath(QStringLiteral("update/TolkaVesk"));
    ASSERT_TRUE(Write(program, "old program"));
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0750), 0);
    QDir().mkpath(dir.filePath(QStringLiteral("update")));
    const QByteArray next(3 << 20, 'n');  // several read blocks
    ASSERT_TRUE(Write(fresh, next));
    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0600), 0);

    QString why;
    ASSERT_TRUE(platform::ReplaceFileAtomically(fresh, program, &why)) << why.toStdString();
    EXPECT_EQ(ReadAll(program), next);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(program).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);  // the installed program's permissions, not the archive's
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TolkaVesk")});
}

TEST(ProgramReplace, AFailedReplacementLeavesTheOldProgramAndNoLeftovers) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("TolkaVesk"));
    ASSERT_TRUE(Write(program, "old program"));
    QString why;
    EXPECT_FALSE(platform::ReplaceFileAtomically(dir.filePath(QStringLiteral("missing")), program, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(ReadAll(program), QByteArray("old program"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TolkaVesk")});

    // A folder where nothing new can be written (not testable as root, who may write anyway).
    if (::geteuid() != 0) {
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        ASSERT_TRUE(Write(fresh, "new"));
        QDir().mkpath(dir.filePath(QStringLiteral("ro")));
        const QString locked = dir.filePath(QStringLiteral("ro/TolkaVesk"));
        ASSERT_TRUE(Write(locked, "old program"));
        ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("ro"))).constData(), 0555);
        EXPECT_FALSE(platform::ReplaceFileAtomically(fresh, locked, &why));
        EXPECT_EQ(ReadAll(locked), QByteArray("old program"));
        ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("ro"))).constData(), 0755);
    }
}
