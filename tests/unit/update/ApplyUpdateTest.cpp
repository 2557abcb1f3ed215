// ApplyUpdate: only an archive the publisher signed is unpacked, every entry is checked before
// anything is written, and the running program's file changes only by a complete new one.
#include "UpdateSigning.h"
#include "platform/ProgramReplace.h"
#include "update/ApplyUpdate.h"
#include "update/UpdateSignature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::update;
using refservice::ArchiveEntry;
using refservice::BuildZip;
using refservice::SignUpdate;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file never equals
// kNewProgram or the old program's text.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Creates any missing parent folders first. A failed open ends only this helper, through
// ASSERT_TRUE, and still fails the calling test.
void Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Lists hidden and system entries and subfolders, and gives each as a path relative to dir.
// Sorting makes comparisons independent of the order the iterator visits entries. A folder such as
// Reports shows up as an entry of its own.
QStringList Tree(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The new program's bytes differ from the running program's text, "old program", so every check
// can tell which one a file holds.
const QByteArray kNewProgram = QByteArray("#!/bin/sh\necho new version\n") + QByteArray(70000, 'x');

// A shop's folders: the working folder with the downloaded archive, the program folder with the
// running program.
class Shop {
public:
    // Every path lies inside a fresh temporary root, with the archive under work and the program
    // under bin. runningUpdNo is 40, so an archive numbered 41 counts as newer. Each Shop makes
    // its own key pair.
    Shop() {
        files.archive = root.filePath(QStringLiteral("work/update/TolkaVesk.zip"));
        files.unpackDir = root.filePath(QStringLiteral("bin/update"));
        files.runningProgram = root.filePath(QStringLiteral("bin/TolkaVesk"));
        files.runningUpdNo = 40;
        Write(files.runningProgram, "old program");
        key = refservice::GenerateUpdateKeyPair();
    }
    // A null signature writes no signature file at all, which is how the no-signature case is
    // built.
    void deliver(const QByteArray& zip, const QByteArray& signature) {
        Write(files.archive, zip);
        if (!signature.isNull()) Write(SignaturePath(files.archive), signature);
    }
    QTemporaryDir root;
    UpdateFiles files;
    refservice::UpdateKeyPair key;
};

// Carries update number 41, one above the Shop's running number 40. It also carries a report file
// in a subfolder.
QByteArray ProgramZip() {
    return BuildZip({{"TolkaVesk", kNewProgram}, {"Reports/factor.fr3", "<report/>"}, {"update-number", "41"}});
}

// Both headers state the entry's size; these claim about 4 GB for a small entry.
QByteArray WithHugeStatedSize(QByteArray zip) {
    // In the zip format the uncompressed size sits at offset 22 of the local header and offset 24
    // of the central header. Each is a little-endian 32-bit field.
    const qsizetype local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    for (const qsizetype at : {local + 22, central + 24}) {
        // Writing FF FF FF F0 little-endian gives 0xF0FFFFFF, that is 4043309055 bytes, for an
        // entry that is really much smaller.
        zip[at] = char(0xFF);
        zip[at + 1] = char(0xFF);
        zip[at + 2] = char(0xFF);
        zip[at + 3] = char(0xF0);
    }
    return zip;
}

// A download cut off after two thirds.
QByteArray Truncated(const QByteArray& zip) { return zip.left(zip.size() * 2 / 3); }

}  // namespace

// The installer callback gets the unpacked program and the running program's path. It checks both,
// then does the real atomic replace.
TEST(ApplyUpdate, ASignedArchiveIsUnpackedAndItsProgramInstalled) {
    Shop shop;
    shop.deliver(ProgramZip(), SignUpdate(shop.key.privatePem, ProgramZip()));
    QString installedFrom;
    const ApplyOutcome o = ApplyUpdate(shop.files, shop.key.publicKey, [&](const QString& fresh, const QString& running, QString* why) {
        installedFrom = fresh;
        EXPECT_EQ(running, shop.files.runningProgram);
        EXPECT_EQ(ReadAll(fresh), kNewProgram);
        return platform::ReplaceFileAtomically(fresh, running, why);
    });
    ASSERT_TRUE(o.ok()) << o.reason.toStdString();
    // The program is taken from the unpack folder under its archive name, not from the archive
    // directly.
    EXPECT_EQ(installedFrom, shop.files.unpackDir + QStringLiteral("/TolkaVesk"));
    EXPECT_EQ(ReadAll(shop.files.runningProgram), kNewProgram);
    // Archive, signature and unpacked files are gone; the program folder holds the program.
    EXPECT_FALSE(QFile::exists(shop.files.archive));
    EXPECT_FALSE(QFile::exists(SignaturePath(shop.files.archive)));
    EXPECT_FALSE(QFile::exists(shop.files.unpackDir));
    // The bin folder ends with only the program, so the update folder was removed after
    // installing.
    EXPECT_EQ(Tree(shop.root.filePath(QStringLiteral("bin"))), QStringList{QStringLiteral("TolkaVesk")});
}

