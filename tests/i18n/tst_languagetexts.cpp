/*
 * Tests LanguageTexts against files written into a temporary folder that init makes new for every
 * test function. writeFile puts any bytes under a name there, setType writes Language.ini's Type
 * through IniFile, and each test then builds LanguageTexts on the folder. The checks cover which
 * Babel file a Type selects, lookups that ignore key case, UTF-8 and Windows-1252 files, the "Text
 * missing" answer, rereading after Language.ini or the text file changes while the object lives,
 * and the state and problem text reported for the current file.
 */
#include "base/IniFile.h"
#include "i18n/LanguageTexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Marks a column value for a file that is not written at all; it is only compared, never written.
const QByteArray kNone = QByteArrayLiteral("<none>");

} // namespace

class TestLanguageTexts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lookup_data();
    void lookup();
    void typeSwitchReadByNextLookup();
    void fileReplacedOrDeletedWhileRunning();
    void filesPresent();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes);
    void setType(const QString &type);

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test runs init before every test function, so each starts in an empty folder; replacing the
// pointer deletes the previous folder.
void TestLanguageTexts::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestLanguageTexts::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(path(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Checking the byte count catches a short write. A failing check in this helper only returns
    // from the helper, so the calling test records the failure and goes on.
    QCOMPARE(f.write(bytes), bytes.size());
}

void TestLanguageTexts::setType(const QString &type)
{
    // Language.ini gets a [Language] section with Type; IniFile writes it in its own form, which
    // is what the lookup reads.
    IniFile(path("Language.ini")).writeString("Language", "Type", type);
}

// Type 2, 3, 4 and 5 select Babel_se, Babel_es, Babel_fr and Babel_de; no Language.ini, an unknown
// number or a text Type selects Babel_en.
void TestLanguageTexts::lookup_data()
{
    QTest::addColumn<QByteArray>("type");    // kNone: no Language.ini
    QTest::addColumn<QString>("file");       // the text file the language uses
    QTest::addColumn<QByteArray>("content"); // kNone: the file is missing
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The bytes C3 A4 are UTF-8 for "ä", so the file is read as UTF-8 here.
    const QByteArray se = "[LanguageText]\nCancel=Avbryt\nusername=Anv\xC3\xA4ndarnamn\n";
    QTest::newRow("Swedish key") << QByteArray("2") << "Babel_se.ini" << se << "Cancel" << "Avbryt";
    QTest::newRow("key case ignored") << QByteArray("2") << "Babel_se.ini" << se << "cancel" << "Avbryt";
    QTest::newRow("UTF-8 text") << QByteArray("2") << "Babel_se.ini" << se << "USERNAME"
                                << QString::fromUtf8("Användarnamn");
    QTest::newRow("missing key") << QByteArray("2") << "Babel_se.ini" << se << "exit" << "Text missing";
    QTest::newRow("missing file") << QByteArray("3") << "Babel_es.ini" << kNone << "Cancel" << "Text missing";
    QTest::newRow("missing section") << QByteArray("4") << "Babel_fr.ini"
                                     << QByteArray("[Texts]\nCancel=Annuler\n") << "Cancel" << "Text missing";
    // These bytes are not valid UTF-8, and the expected text shows them read as Windows-1252: ß
    // and German quotation marks.
    QTest::newRow("Windows-1252 file") << QByteArray("5") << "Babel_de.ini"
                                       << QByteArray("[LanguageText]\nexit=Schlie\xDF" "en \x84gut\x93\n")
                                       << "exit" << QString::fromUtf8("Schließen „gut“");
    QTest::newRow("French accents") << QByteArray("4") << "Babel_fr.ini"
                                    << QByteArray("[LanguageText]\nSave=Enregistr\xC3\xA9\n")
                                    << "save" << QString::fromUtf8("Enregistré");
    const QByteArray en = "[LanguageText]\nCancel=Cancel\n";
    QTest::newRow("no Language.ini means English") << kNone << "Babel_en.ini" << en << "Cancel" << "Cancel";
    // 9 is no known Type, and "de" is not a number, so both fall back to Babel_en.ini.
    QTest::newRow("unknown Type falls back to English") << QByteArray("9") << "Babel_en.ini" << en << "Cancel" << "Cancel";
    QTest::newRow("text Type falls back to English") << QByteArray("de") << "Babel_en.ini" << en << "Cancel" << "Cancel";
}

void TestLanguageTexts::lookup()
{
    QFETCH(QByteArray, type);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    if (type != kNone)
        writeFile("Language.ini", "[Language]\nType=" + type + "\n");
    if (content != kNone)
        writeFile(file, content);
    // A decoy in another language proves which file is read.
    if (file != QLatin1String("Babel_en.ini"))
        writeFile("Babel_en.ini", "[LanguageText]\nCancel=WRONG\nexit=WRONG\nsave=WRONG\n");

    // The object is built only after every file is in place.
    LanguageTexts texts(m_dir->path());
    // CreateLanguageFile gives the path of the file the Type selects, even when that file does not
    // exist, as the "missing file" row shows.
    QCOMPARE(texts.CreateLanguageFile(), path(file));
    QCOMPARE(texts.ReadLanguageFromIni(key), expected);
}

// One object notices each Type change at its next lookup, with no new object. The files spell the
// key in different cases, and "Cancel" finds each one; Type 7 falls back to English.
void TestLanguageTexts::typeSwitchReadByNextLookup()
{
    writeFile("Babel_en.ini", "[LanguageText]\nCancel=Cancel\n");
    writeFile("Babel_se.ini", "[LanguageText]\ncancel=Avbryt\n");
    writeFile("Babel_de.ini", "[LanguageText]\nCANCEL=Abbrechen\n");
    setType("1");
    LanguageTexts texts(m_dir->path());
    QCOMPARE(texts.ReadLanguageFromIni("Cancel"), QStringLiteral("Cancel"));
    setType("2");
    QCOMPARE(texts.ReadLanguageFromIni("Cancel"), QStringLiteral("Avbryt"));
    setType("5");
    QCOMPARE(texts.ReadLanguageFromIni("Cancel"), QStringLiteral("Abbrechen"));
    setType("7");
    QCOMPARE(texts.ReadLanguageFromIni("Cancel"), QStringLiteral("Cancel"));
}

// The text file is deleted, put back by rename, and replaced again, and each lookup must give the
// current text. The last replacement has the same byte count as the one before ("ok=Okay" and
// "ok=Fine"), so the change must be seen by something other than the size.
void TestLanguageTexts::fileReplacedOrDeletedWhileRunning()
{
    setType("1");
    writeFile("Babel_en.ini", "[LanguageText]\nok=OK\n");
    LanguageTexts texts(m_dir->path());
    QCOMPARE(texts.ReadLanguageFromIni("ok"), QStringLiteral("OK"));

    QVERIFY(QFile::remove(path("Babel_en.ini")));
    QCOMPARE(texts.ReadLanguageFromIni("ok"), QStringLiteral("Text missing"));

    // A fresh download put in place.
    writeFile("Babel_en.ini.part", "[LanguageText]\nok=Okay\n");
    QVERIFY(QFile::rename(path("Babel_en.ini.part"), path("Babel_en.ini")));
    QCOMPARE(texts.ReadLanguageFromIni("ok"), QStringLiteral("Okay"));

    // Replaced again by a file of the same size.
    writeFile("Babel_en.ini.part", "[LanguageText]\nok=Fine\n");
    QVERIFY(QFile::remove(path("Babel_en.ini")));
    QVERIFY(QFile::rename(path("Babel_en.ini.part"), path("Babel_en.ini")));
    QCOMPARE(texts.ReadLanguageFromIni("ok"), QStringLiteral("Fine"));
}

// Type 3 selects Babel_es.ini. A directory at that path reads as Unreadable, not Missing. A file
// with only Cancel is Incomplete, while one with only UserName counts as present with an empty
// problem text.
void TestLanguageTexts::filesPresent()
{
    using State = LanguageTexts::FileState;
    setType("3");
    LanguageTexts texts(m_dir->path());
    QVERIFY(!texts.filesPresent());
    QCOMPARE(texts.fileState(), State::Missing);
    // A file in the way that cannot be read is not called missing.
    QVERIFY(QDir(m_dir->path()).mkdir("Babel_es.ini"));
    QCOMPARE(texts.fileState(), State::Unreadable);
    QVERIFY2(texts.fileProblem().contains(path("Babel_es.ini") + " of Cryoledger cannot be read"),
             qPrintable(texts.fileProblem()));
    QVERIFY(QDir(m_dir->path()).rmdir("Babel_es.ini"));
    writeFile("Babel_es.ini", "[LanguageText]\nCancel=Cancelar\n");
    QVERIFY(!texts.filesPresent());
    QCOMPARE(texts.fileState(), State::Incomplete);
    writeFile("Babel_es.ini", "[LanguageText]\nUserName=Usuario\n");
    QVERIFY(texts.filesPresent());
    QCOMPARE(texts.fileProblem(), QString());
    // Only the current language's file counts.
    setType("2");
    QVERIFY(!texts.filesPresent());
    QVERIFY2(texts.fileProblem().contains(path("Babel_se.ini") + " of Cryoledger is missing"),
             qPrintable(texts.fileProblem()));
}

QTEST_GUILESS_MAIN(TestLanguageTexts)
#include "tst_languagetexts.moc"
