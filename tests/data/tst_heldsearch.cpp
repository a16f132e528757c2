#include "DatasetRows.h"
#include "DbFixture.h"

#include "browse/SearchComposer.h"
#include "data/DbError.h"
#include "data/HeldSearch.h"
#include "data/ModuleCatalog.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Values whose upper case or LIKE trips a careless matcher: accents, letters
// whose capital is ASCII or lies in another script, sharp s (no capital of
// its own), digraphs, a ligature, blanks around and alone, the wildcards and
// a backslash as plain characters, empty text.
const QStringList kTexts = {
    QStringLiteral("Émile"),   QStringLiteral("émile"),   QStringLiteral("EMILE"),     QStringLiteral("straße"),
    QStringLiteral("STRASSE"), QStringLiteral("ǆemal"),  QStringLiteral("Ǆ"),         QStringLiteral("ı-gal"),
    QStringLiteral("İstanbul"), QStringLiteral("ſtrain"), QStringLiteral("µ-loop"),    QStringLiteral("Μ-loop"),
    QStringLiteral("ÿ"),        QStringLiteral("ﬁsh"),    QStringLiteral("α-factor"),  QStringLiteral("abc "),
    QStringLiteral(" abc"),    QStringLiteral("   "),     QStringLiteral(""),          QStringLiteral("50% gal"),
    QStringLiteral("a_b"),     QStringLiteral("axb"),     QStringLiteral("a\\b"),      QStringLiteral("日本"),
    QStringLiteral("ura3-52"), QStringLiteral("URA3-52 his3"),
};

} // namespace

// A search within a list held whole finds its hits in memory. They are the
// database's own, for every value and search text; the database's answer
// read behind them replaces them where another installation changed a row.
class TestHeldSearch : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;
    bool m_shared = false;

    Dataset &strains() { return m_db.dmod().dataset(Chain::Strain); }
    ServerQuery &query() { return m_db.dmod().query(Chain::Strain); }

    // Strains with the texts above spread over the searched columns, nulls
    // beside them, record numbers and one strain with nothing but its ID.
    void fill(int count = 0)
    {
        for (int i = 0; i < kTexts.size(); ++i) {
            QVariantMap p{{QStringLiteral("id"), i + 1},
                          {QStringLiteral("name"), kTexts[i]},
                          {QStringLiteral("no"), i % 4 == 0 ? QVariant() : QVariant(i * 37 - 40)},
                          {QStringLiteral("c"), i % 3 == 0 ? QVariant() : QVariant(kTexts[(i * 7) % kTexts.size()])},
                          {QStringLiteral("g"), kTexts[(i * 5 + 3) % kTexts.size()]}};
            m_db.exec(QStringLiteral("insert into strains (id, name, strainno, comment1, genotype, speciesid) "
                                     "values (:id, :name, :no, :c, :g, 1)"),
                      p);
        }
        m_db.exec(QStringLiteral("insert into strains (id) values (1000)"));
        if (count > 0)
            m_db.dmod().SQLConnection.executeImmediate(
                QStringLiteral("execute block as declare i int = 2000; begin "
                               "while (i < %1) do begin insert into strains (id, name, strainno, comment1, speciesid) "
                               "values (:i, 'Strain ' || :i, :i, iif(mod(:i, 3) = 0, null, 'c' || mod(:i, 13)), 1); "
                               "i = i + 1; end end")
                    .arg(2000 + count));
    }

    void loadWhole()
    {
        m_db.dmod().reload(Chain::Strain);
        strains().finishFetch();
        QVERIFY(!strains().isFetching());
    }

    // The statement's rows as the database gives them, read whole.
    QStringList databaseRows(const ListStatement &statement)
    {
        query().setFetchesInBackground(false);
        query().setStatement(statement);
        query().open();
        strains().refresh();
        const QStringList rows = datasetRows(strains());
        query().setFetchesInBackground(true);
        return rows;
    }

    // Searches in memory and waits for the database's answer behind it.
    void showHeld(const ListStatement &statement)
    {
        QSignalSpy reloaded(&strains(), &Dataset::reloaded);
        QVERIFY(strains().showHeld(statement));
        if (strains().isSorting())
            QVERIFY(reloaded.wait(60000));
        QVERIFY(!strains().isSorting());
        QTRY_VERIFY_WITH_TIMEOUT(!strains().isConfirming() && !strains().isFetching(), 60000);
    }