// The web shell's module comes in the archive beside the program and replaces the one beside the
// running program; an archive without one leaves the module that is there.
TEST(ApplyUpdate, TheWebShellModuleIsInstalledBesideTheProgram) {
    // Runs twice: once with a new module in the archive, once without. Each run has a fresh Shop
    // whose bin folder already holds the old module.
    const QByteArray kOldModule("old module"), kNewModule = QByteArray("new module") + QByteArray(5000, 'm');
    const struct {
        const char* name;
        bool inArchive;
        QByteArray expected;
    } cases[] = {{"with the module", true, kNewModule}, {"without it", false, kOldModule}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        const QString module = shop.root.filePath(QStringLiteral("bin/") + platform::WebShellModuleFileName());
        Write(module, kOldModule);
        QList<ArchiveEntry> entries{{"TolkaVesk", kNewProgram}, {"update-number", "41"}};
        if (c.inArchive) entries.append({platform::WebShellModuleFileName().toUtf8(), kNewModule});
        const QByteArray zip = BuildZip(entries);
        shop.deliver(zip, SignUpdate(shop.key.privatePem, zip));
        // ReplaceProgramFiles is the installer that handles the module as well as the program,
        // unlike the single-file atomic replace.
        const ApplyOutcome o = ApplyUpdate(shop.files, shop.key.publicKey, platform::ReplaceProgramFiles);
        ASSERT_TRUE(o.ok()) << o.reason.toStdString();
        EXPECT_EQ(ReadAll(shop.files.runningProgram), kNewProgram);
        EXPECT_EQ(ReadAll(module), c.expected);
        // In both runs bin holds exactly the program and the module, with no update folder left
        // behind.
        EXPECT_EQ(Tree(shop.root.filePath(QStringLiteral("bin"))),
                  (QStringList{QStringLiteral("TolkaVesk"), platform::WebShellModuleFileName()}));
    }
}

// UnpackUpdate alone stops after unpacking, so the unpack folder can be inspected.
TEST(ApplyUpdate, TheNumberEntryIsNotInstalledAsAFile) {
    Shop shop;
    shop.deliver(ProgramZip(), SignUpdate(shop.key.privatePem, ProgramZip()));
    QString fresh;
    ASSERT_TRUE(UnpackUpdate(shop.files, shop.key.publicKey, &fresh).ok());
    // Reports and TolkaVesk are there, but update-number is not; that entry is read for its number
    // and never written.
    EXPECT_EQ(Tree(shop.files.unpackDir), (QStringList{QStringLiteral("Reports"), QStringLiteral("Reports/factor.fr3"),
                                                         QStringLiteral("TolkaVesk")}));
}

