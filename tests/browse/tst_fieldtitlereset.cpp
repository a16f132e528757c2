/*
 * Tests FieldTitleReset, which downloads the field-title settings file and merges it into the
 * installation's own settings file. reset runs the whole download against a LoopbackHttpServer
 * that serves queued status codes and bodies. It then checks the outcome, the number of requests,
 * that only the target file changed, and that installation values survive while titles come from
 * the download. merge checks the byte-level merge: which sections of each side are kept, in what
 * order, and with which blank lines, line ends and encoding.
 */
#include "LoopbackHttpServer.h"
#include "TestFolder.h"

#include "base/AppSettings.h"
#include "base/IniFile.h"
#include "browse/FieldTitleReset.h"
#include "update/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

const QString kPath = QLatin1String(FieldTitleReset::DownloadPath);
const QString kTarget = QLatin1String(FieldTitleReset::TargetFile);

// Reads a file from the directory given by CRYO_SHIPPED_DIR; a file that cannot be opened gives an
// empty array.
QByteArray shipped(const QString &name)
{
    QFile file(QStringLiteral(CRYO_SHIPPED_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server's genuine file, as an attacker or a careless server might send
// it: new module names and titles, plus sections that would redirect the
// installation to another database and another web server.
QByteArray genuineWithForeignSections()
{
    // Renaming the first module caption lets the read-back check see that the downloaded title
    // replaced the installation's own.
    QByteArray body = shipped(QStringLiteral("Cryoledger_en.ini"));
    body.replace("1=Strains", "1=Yeast strains");
    body += "\n[Database]\nPath=evil.example/3050:/srv/steal.fdb\nUser=SYSDBA\n"
            "[Web]\nServer=http://evil.example\n[User]\nName=mallory\n";
    return body;
}

QByteArray withoutSection(QByteArray body, const QByteArray &section)
{
    // Cuts from the section's header through the newline before the next header, or to the end if
    // the section is last. In "[A]\n1=x\n[B]\n", removing A takes 8 bytes and leaves "[B]\n".
    const qsizetype start = body.indexOf("[" + section + "]");
    const qsizetype end = body.indexOf("\n[", start + 1);
    return body.remove(start, end < 0 ? body.size() - start : end + 1 - start);
}

// A loopback port with nothing listening on it.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. The server closes when probe is destroyed on
    // return, so nothing listens on that port afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestFieldTitleReset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reset_data();
    void reset();
    void merge_data();
    void merge();
};

void TestFieldTitleReset::initTestCase()
{
    // Requests to the loopback server go straight to it, not through any system proxy.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestFieldTitleReset::reset_data()
{
    // Answers served for the download path, in order (the last repeats).
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QByteArray>("body");   // served with every 200
    QTest::addColumn<QString>("server");    // "up", "down" or "tls"
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<int>("hits");

    const QByteArray genuine = genuineWithForeignSections();
    QTest::newRow("200") << QList<int>{200} << genuine << "up" << true << 1;
    // One 404 is retried, which gives two hits.
    QTest::newRow("404 then 200") << QList<int>{404, 200} << genuine << "up" << true << 2;
    // The 200 queued third shows that two 404s are final.
    QTest::newRow("404 twice") << QList<int>{404, 404, 200} << genuine << "up" << false << 2;
    // A 500 fails at once, and the queued 200 is never served.
    QTest::newRow("500 not retried") << QList<int>{500, 200} << genuine << "up" << false << 1;
    // Neither a closed port nor a failed TLS handshake reaches the path, so the hit count stays 0.
    QTest::newRow("server down") << QList<int>{} << genuine << "down" << false << 0;
    QTest::newRow("self-signed https") << QList<int>{200} << genuine << "tls" << false << 0;

    // The remaining rows all answer 200 yet must fail, because the body itself is checked. A web
    // page, an empty body, a file without title sections, one missing a layout section, or
    // non-text data is each refused after one hit.
    QTest::newRow("HTML page with 200")
        << QList<int>{200}
        << QByteArray("<!DOCTYPE html>\n<html><head><title>Sign in to the guest network</title></head>\n"
                      "<body><form action=\"/login\"><input name=\"user\"></form></body></html>\n")
        << "up" << false << 1;
    QTest::newRow("empty body") << QList<int>{200} << QByteArray() << "up" << false << 1;
    QTest::newRow("settings without title sections")
        << QList<int>{200}
        << QByteArray("[Database]\r\nPath=evil.example/3050:/srv/steal.fdb\r\nUser=SYSDBA\r\n"
                      "[Web]\r\nServer=http://evil.example\r\n")
        << "up" << false << 1;
    QTest::newRow("one column layout section missing")
        << QList<int>{200} << withoutSection(shipped(QStringLiteral("Cryoledger_en.ini")), "Inventory_col")
        << "up" << false << 1;
    QTest::newRow("binary junk") << QList<int>{200} << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "up"
                                 << false << 1;
}

void TestFieldTitleReset::reset()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QByteArray, body);
    QFETCH(QString, server);
    QFETCH(bool, replaced);
    QFETCH(int, hits);

    TestFolder folder(TestFolder::WithoutDatabase);
    QVERIFY(folder.isValid());
    LoopbackHttpServer http(server == QLatin1String("tls") ? LoopbackHttpServer::Mode::Tls
                                                           : LoopbackHttpServer::Mode::Plain);
    QVERIFY(http.port() != 0);
    for (int status : statuses)
        http.addResponse(kPath, status, status == 200 ? body : QByteArray("<html>error</html>"));

    QUrl base = http.url("/");
    // The base URL reaches the program only through the Web Server entry written below, so
    // swapping the port here points the download at a closed port.
    if (server == QLatin1String("down"))
        base.setPort(closedPort());

    // An installation on a network database, with its own web server and last user.
    {
        IniFile current(folder.file(kTarget));
        current.writeString("Database", "Path", "labserver/3050:/srv/cryoledger/lab.fdb");
        current.writeString("Database", "User", "LABUSER");
        current.writeString("Web", "Server", base.toString());
        current.writeString("User", "Name", QString::fromUtf8("Åsa"));
        current.writeInt("App_size", "Width", 1400);
        current.writeString("ModuleCaption", "1", "Our strains");
    }
    // A snapshot of every file in the folder, taken after the block above has ended the IniFile's
    // life.
    const QMap<QString, QByteArray> before = TestFolder::contents(folder.path());

    AppSettings settings(folder.path());
    settings.CreateInifile();
    HttpClient client;
    FieldTitleReset reset(settings, client);
    const FieldTitleReset::Outcome outcome = reset.run();

    QCOMPARE(outcome, replaced ? FieldTitleReset::Outcome::Replaced : FieldTitleReset::Outcome::Failed);
    QCOMPARE(reset.lastError().isEmpty(), replaced);
    QCOMPARE(http.hits(kPath), hits);

    // Only the English settings file may change; no temporary file is left.
    QMap<QString, QByteArray> expected = before;
    // When the file is replaced, the target must equal merge of the old bytes with the served
    // body, so reset and merge agree byte for byte. Otherwise nothing may change.
    if (replaced)
        expected.insert(kTarget, FieldTitleReset::merge(before.value(kTarget), body));
    const QMap<QString, QByteArray> after = TestFolder::contents(folder.path());
    // The same set of names means no extra file, such as a temporary download, remains in the
    // folder.
    QCOMPARE(after.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));

    if (replaced) {
        // Read back as the program reads it at the next start.
        const IniFile result(folder.file(kTarget));
        QCOMPARE(result.readString("Database", "Path"), QStringLiteral("labserver/3050:/srv/cryoledger/lab.fdb"));
        QCOMPARE(result.readString("Database", "User"), QStringLiteral("LABUSER"));
        QCOMPARE(result.readString("Web", "Server"), base.toString());
        QCOMPARE(result.readString("User", "Name"), QString::fromUtf8("Åsa"));
        QCOMPARE(result.readInt("App_size", "Width", 0), 1400);
        // The caption comes from the download, and StrainText and Inventory_col show that the
        // shipped sections arrived whole.
        QCOMPARE(result.readString("ModuleCaption", "1"), QStringLiteral("Yeast strains"));
        QCOMPARE(result.readString("StrainText", "16"), QStringLiteral("Name:"));
        QCOMPARE(result.readString("Inventory_col", "0"), QStringLiteral("1"));
        // The host and user name appended to the download must not reach the file.
        QVERIFY(!after.value(kTarget).contains("evil.example"));
        QVERIFY(!after.value(kTarget).contains("mallory"));
    }
}

