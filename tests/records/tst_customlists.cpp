/*
 * Tests the custom-list commands of RecordCommands against a fresh database for each test. Each
 * test seeds module tables through the fixture, then calls start() to open the application and
 * build the commands, so rows written after start() are missing from the loaded datasets. Results
 * are checked in two places: the stored flag column, read by flags(), and the application's custom
 * dataset, read by customIds(). Most tests are data-driven over every module of ModuleCatalog.
 * cleanup() releases the commands, then the context, then the database, which is the reverse of
 * the order they were created in.
 */
#include "DbFixture.h"

#include "context/AppContext.h"
#include "data/DbError.h"
#include "records/RecordCommands.h"

#include <QtTest>

#include <memory>

// The custom-list flags of the five modules and the counts of the menu.
class TestCustomLists : public QObject
{
    Q_OBJECT

private:
    // Opened in init() and closed in cleanup(), so every test starts from its own database.
    DbFixture m_db;
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<RecordCommands> m_cmd;

    // Must come after the test's seeding, because the application loads what the tables hold at
    // this point.
    void start()
    {
        m_app = m_db.openApp();
        m_cmd = std::make_unique<RecordCommands>(*m_app);
    }
    // Table name and flag column name come from the module's catalog entry, so one test body
    // serves every module.
    static QString table(Module module) { return QLatin1String(ModuleCatalog::module(module).table); }
    static QString flag(Module module) { return QLatin1String(ModuleCatalog::module(module).flagColumn); }
    // Rows 1..count of a module, the given ones already on the list.
    void insertRows(Module module, int count, const QVector<int> &listed = {})
    {
        // Ids run from 1 with no gaps, which flags() relies on. An unlisted row gets a null flag
        // rather than 0, so the tests can tell "never listed" from "taken off".
        for (int id = 1; id <= count; ++id)
            m_db.exec(QStringLiteral("insert into %1 (id, %2) values (:id, :flag)").arg(table(module), flag(module)),
                      {{"id", id}, {"flag", listed.contains(id) ? QVariant(1) : QVariant()}});
    }
    // Reads the flag of ids 1..n in id order, where n is the table's row count. A null flag stays
    // an invalid QVariant, so expected lists can hold both empty and 0.
    QVariantList flags(Module module)
    {
        QVariantList out;
        const int n = m_db.scalar(QStringLiteral("select count(*) from ") + table(module)).toInt();
        for (int id = 1; id <= n; ++id)
            out << m_db.scalar(QStringLiteral("select %1 from %2 where id = :id").arg(flag(module), table(module)),
                               {{"id", id}});
        return out;
    }
    // Sorted because the tests compare membership, not the dataset's row order.
    QVector<int> customIds(Module module)
    {
        const Dataset &d = m_app->DMod.customDataset(module);
        QVector<int> ids;
        for (int r = 0; r < d.rowCount(); ++r)
            ids << int(d.intValue(r, QStringLiteral("ID")));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Shared _data function: one row per module, named after its table.
    void modules()
    {
        QTest::addColumn<Module>("module");
        for (const ModuleDesc &m : ModuleCatalog::modules())
            QTest::newRow(m.table) << m.module;
    }

private slots:
    void init() { m_db.open(); }
    void cleanup()
    {
        m_cmd.reset();
        m_app.reset();
        m_db.close();
    }

    // Every row seeds ids 1..4 with id 2 already listed. The expected list gives the flag of each
    // id in order.
    void addSetsTheFlagsOfTheSelection_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<QVariantList>("expected");
        for (const ModuleDesc &m : ModuleCatalog::modules()) {
            // An empty selection writes nothing, so only the seeded id 2 is flagged.
            QTest::addRow("%s none", m.table) << m.module << QVector<int>{}
                                              << QVariantList{QVariant(), 1, QVariant(), QVariant()};
            QTest::addRow("%s one", m.table) << m.module << QVector<int>{3}
                                             << QVariantList{QVariant(), 1, 1, QVariant()};
            // Row 2 is on the list already and stays there.
            QTest::addRow("%s several", m.table) << m.module << QVector<int>{4, 2, 1}
                                                 << QVariantList{1, 1, QVariant(), 1};
        }
    }
    void addSetsTheFlagsOfTheSelection()
    {
        QFETCH(Module, module);
        QFETCH(QVector<int>, selected);
        QFETCH(QVariantList, expected);
        insertRows(module, 4, {2});
        start();
        m_cmd->addToCustom(module, selected);
        QCOMPARE(flags(module), expected);
        // Derives the expected list from the flags, e.g. "several" gives {1, 1, null, 1}, which
        // becomes ids {1, 2, 4}. The unsorted selection {4, 2, 1} does not matter because
        // customIds() sorts.
        QVector<int> listed;
        for (int i = 0; i < expected.size(); ++i)
            if (expected[i] == QVariant(1))
                listed << i + 1;
        QCOMPARE(customIds(module), listed);
    }

