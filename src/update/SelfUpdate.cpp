/*
 * Replaces the program file with a newer build from the update server, only once a signed manifest
 * vouches for its version, size and SHA-256. install() fetches the manifest and its signature,
 * verifies the signature over signedMessage(), parses the manifest, refuses a version not above
 * the running one, downloads the program beside the target with the manifest's size as byte limit,
 * hashes it, then hands it to putInPlace(), which keeps the running program as backup through a
 * hard link and renames the new file over the old. A failure leaves its reason in m_lastError;
 * m_limits, when set, overrides each request's waiting times.
 */
#include "update/SelfUpdate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run right after the failing call; putInPlace takes it before its cleanup
// unlink for that reason.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The manifest's first line must equal this exactly.
const QByteArray ManifestHeader = QByteArrayLiteral("Cryoledger update manifest 1");
// Never the start of a program file or of any text the program fetches.
const QByteArray SignedPrefix("cryoledger-signed-update-manifest\0", 34);

bool refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

// The addresses are built once here from the settings; a later change to the settings is not seen
// by this object.
SelfUpdate::SelfUpdate(AppSettings &settings, HttpClient &http, const QByteArray &publicKey)
    : m_http(http),
      m_publicKey(publicKey),
      m_folder(settings.GetAppData()),
      m_versionUrl(HttpClient::serverUrl(settings, QLatin1String(VersionPath))),
      m_updatesUrl(HttpClient::serverUrl(settings, QLatin1String(UpdatesFolder)))
{
}

// QUrl::resolved() follows RFC 3986: the name replaces the last segment of m_updatesUrl's path, so
// it lands inside the folder only when that path ends in "/".
QUrl SelfUpdate::programUrl() const
{
    return m_updatesUrl.resolved(QUrl(QLatin1String(ProgramFileName)));
}

QUrl SelfUpdate::manifestUrl() const
{
    return m_updatesUrl.resolved(QUrl(QLatin1String(ProgramFileName) + QLatin1String(ManifestSuffix)));
}

QUrl SelfUpdate::manifestSignatureUrl() const
{
    return m_updatesUrl.resolved(
        QUrl(QLatin1String(ProgramFileName) + QLatin1String(ManifestSuffix) + QLatin1String(SignatureSuffix)));
}