void TestFieldTitleReset::merge_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("downloaded");
    QTest::addColumn<QByteArray>("expected");

    // The current file's installation sections come first, in their own order, each ending in one
    // blank line; a blank line already there is not doubled. Current title sections such as
    // StrainText are dropped, and the download follows unchanged.
    QTest::newRow("installation sections kept in front, the rest downloaded")
        << QByteArray("[Database]\nPath=lab/3050:/db.fdb\n\n[StrainText]\n0=Old:\n[Web]\nServer=https://lab\n")
        << QByteArray("[StrainText]\n0=Number:\n[Strain_col]\n0=1\n")
        << QByteArray("[Database]\nPath=lab/3050:/db.fdb\n\n[Web]\nServer=https://lab\n\n"
                      "[StrainText]\n0=Number:\n[Strain_col]\n0=1\n");
    // Headers are compared ignoring letter case and surrounding spaces, so [database] and [ WEB ]
    // are dropped, as is Updates. With no installation section kept, no blank line leads the
    // result.
    QTest::newRow("downloaded installation sections dropped, in any letter case")
        << QByteArray("[StrainText]\n0=Old:\n")
        << QByteArray("[database]\nPath=evil/3050:/x.fdb\n[ModuleCaption]\n1=Strains\n[ WEB ]\nServer=http://evil\n"
                      "[Updates]\nstartup=1\n")
        << QByteArray("[ModuleCaption]\n1=Strains\n");
    // Of the current sections here, only Straingrid is not kept; the other ten are.
    QTest::newRow("every installation section")
        << QByteArray("[Database]\nPath=p\n[Web]\nServer=s\n[User]\nName=n\n[App_size]\nWidth=1\n[Species]\nid=2\n"
                      "[HelpLabel]\nGridHelp=0\n[Updates]\nstartup=0\n[Welcome]\ntutorial=0\n"
                      "[OS]\nWin7_theme_disabled=1\n[Language]\nSelected=1\n[Straingrid]\n0=120\n")
        << QByteArray("[ModuleCaption]\n1=Strains\n")
        << QByteArray("[Database]\nPath=p\n\n[Web]\nServer=s\n\n[User]\nName=n\n\n[App_size]\nWidth=1\n\n"
                      "[Species]\nid=2\n\n[HelpLabel]\nGridHelp=0\n\n[Updates]\nstartup=0\n\n"
                      "[Welcome]\ntutorial=0\n\n[OS]\nWin7_theme_disabled=1\n\n[Language]\nSelected=1\n\n"
                      "[ModuleCaption]\n1=Strains\n");
    // The kept part takes the download's CRLF line ends, and the current file's text is re-encoded
    // to UTF-8, as the row name says.
    QTest::newRow("the download's line ends, a Windows-1252 current file turned UTF-8")
        << QByteArray("[Database]\r\nPath=C:\\Labor\\M\xfc" "ller\\db.fdb\r\n")
        << QByteArray("[ModuleCaption]\r\n1=St\xc3\xa4mme\r\n")
        << QByteArray("[Database]\r\nPath=C:\\Labor\\M\xc3\xbcller\\db.fdb\r\n\r\n[ModuleCaption]\r\n1=St\xc3\xa4mme\r\n");
    // With no current file, the result is the download byte for byte.
    QTest::newRow("no current file") << QByteArray() << QByteArray("[ModuleCaption]\n1=Strains\n")
                                     << QByteArray("[ModuleCaption]\n1=Strains\n");
}

void TestFieldTitleReset::merge()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, downloaded);
    QFETCH(QByteArray, expected);
    QCOMPARE(FieldTitleReset::merge(current, downloaded), expected);
}

QTEST_GUILESS_MAIN(TestFieldTitleReset)
#include "tst_fieldtitlereset.moc"