private slots:
    void cleanup()
    {
        // The matcher's cases share one database.
        if (QByteArray(QTest::currentTestFunction()) != "sameHitsAsTheDatabase" || QTest::currentTestFailed()) {
            m_db.close();
            m_shared = false;
        }
    }

    // The matcher against the database's WHERE, one search text at a time.
    void sameHitsAsTheDatabase_data()
    {
        QTest::addColumn<QString>("column");   // empty: all columns
        QTest::addColumn<QString>("text");
        const char *texts[] = {"e",   "É",   "émile", "emile", "ß",    "SS",  "STRASSE", "straße", "ǅ",
                               "ǆ",   "i",   "I",     "ı",     "İ",    "s",   "ſ",       "µ",      "μ",
                               "Ÿ",   "FI",  "ﬁ",     "abc ",  " abc", "  ",  "%",       "_",      "50%",
                               "a_b", "a%b", "\\",    "日",    "1",    "-",   "3_",      "%%",     "-52 h"};
        for (const char *t : texts) {
            QTest::newRow(qPrintable(QStringLiteral("all columns, ") + QString::fromUtf8(t)))
                << QString() << QString::fromUtf8(t);
        }
        for (const char *t : {"e", "ſ", "_", "abc ", "1"})
            QTest::newRow(qPrintable(QStringLiteral("name, ") + QString::fromUtf8(t)))
                << QStringLiteral("NAME") << QString::fromUtf8(t);
        // Record numbers are searched as their decimal text, negative ones too.
        for (const char *t : {"1", "-", "-4", "29", "_9", "%"})
            QTest::newRow(qPrintable(QStringLiteral("number, ") + QString::fromUtf8(t)))
                << QStringLiteral("STRAINNO") << QString::fromUtf8(t);
    }
    void sameHitsAsTheDatabase()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        if (!m_shared) {
            m_db.open();
            fill();
            m_shared = true;
        }
        const Module strainModule = Module::Strain;
        const ListStatement statement = column.isEmpty()
            ? SearchComposer::allColumnsModule(strainModule, 0, text)
            : SearchComposer::oneColumnModule(strainModule, 0, text, column);

        query().setStatement(ModuleCatalog::chain(Chain::Strain).statement);
        query().open();
        const RowSet rows = query().fetch();
        const std::optional<HeldFilter> filter = HeldFilter::make(statement, rows);
        QVERIFY(filter);
        std::vector<int> all(size_t(rows.rowCount()));
        for (int r = 0; r < rows.rowCount(); ++r)
            all[size_t(r)] = r;
        std::vector<int> hits;
        const std::atomic<bool> stop{false};
        QVERIFY(filter->select(rows, all, hits, stop));
        QStringList inMemory;
        const int id = rows.columnIndex(QStringLiteral("ID"));
        for (int r : hits)
            inMemory << rows.text(r, id);

        query().setStatement(statement);
        query().open();
        const RowSet answer = query().fetch();
        QStringList database;
        for (int r = 0; r < answer.rowCount(); ++r)
            database << answer.text(r, answer.columnIndex(QStringLiteral("ID")));
        inMemory.sort();
        database.sort();
        QCOMPARE(inMemory, database);
    }

    // What memory cannot decide goes to the database.
    void memoryDeclines()
    {
        m_db.close();
        m_db.open();
        fill();
        query().setStatement(ModuleCatalog::chain(Chain::Strain).statement);
        query().open();
        const RowSet rows = query().fetch();
        ListStatement s = SearchComposer::allColumnsModule(Module::Strain, 0, QStringLiteral("a"));
        QVERIFY(HeldFilter::make(s, rows));
        s.pattern = QStringLiteral("%") + QString(600, QLatin1Char('a')) + QStringLiteral("%");
        QVERIFY(!HeldFilter::make(s, rows));   // longer than the parameter: the database refuses it
        s = SearchComposer::allColumnsModule(Module::Strain, 0, QStringLiteral("a"));
        s.condition = QStringLiteral("STRAINNO > 3");
        QVERIFY(!HeldFilter::make(s, rows));
        s = SearchComposer::allColumnsModule(Module::Strain, 0, QStringLiteral("a"));
        s.searched.append({QStringLiteral("NO_SUCH_COLUMN"), false});
        QVERIFY(!HeldFilter::make(s, rows));
    }

    // A search of the list held, short and long (found on a worker): the
    // rows shown are the database's, row for row and in its order, and the
    // query holds the search as if the database had answered it.
    void searchShowsTheDatabaseRows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("short, all columns") << 0 << QString() << QStringLiteral("e");
        QTest::newRow("short, name order") << 0 << QStringLiteral("NAME") << QStringLiteral("a");
        QTest::newRow("long, all columns") << 60000 << QString() << QStringLiteral("Strain 4242");
        QTest::newRow("long, comment order") << 60000 << QStringLiteral("COMMENT1") << QStringLiteral("c1");
    }
    void searchShowsTheDatabaseRows()
    {
        QFETCH(int, count);
        QFETCH(QString, column);
        QFETCH(QString, text);
        m_db.open();
        fill(count);
        loadWhole();
        const Module strainModule = Module::Strain;
        const ListStatement statement = column.isEmpty()
            ? SearchComposer::allColumnsModule(strainModule, 0, text)
            : SearchComposer::oneColumnModule(strainModule, 0, text, column);
        QSignalSpy reloaded(&strains(), &Dataset::reloaded);
        showHeld(statement);
        QCOMPARE(reloaded.count(), 1);   // the database agreed: no second reload
        QCOMPARE(query().sql(), statement.sql());
        const QStringList shown = datasetRows(strains());
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, databaseRows(statement));

        // A narrower search within the hits, then a title click on them.
        const ListStatement narrower = SearchComposer::titleClick(strainModule, false, 0, text, !column.isEmpty(),
                                                                  column, QStringLiteral("NAME"));
        loadWhole();
        showHeld(statement);
        showHeld(narrower);
        QCOMPARE(datasetRows(strains()), databaseRows(narrower));
    }

    // Another installation's writes after the list was read: the database's
    // answer takes the place of the memory's from the first row that differs,
    // whether a hit changed, was added or went away.
    void theDatabaseAnswerReplacesOutdatedHits_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("a hit changed") << QStringLiteral("update strains set comment2 = 'changed' where id = 2");
        QTest::newRow("a new hit") << QStringLiteral("insert into strains (id, name, strainno) values (900, 'émile 2', 1)");
        QTest::newRow("a hit gone") << QStringLiteral("delete from strains where id = 3");
        QTest::newRow("the last hit gone") << QStringLiteral("update strains set name = 'x', comment1 = null, "
                                                             "genotype = null where id = 2");
    }
    void theDatabaseAnswerReplacesOutdatedHits()
    {
        QFETCH(QString, write);
        m_db.open();
        fill();
        loadWhole();
        m_db.exec(write);
        const ListStatement statement = SearchComposer::allColumnsModule(Module::Strain, 0, QStringLiteral("émile"));
        showHeld(statement);
        QCOMPARE(datasetRows(strains()), databaseRows(statement));
        // The ID index follows the replaced rows.
        for (int r = 0; r < strains().rowCount(); ++r)
            QCOMPARE(strains().rowForKey(QStringLiteral("ID"), strains().intValue(r, QStringLiteral("ID"))), r);
    }

    // A write while the database's answer is read stops that reading: the
    // write's own row is fetched, and no older answer undoes it.
    void aWriteDuringTheConfirmationKeepsIt()
    {
        m_db.open();
        fill(60000);
        loadWhole();
        const ListStatement statement = SearchComposer::allColumnsModule(Module::Strain, 0, QStringLiteral("Strain 1"));
        QSignalSpy reloaded(&strains(), &Dataset::reloaded);
        QVERIFY(strains().showHeld(statement));
        QVERIFY(reloaded.wait(60000));
        m_db.exec(QStringLiteral("update strains set comment2 = 'written' where id = 12345"));
        const int row = strains().refreshRow(12345);
        QVERIFY(row >= 0);
        QVERIFY(!strains().isConfirming());
        // The stopped reading was waited for: what it announced on its way arrives now.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(strains().text(strains().rowForKey(QStringLiteral("ID"), 12345), QStringLiteral("COMMENT2")),
                 QStringLiteral("written"));
        QCOMPARE(datasetRows(strains()), databaseRows(statement));
    }

    // The record the user stands on stays current through a search from
    // memory: Enter in an empty box changes nothing, a search that keeps the
    // record among its hits stays on it, one that leaves it out starts on
    // the first hit; a title click starts on the first row of the new order.
    void searchKeepsTheCurrentRecord_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("short list") << 0;
        QTest::newRow("long list, sorted on a worker") << 60000;
    }
    void searchKeepsTheCurrentRecord()
    {
        QFETCH(int, count);
        m_db.open();
        fill(count);
        loadWhole();
        const QString id = QStringLiteral("ID");
        const auto currentId = [&] { return strains().intValue(strains().currentRow(), id); };
        const Module strainModule = Module::Strain;
        strains().setCurrentRow(strains().rowForKey(id, 2));   // "émile"
        QVERIFY(strains().currentRow() > 0);
        const QStringList before = datasetRows(strains());

        QSignalSpy reloaded(&strains(), &Dataset::reloaded);
        QSignalSpy moved(&strains(), &Dataset::currentMoved);
        QVERIFY(strains().showHeld(SearchComposer::allColumnsModule(strainModule, 0, QString())));
        QVERIFY(!strains().isSorting());
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(currentId(), 2);
        QCOMPARE(datasetRows(strains()), before);

        showHeld(SearchComposer::allColumnsModule(strainModule, 0, QStringLiteral("émile")));
        QVERIFY(strains().rowCount() > 1);
        QVERIFY(strains().currentRow() > 0);   // not merely the first hit
        QCOMPARE(currentId(), 2);

        // Back to every row: the database reads them; the record is among them.
        databaseRows(SearchComposer::allColumnsModule(strainModule, 0, QString()));
        loadWhole();
        strains().setCurrentRow(strains().rowForKey(id, 2));
        showHeld(SearchComposer::allColumnsModule(strainModule, 0, QStringLiteral("ura3")));
        QVERIFY(strains().rowCount() > 0);
        QCOMPARE(strains().currentRow(), 0);

        databaseRows(SearchComposer::allColumnsModule(strainModule, 0, QString()));
        loadWhole();
        strains().setCurrentRow(strains().rowForKey(id, 2));
        QVERIFY(strains().sortHeld(SearchComposer::titleClick(
            strainModule, false, 0, QString(), false, QString(), SearchComposer::sortColumnFor(strainModule, QStringLiteral("GENOTYPE")))));
        strains().finishSort();
        QCOMPARE(strains().currentRow(), 0);
    }

    // A search the database answers on a long list, its hits arriving in
    // blocks: the record the user stands on becomes current when its block
    // comes, unless the user chose another row meanwhile; a record not among
    // the hits leaves the first hit current.
    void databaseSearchKeepsTheCurrentRecord_data()
    {
        QTest::addColumn<int>("standOn");   // strain ID
        QTest::addColumn<bool>("userMoves");
        QTest::addColumn<int>("currentAfter");   // strain ID; 0: the row the user chose
        // The hits of "Strain 5", by number: 5000..5999, then 50000..59999.
        QTest::newRow("in the first block") << 5500 << false << 5500;
        QTest::newRow("in a later block") << 59000 << false << 59000;
        QTest::newRow("in a later block, the user moved") << 59000 << true << 0;
        QTest::newRow("not among the hits") << 3000 << false << 5000;
    }
    void databaseSearchKeepsTheCurrentRecord()
    {
        QFETCH(int, standOn);
        QFETCH(bool, userMoves);
        QFETCH(int, currentAfter);
        m_db.open();
        fill(60000);
        loadWhole();
        const QString id = QStringLiteral("ID");
        strains().setCurrentRow(strains().rowForKey(id, standOn));

        query().setStatement(SearchComposer::allColumnsModule(Module::Strain, 0, QStringLiteral("Strain 5")));
        query().open();
        strains().refresh(Dataset::Current::Keep);
        QVERIFY(strains().isFetching());   // the rest of the hits still on their way
        if (userMoves) {
            QTRY_VERIFY_WITH_TIMEOUT(strains().rowCount() > 3, 60000);
            strains().setCurrentRow(3);
        }
        const qint64 chosen = strains().intValue(3, id);
        QTRY_VERIFY_WITH_TIMEOUT(!strains().isFetching(), 60000);
        QCOMPARE(strains().rowCount(), 11000);
        QCOMPARE(strains().intValue(strains().currentRow(), id), currentAfter ? qint64(currentAfter) : chosen);
    }

    // A dataset whose reader the database refused goes away with its reader
    // ended: no worker is left to call it afterwards.
    void aRefusedReaderEndsWithItsDataset()
    {
        m_db.open();
        fill();
        ListStatement failing = ListStatement::ordered(QStringLiteral("STRAINS"), {QStringLiteral("ID")});
        failing.condition = QStringLiteral("ID / (ID - ID) = 1");   // refused at the first row, on the worker
        ServerQuery query(QStringLiteral("Q"), m_db.dmod().SQLConnection, failing);
        query.setFetchesInBackground(true);
        query.open();
        for (int i = 0; i < 20; ++i) {
            auto dataset = std::make_unique<Dataset>(QStringLiteral("D"), query, QStringList{QStringLiteral("ID")});
            try {
                dataset->refresh();
            } catch (const DbError &) {
                // Refused before the first block: the usual case.
            }
            dataset.reset();
            QVERIFY(!query.backgroundFetch() || !query.backgroundFetch()->busy());
            QCoreApplication::processEvents();
        }
    }
};

QTEST_MAIN(TestHeldSearch)
#include "tst_heldsearch.moc"
