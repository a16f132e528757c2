#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One profile (ini) file: "[Section]" lines and "key=value" lines, section and
// key names compared without regard to letter case. Every write goes to disk
// at once and atomically; reads are served from a parsed copy that is
// reloaded only when the file on disk changes.
class IniFile
{
public:
    explicit IniFile(const QString &path);
    // A file held in memory only, read from bytes and written nowhere (named
    // by path in messages).
    IniFile(const QString &path, const QByteArray &contents);

    QString path() const;

    QString readString(const QString &section, const QString &key,
                       const QString &def = QString()) const;
    int readInt(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;

    // A refused write throws IniWriteError and leaves the old file intact.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInt(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    void eraseSection(const QString &section);
    // Whether a write would be taken now: tried as a write is, leaving nothing behind.
    bool canWrite() const;

    // Whether the file on disk holds binary data rather than text (it then
    // reads as having no settings at all).
    bool unreadable() const;

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    // Integer rule shared by readInt and readBool: decimal, or hex after "0x".
    static bool parseInt(const QString &text, int *value);
    // Text of a file's bytes as reads see it: UTF-8 (a BOM dropped), UTF-16
    // after its BOM, or Windows-1252 when the bytes are not UTF-8.
    static QString decode(const QByteArray &bytes);

private:
    struct Line
    {
        enum Kind { Other, Section, Key };
        Kind kind = Other;
        QString text;    // the line as read, without its line ending
        QString name;    // section or key name, trimmed (original spelling)
    };

    struct Document
    {
        QList<Line> lines;
        bool crlf = false;
        bool binary = false;
        // Lower-case section name -> index of its first "[...]" line.
        QHash<QString, int> sectionLine;
        // Lower-case section name -> (lower-case key -> line index of its first occurrence).
        QHash<QString, QHash<QString, int>> keyLine;
    };

    // What identifies one state of the file on disk.
    struct Signature
    {
        bool exists = false;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Signature &o) const;
    };

    Signature currentSignature() const;
    const Document &document() const;
    void load() const;
    void save(const Document &doc);
    // Line index of the key within the section, -1 when absent.
    static int findKeyLine(const Document &doc, const QString &section, const QString &key);
    static void reindex(Document &doc);
    static Document parse(const QByteArray &bytes);
    static int lastLineOfSection(const Document &doc, int sectionLine);

    QString m_path;
    mutable Document m_doc;
    mutable Signature m_signature;
    mutable bool m_loaded = false;
    bool m_memoryOnly = false;
};
