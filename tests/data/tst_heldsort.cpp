#include "DatasetRows.h"
#include "DbFixture.h"

#include "browse/SearchComposer.h"
#include "data/ModuleCatalog.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Texts whose order trips a careless comparison: case, accents, Greek,
// blanks before and after, empty, null, equal names (the ID decides).
const QStringList kNames = {
    QStringLiteral("abc"),     QStringLiteral("ABC"),     QStringLiteral("Abc"),      QStringLiteral("abc "),
    QStringLiteral(" abc"),    QStringLiteral("ab"),      QStringLiteral("abcd"),     QStringLiteral("Émile"),
    QStringLiteral("emile"),   QStringLiteral("Ému"),     QStringLiteral("zoë"),      QStringLiteral("Zoe"),
    QStringLiteral("α-factor"), QStringLiteral("β-gal"),  QStringLiteral("Ω"),        QStringLiteral("日本"),
    QStringLiteral(""),        QStringLiteral("   "),     QStringLiteral("a!"),       QStringLiteral("a~"),
    QStringLiteral("10"),      QStringLiteral("9"),       QStringLiteral("_x"),       QStringLiteral("[x]"),
};

} // namespace

// A title click on a list held whole sorts the rows in memory. Whatever the
// values, the order is the one the database's ORDER BY gives, row for row.
class TestHeldSort : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;

    Dataset &strains() { return m_db.dmod().dataset(Chain::Strain); }
    ServerQuery &query() { return m_db.dmod().query(Chain::Strain); }

    void fill(int count)
    {
        for (int i = 0; i < kNames.size(); ++i) {
            QVariantMap p{{QStringLiteral("id"), i + 1}, {QStringLiteral("name"), kNames[i]},
                          {QStringLiteral("no"), (i * 7) % 5}};
            if (i % 5 == 0)
                p[QStringLiteral("name2")] = QVariant();   // a null beside the texts
            else
                p[QStringLiteral("name2")] = kNames[(i * 11) % kNames.size()];
            m_db.exec(QStringLiteral("insert into strains (id, name, strainno, comment1, speciesid) "
                                     "values (:id, :name, :no, :name2, 1)"),
                      p);
        }
        m_db.exec(QStringLiteral("insert into strains (id, name, strainno, comment1, speciesid) "
                                 "values (1000, null, null, null, null)"));
        if (count > kNames.size() + 1)
            m_db.dmod().SQLConnection.executeImmediate(
                QStringLiteral("execute block as declare i int = 2000; begin "
                               "while (i < %1) do begin insert into strains (id, name, strainno, comment1, speciesid) "
                               "values (:i, 'Strain ' || mod(:i * 7919, 1000), mod(:i, 97), "
                               "iif(mod(:i, 3) = 0, null, 'c' || mod(:i, 13)), 1); i = i + 1; end end")
                    .arg(2000 + count - kNames.size() - 1));
        m_db.exec(QStringLiteral("insert into species (id, name) values (1, 'Yeast')"));
    }

    // The statement's rows as the database orders them, read whole.
    QStringList databaseRows(const SqlStatement &statement)
    {
        query().setFetchesInBackground(false);
        query().setStatement(statement);
        query().open();
        strains().refresh();
        const QStringList rows = datasetRows(strains());
        query().setFetchesInBackground(true);
        return rows;
    }

    void loadWhole()
    {
        m_db.dmod().reload(Chain::Strain);
        strains().finishFetch();
        QVERIFY(!strains().isFetching());
    }

    // Sorts in memory and waits for the new order when a worker sorts.
    void sortHeld(const SqlStatement &statement)
    {
        QSignalSpy reloaded(&strains(), &Dataset::reloaded);
        QVERIFY(strains().sortHeld(statement));
        if (strains().isSorting())
            QVERIFY(reloaded.wait(60000));
        QVERIFY(!strains().isSorting());
        QCOMPARE(query().sql(), statement.sql());
        QVERIFY(query().isActive());
    }

