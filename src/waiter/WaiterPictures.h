#pragma once
// Pictures of the waiter app: which packaged category picture a goods group shows, and the
// copies of the shop's logo and goods pictures that the terminal keeps in its web root so that
// phones never need the internet.
#include <QSqlDatabase>
#include <QString>
#include <atomic>

namespace tolka::waiter {

// The picture id of a top-level group: the stored one when it is set; else the catalogue row
// named like the group (CatName or LikeName), else the first row whose name holds the group's
// name, else the longest catalogue name the group's name holds, else "1". A found id is stored
// in STFD_CatID (a failure to store is ignored) so the next look-up is free.
QString MatchCategoryImage(const QSqlDatabase& db, qint64 groupId, const QString& groupName,
                           const QString& storedCatId);

// The same choice in two steps, so that a command only reads and the writing waits elsewhere:
// the picture id, and whether it is new and should be remembered (RememberCategoryImage, which
// throws DbError).
struct CategoryImage {
    QString id;
    bool remember = false;
};
CategoryImage FindCategoryImage(const QSqlDatabase& db, const QString& groupName, const QString& storedCatId);
void RememberCategoryImage(const QSqlDatabase& db, qint64 groupId, const QString& pictureId);

struct PictureDownloadStats {
    int fetched = 0;   // files written
    int missing = 0;   // asked for and not there (status other than 200, or a body that is no picture)
    int failed = 0;    // no answer at all
};

// Copies the logo ("img/<tolkaId>.png") and every goods picture ("img/stuff/<ID>.jpg" for
// goods with STF_ImgEx) that the web root lacks from the picture host. Pictures already there
// are never fetched again; a file is written whole or not at all, and only when its bytes read as a
// picture (else it counts as missing). Stops early when `stop` is set.
PictureDownloadStats DownloadStuffImages(const QString& webRoot, qint64 tolkaId, const QString& pictureHost,
                                         const std::atomic<bool>& stop);

// Writes `bytes` to `path` through a temporary file in the same folder, so a reader never
// sees half a file.
bool WriteFileWhole(const QString& path, const QByteArray& bytes);

}  // namespace tolka::waiter
