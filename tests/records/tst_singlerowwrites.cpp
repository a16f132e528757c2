/*
 * Checks that each single-record write command leaves a module's list and custom-list datasets
 * exactly as a reload would give them, without reloading. fill seeds records with awkward names,
 * paired numbers, two species, flags and colors and then deletes three, before the app opens. The
 * data function crosses two modules, six views (the species views only for strains) and ten
 * writes. Each run sets the view through SearchEngine, spies on both datasets' reloaded signal,
 * runs one write through RecordCommands or Highlighter, and compares the rows it left with those
 * after an explicit reload.
 */
#include "DatasetRows.h"
#include "DbFixture.h"
#include "StoredRecord.h"

#include "browse/SearchEngine.h"
#include "context/AppContext.h"
#include "browse/Highlighter.h"
#include "records/RecordCommands.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Names that the database orders in ways an in-memory sort easily gets wrong:
// null before empty, blanks and tabs at the end, upper case before lower,
// letters beyond a to z after z.
const QVariantList kNames{QStringLiteral("Zeta"),       QStringLiteral("zeta"),        QStringLiteral("\u00e9clair"),
                          QStringLiteral("\u00c4pple"), QString(""),                   QVariant(),
                          QStringLiteral("a "),         QStringLiteral("a"),           QStringLiteral("a\t"),
                          QStringLiteral("a!"),         QStringLiteral("beta"),        QStringLiteral("Beta"),
                          QStringLiteral("\u00f1and\u00fa"), QStringLiteral("\u03a9mega"), QStringLiteral("eta"),
                          QStringLiteral("delta"),      QVariant(),                    QString(""),
                          QStringLiteral("Eta"),        QStringLiteral("\u00e9"),      QStringLiteral("gamma"),
                          QStringLiteral("kappa"),      QStringLiteral("Mu"),          QStringLiteral("nu e")};

enum class Write { Add, AddEmptyName, EditMoves, EditLeavesSearch, Delete, Highlight, CustomAdd, CustomRemove,
                   CustomClear, DuplicateTwo };
enum class View { All, Search, Species, SortedByName, SortedSearch, SortedSpecies };

} // namespace

// After every kind of single-record write the lists hold exactly what a full
// reload of their statements gives, whatever search, species filter and sort
// are in force: the written row is fetched alone and placed in memory.
class TestSingleRowWrites : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;
    std::unique_ptr<AppContext> m_app;

    // Reads the name column from the module catalog entry.
    static QString nameColumn(Module module) { return QLatin1String(ModuleCatalog::module(module).nameColumn); }

    // Records 1..24 of the module, two species, numbers repeating across
    // them, some on the custom list; then a few deleted so that a new record
    // may take their place in the table's stored order.
    void fill(Module module)
    {
        // Every row points at location 1 and at species 1 or 2, so those rows are inserted first.
        const ModuleDesc &m = ModuleCatalog::module(module);
        m_db.exec(QStringLiteral("insert into locations (id, text, color) values (1, 'Freezer', 0)"));
        m_db.exec(QStringLiteral("insert into species (id, name, color) values (1, 'Yeast', 0)"));
        m_db.exec(QStringLiteral("insert into species (id, name, color) values (2, 'Coli', 0)"));
        // For ids 1..24: number (id + 1) / 2 pairs ids (9 and 10 both get 5); flag is 1 for every
        // third id and null otherwise; color is 1 for every fourth id; species is 2 for odd ids
        // and 1 for even ones. Names come from kNames[id - 1], including two nulls and two empty
        // strings.
        for (int id = 1; id <= kNames.size(); ++id) {
            QString columns = QStringLiteral("id, %1, %2, %3, color, %4").arg(nameColumn(module), QLatin1String(m.numberColumn),
                                                                        QLatin1String(m.flagColumn),
                                                                        QLatin1String(m.locationColumn));
            QString values = QStringLiteral(":id, :name, :number, :flag, :color, 1");
            // The species column and its value are added only for modules that have one.
            if (m.speciesColumn) {
                columns += QStringLiteral(", ") + QLatin1String(m.speciesColumn);
                values += QStringLiteral(", :species");
            }
            m_db.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(QLatin1String(m.table), columns, values),
                      {{"id", id}, {"name", kNames[id - 1]}, {"number", (id + 1) / 2},
                       {"flag", id % 3 == 0 ? QVariant(1) : QVariant()}, {"color", id % 4 == 0 ? 1 : 0},
                       {"species", id % 2 + 1}});
        }
        m_db.exec(QStringLiteral("delete from %1 where id in (5, 6, 7)").arg(QLatin1String(m.table)));
        // Read once, so the engine frees the deleted records' places.
        m_db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(m.table)));
    }

    // Dialog values for a write: the number is given as text, location is always 1, and species is
    // set only for modules with a species column.
    RecordCommands::FieldValues values(Module module, const QVariant &name, int number, int species)
    {
        const ModuleDesc &m = ModuleCatalog::module(module);
        RecordCommands::FieldValues v;
        v.insert(nameColumn(module), name);
        v.insert(QLatin1String(m.numberColumn), QString::number(number));
        v.insert(QLatin1String(m.locationColumn), 1);
        if (m.speciesColumn)
            v.insert(QLatin1String(m.speciesColumn), species);
        return v;
    }

    // Targets the module, then applies the view: a search for "e", a filter on species 1, a sort
    // on the name column, or combinations of these.
    void setView(SearchEngine &engine, Module module, View view)
    {
        const QString name = nameColumn(module);
        engine.setTarget(int(module));
        switch (view) {
        case View::All:
            break;
        case View::Search:
            engine.runSearch(QStringLiteral("e"), 0, {}, QString(), QString());
            break;
        case View::Species:
            engine.speciesChanged(1, true);
            break;
        case View::SortedByName:
            engine.titleClick(module, false, name, QString(), 0, QString(), {});
            break;
        case View::SortedSearch:
            engine.runSearch(QStringLiteral("e"), 0, {}, QString(), QString());
            engine.titleClick(module, false, name, QStringLiteral("e"), 0, QString(), {});
            break;
        case View::SortedSpecies:
            // The species key is set before the title click so the sort applies to the species-1
            // rows.
            engine.setSpeciesKey(1);
            engine.titleClick(module, false, name, QString(), 0, QString(), {});
            break;
        }
        // Only the two name-sorted views get a second title click, with its second argument true.
        if (view == View::SortedByName || view == View::SortedSearch)
            engine.titleClick(module, true, name, QString(), 0, QString(), {});
    }

    // Each write is chosen against fill's data, e.g. record 9 ("a\t", species 2) becomes "Aa e" in
    // species 1, so it enters the "e" search and the species-1 filter, while record 15 ("eta")
    // becomes "zz" and leaves the search. Record 12 has id % 3 == 0, so it is flagged before
    // CustomRemove clears it; the duplicates are given out of id order.
    void write(Module module, Write kind)
    {
        RecordCommands cmd(*m_app);
        Highlighter highlighter(*m_app);
        switch (kind) {
        case Write::Add:
            cmd.saveNew(module, values(module, QStringLiteral("\u00e9psilon"), 3, 1));
            break;
        case Write::AddEmptyName:
            cmd.saveNew(module, values(module, QString(""), 1, 1));
            break;
        case Write::EditMoves:
            cmd.saveEdit(module, 9, values(module, QStringLiteral("Aa e"), 12, 1), storedRecord(*m_app, module, 9));
            break;
        case Write::EditLeavesSearch:
            cmd.saveEdit(module, 15, values(module, QStringLiteral("zz"), 8, 2), storedRecord(*m_app, module, 15));
            break;
        case Write::Delete:
            cmd.remove(module, 11);
            break;
        case Write::Highlight:
            highlighter.AlertModuleMulti(module, {2, 3, 19}, 3, 1);
            break;
        case Write::CustomAdd:
            cmd.addToCustom(module, {1, 14, 20});
            break;
        case Write::CustomRemove:
            cmd.setCustomFlag(module, 12, 0);
            break;
        case Write::CustomClear:
            cmd.clearCustom(module);
            break;
        case Write::DuplicateTwo:
            cmd.duplicate(module, {13, 4});
            break;
        }
    }

