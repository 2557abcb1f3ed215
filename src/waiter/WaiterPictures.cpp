/*
 * Picks the packaged category picture a goods group shows and copies the shop's logo and goods
 * pictures into the terminal's web root. FindCategoryImage tries several look-ups in
 * StuffCatImages in turn, and MatchCategoryImage stores a newly chosen id through
 * RememberCategoryImage. DownloadStuffImages fetches each missing file with FetchInto, and Count
 * tallies the outcome into the returned stats. The shared stop flag is checked before each goods
 * picture and is also read by the request's progress callback.
 */
#include "waiter/WaiterPictures.h"

#include "store/Database.h"
#include "store/SqlValues.h"
#include "sync/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

namespace tolka::waiter {

CategoryImage FindCategoryImage(const QSqlDatabase& db, const QString& groupName, const QString& storedCatId) {
    const QString stored = storedCatId.trimmed();
    // NULL reads as the empty text: not chosen yet, like 0.
    if (!stored.isEmpty() && stored != QLatin1String("0")) return {stored, false};

    QString id;
    // Sets id only when OneValue returns a valid value, so each later query runs only while no
    // earlier one has found a row.
    auto first = [&](const QString& sql, std::initializer_list<Binding> binds) {
        const QVariant v = OneValue(db, sql, binds);
        if (v.isValid()) id = TextOf(v);
    };
    first(QStringLiteral("select ID,CatName from StuffCatImages where CatName=:CatName or LikeName=:LikeName "
                         "order by ID LIMIT 1"),
          {{"CatName", groupName}, {"LikeName", groupName}});
    // The name is wrapped in % for a containment match, so any % or _ inside the group's name also
    // acts as a LIKE wildcard.
    if (id.isEmpty())
        first(QStringLiteral("select ID,CatName from StuffCatImages where CatName like :CatName or LikeName like :LikeName "
                             "order by ID LIMIT 1"),
              {{"CatName", QLatin1Char('%') + groupName + QLatin1Char('%')},
               {"LikeName", QLatin1Char('%') + groupName + QLatin1Char('%')}});
    // "قهوه ترک ویژه" holds "قهوه ترک" and "قهوه": the longest name found says the most.
    if (id.isEmpty())
        first(QStringLiteral("select ID, max(case when CatName<>'' and instr(:n1,CatName)>0 then length(CatName) else 0 end,"
                             " case when LikeName<>'' and instr(:n2,LikeName)>0 then length(LikeName) else 0 end) as hit "
                             "from StuffCatImages where hit>0 order by hit desc, ID LIMIT 1"),
              {{"n1", groupName}, {"n2", groupName}});
    if (id.isEmpty()) id = QStringLiteral("1");
    // Every id chosen here is marked to be remembered, the fallback "1" included.
    return {id, true};
}

void RememberCategoryImage(const QSqlDatabase& db, qint64 groupId, const QString& pictureId) {
    // A non-numeric id is stored as 0, which FindCategoryImage reads as not chosen yet, so the
    // look-up runs again next time.
    Exec(db, QStringLiteral("update StuffDetails set STFD_CatID=:STFD_CatID where ID=:ID"),
         {{"STFD_CatID", pictureId.toLongLong()}, {"ID", groupId}});
}

QString MatchCategoryImage(const QSqlDatabase& db, qint64 groupId, const QString& groupName,
                           const QString& storedCatId) {
    const CategoryImage found = FindCategoryImage(db, groupName, storedCatId);
    if (found.remember) {
        try {
            RememberCategoryImage(db, groupId, found.id);
        } catch (const DbError&) {
            // The choice is made again next time.
        }
    }
    return found.id;
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes beside the target and renames over it only on commit.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        // A short write discards the temporary file and leaves any existing target as it was.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

namespace {

enum class Fetch { Written, Missing, Failed };

Fetch FetchInto(const QString& url, const QString& path, const std::atomic<bool>& stop) {
    HttpRequest req;
    req.url = url;
    // Returns false once stop is set, for every progress report of this request.
    req.progress = [&stop](qint64, qint64) { return !stop.load(); };
    req.maxBodyBytes = kMaxPictureBytes;
    const HttpResponse res = PerformHttp(req);
    // A captive portal or a proxy answers 200 with a page of its own: only bytes that read as a
    // picture are kept.
    if (res.transportOk && res.status == 200 && IsPictureData(res.body)) {
        return WriteFileWhole(path, res.body) ? Fetch::Written : Fetch::Failed;
    }
    // A picture the host does not have (or not as a picture) leaves nothing behind.
    if (QFileInfo::exists(path)) QFile::remove(path);
    // A picture that arrived but could not be written also counts as Failed, through the branch
    // above.
    return res.transportOk ? Fetch::Missing : Fetch::Failed;
}

void Count(PictureDownloadStats& s, Fetch f) {
    if (f == Fetch::Written) ++s.fetched;
    else if (f == Fetch::Missing) ++s.missing;
    else ++s.failed;
}

}  // namespace

PictureDownloadStats DownloadStuffImages(const QString& webRoot, qint64 tolkaId, const QString& pictureHost,
                                         const std::atomic<bool>& stop) {
    PictureDownloadStats stats;
    const QString account = QString::number(tolkaId);
    const QDir root(webRoot);
    QDir().mkpath(root.filePath(QStringLiteral("img")));
    // The logo is fetched only when absent, and its result is counted with the goods pictures.
    const QString logo = root.filePath(QStringLiteral("img/") + account + QStringLiteral(".png"));
    if (!QFileInfo::exists(logo))
        Count(stats, FetchInto(pictureHost + QStringLiteral("/assets/img/logo/") + account + QStringLiteral(".png"), logo, stop));

    const QString stuffDir = root.filePath(QStringLiteral("img/stuff"));
    QDir().mkpath(stuffDir);
    QList<qint64> ids;
    try {
        // All ids are read before any download, so no query stays open while the network is slow.
        QSqlQuery q = Exec(Db(), QStringLiteral("select ID from Stuff where STF_ImgEx <> ''"));
        while (q.next()) ids << q.value(0).toLongLong();
    } catch (const DbError&) {
        // A store failure returns only the logo's count, if the logo was fetched.
        return stats;
    }
    for (const qint64 id : ids) {
        // Once stop is set, the remaining goods are neither fetched nor counted.
        if (stop) break;
        const QString file = stuffDir + QLatin1Char('/') + QString::number(id) + QStringLiteral(".jpg");
        // A picture already on disk is skipped and does not appear in any count.
        if (QFileInfo::exists(file)) continue;
        Count(stats, FetchInto(pictureHost + QStringLiteral("/stuffs/img/") + account + QLatin1Char('/') +
                                   QString::number(id) + QStringLiteral(".jpg"),
                               file, stop));
    }
    return stats;
}

}  // namespace tolka::waiter
