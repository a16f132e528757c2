/*
 * Tests ActivityLog and TimeStamp, using a fixed clock the tests move by hand. The log keeps a
 * [Log] section in the file "cluster.dll" in the given folder, with one key per timestamp and the
 * user, action and detail joined by two blanks. The tests cover the entry format and reload,
 * replacement within one second, ClearLog keeping other sections, the error thrown when a write
 * fails, and locale-dependent timestamps without a time zone.
 */
#include "base/ActivityLog.h"
#include "base/CryoError.h"
#include "base/TimeStamp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

// Returns whatever m_now holds, so a test controls each entry's timestamp exactly.
class FixedClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QDateTime m_now{QDate(2024, 3, 5), QTime(14, 7, 9)};
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

using Entries = QList<QPair<QString, QString>>;

} // namespace

class TestActivityLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void entryFormat();
    void sameSecondReplacesInPlace();
    void userNameWithTwoBlanksStaysOneLine();
    void clearLog_data();
    void clearLog();
    void refusedWriteThrows();
    void timeStampFitsAndHasNoZone_data();
    void timeStampFitsAndHasNoZone();
    void zoneFieldRemoved_data();
    void zoneFieldRemoved();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    FixedClock m_clock;
};

void TestActivityLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Reset before each test, because sameSecondReplacesInPlace moves the clock.
    m_clock.m_now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

void TestActivityLog::entryFormat()
{
    ActivityLog log(m_dir->path(), m_clock);
    log.CreateLogfile();
    QCOMPARE(log.path(), m_dir->filePath("cluster.dll"));
    // CreateLogfile alone writes no file; the file appears only with the first entry.
    QVERIFY(!QFile::exists(log.path()));

    log.LogUser("anna", "Login", "Ok");
    const QString key = TimeStamp::format(m_clock.m_now);
    QCOMPARE(log.entries(), (Entries{{key, "anna  Login  Ok"}}));
    // The file holds the section header and then key=value, with the formatted time as the key.
    QCOMPARE(readAll(log.path()), "[Log]\n" + key.toUtf8() + "=anna  Login  Ok\n");

    // Entries survive a restart.
    ActivityLog again(m_dir->path(), m_clock);
    again.CreateLogfile();
    QCOMPARE(again.entries(), log.entries());
}

void TestActivityLog::sameSecondReplacesInPlace()
{
    ActivityLog log(m_dir->path(), m_clock);
    const QDateTime t0 = m_clock.m_now;
    log.LogUser("anna", "Deleted data:", "DY100 from Strains");
    m_clock.m_now = t0.addSecs(1);
    log.LogUser("anna", "Searched:", "All items in Strains (All columns)");

    // Two deletions within one second: one entry, the second one, in place.
    m_clock.m_now = t0.addMSecs(400);
    // 400 ms and 900 ms after t0 format to the same key as t0, so each overwrites t0's entry in
    // its first place, behind which the later t0 + 1 s entry stays.
    log.LogUser("anna", "Deleted data:", "DY101 from Strains");
    m_clock.m_now = t0.addMSecs(900);
    log.LogUser("bert", "Deleted data:", "DY102 from Strains");

    m_clock.m_now = t0.addSecs(2);
    log.LogUser("bert", "Closed Cryoledger", "Ok");

    const Entries expected{
        {TimeStamp::format(t0), "bert  Deleted data:  DY102 from Strains"},
        {TimeStamp::format(t0.addSecs(1)), "anna  Searched:  All items in Strains (All columns)"},
        {TimeStamp::format(t0.addSecs(2)), "bert  Closed Cryoledger  Ok"},
    };
    QCOMPARE(log.entries(), expected);
    // Four line breaks: the [Log] header plus three entries.
    QCOMPARE(readAll(log.path()).count('\n'), 4);
}

void TestActivityLog::userNameWithTwoBlanksStaysOneLine()
{
    ActivityLog log(m_dir->path(), m_clock);
    log.LogUser("Anna  Berg", "Login", "Ok");
    QCOMPARE(log.entries().size(), 1);
    QCOMPARE(log.entries().first().second, QStringLiteral("Anna  Berg  Login  Ok"));
    // The header and one entry: the double blank inside the name does not split the entry.
    QCOMPARE(readAll(log.path()).count('\n'), 2);
}

void TestActivityLog::clearLog_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes clears") << true;
    QTest::newRow("No keeps every entry") << false;
}

