/*
 * Makes Ed25519 keys and detached signatures with OpenSSL, packs named byte buffers into an
 * in-memory zip with libzip, and joins these in the command-line packer. UpdatePackMain reads its
 * options and files, adds an "update-number" entry, builds the archive with BuildZip, signs those
 * exact archive bytes with SignUpdate and writes both files. Failures in the helpers come back as
 * empty results, which the packer checks before writing anything.
 */
#include "UpdateSigning.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace tolka::refservice {

namespace {
using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
}  // namespace

// On failure the fields come back empty: both when key generation or PEM writing fails, only
// publicKey when the raw key cannot be extracted.
UpdateKeyPair GenerateUpdateKeyPair() {
    UpdateKeyPair pair;
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    if (!key) return pair;
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    // The private key is written without a cipher or passphrase, so SignUpdate can read it back
    // with no password callback.
    if (PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return pair;
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // BIO_get_mem_data only points into the BIO's buffer, which is freed with `bio`, so the bytes
    // are copied into the QByteArray here.
    pair.privatePem = QByteArray(data, static_cast<qsizetype>(n));
    size_t len = 32;
    pair.publicKey.resize(32);
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pair.publicKey.data()), &len) != 1)
        pair.publicKey.clear();
    return pair;
}

QByteArray SignUpdate(const QByteArray& privatePem, const QByteArray& data) {
    Bio bio(BIO_new_mem_buf(privatePem.constData(), static_cast<int>(privatePem.size())), BIO_free);
    PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    QByteArray sig(64, '\0');
    size_t len = static_cast<size_t>(sig.size());
    // Ed25519 takes no separate digest: the digest argument is null and the whole message is
    // signed in one EVP_DigestSign call, where `len` passes in the buffer size and comes back as
    // the signature length.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size())) != 1)
        return {};
    sig.resize(static_cast<qsizetype>(len));
    return sig;
}

QByteArray BuildZip(const QList<ArchiveEntry>& entries) {
    constexpr time_t kEntryTime = 1704067200;  // 2024-01-01 00:00 UTC
    zip_error_t err;
    zip_error_init(&err);
    // The archive is written into this empty memory source; zip_source_keep adds a reference so
    // `src` outlives zip_close, which would otherwise free it, and the finished bytes can be read
    // back.
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!src) return {};
    zip_source_keep(src);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(src);
        return {};
    }
    for (const ArchiveEntry& e : entries) {
        // With freep 0 the source refers to the entry's bytes without copying them; `entries`
        // stays alive through zip_close, where the data is read.
        zip_source_t* s = zip_source_buffer(za, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        const zip_int64_t i = s ? zip_file_add(za, e.name.constData(), s, ZIP_FL_ENC_RAW) : -1;
        if (i < 0) {
            if (s) zip_source_free(s);
            zip_discard(za);
            zip_source_free(src);
            return {};
        }
        // One fixed time for every entry: the same files make the same archive (and signature)
        // whenever they are packed, not only within the same two-second tick.
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(i), kEntryTime, 0);
        // The Unix file type and permission bits go in the high 16 bits of the external
        // attributes: a regular 0755 file gives (0100000 | 0755) << 16 = 0x81ED0000.
        const zip_uint32_t mode = (e.link ? S_IFLNK | 0777 : S_IFREG | e.unixMode);
        zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    if (zip_close(za) < 0) {
        zip_discard(za);
        zip_source_free(src);
        return {};
    }
    QByteArray out;
    // After closing, the source holds the finished archive; its size comes from seeking to the
    // end, and a short read leaves the result empty.
    if (zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        out.resize(static_cast<qsizetype>(size));
        if (zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size)) != size) out.clear();
        zip_source_close(src);
    }
    zip_source_free(src);
    return out;
}

// Returns 2 for a usage error, 1 when a file cannot be read, built, signed or written, and 0 on
// success.
int UpdatePackMain(int argc, char** argv) {
    static const char kUsage[] = "usage: tolka-updpack --key <private.pem> --out <archive.zip> --upd-no <number> <name>=<file>...";
    QTextStream err(stderr);
    QString keyPath, outPath, updNo;
    QList<ArchiveEntry> entries;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--key") && i + 1 < argc) {
            keyPath = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--out") && i + 1 < argc) {
            outPath = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--upd-no") && i + 1 < argc) {
            updNo = QString::fromLocal8Bit(argv[++i]);
        } else if (const qsizetype eq = a.indexOf(QLatin1Char('=')); eq > 0) {
            QFile f(a.mid(eq + 1));
            if (!f.open(QIODevice::ReadOnly)) {
                err << "tolka-updpack: cannot read " << a.mid(eq + 1) << Qt::endl;
                return 1;
            }
            entries.append({a.left(eq).toUtf8(), f.readAll(), false, 0755});
        } else {
            err << kUsage << Qt::endl;
            return 2;
        }
    }
    bool numbered = false;
    // Only the number's form is checked; the "update-number" entry stores the text as it was
    // typed.
    updNo.toUInt(&numbered);
    if (keyPath.isEmpty() || outPath.isEmpty() || entries.isEmpty() || !numbered) {
        err << kUsage << Qt::endl;
        return 2;
    }
    // Terminals install only archives numbered above their own build.
    entries.append({QByteArrayLiteral("update-number"), updNo.toLatin1(), false, 0644});
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        err << "tolka-updpack: cannot read " << keyPath << Qt::endl;
        return 1;
    }
    const QByteArray zip = BuildZip(entries);
    const QByteArray sig = SignUpdate(keyFile.readAll(), zip);
    if (zip.isEmpty() || sig.isEmpty()) {
        err << "tolka-updpack: cannot build or sign the archive" << Qt::endl;
        return 1;
    }
    // QSaveFile writes each file under a temporary name and replaces the target only on commit;
    // the archive is committed before the signature is written.
    for (const auto& [path, bytes] : {std::pair{outPath, zip}, std::pair{outPath + QStringLiteral(".sig"), sig}}) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            err << "tolka-updpack: cannot write " << path << Qt::endl;
            return 1;
        }
    }
    return 0;
}

}  // namespace tolka::refservice
