/*
 * Qt Test cases for AppSettings, which keeps one settings file per language in a folder and picks
 * which one to use from the Type key of Language.ini. init() builds five files, each recording its
 * own language code under Test/Lang, so every read shows which file answered. Tests change
 * Language.ini between calls to check when the choice is made again: string and integer reads
 * re-select, boolean reads and writes do not. Further cases cover the database path default, the
 * SettingKeys constants, refused writes and FileExist.
 */
#include "base/AppSettings.h"
#include "base/CryoError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Codes in Type order: Type 1 selects en through Type 5 selecting de, as the selection table
// confirms.
const char *const kCodes[] = {"en", "se", "es", "fr", "de"};

// Returns the same marker for a missing file as the IniFile tests use.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void selectionFollowsLanguageFile_data();
    void selectionFollowsLanguageFile();
    void switchBetweenReads();
    void unknownTypeAtFirstSelection();
    void unknownTypeLaterKeepsPrevious();
    void readBoolDoesNotReselect();
    void writesFollowSwitch();
    void getDBPath_data();
    void getDBPath();
    void readHelpersAndRegistry();
    void refusedWriteThrows();
    void fileExist();

private:
    QString settingsPath(const char *code) const;
    void setType(const QString &type);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->path();
    // Each language's settings file names its own language, so a read shows
    // which file was used.
    for (const char *code : kCodes) {
        IniFile f(settingsPath(code));
        f.writeString("Test", "Lang", QLatin1String(code));
        // Only Swedish gets GridHelp=1, so a boolean read shows whether the Swedish file was used.
        f.writeBool("HelpLabel", "GridHelp", QLatin1String(code) == QLatin1String("se"));
    }
}

QString TestSettings::settingsPath(const char *code) const
{
    // For example code se gives <folder>/Cryoledger_se.ini.
    return m_folder + QStringLiteral("/Cryoledger_%1.ini").arg(QLatin1String(code));
}

void TestSettings::setType(const QString &type)
{
    // Language.ini sits in the same folder; writing its Type is how each test steers the
    // selection.
    IniFile(m_folder + "/Language.ini").writeString("Language", "Type", type);
}

void TestSettings::selectionFollowsLanguageFile_data()
{
    QTest::addColumn<QString>("type");   // empty: no Language.ini
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    // Without Language.ini English is used; a quoted Type is unquoted like any other value.
    QTest::newRow("no Language.ini") << "" << 1 << "en";
    QTest::newRow("1 English") << "1" << 1 << "en";
    QTest::newRow("2 Swedish") << "2" << 2 << "se";
    QTest::newRow("3 Spanish") << "3" << 3 << "es";
    QTest::newRow("4 French") << "4" << 4 << "fr";
    QTest::newRow("5 German") << "\"5\"" << 5 << "de";
}

void TestSettings::selectionFollowsLanguageFile()
{
    QFETCH(QString, type);
    QFETCH(int, language);
    QFETCH(QString, code);
    if (!type.isEmpty())
        setType(type);

    AppSettings settings(m_folder);
    // Construction chooses no file: selectedLanguage() stays 0 until the first read.
    QCOMPARE(settings.selectedLanguage(), 0);
    // Section and key differ in case from the file's, so the lookup must ignore case.
    QCOMPARE(settings.ReadStrFromIni("test", "LANG"), code);
    QCOMPARE(settings.selectedLanguage(), language);
    QCOMPARE(settings.selectedFilePath(), settingsPath(code.toLatin1().constData()));
    QVERIFY(settings.selectedFile());
    QCOMPARE(settings.selectedFile()->path(), settings.selectedFilePath());
}

void TestSettings::switchBetweenReads()
{
    // Type changes between reads move them to another file: the German read returns the 1500
    // written there, and back on English the width falls to the default.
    setType("1");
    AppSettings settings(m_folder);
    QCOMPARE(settings.ReadStrFromIni("Test", "Lang"), QStringLiteral("en"));
    setType("3");
    QCOMPARE(settings.ReadCustomTitleFromIni("Test", "Lang", "x"), QStringLiteral("es"));
    setType("5");
    IniFile(settingsPath("de")).writeInt("App_size", "Width", 1500);
    QCOMPARE(settings.ReadIntIni("App_size", "Width", 1200), 1500);
    setType("1");
    QCOMPARE(settings.ReadIntIni("App_size", "Width", 1200), 1200);
    QCOMPARE(settings.selectedLanguage(), 1);
}

