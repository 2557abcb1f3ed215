#pragma once
// The packaged waiter web app ("WEB_ZIP"): a zip archive built from resources/waiter when the
// program is built, embedded in the program, and unpacked into the web root. Every entry name is
// checked before anything is written, so an archive can never place a file outside the root.
#include <QByteArray>
#include <QString>

namespace tolka::waiter {

// The archive the program carries (empty when this build has none).
QByteArray EmbeddedWebZip();

// Why an entry name is refused: "" when it is a plain relative path inside the archive's tree
// (no "..", ".", empty parts, backslashes, drive letters, absolute paths or control characters).
QString CheckEntryName(const QByteArray& name);

// Unpacks every entry of `archive` into `root` (created when missing), overwriting files of the
// same name and leaving others. Refuses the whole archive, writing nothing, when any entry is
// refused, is a link, or the archive is larger than the limits; refuses an entry whose folder
// leads out of the root through a link. False with the reason otherwise.
bool ExtractZipArchive(const QByteArray& archive, const QString& root, QString* error);

// The category picture of catalogue id `id` (0..109): a small PNG drawn from the id alone,
// so the same build always carries the same pictures.
QByteArray CategoryPicturePng(int id);
// The picture shown for goods without one.
QByteArray NoPicturePng();

inline constexpr int kCategoryPictureCount = 110;

// Builds the archive from a source folder: its files (names must be lower case: the server
// finds files by the request path in lower case) plus the category pictures and the
// placeholder picture when the folder does not bring its own. False with the reason.
bool BuildWebPackage(const QString& sourceDir, const QString& zipPath, QString* error);

// Entry of the build tool: "tolka-webpack <source folder> <out.zip>".
int WebPackMain(int argc, char** argv);

}  // namespace tolka::waiter
