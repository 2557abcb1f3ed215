#pragma once
// ApplyUpdate: the downloaded archive is checked against the publisher's signature, unpacked
// whole or not at all, and its program file put in place of the running one. Any refusal or
// failure leaves the running program's file as it was.
#include "sync/ServiceAddresses.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace tolka::update {

struct UpdateFiles {
    QString archive;         // the downloaded archive; its signature is the same path + ".sig"
    QString unpackDir;       // "update" beside the program file
    QString runningProgram;  // the program file to replace
    // The running program's update number: an archive must carry a higher one, so an older
    // signed archive replayed by the network never takes a shop back to an old build.
    int runningUpdNo = 0;
};
// The archive's entry that states its update number (decimal); covered by the signature.
inline constexpr char kUpdateNumberEntry[] = "update-number";
// "update/TolkaVesk.zip" under AppDir and "update" under the program's folder; this build's number.
UpdateFiles DefaultUpdateFiles(const QString& runningProgram);
// The download server's "/updateacc/TolkaVesk.zip" (`addresses` as the service context holds them).
QString ArchiveUrl(const ServiceAddresses& addresses);
QString SignaturePath(const QString& archive);

enum class ApplyStatus { Replaced, NoArchive, BadSignature, Damaged, NoProgram, NotNewer, NotReplaced };

struct ApplyOutcome {
    ApplyStatus status = ApplyStatus::NoArchive;
    QString message;  // the user's text ("" when replaced)
    QString reason;   // what failed, in the system's words (for the log)
    bool ok() const { return status == ApplyStatus::Replaced; }
};

// Verifies and unpacks the archive into `files.unpackDir`; on success `newProgram` is the
// unpacked program file. Every entry is checked and unpacked aside before anything in the unpack
// folder changes, so a refused archive writes nothing there.
ApplyOutcome UnpackUpdate(const UpdateFiles& files, const QByteArray& publicKey, QString* newProgram);

// Puts a new program file in place of the running one and arranges its start after this
// process (platform::InstallNewProgram in the program).
using InstallStep = std::function<bool(const QString& newProgram, const QString& runningProgram, QString* error)>;

// Unpacks, installs, and on success removes the archive, its signature and (where the new file
// was already copied) the unpack folder. The caller then ends the program.
ApplyOutcome ApplyUpdate(const UpdateFiles& files, const QByteArray& publicKey, const InstallStep& install);

}  // namespace tolka::update