// Checks only the version address, with the same test HttpClient applies before any request.
bool SelfUpdate::serverUsable() const
{
    const QUrl &url = m_versionUrl;
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString SelfUpdate::programFile() const
{
    return m_folder + QLatin1String(ProgramFileName);
}

QString SelfUpdate::backupFile() const
{
    return programFile() + QLatin1String(BackupSuffix);
}

// Waiting times come from m_limits, the deadline is the shorter of the two, and the byte limit
// stays the kind's; e.g. a program file's 1800000 ms against an m_limits deadline of 60000 gives
// 60000.
HttpClient::Limits SelfUpdate::limits(HttpClient::Limits kind) const
{
    if (m_limits) {
        kind.connectMs = m_limits->connectMs;
        kind.stallMs = m_limits->stallMs;
        kind.deadlineMs = std::min(kind.deadlineMs, m_limits->deadlineMs);
    }
    return kind;
}

HttpClient::Result SelfUpdate::getTwice(const QUrl &url, const HttpClient::Limits &kind)
{
    return m_http.getAsking404Twice(url, limits(kind));
}

// Each try opens a fresh QSaveFile, so a first 404 leaves the target as it was before the second.
HttpClient::Result SelfUpdate::downloadTwice(const QUrl &url, const QString &target, const HttpClient::Limits &kind)
{
    HttpClient::Result r = m_http.download(url, target, limits(kind));
    if (!r.ok && r.status == 404)
        r = m_http.download(url, target, limits(kind));
    return r;
}

// Surrounding whitespace is trimmed, then only ASCII digits up to MaxVersionDigits pass: " 42\n"
// gives 42, "+42" or "4.2" fail; toInt still refuses a value past int's range. number may be null
// for a check alone.
bool SelfUpdate::parseVersion(const QByteArray &body, int *number)
{
    const QByteArray digits = body.trimmed();
    if (digits.isEmpty() || digits.size() > MaxVersionDigits)
        return false;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (ok && number)
        *number = n;
    return ok;
}

SelfUpdate::Published SelfUpdate::fetchVersion(const QUrl &url)
{
    Published p;
    const HttpClient::Result r = getTwice(url, HttpLimits::versionText());
    if (!r.ok) {
        p.error = r.error;
        return p;
    }
    if (!parseVersion(r.body, &p.number)) {
        p.error = QStringLiteral("The version number from %1 is not a number.").arg(url.toString());
        return p;
    }
    p.ok = true;
    return p;
}

// Exactly the form parse() accepts: toHex() gives lower-case digits and every line ends in "\n",
// so text() then parse() returns the same values.
QByteArray SelfUpdate::Manifest::text() const
{
    return ManifestHeader + "\nversion=" + QByteArray::number(version) + "\nsize=" + QByteArray::number(size)
           + "\nsha256=" + sha256.toHex() + '\n';
}

std::optional<SelfUpdate::Manifest> SelfUpdate::Manifest::parse(const QByteArray &text, QString *why)
{
    QList<QByteArray> lines = text.split('\n');
    // One trailing newline is allowed: "a\nb\n" splits into a, b and an empty piece, which is
    // dropped; a second trailing newline leaves an empty line and five lines, refused.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 4 || lines[0] != ManifestHeader) {
        refuse(why, QStringLiteral("The update manifest is not one this program reads."));
        return std::nullopt;
    }
    // Exactly these keys, in this order, each a plain number or hex digits.
    const char *keys[] = {"version=", "size=", "sha256="};
    QByteArray values[3];
    for (int i = 0; i < 3; ++i) {
        if (!lines[i + 1].startsWith(keys[i])) {
            refuse(why, QStringLiteral("Line %1 of the update manifest is not \"%2…\".").arg(i + 2).arg(QLatin1String(keys[i])));
            return std::nullopt;
        }
        // Everything after the key is kept, spaces or "\r" included, for the checks below to
        // refuse.
        values[i] = lines[i + 1].mid(qstrlen(keys[i]));
    }
    Manifest m;
    // parseVersion trims, so comparing with the trimmed text refuses a value like " 7" that it
    // alone would accept.
    if (!parseVersion(values[0], &m.version) || values[0] != values[0].trimmed()) {
        refuse(why, QStringLiteral("The update manifest's version is not a number."));
        return std::nullopt;
    }
    // At most 12 digits keeps toLongLong far inside qint64; the size must then lie between 1 and
    // MaxProgramBytes.
    bool ok = values[1].size() <= 12 && !values[1].isEmpty();
    for (const char c : values[1])
        ok = ok && c >= '0' && c <= '9';
    m.size = ok ? values[1].toLongLong(&ok) : 0;
    if (!ok || m.size <= 0 || m.size > MaxProgramBytes) {
        refuse(why, QStringLiteral("The update manifest's size is not a program file's size (at most %1 bytes).")
                        .arg(MaxProgramBytes));
        return std::nullopt;
    }
    // 64 lower-case hex digits decode to the 32 bytes of a SHA-256; upper case is refused, so the
    // text has one spelling.
    ok = values[2].size() == 64;
    for (const char c : values[2])
        ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!ok) {
        refuse(why, QStringLiteral("The update manifest's SHA-256 is not 64 lower-case hex digits."));
        return std::nullopt;
    }
    m.sha256 = QByteArray::fromHex(values[2]);
    return m;
}

// The size and hash are of the file as it stands on disk; a read error during hashing makes
// addData return false.
std::optional<SelfUpdate::Manifest> SelfUpdate::Manifest::ofFile(const QString &path, int version, QString *why)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData(QIODevice *) reads in pieces: the file is never held whole.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        refuse(why, QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    Manifest m;
    m.version = version;
    m.size = file.size();
    m.sha256 = hash.result();
    return m;
}

// The signature covers this prefix, its trailing zero byte included, followed by the manifest
// bytes exactly as received.
QByteArray SelfUpdate::signedMessage(const QByteArray &manifestText)
{
    return SignedPrefix + manifestText;
}

// stat() follows symbolic links; device and inode name the file whatever its path, so a file
// renamed over the old one gets a different id. valid stays false when stat fails.
SelfUpdate::FileId SelfUpdate::fileId(const QString &path)
{
    struct stat st;
    FileId id;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
        id.valid = true;
    }
    return id;
}

bool SelfUpdate::fail(const QString &error)
{
    m_lastError = error;
    return false;
}