    // The main dataset keeps what it held: a row another installation added
    // stays out of it.
    void flagChangesReloadOnlyTheCustomList_data() { modules(); }
    // The main dataset is loaded by start() with two rows. Row 3 is inserted behind the
    // application's back, so a reload of the main dataset would show three.
    void flagChangesReloadOnlyTheCustomList()
    {
        QFETCH(Module, module);
        insertRows(module, 2);
        start();
        m_db.exec(QStringLiteral("insert into %1 (id) values (3)").arg(table(module)));
        Dataset &main = m_app->DMod.moduleDataset(module);
        // A current row away from 0, to show that the commands leave the main dataset's cursor
        // alone.
        main.setCurrentRow(1);
        m_cmd->setCustomFlag(module, 3, 1);
        m_cmd->addToCustom(module, {1});
        m_cmd->clearCustom(module);
        QCOMPARE(main.rowCount(), 2);
        QCOMPARE(main.currentRow(), 1);
    }

    void removeTakesOneRecordOff_data() { modules(); }
    void removeTakesOneRecordOff()
    {
        QFETCH(Module, module);
        insertRows(module, 3, {1, 2, 3});
        start();
        // Taking one record off writes 0, not null, as the expected {1, 0, 1} shows.
        m_cmd->setCustomFlag(module, 2, 0);
        QCOMPARE(flags(module), (QVariantList{1, 0, 1}));
        QCOMPARE(customIds(module), (QVector<int>{1, 3}));
    }

    // Clearing writes 0 on the members only: a record that was never on the
    // list keeps its empty flag, which reads as off the list all the same.
    void clearWritesZeroOnEveryMember_data() { modules(); }
    void clearWritesZeroOnEveryMember()
    {
        QFETCH(Module, module);
        // The next module in catalog order, wrapping from the last to the first, gives a second
        // table whose list must survive the clear.
        const Module other = ModuleCatalog::allModules[(int(module) + 1) % ModuleCatalog::moduleCount];
        insertRows(module, 3, {1, 3});
        insertRows(other, 1, {1});
        start();
        m_cmd->clearCustom(module);
        // Id 2 was never listed and keeps its null.
        QCOMPARE(flags(module), (QVariantList{0, QVariant(), 0}));
        QVERIFY(customIds(module).isEmpty());
        QCOMPARE(flags(other), QVariantList{1});
        QCOMPARE(customIds(other), QVector<int>{1});
    }