// Each case gets a fresh Shop and an installer that only records being called. None may call it,
// change the bin tree, or touch the running program, and each must give a message.
TEST(ApplyUpdate, EveryBadArchiveIsRefusedWithNothingWritten) {
    const refservice::UpdateKeyPair other = refservice::GenerateUpdateKeyPair();
    struct Case {
        const char* what;
        std::function<QByteArray()> zip;           // the archive delivered
        std::function<QByteArray(const Shop&, const QByteArray&)> signature;  // null: no file
        ApplyStatus expected;
    };
    // Signs exactly the bytes delivered, so any refusal comes from the archive's content rather
    // than its signature.
    auto signedByPublisher = [](const Shop& s, const QByteArray& zip) { return SignUpdate(s.key.privatePem, zip); };
    // Returns a builder that captures the entry list and builds the zip when the case is run. A
    // third field of true marks an entry as a link.
    auto entries = [](QList<ArchiveEntry> e) { return [e] { return BuildZip(e); }; };
    const QByteArray program = kNewProgram;
    // The two truncated cases show that the signature is checked first. The truncation signed
    // whole fails as BadSignature, while the one signed as it is gets through to parsing and fails
    // as Damaged.
    const Case cases[] = {
        {"parent folder", entries({{"TolkaVesk", program}, {"../evil", "x"}}), signedByPublisher, ApplyStatus::Damaged},
        {"parent inside a path", entries({{"TolkaVesk", program}, {"a/../../evil", "x"}}), signedByPublisher, ApplyStatus::Damaged},
        {"absolute path", entries({{"TolkaVesk", program}, {"/tmp/evil", "x"}}), signedByPublisher, ApplyStatus::Damaged},
        {"drive letter", entries({{"TolkaVesk", program}, {"C:evil.exe", "x"}}), signedByPublisher, ApplyStatus::Damaged},
        {"backslashes", entries({{"TolkaVesk", program}, {"..\\evil", "x"}}), signedByPublisher, ApplyStatus::Damaged},
        {"link leaving the folder", entries({{"TolkaVesk", program}, {"out", "../../..", true}}), signedByPublisher, ApplyStatus::Damaged},
        {"program as a link", entries({{"TolkaVesk", "/bin/sh", true}}), signedByPublisher, ApplyStatus::Damaged},
        {"size beyond the cap", [&] { return WithHugeStatedSize(BuildZip({{"TolkaVesk", program}})); }, signedByPublisher, ApplyStatus::Damaged},
        {"truncated, signed whole", [&] { return Truncated(BuildZip({{"TolkaVesk", program}})); },
         [](const Shop& s, const QByteArray&) { return SignUpdate(s.key.privatePem, BuildZip({{"TolkaVesk", kNewProgram}})); },
         ApplyStatus::BadSignature},
        {"truncated, signed as it is", [&] { return Truncated(BuildZip({{"TolkaVesk", program}})); }, signedByPublisher, ApplyStatus::Damaged},
        {"wrong signature", entries({{"TolkaVesk", program}}), [](const Shop&, const QByteArray&) { return QByteArray(64, '\x5A'); },
         ApplyStatus::BadSignature},
        {"signature of another archive", entries({{"TolkaVesk", program}}),
         [](const Shop& s, const QByteArray&) { return SignUpdate(s.key.privatePem, BuildZip({{"TolkaVesk", "other"}})); },
         ApplyStatus::BadSignature},
        {"signed by another key", entries({{"TolkaVesk", program}}),
         [&](const Shop&, const QByteArray& zip) { return SignUpdate(other.privatePem, zip); }, ApplyStatus::BadSignature},
        {"no signature", entries({{"TolkaVesk", program}}), nullptr, ApplyStatus::BadSignature},
        {"not a zip", [] { return QByteArray("<html>503 Service Unavailable</html>"); }, signedByPublisher, ApplyStatus::Damaged},
        {"no program file", entries({{"notes.txt", "release notes"}}), signedByPublisher, ApplyStatus::NoProgram},
        {"program as a folder", entries({{"TolkaVesk/", ""}, {"TolkaVesk/readme", "x"}}), signedByPublisher, ApplyStatus::NoProgram},
        // An old archive the publisher once signed, sent again, must not take the shop back.
        {"no update number", entries({{"TolkaVesk", program}}), signedByPublisher, ApplyStatus::NotNewer},
        {"the running number", entries({{"TolkaVesk", program}, {"update-number", "40"}}), signedByPublisher, ApplyStatus::NotNewer},
        {"an older number", entries({{"TolkaVesk", program}, {"update-number", "39\n"}}), signedByPublisher, ApplyStatus::NotNewer},
        {"not a number", entries({{"TolkaVesk", program}, {"update-number", "41x"}}), signedByPublisher, ApplyStatus::NotNewer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop shop;
        const QByteArray zip = c.zip();
        // A case whose signature function is empty delivers no signature file.
        shop.deliver(zip, c.signature ? c.signature(shop, zip) : QByteArray());
        // The bin tree is taken before applying, so any file written there, including by an entry
        // that escapes the unpack folder, shows up as a difference.
        const QStringList before = Tree(shop.root.filePath(QStringLiteral("bin")));
        bool installed = false;
        // The installer reports success without doing anything. Reaching it at all is the failure
        // being tested.
        const ApplyOutcome o = ApplyUpdate(shop.files, shop.key.publicKey, [&](const QString&, const QString&, QString*) {
            installed = true;
            return true;
        });
        EXPECT_EQ(o.status, c.expected) << o.reason.toStdString();
        EXPECT_FALSE(o.message.isEmpty());
        EXPECT_FALSE(installed);
        EXPECT_EQ(Tree(shop.root.filePath(QStringLiteral("bin"))), before);
        EXPECT_EQ(ReadAll(shop.files.runningProgram), QByteArray("old program"));
        // Also checks that nothing appeared under the name outside at the temporary root.
        EXPECT_FALSE(QFile::exists(shop.root.filePath(QStringLiteral("outside"))));
    }
}

TEST(ApplyUpdate, AFailedInstallationKeepsTheUpdateForAnotherTry) {
    Shop shop;
    shop.deliver(ProgramZip(), SignUpdate(shop.key.privatePem, ProgramZip()));
    // The installer fails with a reason, as if the disk were full.
    const ApplyOutcome o = ApplyUpdate(shop.files, shop.key.publicKey, [](const QString&, const QString&, QString* why) {
        *why = QStringLiteral("disk full");
        return false;
    });
    EXPECT_EQ(o.status, ApplyStatus::NotReplaced);
    EXPECT_EQ(ReadAll(shop.files.runningProgram), QByteArray("old program"));
    // After a failed replace, the archive and the unpacked program stay in place, and the running
    // program is unchanged.
    EXPECT_TRUE(QFile::exists(shop.files.archive));
    EXPECT_EQ(ReadAll(shop.files.unpackDir + QStringLiteral("/TolkaVesk")), kNewProgram);

    // The next attempt starts from what is there and succeeds.
    const ApplyOutcome again = ApplyUpdate(shop.files, shop.key.publicKey, platform::ReplaceFileAtomically);
    ASSERT_TRUE(again.ok()) << again.reason.toStdString();
    EXPECT_EQ(ReadAll(shop.files.runningProgram), kNewProgram);
}

// A link placed in the unpack folder at Reports points to a separate temporary folder. The
// archive's Reports/factor.fr3 would land there if the link were followed.
TEST(ApplyUpdate, AnUnpackFolderLinkedElsewhereIsNotFollowed) {
    Shop shop;
    QTemporaryDir elsewhere;
    QDir().mkpath(shop.files.unpackDir);
    ASSERT_TRUE(QFile::link(elsewhere.path(), shop.files.unpackDir + QStringLiteral("/Reports")));
    shop.deliver(ProgramZip(), SignUpdate(shop.key.privatePem, ProgramZip()));
    const ApplyOutcome o = ApplyUpdate(shop.files, shop.key.publicKey, platform::ReplaceFileAtomically);
    // The apply ends as NotReplaced, and the linked folder stays empty.
    EXPECT_EQ(o.status, ApplyStatus::NotReplaced);
    EXPECT_TRUE(Tree(elsewhere.path()).isEmpty());
    EXPECT_EQ(ReadAll(shop.files.runningProgram), QByteArray("old program"));
}

// The build signs its own archive with the key whose public half the program carries.
TEST(ApplyUpdate, TheBuildsArchiveVerifiesWithTheBuiltInKey) {
    // TOLKA_UPDATE_ZIP names the archive the build produced; its signature sits beside it with
    // .sig added.
    const QByteArray zip = ReadAll(QStringLiteral(TOLKA_UPDATE_ZIP));
    const QByteArray sig = ReadAll(QStringLiteral(TOLKA_UPDATE_ZIP) + QStringLiteral(".sig"));
    ASSERT_FALSE(zip.isEmpty());
    // The built-in public key is 32 bytes long.
    EXPECT_EQ(PublisherPublicKey().size(), 32);
    EXPECT_TRUE(VerifySignature(zip, sig, PublisherPublicKey()));
    QByteArray changed = zip;
    // Flipping the lowest bit of the middle byte is enough to make verification fail.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 1);
    EXPECT_FALSE(VerifySignature(changed, sig, PublisherPublicKey()));
    // It carries the next number, so this build installs it and the next one would not.
    Shop shop;
    // One below the build's next number, so the built archive counts as newer and unpacks.
    shop.files.runningUpdNo = TOLKA_NEXT_UPD_NO - 1;
    QDir().mkpath(QFileInfo(shop.files.archive).absolutePath());
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_UPDATE_ZIP), shop.files.archive));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_UPDATE_ZIP) + QStringLiteral(".sig"), SignaturePath(shop.files.archive)));
    QString fresh;
    ASSERT_TRUE(UnpackUpdate(shop.files, PublisherPublicKey(), &fresh).ok());
    // Running at that same number turns the same archive into NotNewer.
    shop.files.runningUpdNo = TOLKA_NEXT_UPD_NO;
    EXPECT_EQ(UnpackUpdate(shop.files, PublisherPublicKey(), &fresh).status, ApplyStatus::NotNewer);
}
