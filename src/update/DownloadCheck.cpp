/*
 * Decides whether a downloaded body looks like one of the program's section-and-key text files
 * before it is used. acceptable() first runs the cheap checks on size and bytes. It then parses
 * the lines into lower-cased section names mapped to sets of lower-cased keys, and finally
 * requires the sections and section/key pairs of an Expected. Each refusal goes through refuse(),
 * which stores the reason when one is asked for and returns false. languageTextFile() builds the
 * Expected for a language text file.
 */
#include "update/DownloadCheck.h"

#include "base/AppSettings.h"

#include <QHash>
#include <QSet>

namespace DownloadCheck {

namespace {

// why may be null when only the verdict is wanted.
bool refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// Section and key names of the program's files; anything else (tags,
// attributes, quotes) means the body is something else.
bool isName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    // Example: "Main.Title-2" passes, while "a=b" or "x\"y" fail on the '=' and the quote.
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                        || c == '.' || c == '-' || c == ' ';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool acceptable(const QByteArray &body, const Expected &expected, QString *why)
{
    // A body of whitespace only counts as empty.
    if (body.trimmed().isEmpty())
        return refuse(why, QStringLiteral("The answer is empty."));
    if (body.size() > MaxBytes)
        return refuse(why, QStringLiteral("The answer is %1 bytes, more than any text file of the program.")
                               .arg(body.size()));
    // Below 0x20 only tab, CR and LF pass; bytes from 0x80 up are allowed, so non-ASCII text gets
    // through.
    for (const char c : body) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n')
            return refuse(why, QStringLiteral("The answer holds binary data, not text."));
    }

    // Names are ASCII in every encoding the program reads, so the structure
    // can be checked on the bytes; values are not looked at.
    const QByteArray text = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    QHash<QByteArray, QSet<QByteArray>> keys;   // lower-case section -> lower-case keys
    QByteArray section;
    bool inSection = false;
    int lineNumber = 0;
    for (const QByteArray &raw : text.split('\n')) {
        ++lineNumber;
        // Trimming lets indented lines and CRLF endings parse.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        // A line opening with '<' is taken as markup.
        if (line.startsWith('<'))
            return refuse(why, QStringLiteral("The answer is a web page, not a text file of the program."));
        // Example: "[ Main ]" gives the section "main"; "[]" fails because the empty name is
        // refused by isName().
        if (line.startsWith('[')) {
            if (!line.endsWith(']') || !isName(line.sliced(1, line.size() - 2).trimmed()))
                return refuse(why, QStringLiteral("Line %1 is not a section line.").arg(lineNumber));
            section = line.sliced(1, line.size() - 2).trimmed().toLower();
            // Registers the section even with no keys, so later checks see it as present but
            // empty.
            keys[section];
            inSection = true;
            continue;
        }
        // Example: "UserName = x" gives the key "username"; the text after '=' is never checked,
        // and "=x" fails on its empty name.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || !isName(line.first(eq).trimmed()))
            return refuse(why, QStringLiteral("Line %1 is not a \"key=text\" line.").arg(lineNumber));
        // The key form is checked first, so a malformed line before any section reports as
        // malformed.
        if (!inSection)
            return refuse(why, QStringLiteral("Line %1 stands before any section.").arg(lineNumber));
        keys[section].insert(line.first(eq).trimmed().toLower());
    }

    // A wanted section must exist and hold at least one key; the comparison ignores case through
    // Latin-1 lower-casing.
    for (const QString &wanted : expected.sections) {
        const auto it = keys.constFind(wanted.toLatin1().toLower());
        if (it == keys.constEnd() || it->isEmpty())
            return refuse(why, QStringLiteral("The section [%1] is missing.").arg(wanted));
    }
    for (const auto &[wantedSection, wantedKey] : expected.keys) {
        const auto it = keys.constFind(wantedSection.toLatin1().toLower());
        if (it == keys.constEnd() || !it->contains(wantedKey.toLatin1().toLower()))
            return refuse(why, QStringLiteral("The key \"%1\" of section [%2] is missing.").arg(wantedKey, wantedSection));
    }
    // Also refuses a body of only empty sections when the Expected asks for nothing.
    bool anyKey = false;
    for (const QSet<QByteArray> &k : std::as_const(keys))
        anyKey = anyKey || !k.isEmpty();
    if (!anyKey)
        return refuse(why, QStringLiteral("The answer holds no settings."));
    return true;
}

Expected languageTextFile()
{
    const QString section = QLatin1String(SettingKeys::LanguageTextSection);
    // One required section, which must also hold the "username" key.
    return {{section}, {{section, QStringLiteral("username")}}};
}

} // namespace DownloadCheck
