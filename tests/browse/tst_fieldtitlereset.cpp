#include "LoopbackHttpServer.h"
#include "TestFolder.h"

#include "base/AppSettings.h"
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
const QByteArray kServed = "[StrainText]\r\n0=Name:\r\n1=Species:\r\n[Strain_col]\r\n0=STRAINNO\r\n";


} // namespace

class TestFieldTitleReset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void reset_data();
    void reset();

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<LoopbackHttpServer> m_server;
};

void TestFieldTitleReset::initTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestFieldTitleReset::init()
{
    m_folder = std::make_unique<TestFolder>(TestFolder::WithoutDatabase);
    QVERIFY(m_folder->isValid());
    QVERIFY(QFile::exists(m_folder->file("Cryoledger_en.ini")));
    m_settings = std::make_unique<AppSettings>(m_folder->path());
    m_settings->CreateInifile();
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->port() != 0);
}

void TestFieldTitleReset::reset_data()
{
    // Statuses served for the download path, in order (the last repeats).
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<int>("hits");

    QTest::newRow("200") << QList<int>{200} << true << true << 1;
    QTest::newRow("404 then 200") << QList<int>{404, 200} << true << true << 2;
    // The 200 queued third shows that two 404s are final.
    QTest::newRow("404 twice") << QList<int>{404, 404, 200} << true << false << 2;
    QTest::newRow("500 not retried") << QList<int>{500, 200} << true << false << 1;
    QTest::newRow("server down") << QList<int>{} << false << false << 0;
}

void TestFieldTitleReset::reset()
{
    QFETCH(QList<int>, statuses);
    QFETCH(bool, serverUp);
    QFETCH(bool, replaced);
    QFETCH(int, hits);

    for (int status : statuses)
        m_server->addResponse(kPath, status, status == 200 ? kServed : QByteArray("<html>error</html>"));

    QUrl base = m_server->url("/");
    if (!serverUp) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        base.setPort(probe.serverPort());
        probe.close();
    }
    m_settings->WriteStrToIni(HttpClient::ServerKey, base.toString());
    const QMap<QString, QByteArray> before = TestFolder::contents(m_folder->path());
    QVERIFY(before.value("Cryoledger_en.ini") != kServed);

    HttpClient http;
    FieldTitleReset reset(*m_settings, http);
    const FieldTitleReset::Outcome outcome = reset.run();

    QCOMPARE(outcome, replaced ? FieldTitleReset::Outcome::Replaced : FieldTitleReset::Outcome::Failed);
    QCOMPARE(reset.lastError().isEmpty(), replaced);
    QCOMPARE(m_server->hits(kPath), hits);

    // Only the English settings file may change, and only to the served bytes;
    // no temporary file may be left in the program folder.
    QMap<QString, QByteArray> expected = before;
    if (replaced)
        expected.insert("Cryoledger_en.ini", kServed);
    const QMap<QString, QByteArray> after = TestFolder::contents(m_folder->path());
    QCOMPARE(after.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
}

QTEST_GUILESS_MAIN(TestFieldTitleReset)
#include "tst_fieldtitlereset.moc"
