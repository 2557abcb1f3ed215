// A process saving factors is killed at random moments, a few hundred times. Whatever moment
// the kill hits, the store stays whole: every factor has all its lines, no stock moved without
// its factor, and no receipt number was handed out twice.
#include "store/Database.h"
#include "store/Paths.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tolka;

namespace {
QVariant one(const QString& sql) {
    QSqlQuery q = Exec(Db(), sql);
    return q.next() ? q.value(0) : QVariant();
}
}  // namespace

TEST(CrashSafety, KilledSavesLeaveAWholeStore) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tolka.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SetDatabasePath(path);
    {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("update Settings set timeWork=0, fishNo=0, fishDate='1403/05/11'"));
        Exec(tx.db(), QStringLiteral("insert into Stuff(ID, STF_Name, STF_SalePrice, STF_Remain) values "
                                     "(1, 'a', 1000, 0), (2, 'b', 1000, 0), (3, 'c', 1000, 0)"));
        for (int s = 1; s <= 3; ++s)
            Exec(tx.db(), QStringLiteral("insert into StuffListTemp(StuffID, StuffCount, StuffPrice, tempId) "
                                         "values (:s, :c, 1000, 'crash-harness')"),
                 {{"s", s}, {"c", s * 0.5}});
        tx.commit();
    }
    CloseThreadConnection();

    constexpr int kKills = 300;
    int killedMidRun = 0;
    for (int i = 0; i < kKills; ++i) {
        QProcess p;
        p.start(QStringLiteral(TOLKA_SAVE_LOOP), {path});
        ASSERT_TRUE(p.waitForStarted(10000));
        // Let it reach its saving loop, then kill it at a random moment within a few saves.
        if (i % 10 != 0) p.waitForReadyRead(10000);
        QThread::usleep(QRandomGenerator::global()->bounded(0, 20000));
        if (p.state() == QProcess::Running) {
            ++killedMidRun;
            p.kill();  // SIGKILL
        }
        p.waitForFinished(10000);
        ASSERT_TRUE(p.exitStatus() == QProcess::CrashExit || p.exitCode() == 0) << p.readAllStandardError().toStdString();
    }

    EXPECT_EQ(one(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const int factors = one(QStringLiteral("select count(*) from Factor")).toInt();
    EXPECT_GT(factors, 0);
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor f where (select count(*) from StuffList l "
                                 "where l.FactorID = f.ID) <> 3")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("select count(distinct FC_FishNo) from Factor")).toInt(), factors);
    EXPECT_EQ(one(QStringLiteral("select count(distinct FC_FactorNo) from Factor")).toInt(), factors);
    EXPECT_EQ(one(QStringLiteral("select max(FC_FishNo) from Factor")).toInt(), factors);
    EXPECT_EQ(one(QStringLiteral("select fishNo from Settings")).toInt(), factors);
    // Stock taken equals the lines sold, to the line.
    EXPECT_DOUBLE_EQ(-one(QStringLiteral("select sum(STF_Remain) from Stuff")).toDouble(),
                     one(QStringLiteral("select sum(FinalCount) from StuffList")).toDouble());
    std::printf("crash harness: %d starts, %d killed while saving, %d factors saved whole\n", kKills, killedMidRun,
                factors);
    CloseThreadConnection();
    SetDatabasePath(QString());
}