    // Once the flags are committed, a failing reload of the list is a warning:
    // the command returns instead of reporting that nothing was written.
    void committedFlagsWithAFailingReloadWarn_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVariantList>("expected");
        for (const ModuleDesc &m : ModuleCatalog::modules()) {
            // Rows seed ids 1..3 with id 1 listed. Adding 2, or 3 and 2, sets their flags. Remove
            // and clear both write 0 on id 1 only.
            QTest::addRow("%s add one", m.table) << m.module << "add one" << QVariantList{1, 1, QVariant()};
            QTest::addRow("%s add several", m.table) << m.module << "add several" << QVariantList{1, 1, 1};
            QTest::addRow("%s remove", m.table) << m.module << "remove" << QVariantList{0, QVariant(), QVariant()};
            QTest::addRow("%s clear", m.table) << m.module << "clear" << QVariantList{0, QVariant(), QVariant()};
        }
    }
    void committedFlagsWithAFailingReloadWarn()
    {
        QFETCH(Module, module);
        QFETCH(QString, command);
        QFETCH(QVariantList, expected);
        insertRows(module, 3, {1});
        start();
        const Chain custom = ModuleCatalog::module(module).customChain;
        // The list's query now divides by zero on every row, so reloading the list fails while the
        // updates of the flag column still go through.
        m_app->DMod.query(custom).setSql(QStringLiteral("select * from %1 where 1 / (id - id) = 0").arg(table(module)));
        QString reason;
        // One direct refresh captures the database's own message, which the command's warning must
        // end with.
        try {
            m_app->DMod.dataset(custom).refresh();
        } catch (const DbError &e) {
            reason = e.message();
        }
        RecordCommands::Outcome outcome;
        // Any CryoError thrown here fails the test: after a commit the command has to return an
        // Outcome instead.
        try {
            if (command == QLatin1String("add one"))
                outcome = m_cmd->addToCustom(module, {2});
            else if (command == QLatin1String("add several"))
                outcome = m_cmd->addToCustom(module, {3, 2});
            else if (command == QLatin1String("remove"))
                outcome = m_cmd->setCustomFlag(module, 1, 0);
            else
                outcome = m_cmd->clearCustom(module);
        } catch (const CryoError &e) {
            QFAIL(qPrintable(QStringLiteral("a committed write was reported as failed: ") + e.message()));
        }
        QVERIFY(outcome.committed);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(outcome.warning, QStringLiteral("Saved, but then this failed:\n") + reason);
        // The flags show that the write really happened despite the failing reload.
        QCOMPARE(flags(module), expected);
    }

    // Several records, the database refusing one part way: those before it
    // are on the list and reported as saved; the list shows them.
    void addRefusedPartWayWarns()
    {
        // The trigger refuses any update of id 3. With the selection {1, 3, 2}, id 1 is written,
        // id 3 is refused, and id 2 after it is not written, giving flags {1, null, null}.
        insertRows(Module::Plasmid, 3);
        m_db.exec(QStringLiteral("create exception no_flag 'The list is locked'"));
        m_db.exec(QStringLiteral("create trigger no_flag_trigger for plasmid before update as begin "
                                 "if (new.id = 3) then exception no_flag; end"));
        start();
        const RecordCommands::Outcome outcome = m_cmd->addToCustom(Module::Plasmid, {1, 3, 2});
        QVERIFY(outcome.committed);
        QVERIFY(outcome.warning.startsWith(QStringLiteral("Saved, but then this failed:\n")));
        QVERIFY2(outcome.warning.contains(QStringLiteral("The list is locked")), qPrintable(outcome.warning));
        QCOMPARE(flags(Module::Plasmid), (QVariantList{1, QVariant(), QVariant()}));
        QCOMPARE(customIds(Module::Plasmid), QVector<int>{1});
        // Refused at the first record: nothing was written, and it says so by throwing.
        QVERIFY_THROWS_EXCEPTION(DbError, m_cmd->addToCustom(Module::Plasmid, {3, 2}));
        // The refused second call left the flags exactly as the first call committed them.
        QCOMPARE(flags(Module::Plasmid), (QVariantList{1, QVariant(), QVariant()}));
    }

    // Captions are listed in catalog order. The fallback row shows the text expected once the
    // ModuleCaption settings section is erased; its spacing and its fourth module name differ from
    // the stored names. The inventory count is padded to " 2" in both rows.
    void countsAndCaptions_data()
    {
        QTest::addColumn<bool>("storedNames");
        QTest::addColumn<QStringList>("captions");
        // Hidden items keep a caption too; only the visible ones are shown.
        QTest::newRow("stored module names")
            << true << QStringList{"Strains (0)", "Oligos (1)", "Plasmids (3)", "Proteins (0)", "Inventories ( 2)"};
        QTest::newRow("fallback names")
            << false
            << QStringList{"Strains  (0)", "Oligos  (1)", "Plasmids  (3)", "Antibodies  (0)", "Inventories  ( 2)"};
    }
    void countsAndCaptions()
    {
        QFETCH(bool, storedNames);
        QFETCH(QStringList, captions);
        // Seeds give custom counts 0, 1, 3, 0 and 2 in catalog order, matching expectedCounts.
        // Antibody has a row but none is listed.
        insertRows(Module::Oligo, 2, {2});
        insertRows(Module::Plasmid, 4, {1, 2, 4});
        insertRows(Module::Antibody, 1);
        insertRows(Module::Inventory, 2, {1, 2});
        start();
        // Erased after start(), so the expected captions show the names being looked up when the
        // counts are asked for.
        if (!storedNames)
            m_app->settings.EraseSection(QStringLiteral("ModuleCaption"));
        const QVector<RecordCommands::CustomCount> counts = m_cmd->GetCustomRecordCount();
        QCOMPARE(counts.size(), 5);
        const QVector<int> expectedCounts{0, 1, 3, 0, 2};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(counts[i].module, ModuleCatalog::allModules[size_t(i)]);
            QCOMPARE(counts[i].count, expectedCounts[i]);
            QCOMPARE(counts[i].caption, captions[i]);
            // An item is visible exactly when its list is not empty.
            QCOMPARE(counts[i].visible, expectedCounts[i] > 0);
        }
        // The counts follow the lists as the commands change them.
        m_cmd->clearCustom(Module::Plasmid);
        // Index 2 is the plasmid entry and index 3 the antibody entry, matching the order checked
        // above.
        m_cmd->addToCustom(Module::Antibody, {1});
        const QVector<RecordCommands::CustomCount> after = m_cmd->GetCustomRecordCount();
        QVERIFY(!after[2].visible);
        QVERIFY(after[3].visible);
        QCOMPARE(after[3].count, 1);
    }
};

QTEST_GUILESS_MAIN(TestCustomLists)
#include "tst_customlists.moc"
