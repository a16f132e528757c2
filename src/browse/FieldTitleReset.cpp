/*
 * Replaces the program folder's settings file with one fetched from the server, while keeping the
 * current file's installation sections. run() fetches the file, checks it against expectedFile(),
 * reads the current file if there is one, and combines the two with merge(). It then writes the
 * result through QSaveFile. Every failure passes through fail(), which stores the message for
 * lastError(). merge works on the blocks made by cut, so each kept section's lines are copied
 * unchanged, blank lines and comments included.
 */
#include "browse/FieldTitleReset.h"

#include "base/IniFile.h"
#include "data/ModuleCatalog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool isInstallationSection(const QString &name)
{
    // Section names match whatever their letter case.
    for (const char *section : SettingKeys::InstallationSections) {
        if (name.compare(QLatin1String(section), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A file's lines cut into the part before its first section and one block
// per section line, each block holding its section line and what follows it.
struct Blocks
{
    QStringList preamble;
    QList<QPair<QString, QStringList>> sections;   // section name, lines
};

// A line whose trimmed text starts with '[' opens a section. Its name is the text up to the first
// ']' (or to the line end), trimmed, so "[ Database ]" gives "Database". Lines before the first
// section go to the preamble.
Blocks cut(const QByteArray &bytes)
{
    Blocks blocks;
    const QString text = IniFile::decode(bytes);
    QStringList lines = text.split(u'\n');
    // A trailing newline would leave an empty last element. For example, "a\nb\n" splits into "a",
    // "b", "" and keeps two lines, so the file gains no blank line each round.
    if (text.endsWith(u'\n'))
        lines.removeLast();
    for (QString &line : lines) {
        // CRLF files keep no stray '\r' in their lines.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            const int close = trimmed.indexOf(u']');
            const QString name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
            blocks.sections.append({name, {line}});
        } else if (blocks.sections.isEmpty()) {
            blocks.preamble.append(line);
        } else {
            blocks.sections.last().second.append(line);
        }
    }
    return blocks;
}

} // namespace

FieldTitleReset::FieldTitleReset(AppSettings &settings, HttpClient &http)
    : m_settings(settings)
    , m_http(http)
{
}

DownloadCheck::Expected FieldTitleReset::expectedFile()
{
    DownloadCheck::Expected expected;
    // The module caption section, plus four sections per catalog module.
    expected.sections << QLatin1String(SettingKeys::ModuleCaption);
    for (const ModuleDesc &module : ModuleCatalog::modules()) {
        for (const char *section : {module.textSection, module.orderSection, module.titleSection,
                                    module.visibilitySection})
            expected.sections << QLatin1String(section);
    }
    return expected;
}

QByteArray FieldTitleReset::merge(const QByteArray &current, const QByteArray &downloaded)
{
    const Blocks mine = cut(current);
    const Blocks theirs = cut(downloaded);

    // The download's preamble is kept, and the current file's preamble is dropped.
    QStringList out = theirs.preamble;
    for (const auto &[name, lines] : mine.sections) {
        if (!isInstallationSection(name))
            continue;
        out += lines;
        // Each block holds at least its section line, so last() always exists.
        if (!lines.last().trimmed().isEmpty())
            out.append(QString());   // keeps the next section line apart
    }
    // The download's own installation sections are left out; the current file's copies stand in
    // front instead.
    for (const auto &[name, lines] : theirs.sections) {
        if (!isInstallationSection(name))
            out += lines;
    }

    // A single CRLF anywhere in the download makes every line end CRLF.
    const QLatin1String eol(downloaded.contains("\r\n") ? "\r\n" : "\n");
    QString text;
    for (const QString &line : std::as_const(out)) {
        text += line;
        text += eol;
    }
    // Current-file lines were decoded by IniFile::decode and are written back as UTF-8.
    return text.toUtf8();
}

FieldTitleReset::Outcome FieldTitleReset::run()
{
    m_lastError.clear();
    const QUrl url = HttpClient::serverUrl(m_settings, QLatin1String(DownloadPath));
    const QString target = m_settings.GetAppData() + QLatin1String(TargetFile);

    const HttpClient::Result result = m_http.getAsking404Twice(url, HttpLimits::textFile());
    if (!result.ok)
        return fail(result.error);

    QString why;
    // The answer is checked before the target file is touched.
    if (!DownloadCheck::acceptable(result.body, expectedFile(), &why))
        return fail(QStringLiteral("The answer from %1 is not a settings file: %2").arg(url.toString(), why));

    // The installation's sections come from the file as it is now; one that
    // cannot be read must not be replaced without them.
    QByteArray current;
    const QFileInfo info(target);
    // With no current file, merge gets empty input, and the result is the download without its
    // installation sections.
    if (info.exists()) {
        QFile file(target);
        // An existing target that is not a plain writable, readable file stops the run before
        // anything is written.
        if (!info.isFile() || !info.isWritable() || !file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Unable to write to %1").arg(target));
        current = file.readAll();
    }

    const QByteArray merged = merge(current, result.body);
    QSaveFile file(target);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // or a failed commit leaves the target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(merged) != merged.size() || !file.commit())
        return fail(QStringLiteral("Unable to write to %1").arg(target));
    return Outcome::Replaced;
}

FieldTitleReset::Outcome FieldTitleReset::fail(const QString &error)
{
    m_lastError = error;
    return Outcome::Failed;
}

QString FieldTitleReset::lastError() const
{
    return m_lastError;
}
