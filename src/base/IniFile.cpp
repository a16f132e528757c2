/*
 * Reads and rewrites ini files, keeping every line as written, including comments, blank lines and
 * key spelling. A file is decoded from UTF-16 with a byte-order mark, from UTF-8 or from
 * Windows-1252. It is split into lines tagged by kind and indexed by lowercase name. Reads go
 * through document(), which reparses whenever the file's on-disk signature has changed. Each write
 * edits a copy of the document and saves it whole as UTF-8 in one atomic replace, then updates the
 * cache. Files built from bytes stay in memory only.
 */
#include "base/IniFile.h"

#include "base/CryoError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five unassigned
// bytes map to the same code point, as the platform's own conversion does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x80 and from 0xA0 up equal their code point, so only the 32 bytes in
        // between go through the table.
        if (b >= 0x80 && b <= 0x9F)
            text.append(QChar(kCp1252High[b - 0x80]));
        else
            text.append(QChar(b));
    }
    return text;
}

QString unquote(const QString &value)
{
    // Only a matching pair is removed: 'abc' gives abc, while 'abc" and a single quote character
    // are left alone.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// A value must stay on its own line.
QString oneLine(QString value)
{
    // CRLF is replaced first so that it becomes one space, not two: "a\r\nb" gives "a b".
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

// Parsed bytes are marked loaded and memory-only, so document() never looks at the disk and save()
// only swaps the copy.
IniFile::IniFile(const QString &path, const QByteArray &contents)
    : m_path(path), m_doc(parse(contents)), m_loaded(true), m_memoryOnly(true)
{
}

bool IniFile::unreadable() const
{
    // Goes through document(), so this may load or reload the file first.
    return document().binary;
}

QString IniFile::path() const
{
    return m_path;
}

bool IniFile::Signature::operator==(const Signature &o) const
{
    return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs
        && changedNs == o.changedNs && device == o.device && inode == o.inode;
}

IniFile::Signature IniFile::currentSignature() const
{
    Signature sig;
#ifdef Q_OS_LINUX
    // Nanosecond times plus the file's identity: a file replaced by rename is
    // noticed even when its size and time look the same.
    struct stat st;
    // A file that cannot be stat'ed gives a signature with exists false, which differs from the
    // signature of any existing file.
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return sig;
    sig.exists = true;
    sig.size = st.st_size;
    sig.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    sig.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    sig.device = quint64(st.st_dev);
    sig.inode = quint64(st.st_ino);
#else
    QFileInfo info(m_path);
    if (!info.exists())
        return sig;
    sig.exists = true;
    sig.size = info.size();
    // Here the times have millisecond precision scaled to nanoseconds, and device and inode are
    // not set, so only existence, size and times tell two files apart.
    sig.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    sig.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#endif
    return sig;
}

const IniFile::Document &IniFile::document() const
{
    if (m_memoryOnly)
        return m_doc;
    // Every read of a disk file stats it, so an edit made by another program is seen on the next
    // call.
    if (!m_loaded || !(currentSignature() == m_signature))
        load();
    return m_doc;
}

void IniFile::load() const
{
    // The signature is taken before reading, so a change made during the read shows as a mismatch
    // on the next call.
    m_signature = currentSignature();
    m_doc = Document();
    if (m_signature.exists) {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_doc = parse(file.readAll());
    }
    m_loaded = true;
}

QString IniFile::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(QByteArrayView(bytes).sliced(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence sends the whole file to the single-byte decoding, which accepts
    // every byte.
    if (utf8.hasError())
        return fromWindows1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

IniFile::Document IniFile::parse(const QByteArray &bytes)
{
    Document doc;
    const QString text = decode(bytes);
    if (text.isEmpty())
        return doc;
    // Control characters other than line ends and tabs are in no text file.
    for (const QChar c : text) {
        // Form feeds are also let through. The first other control character marks the document
        // binary and leaves it with no lines.
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f') {
            doc.binary = true;
            return doc;
        }
    }
    // One CRLF anywhere makes save() end every line with CRLF.
    doc.crlf = text.contains(QLatin1String("\r\n"));

    QStringList raw = text.split(u'\n');
    // A final line end does not add an extra empty line, so saving keeps the same line count.
    if (text.endsWith(u'\n'))
        raw.removeLast();
    doc.lines.reserve(raw.size());
    for (QString &r : raw) {
        if (r.endsWith(u'\r'))
            r.chop(1);
        Line line;
        line.text = r;
        const QString trimmed = r.trimmed();
        if (trimmed.startsWith(u'[')) {
            const int close = trimmed.indexOf(u']');
            line.kind = Line::Section;
            // An unclosed "[ name" still names the section "name", and any text after the ] is
            // ignored.
            line.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
        } else if (!trimmed.startsWith(u';')) {
            const int eq = r.indexOf(u'=');
            if (eq >= 0) {
                const QString key = r.left(eq).trimmed();
                // A line with no = or with an empty key, such as "=x", is kept in the file but
                // never indexed.
                if (!key.isEmpty()) {
                    line.kind = Line::Key;
                    line.name = key;
                }
            }
        }
        doc.lines.append(line);
    }
    reindex(doc);
    return doc;
}

void IniFile::reindex(Document &doc)
{
    doc.sectionLine.clear();
    doc.keyLine.clear();
    QString current;
    bool inSection = false;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const Line &line = doc.lines.at(i);
        if (line.kind == Line::Section) {
            // Names compare case-insensitively. A repeated section header adds its keys under the
            // same name, and for each name and key only the first line counts.
            current = line.name.toLower();
            inSection = true;
            if (!doc.sectionLine.contains(current))
                doc.sectionLine.insert(current, i);
            doc.keyLine[current];   // a section without keys still exists
        } else if (line.kind == Line::Key && inSection) {
            QHash<QString, int> &keys = doc.keyLine[current];
            const QString key = line.name.toLower();
            if (!keys.contains(key))
                keys.insert(key, i);
        }
    }
}

int IniFile::findKeyLine(const Document &doc, const QString &section, const QString &key)
{
    const auto sec = doc.keyLine.constFind(section.trimmed().toLower());
    if (sec == doc.keyLine.constEnd())
        return -1;
    return sec->value(key.trimmed().toLower(), -1);
}

int IniFile::lastLineOfSection(const Document &doc, int sectionLine)
{
    int last = sectionLine;
    // Returns the last key line, not the last line, so comments and blanks at the end of a section
    // stay below a key added to it. A section with no keys gives the header line itself.
    for (int i = sectionLine + 1; i < doc.lines.size(); ++i) {
        const Line::Kind kind = doc.lines.at(i).kind;
        if (kind == Line::Section)
            break;
        if (kind == Line::Key)
            last = i;
    }
    return last;
}

bool IniFile::parseInt(const QString &text, int *value)
{
    bool ok = false;
    int result = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        // Signs and blanks are not hex digits; toUInt would accept some of them.
        if (!digits.isEmpty() && digits.front().isLetterOrNumber())
            result = int(digits.toUInt(&ok, 16));
    } else {
        result = text.toInt(&ok, 10);
    }
    // On failure *value is left untouched, so readInt and readBool fall back to def: "yes" gives
    // def, "2" gives true.
    if (ok && value)
        *value = result;
    return ok;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Document &doc = document();
    const int index = findKeyLine(doc, section, key);
    if (index < 0)
        return def;
    const QString &text = doc.lines.at(index).text;
    // The value is everything after the first =, trimmed and unquoted. A key that is present with
    // an empty value returns an empty string, not def.
    return unquote(text.mid(text.indexOf(u'=') + 1).trimmed());
}

int IniFile::readInt(const QString &section, const QString &key, int def) const
{
    int value = def;
    return parseInt(readString(section, key), &value) ? value : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    int value = 0;
    return parseInt(readString(section, key), &value) ? value != 0 : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Works on a copy, so a failed save leaves the cached document as it was.
    Document doc = document();
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    const QString text = oneLine(value);

    const int index = findKeyLine(doc, sectionName, keyName);
    if (index >= 0) {
        Line &line = doc.lines[index];
        // The key keeps its stored spelling, and any spacing around = becomes a bare =.
        line.text = line.name + u'=' + text;
    } else {
        Line keyLine{Line::Key, keyName + u'=' + text, keyName};
        const int sectionLine = doc.sectionLine.value(sectionName.toLower(), -1);
        if (sectionLine >= 0) {
            // The new line goes after the last key of the section's first header. A section not
            // yet present is appended at the end as "[section]" followed by "key=value".
            doc.lines.insert(lastLineOfSection(doc, sectionLine) + 1, keyLine);
        } else {
            doc.lines.append(Line{Line::Section, u'[' + sectionName + u']', sectionName});
            doc.lines.append(keyLine);
        }
        // Inserting shifts the later line numbers, so the index is rebuilt; replacing a line in
        // place keeps the index valid.
        reindex(doc);
    }
    save(doc);
}

void IniFile::writeInt(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString &section)
{
    Document doc = document();
    const QString wanted = section.trimmed().toLower();
    if (!doc.sectionLine.contains(wanted))
        return;

    QList<Line> kept;
    kept.reserve(doc.lines.size());
    bool erasing = false;
    for (const Line &line : std::as_const(doc.lines)) {
        // Every header with the wanted name starts skipping and any other header stops it, so each
        // copy of a repeated section goes, along with its comments.
        if (line.kind == Line::Section)
            erasing = line.name.toLower() == wanted;
        if (!erasing)
            kept.append(line);
    }
    doc.lines = kept;
    reindex(doc);
    save(doc);
}

QStringList IniFile::sections() const
{
    const Document &doc = document();
    QStringList names;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const Line &line = doc.lines.at(i);
        // A section written twice is listed once, under its first spelling.
        if (line.kind == Line::Section && doc.sectionLine.value(line.name.toLower()) == i)
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    const Document &doc = document();
    const auto sec = doc.keyLine.constFind(section.trimmed().toLower());
    if (sec == doc.keyLine.constEnd())
        return {};
    QList<int> lines = sec->values();
    // The hash keeps no order, so the line numbers are sorted to list the keys in file order.
    std::sort(lines.begin(), lines.end());
    QStringList names;
    names.reserve(lines.size());
    for (const int i : std::as_const(lines))
        names.append(doc.lines.at(i).name);
    return names;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKeyLine(document(), section, key) >= 0;
}

bool IniFile::canWrite() const
{
    // What save() needs: a plain file it may replace, and room for the new copy beside it.
    const QFileInfo info(m_path);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return false;
    QSaveFile probe(m_path);
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    // The temporary copy is discarded, so probing leaves the file untouched.
    probe.cancelWriting();
    return true;
}

void IniFile::save(const Document &doc)
{
    if (m_memoryOnly) {
        m_doc = doc;
        return;
    }
    const QLatin1String eol(doc.crlf ? "\r\n" : "\n");
    QString text;
    for (const Line &line : doc.lines) {
        text += line.text;
        text += eol;
    }
    // Saved as UTF-8 with no byte-order mark, whatever encoding the file was read in.
    const QByteArray bytes = text.toUtf8();

    // A rename would replace even a read-only file; refuse as the platform would.
    const QFileInfo info(m_path);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        throw IniWriteError(m_path);

    QSaveFile file(m_path);
    // QSaveFile writes a temporary file and renames it over the target on commit, so readers see
    // either the old file or the whole new one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw IniWriteError(m_path);

    m_doc = doc;
    // Recording the signature of the file just written keeps the next read from reparsing it.
    m_signature = currentSignature();
    m_loaded = true;
}
