#include "update/SelfUpdate.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SelfUpdate::SelfUpdate(AppSettings &settings, HttpClient &http, const QByteArray &publicKey)
    : m_settings(settings), m_http(http), m_publicKey(publicKey)
{
}

QUrl SelfUpdate::versionUrl() const
{
    return HttpClient::serverUrl(m_settings, QLatin1String(VersionPath));
}

QUrl SelfUpdate::programUrl() const
{
    return HttpClient::serverUrl(m_settings, QLatin1String(UpdatesFolder) + QLatin1String(ProgramFileName));
}

QUrl SelfUpdate::signatureUrl() const
{
    return HttpClient::serverUrl(m_settings, QLatin1String(UpdatesFolder) + QLatin1String(ProgramFileName)
                                                 + QLatin1String(SignatureSuffix));
}

bool SelfUpdate::serverUsable() const
{
    const QUrl url = versionUrl();
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString SelfUpdate::programFile() const
{
    return m_settings.GetAppData() + QLatin1String(ProgramFileName);
}

QString SelfUpdate::backupFile() const
{
    return programFile() + QLatin1String(BackupSuffix);
}

HttpClient::Result SelfUpdate::getTwice(const QUrl &url)
{
    HttpClient::Result r = m_http.get(url, m_limits);
    if (!r.ok && r.status == 404)
        r = m_http.get(url, m_limits);
    return r;
}

HttpClient::Result SelfUpdate::downloadTwice(const QUrl &url, const QString &target)
{
    HttpClient::Result r = m_http.download(url, target, m_limits);
    if (!r.ok && r.status == 404)
        r = m_http.download(url, target, m_limits);
    return r;
}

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
    const HttpClient::Result r = getTwice(url);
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

bool SelfUpdate::fail(const QString &error)
{
    m_lastError = error;
    return false;
}

bool SelfUpdate::install()
{
    m_lastError.clear();
    if (m_publicKey.size() != UpdateSignature::PublicKeySize)
        return fail(QStringLiteral("This program was built without the maker's public key, so no download can be "
                                   "checked."));

    // The signature first: without one nothing is written at all.
    const HttpClient::Result sig = getTwice(signatureUrl());
    if (!sig.ok)
        return fail(QStringLiteral("No signature for the program file: %1").arg(sig.error));
    if (sig.body.size() != UpdateSignature::SignatureSize)
        return fail(QStringLiteral("The program file's signature is not an Ed25519 signature."));

    const QString downloaded = programFile() + QLatin1String(DownloadSuffix);
    const HttpClient::Result file = downloadTwice(programUrl(), downloaded);
    if (!file.ok)
        return fail(file.error);

    QFile in(downloaded);
    const bool read = in.open(QIODevice::ReadOnly);
    const QByteArray bytes = read ? in.readAll() : QByteArray();
    in.close();
    if (!read || !UpdateSignature::verify(m_publicKey, bytes, sig.body)) {
        QFile::remove(downloaded);
        return fail(read ? QStringLiteral("The downloaded program file is not signed by the maker of the program.")
                         : QStringLiteral("The downloaded program file cannot be read: %1").arg(in.errorString()));
    }
    if (!putInPlace(downloaded)) {
        QFile::remove(downloaded);
        return false;
    }
    return true;
}

bool SelfUpdate::putInPlace(const QString &downloaded)
{
    const QString target = programFile();
    const QString backup = backupFile();
    const QFileInfo old(target);

    // The new file runs with the old one's permissions, and runs at all.
    QFile::Permissions permissions = old.exists() ? old.permissions()
                                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                        | QFile::ReadOther;
    if (permissions & QFile::ReadOwner)
        permissions |= QFile::ExeOwner;
    if (permissions & QFile::ReadGroup)
        permissions |= QFile::ExeGroup;
    if (permissions & QFile::ReadOther)
        permissions |= QFile::ExeOther;
    if (!QFile::setPermissions(downloaded, permissions))
        return fail(QStringLiteral("Unable to write to %1").arg(downloaded));

    const QByteArray targetPath = QFile::encodeName(target);
    const QByteArray pending = QFile::encodeName(backup + QLatin1String(DownloadSuffix));
    if (old.exists()) {
        // A second name for the old program, so the program file's name
        // never stands empty; the old backup goes only once the new file is in.
        ::unlink(pending.constData());
        if (::link(targetPath.constData(), pending.constData()) != 0)
            return fail(QStringLiteral("Unable to write to %1: %2").arg(backup, systemError()));
    }
    // rename() replaces its target in one step on this platform.
    if (::rename(QFile::encodeName(downloaded).constData(), targetPath.constData()) != 0) {
        const QString error = systemError();
        ::unlink(pending.constData());
        return fail(QStringLiteral("Unable to write to %1: %2").arg(target, error));
    }
    // From here the new program is installed; a backup that cannot take its
    // name keeps the pending one.
    if (old.exists())
        ::rename(pending.constData(), QFile::encodeName(backup).constData());
    return true;
}

bool SelfUpdate::launch() const
{
    return QProcess::startDetached(programFile(), {}, m_settings.GetAppData());
}
