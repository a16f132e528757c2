#include "DbFixture.h"
#include "ReportTestData.h"

#include "context/AppContext.h"
#include "reports/ReportCommands.h"
#include "reports/ReportExport.h"
#include "reports/TReportForm.h"

#include <QtTest>

#include <algorithm>
#include <memory>

using namespace ReportTestData;

// The scopes of the print menus on real datasets: all rows, the current view
// under a search, the grid's selection by ID, the species page's current row.
class TestReportCommands : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<TReportForm> m_form;
    std::unique_ptr<ReportCommands> m_commands;

    void start()
    {
        m_app = m_db.openApp();
        m_form = std::make_unique<TReportForm>(m_app->settings, m_app->texts);
        m_commands = std::make_unique<ReportCommands>(m_app->DMod, *m_form);
    }
    // The record names a report prints, in page order.
    static QStringList printedNames(const ReportDocument &doc)
    {
        QStringList names;
        for (int p = 0; p < doc.pageCount(); ++p) {
            int count = 0;
            const ReportDocument::Item *items = doc.pageItems(p, &count);
            for (int i = 0; i < count; ++i)
                if (doc.text(items[i]).startsWith(QLatin1String("rec-")))
                    names << doc.text(items[i]);
        }
        return names;
    }
    static QStringList names(std::initializer_list<int> numbers)
    {
        QStringList out;
        for (int n : numbers)
            out << QStringLiteral("rec-%1").arg(n);
        return out;
    }
    QList<qint64> datasetIds(Chain chain)
    {
        const Dataset &d = m_app->DMod.dataset(chain);
        QList<qint64> ids;
        for (int r = 0; r < d.rowCount(); ++r)
            ids << d.intValue(r, QStringLiteral("ID"));
        return ids;
    }

