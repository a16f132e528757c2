/*
 * Tests Highlighter against a real database in a temporary folder. init() creates the data module,
 * inserts ids 1..4 into every module table and into species, then loads the data, so each test
 * starts with an empty COLOR everywhere. exec() and color() run SQL directly on the application's
 * connection, reading the stored value independently of the datasets that Highlighter reloads.
 */
#include "TestFolder.h"

#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "browse/Highlighter.h"

#include <QtTest>

// Highlighting against a real database: the COLOR column and the reloaded list.
class TestHighlighter : public QObject
{
    Q_OBJECT

private:
    // Outlives the context: cleanup() resets the context first, then removes the folder.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<AppContext> m_app;

    void exec(const QString &sql)
    {
        SqlQuery q(m_app->DMod.SQLConnection);
        q.setSql(sql);
        q.exec();
    }
    QVariant color(const QString &table, int id)
    {
        SqlQuery q(m_app->DMod.SQLConnection);
        q.setSql(QStringLiteral("select color from %1 where id = :id").arg(table));
        q.bindValue(QStringLiteral("id"), id);
        return q.scalar();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_app = std::make_unique<AppContext>(m_folder->path());
        m_app->DataModuleCreate();
        for (int id = 1; id <= 4; ++id) {
            for (const ModuleDesc &m : ModuleCatalog::modules())
                exec(QStringLiteral("insert into %1 (id) values (%2)").arg(QLatin1String(m.table)).arg(id));
            exec(QStringLiteral("insert into species (id, name) values (%1, 'S')").arg(id));
        }
        // Loaded after the inserts, so the datasets hold the four rows of every module.
        m_app->DMod.LoadData();
    }
    void cleanup()
    {
        m_app.reset();
        m_folder.reset();
    }

    void onAndOffForSelections_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<QVector<int>>("changed");
        for (const ModuleDesc &m : ModuleCatalog::modules()) {
            QTest::addRow("%s none", m.table) << m.module << QVector<int>{} << QVector<int>{};
            QTest::addRow("%s one", m.table) << m.module << QVector<int>{2} << QVector<int>{2};
            QTest::addRow("%s three", m.table) << m.module << QVector<int>{1, 3, 4} << QVector<int>{1, 3, 4};
        }
    }
    void onAndOffForSelections()
    {
        QFETCH(Module, module);
        QFETCH(QVector<int>, selected);
        QFETCH(QVector<int>, changed);
        const ModuleDesc &m = ModuleCatalog::module(module);
        const QString table = QString::fromLatin1(m.table);
        Highlighter h(*m_app);
        // With nothing selected, id 1 stands in as the current record. The last argument of
        // AlertModuleMulti is the colour to write: 1 here, 0 further down.
        const int current = selected.isEmpty() ? 1 : selected.first();
        h.AlertModuleMulti(module, selected, current, 1);
        for (int id = 1; id <= 4; ++id)
            QCOMPARE(color(table, id), changed.contains(id) ? QVariant(1) : QVariant());
        Dataset &d = m_app->DMod.dataset(m.chain);
        if (!changed.isEmpty()) {
            // The module's dataset was reloaded, since it already shows the new COLOR. Its cursor
            // must then return to the current id.
            QCOMPARE(d.intValue(d.findRow(QStringLiteral("ID"), changed.first()), QStringLiteral("COLOR")), 1);
            QCOMPARE(d.intValue(d.currentRow(), QStringLiteral("ID")), current);   // back on the current record
        }
        h.AlertModuleMulti(module, selected, current, 0);
        for (int id : changed)
            QCOMPARE(color(table, id), QVariant(0));   // off writes 0, not empty
    }

    void speciesAlone()
    {
        // Only species id 3 is coloured; its neighbour id 2 stays null.
        Highlighter(*m_app).AlertSpecies(3, 1);
        QCOMPARE(color(QStringLiteral("species"), 3), QVariant(1));
        QCOMPARE(color(QStringLiteral("species"), 2), QVariant());
    }
};

QTEST_GUILESS_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
