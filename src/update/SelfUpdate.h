#pragma once

#include "base/AppSettings.h"
#include "update/HttpClient.h"
#include "update/UpdateSignature.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The program's side of the update server: the published version number,
// and the program file with a manifest beside it that the maker signed: the
// version the file is, its size and its SHA-256. Only the file work:
// messages, the splash window and ending the process are the caller's.
//
// It reads the settings once, when made, so it may then do its work on
// another thread.
class SelfUpdate
{
public:
    static constexpr const char *VersionPath = "/updates/version.txt";
    static constexpr const char *UpdatesFolder = "/updates/";
    // The program folder's executable, published under the same name.
    static constexpr const char *ProgramFileName = "Cryoledger";
    // The manifest is published as <program>.manifest, its signature as
    // <program>.manifest.sig (the raw 64 bytes).
    static constexpr const char *ManifestSuffix = ".manifest";
    static constexpr const char *SignatureSuffix = ".sig";
    static constexpr const char *BackupSuffix = ".BAK";
    // Where the download waits, in the program folder, until it is checked.
    static constexpr const char *DownloadSuffix = ".download";
    // Longer bodies are no version number.
    static constexpr int MaxVersionDigits = 9;
    // No program file is larger; a manifest that says so is refused unread.
    static constexpr qint64 MaxProgramBytes = qint64(512) * 1024 * 1024;

    explicit SelfUpdate(AppSettings &settings, HttpClient &http,
                        const QByteArray &publicKey = UpdateSignature::builtInPublicKey());

    // Waiting limits and a deadline for every request, in place of each
    // kind's own (a shorter deadline only); the size limits stay.
    void setLimits(const HttpClient::Limits &limits) { m_limits = limits; }

    // The update server's addresses, from the web server setting.
    QUrl versionUrl() const { return m_versionUrl; }
    QUrl programUrl() const;
    QUrl manifestUrl() const;
    QUrl manifestSignatureUrl() const;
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

    // What the maker signs for one program file.
    struct Manifest
    {
        int version = 0;
        qint64 size = 0;
        QByteArray sha256;   // raw 32 bytes

        // The manifest file's text.
        QByteArray text() const;
        // Reads a manifest file's text; nullopt with the reason in *why
        // for anything else.
        static std::optional<Manifest> parse(const QByteArray &text, QString *why = nullptr);
        // The size and SHA-256 of a file, read in pieces; nullopt when it
        // cannot be read.
        static std::optional<Manifest> ofFile(const QString &path, int version, QString *why = nullptr);
    };
    // The bytes the signature covers: the manifest behind a fixed prefix,
    // so a manifest's signature never passes for one over any other file.
    static QByteArray signedMessage(const QByteArray &manifestText);

    // Identifies one file on disk (device and inode), whatever its name.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool valid = false;
        bool operator==(const FileId &o) const { return valid && o.valid && device == o.device && inode == o.inode; }
    };
    static FileId fileId(const QString &path);

    QString programFile() const;
    QString backupFile() const;

    // Fetches the signed manifest and checks it against the public key; a
    // version not above runningVersion is refused. Then fetches the program
    // file (no more bytes than the manifest names), checks its size and
    // SHA-256, and puts it in the program file's place (executable). The
    // backup is only ever the program that was running: the program file
    // becomes the backup while it is still the file running (the one of
    // that id); once it has been replaced, the backup stays as it is.
    // True once the new file is in place. False with lastError() when
    // anything failed; the program folder is then byte for byte as it was.
    bool install(int runningVersion, const FileId &runningProgram);
    QString lastError() const { return m_lastError; }

    // Starts the program file as a process of its own, in the program folder.
    bool launch() const;

private:
    HttpClient::Result getTwice(const QUrl &url, const HttpClient::Limits &kind);
    HttpClient::Result downloadTwice(const QUrl &url, const QString &target, const HttpClient::Limits &kind);
    // The kind's size and deadline, with the waiting limits set for this object.
    HttpClient::Limits limits(HttpClient::Limits kind) const;
    bool fail(const QString &error);
    bool putInPlace(const QString &downloaded, const FileId &runningProgram);

    HttpClient &m_http;
    QByteArray m_publicKey;
    QString m_folder;
    QUrl m_versionUrl;
    QUrl m_updatesUrl;
    std::optional<HttpClient::Limits> m_limits;
    QString m_lastError;
};