void TestActivityLog::clearLog()
{
    QFETCH(bool, answer);
    {
        QFile f(m_dir->filePath("cluster.dll"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file carries a comment and an [Other] section around [Log], so a clear must remove
        // only the log section.
        f.write("; kept\n[Log]\n1/2/24 9:00:00 AM=anna  Login  Ok\n"
                "1/2/24 9:00:05 AM=anna  Closed Cryoledger  Ok\n[Other]\nx=1\n");
    }
    ActivityLog log(m_dir->path(), m_clock);
    log.CreateLogfile();
    const QByteArray before = readAll(log.path());
    QCOMPARE(log.entries().size(), 2);

    // The caller asks the user; the log only takes the answer.
    QCOMPARE(log.ClearLog(answer), answer);
    if (answer) {
        QVERIFY(log.entries().isEmpty());
        // On Yes the [Log] header and its entries are gone while the comment and [Other] remain,
        // and logging works again afterwards.
        QCOMPARE(readAll(log.path()), QByteArray("; kept\n[Other]\nx=1\n"));
        log.LogUser("anna", "Login", "Ok");
        QCOMPARE(log.entries().size(), 1);
    } else {
        // On No the file is byte for byte unchanged.
        QCOMPARE(readAll(log.path()), before);
        QCOMPARE(log.entries().size(), 2);
    }
}

void TestActivityLog::refusedWriteThrows()
{
    // A folder in the log file's place cannot be replaced, even by root.
    QVERIFY(QDir(m_dir->path()).mkdir("cluster.dll"));
    ActivityLog log(m_dir->path(), m_clock);
    log.CreateLogfile();
    try {
        log.LogUser("anna", "Login", "Ok");
        QFAIL("write was not refused");
    } catch (const IniWriteError &e) {
        // The error carries the full path of the file that could not be written.
        QCOMPARE(e.message(), "Unable to write to " + m_dir->filePath("cluster.dll"));
    }
}

void TestActivityLog::timeStampFitsAndHasNoZone_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *name : {"en_US", "de_DE", "sv_SE", "fr_FR", "es_ES", "en_GB", "zh_CN", "bg_BG"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestActivityLog::timeStampFitsAndHasNoZone()
{
    QFETCH(QString, locale);
    const QLocale l(locale);
    // The longest day and hour, in a zone whose name is sure to be printed.
    const QDateTime t(QDate(2024, 12, 28), QTime(23, 59, 58), QTimeZone("Europe/Stockholm"));
    const QString text = TimeStamp::format(t, l);

    QVERIFY2(text.size() <= TimeStamp::MaxLength, qPrintable(text));
    // No leading, trailing or doubled blanks are left where a zone field was removed.
    QVERIFY2(text == text.trimmed() && !text.contains("  "), qPrintable(text));
    for (const QString &zone : {t.timeZoneAbbreviation(), QStringLiteral("CET"),
                                QStringLiteral("GMT"), QStringLiteral("UTC"), QStringLiteral("()")})
        QVERIFY2(!text.contains(zone), qPrintable(text));
    // Both the date and the time to the second are there.
    QVERIFY2(text.contains(l.toString(58)) && text.contains(l.toString(59)) && text.contains(l.toString(28)),
             qPrintable(text));
    // Seconds matter, milliseconds do not.
    QCOMPARE(TimeStamp::format(t.addMSecs(999), l), text);
    QVERIFY(TimeStamp::format(t.addSecs(1), l) != text);

    QVERIFY(!TimeStamp::shortDate(t.date(), l).isEmpty());
    // The text begins with the locale's short date.
    QVERIFY(text.startsWith(TimeStamp::shortDate(t.date(), l)));
}

void TestActivityLog::zoneFieldRemoved_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // Each row gives a time format and the format left after the zone field, its blanks and its
    // brackets are removed; quoted text keeps its letter t.
    QTest::newRow("after") << "h:mm:ss AP t" << "h:mm:ss AP";
    QTest::newRow("before") << "t HH:mm:ss" << "HH:mm:ss";
    QTest::newRow("in brackets") << "H:mm:ss (t)" << "H:mm:ss";
    QTest::newRow("long name") << "HH:mm:ss tttt" << "HH:mm:ss";
    QTest::newRow("quoted t kept") << "H 'to' mm 'h' t" << "H 'to' mm 'h'";
    QTest::newRow("no zone") << "HH:mm:ss" << "HH:mm:ss";
}

void TestActivityLog::zoneFieldRemoved()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(TimeStamp::withoutTimeZone(format), expected);
}

QTEST_GUILESS_MAIN(TestActivityLog)
#include "tst_activitylog.moc"