void TestSettings::unknownTypeAtFirstSelection()
{
    // A Type with no matching language before any file was chosen leaves none selected: reads give
    // defaults, empty text for strings and true for booleans without one.
    setType("6");
    AppSettings settings(m_folder);
    const QStringList filesBefore = QDir(m_folder).entryList(QDir::Files);

    QCOMPARE(settings.ReadStrFromIni("Test", "Lang"), QString());
    QCOMPARE(settings.ReadCustomTitleFromIni("Test", "Lang", "fallback"), QStringLiteral("fallback"));
    QCOMPARE(settings.ReadIntIni("App_size", "Width", 1200), 1200);
    QCOMPARE(settings.ReadBoolFromIni("HelpLabel", "GridHelp"), true);
    QCOMPARE(settings.selectedLanguage(), 0);
    QVERIFY(settings.selectedFilePath().isEmpty());
    QVERIFY(!settings.selectedFile());

    // With no file selected these writes and the erase do nothing, and GetDBPath falls back to
    // db.fdb in the folder without storing it.
    settings.WriteStrToIni("Test", "Lang", "changed");
    settings.WriteIntToIni("App_size", "Width", 1);
    settings.WriteBoolToIni("HelpLabel", "GridHelp", false);
    settings.EraseSection("Test");
    QCOMPARE(settings.GetDBPath(), m_folder + "/db.fdb");
    QCOMPARE(settings.databaseUser(), QStringLiteral("SYSDBA"));

    // The unchanged file list and each file's own Lang value prove nothing was written or created.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), filesBefore);
    for (const char *code : kCodes)
        QCOMPARE(IniFile(settingsPath(code)).readString("Test", "Lang"), QLatin1String(code));
}

void TestSettings::unknownTypeLaterKeepsPrevious()
{
    setType("2");
    AppSettings settings(m_folder);
    QCOMPARE(settings.ReadStrFromIni("Test", "Lang"), QStringLiteral("se"));
    // After a valid selection, an unusable Type keeps the previous language; "02" counts as
    // unusable even though it parses as 2.
    for (const QString bad : {"x", "0", "02", "", "6"}) {
        setType(bad);
        QCOMPARE(settings.ReadStrFromIni("Test", "Lang"), QStringLiteral("se"));
        QCOMPARE(settings.selectedLanguage(), 2);
    }
    // Writes still go to the kept Swedish file.
    settings.WriteStrToIni("Test", "Extra", "kept");
    QCOMPARE(IniFile(settingsPath("se")).readString("Test", "Extra"), QStringLiteral("kept"));
}

void TestSettings::readBoolDoesNotReselect()
{
    setType("1");
    AppSettings settings(m_folder);
    // CreateInifile() selects English at once, so the later boolean reads have a file.
    settings.CreateInifile();
    setType("2");
    // English stores GridHelp=0, Swedish GridHelp=1.
    QCOMPARE(settings.ReadBoolFromIni("HelpLabel", "GridHelp"), false);
    QCOMPARE(settings.selectedLanguage(), 1);
    settings.ReadStrFromIni("Test", "Lang");
    QCOMPARE(settings.ReadBoolFromIni("HelpLabel", "GridHelp"), true);
    // A missing key gives true when no default is passed.
    QCOMPARE(settings.ReadBoolFromIni("HelpLabel", "Missing"), true);
}

void TestSettings::writesFollowSwitch()
{
    setType("1");
    AppSettings settings(m_folder);
    // The SettingKeys constants carry section and key; App_size Width is read as the default 1200
    // here.
    QCOMPARE(settings.ReadIntIni(SettingKeys::AppWidth, SettingKeys::AppWidthDefault), 1200);
    settings.WriteIntToIni(SettingKeys::AppWidth, 800);

    // Writes never re-select: until the next read they stay with English.
    setType("2");
    settings.WriteIntToIni(SettingKeys::AppHeight, 600);
    QCOMPARE(IniFile(settingsPath("en")).readInt("App_size", "Height", 0), 600);

    // This read moves the selection to Swedish, so the next writes land there.
    settings.ReadStrFromIni("Test", "Lang");
    settings.WriteIntToIni(SettingKeys::AppWidth, 900);
    settings.WriteBoolToIni(SettingKeys::GridHelp, false);
    settings.WriteStrToIni(SettingKeys::UserName, "anna");

    const IniFile en(settingsPath("en"));
    const IniFile se(settingsPath("se"));
    QCOMPARE(en.readInt("App_size", "Width", 0), 800);
    QCOMPARE(se.readInt("App_size", "Width", 0), 900);
    QCOMPARE(se.readString("HelpLabel", "GridHelp"), QStringLiteral("0"));
    QCOMPARE(se.readString("User", "Name"), QStringLiteral("anna"));
    QVERIFY(!en.hasKey("User", "Name"));

    // EraseSection matches the name without case and touches only the selected file.
    settings.EraseSection("app_SIZE");
    QVERIFY(!IniFile(settingsPath("se")).sections().contains("App_size"));
    QCOMPARE(IniFile(settingsPath("en")).readInt("App_size", "Width", 0), 800);
}

