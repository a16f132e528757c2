/*
 * Qt Test cases that pin down how IniFile reads, writes and erases entries in a file on disk, each
 * run in a fresh temporary folder. A data table feeds rules(), which writes the starting bytes,
 * performs one read, write or erase through IniFile, then compares the whole file byte for byte
 * with the expected result. Further cases cover writes the file system refuses, changes other
 * writers make between calls, and the order in which sections and keys are listed. init() runs
 * before every test function, so each one starts from a path where no file exists yet.
 */
#include "base/CryoError.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Marks a case that starts without any file.
const QByteArray kNoFile = QByteArrayLiteral("<no file>");

// Returns the file's bytes, or the kNoFile marker when it cannot be opened, so a missing file
// compares equal to a table row whose before or after is kNoFile.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return kNoFile;
    return f.readAll();
}

// Replaces the whole content; a failed check here returns from this helper and marks the test
// failed, while the caller carries on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    // Every byte must be written; a short write fails with both counts shown.
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rules_data();
    void rules();
    void refusedWrite_data();
    void refusedWrite();
    void changesOnDiskAreSeen();
    void listsSectionsAndKeysInFileOrder();

private:
    // Recreated by init() for each test function; replacing the previous one deletes its folder
    // with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the path is set and no file is created, so tests that never write start from a missing
    // file.
    m_path = m_dir->filePath(QStringLiteral("test.ini"));
}