private slots:
    void init() { m_db.open(); }
    void cleanup()
    {
        m_commands.reset();
        m_form.reset();
        m_app.reset();
        m_db.close();
    }

    // With a search in force the first two scopes give the rows found, and
    // "Selected" gives the chosen rows among them.
    void scopesFollowTheDataset_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << int(ReportScope::All) << QVector<int>{} << names({2, 4, 6});
        QTest::newRow("current view") << int(ReportScope::CurrentView) << QVector<int>{} << names({2, 4, 6});
        QTest::newRow("selected") << int(ReportScope::Selected) << QVector<int>{6, 2} << names({2, 6});
        // An ID outside the search result is not printed.
        QTest::newRow("selected outside the view") << int(ReportScope::Selected) << QVector<int>{4, 5} << names({4});
        // No row selected: the current row stands for the selection.
        QTest::newRow("nothing selected") << int(ReportScope::Selected) << QVector<int>{} << names({4});
    }
    void scopesFollowTheDataset()
    {
        QFETCH(int, scope);
        QFETCH(QVector<int>, selected);
        QFETCH(QStringList, expected);
        insertRecords(m_db, Module::Strain, 6);
        m_db.exec(QStringLiteral("update strains set genotype = 'ura3' where mod(id, 2) = 0"));
        start();
        ServerQuery &query = m_app->DMod.query(Chain::Strain);
        query.setSql(QStringLiteral("select * from strains where genotype = :g order by strainno"));
        query.bindValue(QStringLiteral("g"), QStringLiteral("ura3"));
        m_app->DMod.dataset(Chain::Strain).refresh();
        m_app->DMod.dataset(Chain::Strain).setCurrentRow(1);
        const QString searchText = query.sql();

        for (ReportKind kind : {ReportKind::Overview, ReportKind::Detail}) {
            const ReportDocument doc =
                m_commands->build(ReportSource::modulePage(Module::Strain), kind, ReportScope(scope), selected);
            QCOMPARE(printedNames(doc), expected);
        }
        // The page keeps its search and its rows.
        QCOMPARE(query.sql(), searchText);
        QCOMPARE(datasetIds(Chain::Strain), (QList<qint64>{2, 4, 6}));
        QVERIFY(!m_commands->selectionInForce(Chain::Strain));
    }

    // Three plasmids chosen in any grid order export as exactly those three.
    void selectedPlasmidsExportAsCsv_data()
    {
        QTest::addColumn<QVector<int>>("order");
        QTest::newRow("ascending") << QVector<int>{3, 5, 8};
        QTest::newRow("clicked backwards") << QVector<int>{8, 5, 3};
        QTest::newRow("mixed") << QVector<int>{5, 8, 3};
    }
    void selectedPlasmidsExportAsCsv()
    {
        QFETCH(QVector<int>, order);
        insertRecords(m_db, Module::Plasmid, 10);
        start();
        const QList<qint64> before = datasetIds(Chain::Plasmid);
        const ReportDocument doc =
            m_commands->build(ReportSource::modulePage(Module::Plasmid), ReportKind::Overview, ReportScope::Selected, order);
        const QStringList lines = ReportExport::csv(doc).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QStringList numbers;
        for (const QString &line : lines.mid(2, lines.size() - 3))   // title and column labels; the footer
            numbers << line.split(QLatin1Char(';')).first();
        QCOMPARE(numbers, (QStringList{"3", "5", "8"}));
        QCOMPARE(lines[1].split(QLatin1Char(';')).size(), 6);
        QCOMPARE(datasetIds(Chain::Plasmid), before);
    }

    // A custom-list page's selection reads the list's own dataset.
    void customSelectionReadsTheList()
    {
        insertRecords(m_db, Module::Antibody, 3, 1, false);
        insertRecords(m_db, Module::Antibody, 3, 4, true);
        start();
        const ReportDocument doc = m_commands->build(ReportSource::customPage(Module::Antibody), ReportKind::Detail,
                                                     ReportScope::Selected, {2, 5, 6});
        QCOMPARE(doc.pageCount(), 2);
        QCOMPARE(printedNames(doc), names({5, 6}));
        QCOMPARE(doc.title, QStringLiteral("Proteins | Detail"));
    }

    void speciesSelectedIsTheCurrentSpecies()
    {
        insertSpecies(m_db, 5);
        start();
        m_app->DMod.dataset(Chain::Species).setCurrentRow(2);
        for (ReportKind kind : {ReportKind::Overview, ReportKind::Detail}) {
            const ReportDocument one = m_commands->build(ReportSource::speciesPage(), kind, ReportScope::Selected);
            QCOMPARE(one.pageCount(), 1);
            QVERIFY(ReportExport::csv(one).contains(QLatin1String("Species 3")));
            QCOMPARE(m_commands->build(ReportSource::speciesPage(), kind, ReportScope::CurrentView).pageCount(), 5);
        }
    }

    // A selection far past what a statement could carry: every row is
    // printed once, and nothing is sent to the database for it.
    void fiveThousandSelectedRows()
    {
        const int total = 6000;
        // One statement makes the rows: the numbers 1..9999 from four digits.
        QString digits = QStringLiteral("select 0 x from rdb$database");
        for (int d = 1; d <= 9; ++d)
            digits += QStringLiteral(" union all select %1 from rdb$database").arg(d);
        m_db.exec(QStringLiteral("insert into strains (id, strainno, name) "
                                 "with d as (%1), n as (select a.x * 1000 + b.x * 100 + c.x * 10 + e.x + 1 i "
                                 "from d a, d b, d c, d e) "
                                 "select i, i, 'rec-' || i from n where i <= %2")
                      .arg(digits)
                      .arg(total));
        start();
        QVector<int> selected;
        for (int id = total; id > 1000; --id)
            selected << id;   // 5,000 IDs, in reverse grid order
        const ReportDocument doc = m_commands->build(ReportSource::modulePage(Module::Strain), ReportKind::Overview,
                                                     ReportScope::Selected, selected);
        const QStringList printed = printedNames(doc);
        QCOMPARE(printed.size(), 5000);
        QCOMPARE(printed.first(), QStringLiteral("rec-1001"));
        QCOMPARE(printed.last(), QStringLiteral("rec-6000"));
        QCOMPARE(doc.pageCount(), (5000 + 8) / 9);
        QCOMPARE(m_app->DMod.dataset(Chain::Strain).rowCount(), total);
    }
};

QTEST_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"