private slots:
    void cleanup() { m_db.close(); }

    void sameOrderAsTheDatabase_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("field");
        for (const char *field : {"NAME", "STRAINNO", "COMMENT1", "SPECIESID", "ID"})
            QTest::newRow(QByteArray("short list, ") + field) << int(kNames.size() + 1) << QString::fromLatin1(field);
        // Sorted by a worker.
        for (const char *field : {"NAME", "COMMENT1"})
            QTest::newRow(QByteArray("long list, ") + field) << 60000 << QString::fromLatin1(field);
    }
    void sameOrderAsTheDatabase()
    {
        QFETCH(int, rows);
        QFETCH(QString, field);
        m_db.open();
        fill(rows);
        loadWhole();
        const Module strainModule = Module::Strain;
        const SqlStatement statement = SearchComposer::titleClick(strainModule, false, 0, QString(), false,
                                                                  QString(), SearchComposer::sortColumnFor(strainModule, field));
        sortHeld(statement);
        QCOMPARE(strains().currentRow(), 0);
        const QStringList inMemory = datasetRows(strains());
        QCOMPARE(inMemory.size(), rows);
        QCOMPARE(inMemory, databaseRows(statement));
    }

    // Rows the database orders differently by how it reads them (a control
    // character) are left to the database: the answer is the database's.
    void controlCharactersGoToTheDatabase()
    {
        m_db.open();
        fill(0);
        m_db.exec(QStringLiteral("insert into strains (id, name) values (500, :n)"),
                  {{QStringLiteral("n"), QStringLiteral("abc\t")}});
        loadWhole();
        const SqlStatement statement = SearchComposer::titleClick(Module::Strain, false, 0, QString(), false,
                                                                  QString(), QStringLiteral("NAME"));
        if (strains().sortHeld(statement)) {
            QSignalSpy reloaded(&strains(), &Dataset::reloaded);
            if (strains().isSorting())
                QVERIFY(reloaded.wait(20000));
        } else {
            query().setStatement(statement);
            query().open();
            strains().refresh();
        }
        strains().finishFetch();
        const QStringList shown = datasetRows(strains());
        QCOMPARE(shown, databaseRows(statement));
    }

    // Another condition, or a list still arriving, is not sorted in memory.
    void onlyTheHeldRowsInAnotherOrder()
    {
        m_db.open();
        fill(60000);
        const Module strainModule = Module::Strain;
        const SqlStatement byName = SearchComposer::titleClick(strainModule, false, 0, QString(), false, QString(),
                                                               QStringLiteral("NAME"));
        const SqlStatement searched = SearchComposer::titleClick(strainModule, false, 0, QStringLiteral("Strain 1"),
                                                                 false, QString(), QStringLiteral("NAME"));
        m_db.dmod().reload(Chain::Strain);
        if (strains().isFetching())
            QVERIFY(!strains().sortHeld(byName));
        strains().finishFetch();
        QVERIFY(!strains().sortHeld(searched));
        QVERIFY(strains().sortHeld(byName));
        strains().finishSort();
        QCOMPARE(query().sql(), byName.sql());
    }

    // A write while the worker sorts waits for the new order and puts its row
    // in it; a reload while it sorts ends the sort and reads anew.
    void writesAndReloadsDuringTheSort()
    {
        m_db.open();
        fill(60000);
        loadWhole();
        const SqlStatement byName = SearchComposer::titleClick(Module::Strain, false, 0, QString(), false,
                                                               QString(), QStringLiteral("NAME"));
        QVERIFY(strains().sortHeld(byName));
        m_db.exec(QStringLiteral("update strains set name = 'AAA first' where id = 2500"));
        const int row = strains().refreshRow(2500);
        QVERIFY(!strains().isSorting());
        QVERIFY(row >= 0);
        QCOMPARE(strains().text(row, QStringLiteral("NAME")), QStringLiteral("AAA first"));
        QCOMPARE(datasetRows(strains()), databaseRows(byName));

        loadWhole();
        const SqlStatement byComment = SearchComposer::titleClick(Module::Strain, false, 0, QString(), false,
                                                                  QString(), QStringLiteral("COMMENT1"));
        QVERIFY(strains().sortHeld(byComment));
        strains().refresh();   // reads the statement it holds: the sort is dropped
        QVERIFY(!strains().isSorting());
        strains().finishFetch();
        // The dropped sort was waited for: a result it announced on its way arrives now.
        QCoreApplication::sendPostedEvents();
        QVERIFY(query().sql() != byComment.sql());
        QCOMPARE(strains().rowCount(), 60000);
    }
};

QTEST_MAIN(TestHeldSort)
#include "tst_heldsort.moc"