// op: "str", "int", "bool" read and compare with `expected` (ints as text,
// booleans as "1"/"0"; `arg` is the default); "writeStr", "writeInt",
// "writeBool" write `arg`; "erase" erases `section`. `after` is the whole file
// afterwards (for reads: unchanged).
void TestIniFile::rules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("after");

    // Section lookup ignores letter case: STRAINGRID finds [Straingrid] and yields 120 instead of
    // the default 80.
    const QByteArray grid = "[Straingrid]\n0=120\n1=85\n";
    QTest::newRow("section case ignored") << grid << "int" << "STRAINGRID" << "0" << "80" << "120" << grid;
    const QByteArray db = "[Database]\nPath=/srv/db.fdb\n";
    QTest::newRow("key case ignored") << db << "str" << "database" << "PATH" << "" << "/srv/db.fdb" << db;
    // Blanks around the brackets, section name, key and value are trimmed, while blanks inside the
    // value stay.
    const QByteArray spaced = "  [ A ]  \n  k =   two words  \n";
    QTest::newRow("blanks trimmed") << spaced << "str" << "A" << "k" << "" << "two words" << spaced;
    // Quotes are stripped after trimming, so the blanks inside them survive as " quoted ".
    const QByteArray dq = "[A]\nk= \" quoted \" \n";
    QTest::newRow("double quotes removed") << dq << "str" << "A" << "k" << "" << " quoted " << dq;
    const QByteArray sq = "[A]\nk='x'\n";
    QTest::newRow("single quotes removed") << sq << "str" << "A" << "k" << "" << "x" << sq;
    // Only the outer pair goes: ""a"" becomes "a".
    const QByteArray twice = "[A]\nk=\"\"a\"\"\n";
    QTest::newRow("one pair of quotes only") << twice << "str" << "A" << "k" << "" << "\"a\"" << twice;
    // A quote with no partner on the other end is left in the value.
    const QByteArray lone = "[A]\nk=\"abc\n";
    QTest::newRow("unmatched quote kept") << lone << "str" << "A" << "k" << "" << "\"abc" << lone;
    // The key ends at the first '=', so later '=' signs belong to the value.
    const QByteArray eq = "[A]\nk=a=b\n";
    QTest::newRow("split at first equals") << eq << "str" << "A" << "k" << "" << "a=b" << eq;
    // A present key with an empty value yields empty text, not the default.
    const QByteArray empty = "[A]\nk=\n";
    QTest::newRow("empty value is not missing") << empty << "str" << "A" << "k" << "def" << "" << empty;
    QTest::newRow("missing key") << db << "str" << "Database" << "User" << "SYSDBA" << "SYSDBA" << db;
    QTest::newRow("missing section") << db << "str" << "User" << "Name" << "def" << "def" << db;
    QTest::newRow("missing file") << kNoFile << "int" << "App_size" << "Width" << "1200" << "1200" << kNoFile;
    // Lines before the first header belong to no section, so k cannot be read through section A.
    const QByteArray headless = "k=1\n[A]\nj=2\n";
    QTest::newRow("line before any section") << headless << "str" << "A" << "k" << "def" << "def" << headless;
    // A line starting with ';' is a comment, so even asking for key ";k" gives the default.
    const QByteArray comment = "[A]\n;k=1\n";
    QTest::newRow("comment line is no key") << comment << "str" << "A" << ";k" << "def" << "def" << comment;
    const QByteArray otherSection = "[A]\nx=1\n[B]\nk=2\n";
    QTest::newRow("key of another section") << otherSection << "str" << "A" << "k" << "def" << "def" << otherSection;

    // A 0x or 0X prefix reads as hex (0x1F gives 31); trailing letters, empty text and a sign
    // after the prefix give the default, and quotes are stripped before parsing.
    const QByteArray ints = "[I]\nneg=-7\nhex=0x1F\nHEX=0X1f\nbad=12abc\nnone=\nq=\"5\"\nsign=0x-5\n";
    QTest::newRow("int negative") << ints << "int" << "I" << "neg" << "0" << "-7" << ints;
    QTest::newRow("int hex") << ints << "int" << "I" << "hex" << "0" << "31" << ints;
    QTest::newRow("int not an integer") << ints << "int" << "I" << "bad" << "80" << "80" << ints;
    QTest::newRow("int empty") << ints << "int" << "I" << "none" << "80" << "80" << ints;
    QTest::newRow("int quoted") << ints << "int" << "I" << "q" << "0" << "5" << ints;
    QTest::newRow("int bad hex") << ints << "int" << "I" << "sign" << "3" << "3" << ints;

    // Booleans are read as integers: any nonzero number is true, 0 and 0x0 are false, and
    // non-integer text such as "true" yields whichever default is passed.
    const QByteArray bools = "[B]\none=1\nzero=0\nfive=5\nword=true\nhexzero=0x0\n";
    QTest::newRow("bool 1") << bools << "bool" << "B" << "one" << "0" << "1" << bools;
    QTest::newRow("bool 0") << bools << "bool" << "B" << "zero" << "1" << "0" << bools;
    QTest::newRow("bool other integer") << bools << "bool" << "B" << "five" << "0" << "1" << bools;
    QTest::newRow("bool true text gives default false") << bools << "bool" << "B" << "word" << "0" << "0" << bools;
    QTest::newRow("bool true text gives default true") << bools << "bool" << "B" << "word" << "1" << "1" << bools;
    QTest::newRow("bool hex zero") << bools << "bool" << "B" << "hexzero" << "1" << "0" << bools;

    // Bytes that are not valid UTF-8 are decoded as Windows-1252, as the expected text shows; the
    // literal is split after \x96 so the following 6 is not swallowed into the hex escape.
    const QByteArray cp1252 = "[A]\nk=K\xE4se \x80 5\x96" "6\n";
    QTest::newRow("Windows-1252 file") << cp1252 << "str" << "A" << "k" << "" << QString::fromUtf8("Käse € 5–6") << cp1252;
    const QByteArray utf8 = "[A]\nk=K\xC3\xA4se \xE2\x82\xAC\n";
    QTest::newRow("UTF-8 file") << utf8 << "str" << "A" << "k" << "" << QString::fromUtf8("Käse €") << utf8;
    // A UTF-8 byte order mark is skipped, so the first header is still found.
    const QByteArray bom = "\xEF\xBB\xBF[A]\nk=\xC3\xB6\n";
    QTest::newRow("UTF-8 BOM skipped") << bom << "str" << "A" << "k" << "" << QString::fromUtf8("ö") << bom;
    // CR before LF is dropped along with trailing blanks, and lookup ignores case of both names.
    const QByteArray crlf = "[A]\r\nk=v \r\n";
    QTest::newRow("CRLF file read") << crlf << "str" << "a" << "K" << "" << "v" << crlf;

    // An in-place write rewrites only that line as key=value, keeping the key spelling already in
    // the file (PATH) but dropping its indentation and blanks; comments and blank lines elsewhere
    // stay.
    QTest::newRow("write in place keeps other lines and key spelling")
        << QByteArray("; settings\n[Database]\n  PATH = old\n\n[User]\nName=bob\n")
        << "writeStr" << "database" << "path" << "new" << ""
        << QByteArray("; settings\n[Database]\nPATH=new\n\n[User]\nName=bob\n");
    // A new key goes right after the last key line of its section, ahead of the blank line and
    // comment that precede the next header.
    QTest::newRow("append after last key of section")
        << QByteArray("[A]\nx=1\n\n; about B\n[B]\ny=2\n")
        << "writeInt" << "a" << "z" << "3" << ""
        << QByteArray("[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n");
    QTest::newRow("append to section without keys")
        << QByteArray("[A]\n[B]\ny=2\n")
        << "writeStr" << "A" << "z" << "v" << ""
        << QByteArray("[A]\nz=v\n[B]\ny=2\n");
    // A missing section is appended at the end with its header, and a missing file is created
    // holding only that section.
    QTest::newRow("new section at file end")
        << QByteArray("[A]\nx=1\n")
        << "writeBool" << "HelpLabel" << "GridHelp" << "0" << ""
        << QByteArray("[A]\nx=1\n[HelpLabel]\nGridHelp=0\n");
    QTest::newRow("create missing file")
        << kNoFile << "writeBool" << "Updates" << "startup" << "1" << ""
        << QByteArray("[Updates]\nstartup=1\n");
    // Line endings follow the file: in a CRLF file the new line ends in CRLF too.
    QTest::newRow("CRLF kept")
        << QByteArray("[A]\r\nx=1\r\n")
        << "writeStr" << "A" << "y" << "2" << ""
        << QByteArray("[A]\r\nx=1\r\ny=2\r\n");
    // Any write re-encodes the whole file as UTF-8, so the untouched Windows-1252 value changes
    // bytes as well.
    QTest::newRow("Windows-1252 file rewritten as UTF-8")
        << QByteArray("[A]\nk=\xE4\n")
        << "writeStr" << "A" << "j" << QString::fromUtf8("ö") << ""
        << QByteArray("[A]\nk=\xC3\xA4\nj=\xC3\xB6\n");
    QTest::newRow("missing final line break added")
        << QByteArray("[A]\nx=1")
        << "writeStr" << "A" << "x" << "2" << ""
        << QByteArray("[A]\nx=2\n");
    // A line break in a value is written as a space, keeping the entry on one line.
    QTest::newRow("line break in value stays one line")
        << QByteArray("[A]\n")
        << "writeStr" << "A" << "k" << "two\nlines" << ""
        << QByteArray("[A]\nk=two lines\n");

    // Erasing matches the header without case ([b] for B) and removes it, its keys and its
    // trailing blank line, yet keeps the comment standing before the header.
    QTest::newRow("erase section")
        << QByteArray("[A]\nx=1\n; c\n[b]\ny=2\n\n[C]\nz=3\n")
        << "erase" << "B" << "" << "" << ""
        << QByteArray("[A]\nx=1\n; c\n[C]\nz=3\n");
    // Text before any section survives when the last section is erased.
    QTest::newRow("erase last section")
        << QByteArray("top\n[A]\nx=1\n[B]\ny=2\n")
        << "erase" << "B" << "" << "" << ""
        << QByteArray("top\n[A]\nx=1\n");
    // With the section absent the file stays byte for byte, even without its final line break.
    QTest::newRow("erase missing section leaves file")
        << QByteArray("[A]\nx=1")
        << "erase" << "B" << "" << "" << ""
        << QByteArray("[A]\nx=1");
    QTest::newRow("erase without file creates none")
        << kNoFile << "erase" << "Log" << "" << "" << "" << kNoFile;
}

