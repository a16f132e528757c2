#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Whether a fetched body is the kind of file it claims to be, before it is
// allowed anywhere near the program folder. Whoever answers a request (a
// proxy, a captive portal, a broken server) may send a page, nothing or junk
// with status 200; only a genuine ini file with the expected sections and
// keys gets through.
namespace DownloadCheck {

struct Expected
{
    // Each must be present with at least one key.
    QStringList sections;
    // Section and key pairs that must be present.
    QVector<QPair<QString, QString>> keys;
};

// Larger answers are not one of the program's text files.
inline constexpr qsizetype MaxBytes = 4 * 1024 * 1024;

// True when the body reads as an ini file with what expected names: text
// only, every line blank, a ";" comment, a "[section]" line or a "key=text"
// line inside a section, section and key names made of letters, digits and
// "_ . -", and no markup. Otherwise false, with the reason in *why.
bool acceptable(const QByteArray &body, const Expected &expected, QString *why = nullptr);

// A language text file: section "LanguageText" with the key "username".
Expected languageTextFile();

} // namespace DownloadCheck