// The manifest is verified on its raw bytes before parsing, so the parser only ever reads signed
// text; an equal version is refused as well as an older one.
bool SelfUpdate::install(int runningVersion, const FileId &runningProgram)
{
    m_lastError.clear();
    if (m_publicKey.size() != UpdateSignature::PublicKeySize)
        return fail(QStringLiteral("This program was built without the maker's public key, so no download can be "
                                   "checked."));

    // The signed manifest first: without it nothing is written at all.
    const HttpClient::Result manifestAnswer = getTwice(manifestUrl(), HttpLimits::signature());
    if (!manifestAnswer.ok)
        return fail(QStringLiteral("No update manifest: %1").arg(manifestAnswer.error));
    const HttpClient::Result sig = getTwice(manifestSignatureUrl(), HttpLimits::signature());
    if (!sig.ok)
        return fail(QStringLiteral("No signature for the update manifest: %1").arg(sig.error));
    if (!UpdateSignature::verify(m_publicKey, signedMessage(manifestAnswer.body), sig.body))
        return fail(QStringLiteral("The update manifest is not signed by the maker of the program."));
    QString why;
    const std::optional<Manifest> manifest = Manifest::parse(manifestAnswer.body, &why);
    if (!manifest)
        return fail(why);
    if (manifest->version <= runningVersion)
        return fail(QStringLiteral("The program file on the server is version %1, not newer than this program "
                                   "(version %2).")
                        .arg(manifest->version)
                        .arg(runningVersion));

    const QString downloaded = programFile() + QLatin1String(DownloadSuffix);
    // The manifest's size is the byte limit, so a longer body is broken off instead of being
    // written whole.
    const HttpClient::Result file = downloadTwice(programUrl(), downloaded, HttpLimits::programFile(manifest->size));
    if (!file.ok)
        return fail(file.error);

    const std::optional<Manifest> got = Manifest::ofFile(downloaded, manifest->version, &why);
    // A download that differs from the manifest in size or hash is deleted before the failure is
    // reported.
    if (!got || got->size != manifest->size || got->sha256 != manifest->sha256) {
        QFile::remove(downloaded);
        return fail(got ? QStringLiteral("The downloaded program file is not the one the maker signed.") : why);
    }
    // putInPlace records its own reason in m_lastError.
    if (!putInPlace(downloaded, runningProgram)) {
        QFile::remove(downloaded);
        return false;
    }
    return true;
}

bool SelfUpdate::putInPlace(const QString &downloaded, const FileId &runningProgram)
{
    const QString target = programFile();
    const QString backup = backupFile();
    const QFileInfo old(target);

    // The new file runs with the old one's permissions, and runs at all.
    QFile::Permissions permissions = old.exists() ? old.permissions()
                                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                        | QFile::ReadOther;
    // Execute is added wherever read is set: rw-r--r-- becomes rwxr-xr-x.
    if (permissions & QFile::ReadOwner)
        permissions |= QFile::ExeOwner;
    if (permissions & QFile::ReadGroup)
        permissions |= QFile::ExeGroup;
    if (permissions & QFile::ReadOther)
        permissions |= QFile::ExeOther;
    if (!QFile::setPermissions(downloaded, permissions))
        return fail(QStringLiteral("Unable to write to %1").arg(downloaded));

    // Only the program that is running becomes the backup: a program file
    // already replaced since (an update installed twice in one run) is not
    // what the backup is for.
    const bool keepRunning = old.exists() && fileId(target) == runningProgram;
    const QByteArray targetPath = QFile::encodeName(target);
    const QByteArray pending = QFile::encodeName(backup + QLatin1String(DownloadSuffix));
    if (keepRunning) {
        // A second name for the old program, so the program file's name
        // never stands empty; the old backup goes only once the new file is in.
        ::unlink(pending.constData());
        if (::link(targetPath.constData(), pending.constData()) != 0)
            return fail(QStringLiteral("Unable to write to %1: %2").arg(backup, systemError()));
    }
    // rename() replaces its target in one step on this platform.
    if (::rename(QFile::encodeName(downloaded).constData(), targetPath.constData()) != 0) {
        // Taken before the unlink below can change errno.
        const QString error = systemError();
        if (keepRunning)
            ::unlink(pending.constData());
        return fail(QStringLiteral("Unable to write to %1: %2").arg(target, error));
    }
    // From here the new program is installed; a backup that cannot take its
    // name keeps the pending one.
    if (keepRunning)
        ::rename(pending.constData(), QFile::encodeName(backup).constData());
    return true;
}

// Starts the installed program file detached, with no arguments and the program folder as working
// directory; false when it cannot be started.
bool SelfUpdate::launch() const
{
    return QProcess::startDetached(programFile(), {}, m_folder);
}