void TestSettings::getDBPath_data()
{
    QTest::addColumn<QString>("stored");   // "<absent>": no key
    QTest::addColumn<bool>("useDefault");
    QTest::newRow("absent") << "<absent>" << true;
    QTest::newRow("empty") << "" << true;
    // Paths of two characters or fewer after trimming are treated as unset.
    QTest::newRow("two characters") << "C:" << true;
    QTest::newRow("two characters in blanks") << "  ab  " << true;
    QTest::newRow("three characters") << "abc" << false;
    QTest::newRow("local file") << "/data/lab/db.fdb" << false;
    QTest::newRow("server path") << "labserver/3050:/srv/fb/cryo.fdb" << false;
}

void TestSettings::getDBPath()
{
    QFETCH(QString, stored);
    QFETCH(bool, useDefault);
    setType("4");
    if (stored != QLatin1String("<absent>"))
        IniFile(settingsPath("fr")).writeString("Database", "Path", stored);
    const QByteArray enBefore = readAll(settingsPath("en"));

    // The folder is given with a trailing slash; GetAppData returns it as is, and the default path
    // still has a single slash.
    AppSettings settings(m_folder + "/");
    QCOMPARE(settings.GetAppData(), m_folder + "/");
    const QString expected = useDefault ? m_folder + "/db.fdb" : stored;
    QCOMPARE(settings.GetDBPath(), expected);
    // When the default is used it is also stored in the selected French file; a usable stored path
    // is left as it was.
    QCOMPARE(IniFile(settingsPath("fr")).readString("Database", "Path", "<absent>"),
             useDefault ? expected : stored);
    // English stays byte for byte, so only the selected file is read and written.
    QCOMPARE(readAll(settingsPath("en")), enBefore);
}

void TestSettings::readHelpersAndRegistry()
{
    setType("1");
    IniFile en(settingsPath("en"));
    // databaseUser() must return this value with blanks and quotes stripped.
    en.writeString("Database", "user", " 'labadmin' ");
    en.writeString("Straingrid", "0", "0x20");
    en.writeString("Species", "id", "seven");

    AppSettings settings(m_folder);
    QCOMPARE(settings.databaseUser(), QStringLiteral("labadmin"));
    // 0x20 reads as 32 through the hex rule.
    QCOMPARE(settings.ReadIntIni("STRAINGRID", "0", SettingKeys::GridWidthDefault), 32);
    // "seven" is not an integer, so the expected 0 comes from the default.
    QCOMPARE(settings.ReadIntIni(SettingKeys::SpeciesId, SettingKeys::SpeciesIdDefault), 0);
    QCOMPARE(settings.ReadStrFromIni(SettingKeys::UserName), QString());
    QCOMPARE(settings.ReadCustomTitleFromIni(SettingKeys::LanguageSelected,
                                             SettingKeys::LanguageSelectedDefault),
             QStringLiteral("1"));
    QCOMPARE(settings.ReadBoolFromIni(SettingKeys::WelcomeTutorial, SettingKeys::WelcomeTutorialDefault),
             SettingKeys::WelcomeTutorialDefault);

    // The 13 grid-width section names must stay distinct when lowercased, since section lookup
    // ignores case.
    QCOMPARE(SettingKeys::GridWidthSections.size(), size_t(13));
    QSet<QString> names;
    for (const char *section : SettingKeys::GridWidthSections)
        names.insert(QString::fromLatin1(section).toLower());
    QCOMPARE(names.size(), 13);
    QVERIFY(names.contains("straingrid"));
    QVERIFY(names.contains("custominventorygrid"));
}

void TestSettings::refusedWriteThrows()
{
    setType("1");
    AppSettings settings(m_folder);
    settings.CreateInifile();
    // A folder where the file should be: refused even for root.
    QVERIFY(QFile::remove(settingsPath("en")));
    QVERIFY(QDir().mkdir(settingsPath("en")));
    // A folder in place of the file reads as missing, giving the default rather than an error.
    QCOMPARE(settings.ReadIntIni("App_size", "Width", 1200), 1200);
    QVERIFY_THROWS_EXCEPTION(IniWriteError, settings.WriteIntToIni("App_size", "Width", 5));
}

void TestSettings::fileExist()
{
    // Only a regular file counts: an empty path, a missing file and a folder all give false.
    QVERIFY(!AppSettings::FileExist(QString()));
    QVERIFY(!AppSettings::FileExist(m_folder + "/missing.ini"));
    QVERIFY(!AppSettings::FileExist(m_folder));
    QVERIFY(AppSettings::FileExist(settingsPath("en")));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