private slots:
    void init() { m_db.open(); }
    void cleanup()
    {
        m_app.reset();
        m_db.close();
    }

    // Strains run 6 views and antibodies 4, each with all ten writes, giving 100 rows named
    // "<table>, <view>, <write>".
    void listsEqualAFullReloadAfterEveryWrite_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("write");
        const QVector<QPair<const char *, Write>> writes{
            {"add", Write::Add},
            {"add empty name", Write::AddEmptyName},
            {"edit that moves", Write::EditMoves},
            {"edit out of the search", Write::EditLeavesSearch},
            {"delete", Write::Delete},
            {"highlight", Write::Highlight},
            {"custom add", Write::CustomAdd},
            {"custom remove", Write::CustomRemove},
            {"custom clear", Write::CustomClear},
            {"duplicate two", Write::DuplicateTwo}};
        const QVector<QPair<const char *, View>> views{
            {"all", View::All},           {"search", View::Search},
            {"species", View::Species},   {"sorted by name", View::SortedByName},
            {"sorted search", View::SortedSearch}, {"sorted, species", View::SortedSpecies}};
        for (Module module : {Module::Strain, Module::Antibody}) {
            for (const auto &view : views) {
                if (view.second == View::Species || view.second == View::SortedSpecies) {
                    if (module != Module::Strain)
                        continue;
                }
                for (const auto &w : writes)
                    QTest::addRow("%s, %s, %s", ModuleCatalog::module(module).table, view.first, w.first)
                        << module << int(view.second) << int(w.second);
            }
        }
    }
    void listsEqualAFullReloadAfterEveryWrite()
    {
        QFETCH(Module, module);
        QFETCH(int, view);
        QFETCH(int, write);
        // Rows are seeded before the app opens so its first load includes them.
        fill(module);
        m_app = m_db.openApp(QStringLiteral("anna"));
        SearchEngine engine(*m_app);
        setView(engine, module, View(view));
        const ModuleDesc &m = ModuleCatalog::module(module);
        Dataset &list = m_app->DMod.dataset(m.chain);
        Dataset &custom = m_app->DMod.dataset(m.customChain);
        // Spies start before the write so any reload it triggers is counted.
        QSignalSpy listReloads(&list, &Dataset::reloaded);
        QSignalSpy customReloads(&custom, &Dataset::reloaded);

        this->write(module, Write(write));
        // Rows are captured right after the write, before the explicit reloads below replace them.
        const QStringList listAfter = datasetRows(list);
        const QStringList customAfter = datasetRows(custom);
        // A write costs its own rows, not a reload of either list.
        QCOMPARE(listReloads.count(), 0);
        QCOMPARE(customReloads.count(), 0);

        // Reloading both chains runs their statements with the same search, filter and sort still
        // in force, so equal rows mean the in-memory placement matched the database.
        m_app->DMod.reload(m.chain);
        m_app->DMod.reload(m.customChain);
        QCOMPARE(listAfter, datasetRows(list));
        QCOMPARE(customAfter, datasetRows(custom));
    }
};

// Runs the test object under a full application event loop.
QTEST_MAIN(TestSingleRowWrites)
#include "tst_singlerowwrites.moc"