void TestIniFile::rules()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, op);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, arg);
    QFETCH(QString, expected);
    QFETCH(QByteArray, after);

    // kNoFile rows start with no file at all.
    if (before != kNoFile)
        writeAll(m_path, before);

    IniFile ini(m_path);
    // For reads `arg` is the default; expected is converted to the result type so ints and bools
    // compare as values.
    if (op == QLatin1String("str")) {
        QCOMPARE(ini.readString(section, key, arg), expected);
    } else if (op == QLatin1String("int")) {
        QCOMPARE(ini.readInt(section, key, arg.toInt()), expected.toInt());
    } else if (op == QLatin1String("bool")) {
        QCOMPARE(ini.readBool(section, key, arg == QLatin1String("1")), expected == QLatin1String("1"));
    } else if (op.startsWith(QLatin1String("write"))) {
        // The read fills the object's cached copy first; the two read-backs below then check that
        // copy and a fresh IniFile built from the file.
        ini.readString(section, key);   // the cached copy must follow the write
        if (op == QLatin1String("writeStr"))
            ini.writeString(section, key, arg);
        else if (op == QLatin1String("writeInt"))
            ini.writeInt(section, key, arg.toInt());
        else
            ini.writeBool(section, key, arg == QLatin1String("1"));
        // Written ints and bools read back as the decimal text in arg, e.g. writeBool with "0"
        // stores 0; line breaks come back as spaces.
        const QString readBack = QString(arg).replace(u'\n', u' ');
        QCOMPARE(ini.readString(section, key), readBack);
        QCOMPARE(IniFile(m_path).readString(section, key), readBack);
    } else if (op == QLatin1String("erase")) {
        ini.eraseSection(section);
        // Compared without case, since the erased header may be spelled differently from section.
        QVERIFY(!ini.sections().contains(section, Qt::CaseInsensitive));
    } else {
        QFAIL("unknown op");
    }
    // Every op, reads included, ends with the byte-exact file check.
    QCOMPARE(readAll(m_path), after);
}

// Four ways a write is refused: the folder or the file lacks write permission, a path component is
// a regular file, or the path itself is a folder.
void TestIniFile::refusedWrite_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only folder") << "folder";
    QTest::newRow("read-only file") << "file";
    QTest::newRow("parent is a file") << "parent";
    QTest::newRow("path is a folder") << "isdir";
}

