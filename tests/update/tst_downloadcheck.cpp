/*
 * Tests what DownloadCheck::acceptable accepts as a language text file. A table of bodies, each
 * marked accepted or refused, is checked together with the rule that a reason is written exactly
 * when a body is refused. A second test loads each shipped language text file and settings file
 * and requires each to pass its own check and fail the other's, so the checks stay in step with
 * what the program ships.
 */
#include "browse/FieldTitleReset.h"
#include "update/DownloadCheck.h"

#include <QFile>
#include <QtTest>

namespace {

// Gives an empty array when the file cannot be opened; the table expects an empty body to be
// refused, so a missing shipped file fails the first verify in shippedFilesPass.
QByteArray shipped(const QString &name)
{
    QFile file(QStringLiteral(CRYO_SHIPPED_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDownloadCheck : public QObject
{
    Q_OBJECT

private slots:
    void languageTextFile_data();
    void languageTextFile();
    void shippedFilesPass_data();
    void shippedFilesPass();
};

void TestDownloadCheck::languageTextFile_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");

    // The accepted rows show the variations that must be tolerated: a byte-order mark, CRLF line
    // ends, ';' comments, blank lines, spaces around keys, section and key names in any case,
    // non-UTF-8 bytes, and angle brackets inside a value.
    QTest::newRow("key=text lines with username") << QByteArray("[LanguageText]\nusername=User name\nCancel=Cancel\n")
                                                 << true;
    QTest::newRow("CRLF, BOM, comments, blank lines, key case")
        << QByteArray("\xEF\xBB\xBF; texts\r\n\r\n[languagetext]\r\n  UserName = Användarnamn\r\n") << true;
    QTest::newRow("Windows-1252 text") << QByteArray("[LanguageText]\nusername=Nom d'utilisateur \xe9\n") << true;
    QTest::newRow("value with markup is still text")
        << QByteArray("[LanguageText]\nusername=User <name>\n") << true;

    // The refused rows are bodies that are not a language text file: empty or blank input, HTML
    // anywhere (even after a valid start), control or NUL bytes, JSON, a line that is neither a
    // section nor key=value, an unclosed section, a username key missing or outside
    // [LanguageText], and a body past MaxBytes.
    QTest::newRow("empty body") << QByteArray() << false;
    QTest::newRow("blank lines only") << QByteArray("\r\n \n\t\n") << false;
    QTest::newRow("HTML page")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head><title>Welcome</title></head>\n<body>username=x</body>\n</html>\n")
        << false;
    QTest::newRow("HTML page on one line with attributes")
        << QByteArray("<html lang=\"en\"><body>[LanguageText] username=x</body></html>") << false;
    QTest::newRow("HTML after a valid start")
        << QByteArray("[LanguageText]\nusername=User name\n<p>Session expired</p>\n") << false;
    // The length is passed explicitly because the literal holds a NUL byte, which would otherwise
    // end the array at that point.
    QTest::newRow("binary junk") << QByteArray("\x1f\x8b\x08\x00[LanguageText]\nusername=x\n", 27) << false;
    // Sixteen bytes with a NUL after each character, the layout of UTF-16 text; the explicit
    // length keeps the NULs in the array.
    QTest::newRow("NUL bytes, as in UTF-16")
        << QByteArray("[\0L\0a\0n\0g\0]\0\n\0", 16) << false;
    QTest::newRow("username missing") << QByteArray("[LanguageText]\nCancel=Cancel\n") << false;
    QTest::newRow("username in another section") << QByteArray("[Other]\nusername=x\n[LanguageText]\nok=OK\n")
                                                 << false;
    QTest::newRow("key before any section") << QByteArray("username=x\n[LanguageText]\nusername=x\n") << false;
    QTest::newRow("a line that is neither") << QByteArray("[LanguageText]\nusername=x\nHello world\n") << false;
    QTest::newRow("JSON") << QByteArray("{\"username\": \"x\"}\n") << false;
    QTest::newRow("unclosed section") << QByteArray("[LanguageText\nusername=x\n") << false;
    // A valid start followed by MaxBytes of filler, so the body exceeds MaxBytes by the length of
    // that start while still looking like a language text file.
    QTest::newRow("too large")
        << QByteArray("[LanguageText]\nusername=x\n") + QByteArray(DownloadCheck::MaxBytes, 'a') << false;
}

void TestDownloadCheck::languageTextFile()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QString why;
    // The reason text must be filled exactly on refusal: empty when accepted, non-empty when
    // refused.
    QCOMPARE(DownloadCheck::acceptable(body, DownloadCheck::languageTextFile(), &why), accepted);
    QCOMPARE(why.isEmpty(), accepted);
}

void TestDownloadCheck::shippedFilesPass_data()
{
    QTest::addColumn<QString>("code");
    // One row per shipped language code; each row checks both the Babel and the Cryoledger file of
    // that code.
    for (const char *code : {"en", "se", "es", "fr", "de"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

// What the program ships must pass the checks its downloads go through.
void TestDownloadCheck::shippedFilesPass()
{
    QFETCH(QString, code);
    QString why;
    // The reason is passed as the failure message, so a shipped file that fails shows why it was
    // refused.
    QVERIFY2(DownloadCheck::acceptable(shipped(QStringLiteral("Babel_%1.ini").arg(code)),
                                       DownloadCheck::languageTextFile(), &why),
             qPrintable(why));
    QVERIFY2(DownloadCheck::acceptable(shipped(QStringLiteral("Cryoledger_%1.ini").arg(code)),
                                       FieldTitleReset::expectedFile(), &why),
             qPrintable(why));
    // A language text file is no settings file and the other way round.
    QVERIFY(!DownloadCheck::acceptable(shipped(QStringLiteral("Babel_%1.ini").arg(code)),
                                       FieldTitleReset::expectedFile()));
    QVERIFY(!DownloadCheck::acceptable(shipped(QStringLiteral("Cryoledger_%1.ini").arg(code)),
                                       DownloadCheck::languageTextFile()));
}

QTEST_GUILESS_MAIN(TestDownloadCheck)
#include "tst_downloadcheck.moc"
