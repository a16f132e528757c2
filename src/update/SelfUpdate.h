#pragma once

#include "base/AppSettings.h"
#include "update/HttpClient.h"
#include "update/UpdateSignature.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The program's side of the update server: the published version number,
// and the program file with the maker's detached signature beside it. Only
// the file work: messages, the splash window and ending the process are the
// caller's.
class SelfUpdate
{
public:
    static constexpr const char *VersionPath = "/updates/version.txt";
    static constexpr const char *UpdatesFolder = "/updates/";
    // The program folder's executable, published under the same name.
    static constexpr const char *ProgramFileName = "Cryoledger";
    static constexpr const char *SignatureSuffix = ".sig";
    static constexpr const char *BackupSuffix = ".BAK";
    // Where the download waits, in the program folder, until it is checked.
    static constexpr const char *DownloadSuffix = ".download";
    // Longer bodies are no version number.
    static constexpr int MaxVersionDigits = 9;

    explicit SelfUpdate(AppSettings &settings, HttpClient &http,
                        const QByteArray &publicKey = UpdateSignature::builtInPublicKey());

    void setLimits(const HttpClient::Limits &limits) { m_limits = limits; }

    // The update server's addresses, from the web server setting.
    QUrl versionUrl() const;
    QUrl programUrl() const;
    QUrl signatureUrl() const;
    // False when the setting names no web address, so no check can start.
    bool serverUsable() const;

    struct Published
    {
        bool ok = false;
        int number = 0;
        QString error;
    };
    // GETs the number (a 404 is asked once more) and reads the whole body as
    // decimal digits, surrounding blanks and line ends allowed.
    Published fetchVersion(const QUrl &url);
    static bool parseVersion(const QByteArray &body, int *number);

    QString programFile() const;
    QString backupFile() const;

    // Fetches the signature and the program file, checks the signature over
    // the whole file against the public key, then puts the new file in the
    // program file's place (executable) with the old one as the backup.
    // True once the new file is in place. False with lastError() when
    // anything failed; the program folder is then byte for byte as it was.
    bool install();
    QString lastError() const { return m_lastError; }

    // Starts the program file as a process of its own, in the program folder.
    bool launch() const;

private:
    HttpClient::Result getTwice(const QUrl &url);
    HttpClient::Result downloadTwice(const QUrl &url, const QString &target);
    bool fail(const QString &error);
    bool putInPlace(const QString &downloaded);

    AppSettings &m_settings;
    HttpClient &m_http;
    QByteArray m_publicKey;
    HttpClient::Limits m_limits;
    QString m_lastError;
};