void TestIniFile::refusedWrite()
{
    QFETCH(QString, how);
    const QByteArray old = "[A]\nk=old\n";
    const QString folder = m_dir->filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkpath(folder));
    QString path = folder + QStringLiteral("/test.ini");

    if (how == QLatin1String("parent")) {
        // A regular file named plain stands where a folder is needed, so test.ini cannot be
        // created beneath it.
        writeAll(folder + QStringLiteral("/plain"), "x");
        path = folder + QStringLiteral("/plain/test.ini");
    } else if (how == QLatin1String("isdir")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        writeAll(path, old);
        if (how == QLatin1String("folder")) {
            // The folder keeps read and search rights but loses write, so nothing new can be
            // created in it while the existing file stays readable.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        }
        // Root ignores permission bits; these two cases cannot be shown then.
        QFile probe(folder + QStringLiteral("/probe"));
        // For the folder case, creating a file shows whether creation is blocked; for the file
        // case, isWritable() shows whether the file itself is.
        const bool rootLike = how == QLatin1String("folder")
            ? probe.open(QIODevice::WriteOnly)
            : QFileInfo(path).isWritable();
        // Removes the probe if it was made, so it cannot show up in the file list checked later.
        probe.remove();
        if (rootLike) {
            // Write rights are restored before skipping so the temporary folder can be deleted.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("permissions do not stop writes for this user");
        }
    }

    IniFile ini(path);
    try {
        // The write must throw IniWriteError; rights are restored first because QFAIL returns from
        // the function at once.
        ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFAIL("write was not refused");
    } catch (const IniWriteError &e) {
        // The error carries the exact message with the path filled in, and the same path on its
        // own.
        QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(path));
        QCOMPARE(e.path(), path);
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // In the permission cases the old file exists: it must be unchanged, the object must still
    // read "old", and no extra file may be left beside it.
    if (how == QLatin1String("folder") || how == QLatin1String("file")) {
        QCOMPARE(readAll(path), old);
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("old"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("test.ini")});
    }
}

void TestIniFile::changesOnDiskAreSeen()
{
    // One IniFile is kept across steps while the file changes outside it; each read must reflect
    // the current file, not a stale copy.
    IniFile ini(m_path);
    QCOMPARE(ini.readInt("A", "k", -1), -1);

    // The file appears.
    writeAll(m_path, "[A]\nk=1\n");
    QCOMPARE(ini.readInt("A", "k", -1), 1);

    // Another writer changes it in place, same size, within the same moment:
    // only the modification time (set apart here) tells the change.
    const QDateTime stamp = QFileInfo(m_path).lastModified();
    writeAll(m_path, "[A]\nk=2\n");
    {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp.addMSecs(500), QFileDevice::FileModificationTime));
    }
    QCOMPARE(ini.readInt("A", "k", -1), 2);

    // Another IniFile on the same path replaces the file.
    IniFile other(m_path);
    // A second object on the same path writes; the first must see its value on the next read.
    other.writeInt("A", "k", 3);
    QCOMPARE(ini.readInt("A", "k", -1), 3);

    // A longer content written directly.
    writeAll(m_path, "[A]\nk=1234\n");
    QCOMPARE(ini.readInt("A", "k", -1), 1234);

    // Our own write goes over the latest content, not the cached one.
    ini.writeInt("A", "j", 5);
    QCOMPARE(readAll(m_path), QByteArray("[A]\nk=1234\nj=5\n"));

    // The file disappears.
    QVERIFY(QFile::remove(m_path));
    QCOMPARE(ini.readInt("A", "k", -1), -1);
    QVERIFY(!ini.hasKey("A", "k"));
}

void TestIniFile::listsSectionsAndKeysInFileOrder()
{
    // [ZETA] repeats [Zeta], so their keys merge: sections() lists each name once in its first
    // spelling, keys() follows file order, and for the duplicate b the first value, 1, wins.
    writeAll(m_path, "head=1\n[Zeta]\nb=1\n; note\nA=2\n[alpha]\n[ZETA]\nc=3\nb=4\n");
    IniFile ini(m_path);
    QCOMPARE(ini.sections(), (QStringList{"Zeta", "alpha"}));
    QCOMPARE(ini.keys("zeta"), (QStringList{"b", "A", "c"}));
    QCOMPARE(ini.readString("Zeta", "B"), QStringLiteral("1"));
    QVERIFY(ini.keys("alpha").isEmpty());
    QVERIFY(ini.keys("none").isEmpty());
    QVERIFY(ini.hasKey("ZETA", "a"));
    // head sits before any header and belongs to no section.
    QVERIFY(!ini.hasKey("alpha", "head"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
