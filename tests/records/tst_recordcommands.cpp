/*
 * Exercises RecordCommands' add, edit, duplicate, delete and number proposal for all five modules
 * against a real database, checking the table, the grid dataset the context shows and the activity
 * log. Each test inserts its rows through DbFixture first and then calls start(), which builds the
 * AppContext with a stepping clock for log entries and RecordCommands with a fixed clock, so
 * TIMEADDED is known in advance. kModules describes each module's columns independently of the
 * commands; dialogValues and storedValues turn it into what a dialog hands over and what the
 * database holds. insertRow writes rows with marker values that show which columns a command
 * leaves alone. Failure tests compare table, dataset and log snapshots taken before the command.
 */
#include "DbFixture.h"
#include "StoredRecord.h"
#include "LogBlocker.h"
#include "LegacyDatabase.h"

#include "context/AppContext.h"
#include "base/TimeStamp.h"
#include "data/DbError.h"
#include "data/SqlQuery.h"
#include "records/FieldError.h"
#include "records/RecordCommands.h"

#include <QDir>

#include <QFile>
#include <QtTest>

#include <memory>

namespace {

using Values = RecordCommands::FieldValues;

// Every log entry gets a second of its own, so none replaces another.
class SteppingClock : public Clock
{
public:
    // Advances before returning, so the first entry is stamped 09:00:01 and each later one a
    // second after the previous; m_t is mutable because now() is const.
    QDateTime now() const override { return m_t = m_t.addSecs(1); }

private:
    mutable QDateTime m_t{QDate(2024, 3, 1), QTime(9, 0)};
};

class FixedClock : public Clock
{
public:
    // Every call returns the same moment, so a test can compute the expected TIMEADDED with
    // TimeStamp::now on this clock.
    QDateTime now() const override { return QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)); }
};

// Written into TIMEADDED by insertRow, so a stamp kept through a command can be told apart from a
// new one.
const QString kOldStamp = QStringLiteral("old stamp");

// The five modules as the tests expect them, written out here rather than
// read from the descriptions the commands work from.
struct ModuleCase
{
    const char *table;
    // Selects the context's query and dataset for the module's list, as in DMod.query(chain).
    Chain chain;
    // The record number that proposeNumber and duplicate compute and that the dialog passes as
    // text.
    const char *numberColumn;
    // Named in log lines; for plasmids, antibodies and inventories also the column the grid
    // repositions on after an edit.
    const char *nameColumn;
    // Set to 1 by insertRow; the tests check whether a command clears, keeps or zeroes it.
    const char *flagColumn;
    const char *locationColumn;
    const char *speciesColumn;   // nullptr: none
    QStringList textColumns;     // what the dialog's text fields edit
    const char *caption;         // the module's shipped English name
};

// Rows must follow the order of Module's values, since moduleCase indexes this array with
// int(module).
const ModuleCase kModules[] = {
    {"STRAINS", Chain::Strain, "STRAINNO", "NAME", "CUSTOMSTRAIN", "LOCATION", "SPECIESID",
     {"NAME", "ALLPLASMIDS", "SELMARKER", "GENOTYPE", "PHENOTYPE", "COMMENT1", "COMMENT2", "KEYWORD", "ORGIN",
      "PROJECT", "OTHERMARKER", "REFERENCE", "STRAINPOSITION"},
     "Strains"},
    {"OLIGO", Chain::Oligo, "OLIGONO", "NAME", "CUSTOMOLIGO", "LOCATION", nullptr,
     {"NAME", "LENGTHBP", "RE", "SEQUENCE", "COMMENT1", "COMMENT2", "PROJECT", "REFERENCE", "KEYWORD"}, "Oligos"},
    {"PLASMID", Chain::Plasmid, "PLASMIDNO", "NAME", "CUSTOMPLASMID", "LOCATION", nullptr,
     {"NAME", "SELMARKER", "POLYLINKER", "LENGHTBP", "COMMENT1", "COMMENT2", "REFERENCE", "ORGIN", "KEYWORD",
      "OTHERMARKER"},
     "Plasmids"},
    {"ANTIBODY", Chain::Antibody, "ABNUMBER", "ABNAME", "CUSTOMANTIBODY", "LOCATIONID", nullptr,
     {"ABNAME", "CLONENUMBER", "KEYWORD", "REFERENCE", "ABSIZE", "ISOTYPE", "SPECIFICITY", "COMMENT1", "COMMENT2",
      "PROJECT", "EXCITE", "EMIT", "CONCENTRATION"},
     "Proteins"},
    {"INVENTORY", Chain::Inventory, "INVENTORYNO", "NAME", "CUSTOMID", "LOCATIONID", nullptr,
     {"NAME", "INVPOSITION", "COST", "REF", "KEYWORD", "COMMENT1", "COMMENT2", "COMPANY", "OWNER", "DOP"},
     "Inventories"},
};

const ModuleCase &moduleCase(Module module)
{
    return kModules[int(module)];
}

// The values a module's dialog hands over: tagged texts, the typed number,
// species 2 and location 1 in the pickers.
Values dialogValues(Module module, const QString &tag, const QString &number)
{
    // For Strain with tag "a" and number "7" this gives NAME "name-a", COMMENT1 "comment1-a",
    // STRAINNO "7" as text, LOCATION 1 and SPECIESID 2; modules without a species column get no
    // species value.
    const ModuleCase &m = moduleCase(module);
    Values v;
    for (const QString &column : m.textColumns)
        v[column] = column.toLower() + QLatin1Char('-') + tag;
    v[QLatin1String(m.numberColumn)] = number;
    v[QLatin1String(m.locationColumn)] = 1;
    if (m.speciesColumn)
        v[QLatin1String(m.speciesColumn)] = 2;
    return v;
}

// The values as the database holds them.
QVariantMap storedValues(Module module, const Values &values)
{
    QVariantMap out;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Only the number column changes, its text becoming an int ("7" becomes 7) as the database
        // returns it; other values pass through unchanged.
        const bool number = it.key() == QLatin1String(moduleCase(module).numberColumn);
        out[it.key()] = number ? QVariant(it.value().toString().toInt()) : it.value();
    }
    return out;
}

QString tableOf(Module module)
{
    return QLatin1String(moduleCase(module).table);
}

QString shippedCaption(Module module)
{
    return QLatin1String(moduleCase(module).caption);
}

enum class Command { Add, Edit, Delete, DuplicateOne, DuplicateSeveral };
enum class Failing { Log, Reload };

} // namespace

// Add, edit, duplicate and delete of the five modules against a real database.
class TestRecordCommands : public QObject
{
    Q_OBJECT

private:
    SteppingClock m_logClock;
    FixedClock m_clock;
    DbFixture m_db;
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<RecordCommands> m_cmd;

    // Opens the program's side once the fixture rows are in.
    void start()
    {
        m_app = std::make_unique<AppContext>(m_db.folder().path(), m_logClock);
        m_app->SetLoggedInUser(QStringLiteral("anna"));
        m_app->DataModuleCreate();
        m_app->DMod.LoadData();
        m_cmd = std::make_unique<RecordCommands>(*m_app, m_clock);
    }

    // A module row with the given dialog values, highlighted, on the custom
    // list and stamped long ago.
    void insertRow(Module module, int id, const Values &values)
    {
        // Starts with ID, COLOR 1, kOldStamp and the flag at 1, then appends the stored values in
        // key order; for a strain this gives insert into STRAINS (ID, COLOR, TIMEADDED,
        // CUSTOMSTRAIN, ALLPLASMIDS, ...) values (:ID, :COLOR, ...).
        const ModuleCase &m = moduleCase(module);
        QStringList columns{QStringLiteral("ID"), QStringLiteral("COLOR"), QStringLiteral("TIMEADDED"),
                            QLatin1String(m.flagColumn)};
        QVariantMap params{{"ID", id}, {"COLOR", 1}, {"TIMEADDED", kOldStamp}, {m.flagColumn, 1}};
        const QVariantMap stored = storedValues(module, values);
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            columns << it.key();
            params[it.key()] = it.value();
        }
        // Each placeholder is the column name behind a colon, matching the keys in params.
        QStringList placeholders;
        for (const QString &c : columns)
            placeholders << QLatin1Char(':') + c;
        m_db.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(tableOf(module), columns.join(QLatin1String(", ")), placeholders.join(QLatin1String(", "))),
                  params);
    }
    QVariant cell(Module module, const QString &column, int id)
    {
        // Column and table are formatted into the statement and only the ID is bound, so column
        // must be a plain column name.
        return m_db.scalar(QStringLiteral("select %1 from %2 where id = :id").arg(column, tableOf(module)),
                           {{"id", id}});
    }
    int rows(Module module) { return m_db.scalar(QStringLiteral("select count(*) from ") + tableOf(module)).toInt(); }
    // Every row and column of a table, to show a failed command changed nothing.
    QStringList tableSnapshot(Module module) { return m_db.tableSnapshot(tableOf(module)); }
    // Each row's cells joined with '|', so a failed command can be shown to leave the grid's
    // contents as they were.
    QStringList datasetSnapshot(const Dataset &d)
    {
        QStringList out;
        for (int r = 0; r < d.rowCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < d.fieldCount(); ++f)
                cells << d.text(r, f);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QByteArray logFile()
    {
        QFile f(m_db.folder().file(QStringLiteral("cluster.dll")));
        // A missing or unreadable file reads as empty, so comparing with QByteArray() passes both
        // when no log exists and when it is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString lastLogLine()
    {
        const QStringList lines = m_db.folder().logLines();
        // Empty text when the log has no lines, so a missing entry fails the comparison instead of
        // indexing an empty list.
        return lines.isEmpty() ? QString() : lines.last();
    }
    Dataset &dataset(Module module) { return m_app->DMod.moduleDataset(module); }
    int currentId(Module module)
    {
        const Dataset &d = dataset(module);
        // -1 when the dataset has no current row.
        return d.currentRow() < 0 ? -1 : int(d.intValue(d.currentRow(), QStringLiteral("ID")));
    }
    void compareDialogColumns(Module module, int id, const QVariantMap &expected)
    {
        // QVERIFY2 names the column, which a plain comparison would not say.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(cell(module, it.key(), id) == it.value(), qPrintable(it.key()));
    }
    // A delete trigger that refuses, as a locked table would.
    void refuseDeletes(Module module)
    {
        // A database exception raised by a before-delete trigger makes every delete on the table
        // fail inside the database after the command has sent it.
        m_db.exec(QStringLiteral("create exception no_delete 'Deletes are locked'"));
        m_db.exec(QStringLiteral("create trigger no_delete_trigger for %1 before delete "
                                 "as begin exception no_delete; end")
                      .arg(tableOf(module)));
    }

    void modules()
    {
        QTest::addColumn<Module>("module");
        // One data row per module, named by its table.
        for (Module module : ModuleCatalog::allModules)
            QTest::newRow(kModules[int(module)].table) << ModuleCatalog::allModules[size_t(module)];
    }
    // A reload the database refuses: the list's statement fails on its first row.
    // The list's statement refused by the database, for every row alike.
    void refuseReloads(Module module)
    {
        // Only the context's statement changes; the table's rows stay as they were.
        m_app->DMod.query(moduleCase(module).chain)
            .setSql(QStringLiteral("select * from %1 where NO_SUCH_COLUMN = 0").arg(tableOf(module)));
    }
    // An activity log that cannot be written: a folder where the file belongs.
    void blockLog() { QVERIFY(QDir(m_db.folder().path()).mkpath(QStringLiteral("cluster.dll"))); }

private slots:
    void init()
    {
        // Location 1 and species 2 are what dialogValues picks; species 1 gives the strain tests a
        // second species.
        m_db.open();
        m_db.exec(QStringLiteral("insert into locations (id, text, color) values (1, 'Freezer A', 0)"));
        m_db.exec(QStringLiteral("insert into species (id, name, color) values (1, 'Yeast', 0)"));
        m_db.exec(QStringLiteral("insert into species (id, name, color) values (2, 'Coli', 0)"));
    }
    void cleanup()
    {
        // m_cmd is constructed on *m_app, so it is released before the context, and the context
        // before the fixture closes the database.
        m_cmd.reset();
        m_app.reset();
        m_db.close();
    }

    void addStoresTheDialogAndLogs_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QVariant>("color");
        // COLOR of the new row: 0 for strains, oligos and plasmids, null for antibodies and
        // inventories.
        QTest::newRow("strains") << Module::Strain << QVariant(0);
        QTest::newRow("oligos") << Module::Oligo << QVariant(0);
        QTest::newRow("plasmids") << Module::Plasmid << QVariant(0);
        QTest::newRow("antibodies") << Module::Antibody << QVariant();   // their insert leaves COLOR out
        QTest::newRow("inventories") << Module::Inventory << QVariant();
    }
    void addStoresTheDialogAndLogs()
    {
        QFETCH(Module, module);
        QFETCH(QVariant, color);
        const ModuleCase &m = moduleCase(module);
        // A prior row with ID 5 makes the new record's ID 6.
        insertRow(module, 5, dialogValues(module, QStringLiteral("old"), QStringLiteral("3")));
        start();
        const Values values = dialogValues(module, QStringLiteral("a"), QStringLiteral("7"));
        m_cmd->saveNew(module, values);

        QCOMPARE(rows(module), 2);
        compareDialogColumns(module, 6, storedValues(module, values));   // highest ID + 1
        QCOMPARE(cell(module, QStringLiteral("COLOR"), 6), color);
        // TIMEADDED comes from the fixed command clock, and the flag column stays null on a new
        // record.
        QCOMPARE(cell(module, QStringLiteral("TIMEADDED"), 6), QVariant(TimeStamp::now(m_clock)));
        QCOMPARE(cell(module, QLatin1String(m.flagColumn), 6), QVariant());
        Dataset &d = dataset(module);
        QCOMPARE(d.rowCount(), 2);
        // The new record is current wherever the list's order put it (first, in the name orders).
        QCOMPARE(d.intValue(d.currentRow(), QStringLiteral("ID")), 6);
        // Two spaces follow the user and the colon; for strains this reads "anna  Added new data:
        // name-a in Strains".
        QCOMPARE(lastLogLine(), QStringLiteral("anna  Added new data:  %1 in %2")
                                    .arg(values.value(QLatin1String(m.nameColumn)).toString(), shippedCaption(module)));
    }

    void addRefreshesLocationsForStrainsAndInventories_data()
    {
        QTest::addColumn<Module>("module");
        QTest::newRow("strains") << Module::Strain;
        QTest::newRow("inventories") << Module::Inventory;
    }
    void addRefreshesLocationsForStrainsAndInventories()
    {
        QFETCH(Module, module);
        const ModuleCase &m = moduleCase(module);
        start();
        // Location 2 is inserted after start(), so the dataset can show its name only if the add
        // refreshed the locations.
        m_db.exec(QStringLiteral("insert into locations (id, text, color) values (2, 'New shelf', 0)"));
        Values values = dialogValues(module, QStringLiteral("a"), QStringLiteral("7"));
        values[QLatin1String(m.locationColumn)] = 2;
        m_cmd->saveNew(module, values);
        // The lookup field is spelled differently in the two datasets.
        const QString lookup = module == Module::Inventory ? QStringLiteral("LocationName") : QStringLiteral("locationname");
        // Row 0 is the only row, the new record.
        QCOMPARE(dataset(module).text(0, lookup), QStringLiteral("New shelf"));
    }

    void editStoresTheDialogOnly_data() { modules(); }
    void editStoresTheDialogOnly()
    {
        QFETCH(Module, module);
        const ModuleCase &m = moduleCase(module);
        // The row carries COLOR 1, kOldStamp and flag 1, which the edit must leave as they are.
        insertRow(module, 1, dialogValues(module, QStringLiteral("old"), QStringLiteral("3")));
        start();
        const Values values = dialogValues(module, QStringLiteral("new"), QStringLiteral("8"));
        m_cmd->saveEdit(module, 1, values, storedRecord(*m_app, module, 1));

        QCOMPARE(rows(module), 1);
        // Every dialog column, the number included (also the antibody's).
        compareDialogColumns(module, 1, storedValues(module, values));
        QCOMPARE(cell(module, QStringLiteral("COLOR"), 1), QVariant(1));
        QCOMPARE(cell(module, QStringLiteral("TIMEADDED"), 1), QVariant(kOldStamp));
        QCOMPARE(cell(module, QLatin1String(m.flagColumn), 1), QVariant(1));
        QCOMPARE(dataset(module).text(0, QLatin1String(m.nameColumn)), values.value(QLatin1String(m.nameColumn)));
        QCOMPARE(currentId(module), 1);
        QCOMPARE(lastLogLine(), QStringLiteral("anna  Edit data:  %1 in %2")
                                    .arg(values.value(QLatin1String(m.nameColumn)).toString(), shippedCaption(module)));
    }

    // The grid rests on the first row holding the saved value, which need
    // not be the edited record: for strains possibly one of another species.
    void editRepositionsOnTheFirstRowWithTheSavedValue_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("strains by number") << Module::Strain << "STRAINNO" << QVariant(7);
        QTest::newRow("oligos by number") << Module::Oligo << "OLIGONO" << QVariant(7);
        QTest::newRow("plasmids by name") << Module::Plasmid << "NAME" << QVariant("pSame");
        QTest::newRow("antibodies by name") << Module::Antibody << "ABNAME" << QVariant("Same");
        QTest::newRow("inventories by name") << Module::Inventory << "NAME" << QVariant("Same");
    }
    void editRepositionsOnTheFirstRowWithTheSavedValue()
    {
        QFETCH(Module, module);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        // Row 1 shares only the reposition column with what row 2 will hold.
        m_db.exec(QStringLiteral("insert into %1 (id, %2) values (1, :v)").arg(tableOf(module), column),
                  {{"v", value}});
        // Row 2 gets the full dialog values; the edit then gives it the same reposition value row
        // 1 already holds.
        insertRow(module, 2, dialogValues(module, QStringLiteral("old"), QStringLiteral("3")));
        start();
        ServerQuery &q = m_app->DMod.query(moduleCase(module).chain);
        // Ordering by ID puts row 1 first, so the first row with the saved value is the other
        // record.
        q.setSql(QStringLiteral("select * from %1 order by id").arg(tableOf(module)));
        m_app->DMod.reload(moduleCase(module).chain);

        Values values = dialogValues(module, QStringLiteral("new"), QStringLiteral("8"));
        values[column] = value.toString();
        m_cmd->saveEdit(module, 2, values, storedRecord(*m_app, module, 2));
        QCOMPARE(cell(module, column, 2), value);
        // The grid rests on ID 1, not on the edited ID 2.
        QCOMPARE(currentId(module), 1);
    }

    void duplicateCopiesEachRecordOnce_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QVector<int>>("sources");
        QTest::addColumn<QVariant>("color");
        QTest::addColumn<bool>("keepsTimeAdded");
        QTest::addColumn<QVariant>("flag");
        for (Module module : ModuleCatalog::allModules) {
            const bool inventory = module == Module::Inventory;
            // Inventories differ: COLOR null instead of the source's 1, TIMEADDED kept from the
            // source, and the flag 0 instead of null.
            const QVariant color = inventory ? QVariant() : QVariant(1);
            const QVariant flag = inventory ? QVariant(0) : QVariant();
            QTest::addRow("%s one", kModules[int(module)].table) << module << QVector<int>{2} << color << inventory << flag;
            // Sources given as 3, 1 show that copies follow the given order, not the ID order.
            QTest::addRow("%s several", kModules[int(module)].table)
                << module << QVector<int>{3, 1} << color << inventory << flag;
        }
    }
    void duplicateCopiesEachRecordOnce()
    {
        QFETCH(Module, module);
        QFETCH(QVector<int>, sources);
        QFETCH(QVariant, color);
        QFETCH(bool, keepsTimeAdded);
        QFETCH(QVariant, flag);
        const ModuleCase &m = moduleCase(module);
        insertRow(module, 1, dialogValues(module, QStringLiteral("one"), QStringLiteral("4")));
        insertRow(module, 2, dialogValues(module, QStringLiteral("two"), QStringLiteral("9")));
        insertRow(module, 3, dialogValues(module, QStringLiteral("three"), QStringLiteral("2")));
        start();
        const QByteArray logBefore = logFile();
        m_cmd->duplicate(module, sources);

        QCOMPARE(rows(module), 3 + sources.size());
        // Source numbers are 4, 9 and 2, so copies are numbered from the highest plus one: 10,
        // then 11.
        int expectedNumber = 10;
        // Copies take IDs from 4 upward in source order; with {3, 1}, ID 4 copies row 3 and ID 5
        // copies row 1.
        int copy = 4;
        for (int source : sources) {
            // The text, location and species columns are copied from the source as they are.
            QStringList copied = m.textColumns;
            copied << QLatin1String(m.locationColumn);
            if (m.speciesColumn)
                copied << QLatin1String(m.speciesColumn);
            for (const QString &column : copied)
                QVERIFY2(cell(module, column, copy) == cell(module, column, source), qPrintable(column));
            QCOMPARE(cell(module, QLatin1String(m.numberColumn), copy), QVariant(expectedNumber++));
            QCOMPARE(cell(module, QStringLiteral("COLOR"), copy), color);
            QCOMPARE(cell(module, QStringLiteral("TIMEADDED"), copy),
                     QVariant(keepsTimeAdded ? kOldStamp : TimeStamp::now(m_clock)));
            QCOMPARE(cell(module, QLatin1String(m.flagColumn), copy), flag);
            ++copy;
        }
        const Dataset &d = dataset(module);
        QCOMPARE(d.rowCount(), 3 + sources.size());
        QCOMPARE(d.intValue(d.currentRow(), QStringLiteral("ID")), 3 + sources.size());   // the last copy
        // Duplicating writes nothing to the activity log.
        QCOMPARE(logFile(), logBefore);
    }

    void duplicateOfStrainsOfTwoSpeciesNumbersPerSpecies()
    {
        // Species 1 holds numbers 1 and 2, species 2 holds 10; row 3 has no COLOR and CUSTOMSTRAIN
        // 1.
        const QString insert = QStringLiteral("insert into strains (id, name, speciesid, strainno, color) ");
        m_db.exec(insert + QStringLiteral("values (1, 'a', 1, 1, 1)"));
        m_db.exec(insert + QStringLiteral("values (2, 'b', 1, 2, 0)"));
        m_db.exec(QStringLiteral("insert into strains (id, name, speciesid, strainno, customstrain) "
                                 "values (3, 'c', 2, 10, 1)"));
        start();
        m_cmd->duplicate(Module::Strain, {2, 3, 1});
        // Each copy is numbered after the highest number of its own species: b's copy gets 3, c's
        // gets 11, then a's gets 4. COLOR follows the source, null included, and CUSTOMSTRAIN is
        // null on every copy.
        const QVector<QVector<QVariant>> expected{
            // id, name, species, number, color
            {4, "b", 1, 3, 0}, {5, "c", 2, 11, QVariant()}, {6, "a", 1, 4, 1}};
        for (const auto &e : expected) {
            const int id = e[0].toInt();
            QCOMPARE(cell(Module::Strain, QStringLiteral("NAME"), id), e[1]);
            QCOMPARE(cell(Module::Strain, QStringLiteral("SPECIESID"), id), e[2]);
            QCOMPARE(cell(Module::Strain, QStringLiteral("STRAINNO"), id), e[3]);
            QCOMPARE(cell(Module::Strain, QStringLiteral("COLOR"), id), e[4]);
            QCOMPARE(cell(Module::Strain, QStringLiteral("CUSTOMSTRAIN"), id), QVariant());
        }
    }

    void proposeNumber_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<int>("species");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<int>("expected");
        for (Module module : ModuleCatalog::allModules) {
            // An empty table proposes 1; the filled one proposes 501, one above its highest number
            // 500.
            QTest::addRow("%s empty", kModules[int(module)].table) << module << 1 << false << 1;
            QTest::addRow("%s filled", kModules[int(module)].table) << module << 1 << true << 501;
        }
        // All filled strains belong to species 1, so species 2 and species 0 both get 1.
        QTest::newRow("strains of a species without strains") << Module::Strain << 2 << true << 1;
        QTest::newRow("strains without species") << Module::Strain << 0 << true << 1;
    }
    void proposeNumber()
    {
        QFETCH(Module, module);
        QFETCH(int, species);
        QFETCH(bool, filled);
        QFETCH(int, expected);
        const ModuleCase &m = moduleCase(module);
        if (filled) {
            const QString sql = module == Module::Strain
                ? QStringLiteral("insert into strains (id, strainno, speciesid) values (:id, :no, 1)")
                : QStringLiteral("insert into %1 (id, %2) values (:id, :no)").arg(tableOf(module), m.numberColumn);
            // Numbers 500, 12 and null: neither the lower number nor the null stops 501 from being
            // proposed.
            m_db.exec(sql, {{"id", 1}, {"no", 500}});
            m_db.exec(sql, {{"id", 2}, {"no", 12}});
            m_db.exec(sql, {{"id", 3}, {"no", QVariant()}});
        }
        start();
        QCOMPARE(m_cmd->proposeNumber(module, species), expected);
    }

    void deleteRemovesAndLogs_data() { modules(); }
    void deleteRemovesAndLogs()
    {
        QFETCH(Module, module);
        const ModuleCase &m = moduleCase(module);
        insertRow(module, 1, dialogValues(module, QStringLiteral("one"), QStringLiteral("1")));
        insertRow(module, 2, dialogValues(module, QStringLiteral("two"), QStringLiteral("2")));
        start();
        // Removing ID 1 leaves ID 2 in both the table and the grid.
        m_cmd->remove(module, 1);
        QCOMPARE(rows(module), 1);
        QCOMPARE(cell(module, QStringLiteral("ID"), 2), QVariant(2));
        QCOMPARE(dataset(module).rowCount(), 1);
        // The deleted record is named by its stored name, "name-one", or "abname-one" for
        // antibodies.
        QCOMPARE(lastLogLine(), QStringLiteral("anna  Deleted data:  %1-one from %2")
                                    .arg(QString::fromLatin1(m.nameColumn).toLower(), shippedCaption(module)));
    }

    void refusedDeleteWritesNoLogLine()
    {
        insertRow(Module::Strain, 1, dialogValues(Module::Strain, QStringLiteral("one"), QStringLiteral("1")));
        refuseDeletes(Module::Strain);
        start();
        const QStringList before = datasetSnapshot(dataset(Module::Strain));
        // The trigger's exception reaches the caller as DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, m_cmd->remove(Module::Strain, 1));
        QCOMPARE(rows(Module::Strain), 1);
        QCOMPARE(datasetSnapshot(dataset(Module::Strain)), before);
        // The log stays empty for the refused delete.
        QCOMPARE(logFile(), QByteArray());
    }

    // A value its column cannot take stops the command before the database
    // sees it, naming the column and its limit. Nothing changes.
    void valueThatDoesNotFitNamesItsColumn_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem");
        // The range of a 32-bit signed integer, followed by the typed text in quotes or by
        // "nothing typed" for an empty value.
        const QString whole = QStringLiteral("a whole number from -2147483648 to 2147483647; ");
        QTest::newRow("strain add, 101-character name")
            << Module::Strain << false << "NAME" << QString(101, 'n') << "at most 100 characters; 101 typed";
        QTest::newRow("strain add, number") << Module::Strain << false << "STRAINNO" << "12a" << whole + "\"12a\" typed";
        QTest::newRow("strain edit, empty number") << Module::Strain << true << "STRAINNO" << "" << whole + "nothing typed";
        QTest::newRow("strain edit, position too long")
            << Module::Strain << true << "STRAINPOSITION" << QString(51, 'p') << "at most 50 characters; 51 typed";
        QTest::newRow("oligo add, length too long")
            << Module::Oligo << false << "LENGTHBP" << QString(300, '1') << "at most 100 characters; 300 typed";
        QTest::newRow("oligo edit, number") << Module::Oligo << true << "OLIGONO" << "7.5" << whole + "\"7.5\" typed";
        QTest::newRow("plasmid add, number") << Module::Plasmid << false << "PLASMIDNO" << "x" << whole + "\"x\" typed";
        QTest::newRow("plasmid edit, number passed as text")
            << Module::Plasmid << true << "PLASMIDNO" << "12a" << whole + "\"12a\" typed";
        QTest::newRow("plasmid edit, length under its own spelling")
            << Module::Plasmid << true << "LENGHTBP" << QString(256, 'l') << "at most 255 characters; 256 typed";
        QTest::newRow("antibody add, number") << Module::Antibody << false << "ABNUMBER" << "1e3" << whole + "\"1e3\" typed";
        QTest::newRow("antibody edit, number") << Module::Antibody << true << "ABNUMBER" << "9x" << whole + "\"9x\" typed";
        QTest::newRow("antibody add, name too long")
            << Module::Antibody << false << "ABNAME" << QString(256, 'a') << "at most 255 characters; 256 typed";
        QTest::newRow("inventory add, number passed as text")
            << Module::Inventory << false << "INVENTORYNO" << "12a" << whole + "\"12a\" typed";
        QTest::newRow("inventory edit, number") << Module::Inventory << true << "INVENTORYNO" << "12a" << whole + "\"12a\" typed";
        // Digits only but above 2147483647, so it fails on range alone.
        QTest::newRow("inventory edit, beyond 32 bits")
            << Module::Inventory << true << "INVENTORYNO" << "99999999999" << whole + "\"99999999999\" typed";
        QTest::newRow("inventory add, date too long")
            << Module::Inventory << false << "DOP" << QString(256, 'd') << "at most 255 characters; 256 typed";
        // Characters, not bytes or UTF-16 units: 101 emoji are 404 bytes.
        QTest::newRow("strain add, 101 emoji")
            << Module::Strain << false << "NAME" << QStringLiteral("\U0001F600").repeated(101) << "at most 100 characters; 101 typed";
    }
    void valueThatDoesNotFitNamesItsColumn()
    {
        QFETCH(Module, module);
        QFETCH(bool, edit);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        insertRow(module, 1, dialogValues(module, QStringLiteral("one"), QStringLiteral("1")));
        start();
        const QStringList table = tableSnapshot(module);
        const QStringList rowsShown = datasetSnapshot(dataset(module));
        Values values = dialogValues(module, QStringLiteral("new"), QStringLiteral("5"));
        // Only the named column gets the bad value; every other value is a valid dialog value.
        values[column] = value;
        try {
            if (edit)
                m_cmd->saveEdit(module, 1, values, storedRecord(*m_app, module, 1));
            else
                m_cmd->saveNew(module, values);
            QFAIL("the write was accepted");
        } catch (const FieldError &e) {
            QCOMPARE(e.column(), column);
            QCOMPARE(e.problem(), problem);
            // messageFor puts the given title and ": " before the problem.
            QCOMPARE(e.messageFor(QStringLiteral("Title")), QStringLiteral("Title: ") + problem);
        }
        QCOMPARE(tableSnapshot(module), table);
        QCOMPARE(datasetSnapshot(dataset(module)), rowsShown);
        QCOMPARE(logFile(), QByteArray());
    }

    void valuesAtTheirLimitsAreStored()
    {
        start();
        // Spaces around 2147483647 are accepted, and the value is stored as that int, the largest
        // a 32-bit signed column holds.
        Values values = dialogValues(Module::Strain, QStringLiteral("a"), QStringLiteral(" 2147483647 "));
        // 100 emoji and 50 'é' sit exactly at the limits of NAME and STRAINPOSITION, counted in
        // characters.
        values[QStringLiteral("NAME")] = QStringLiteral("\U0001F600").repeated(100);
        values[QStringLiteral("STRAINPOSITION")] = QString(50, QChar(0xE9));
        m_cmd->saveNew(Module::Strain, values);
        // The table was empty, so the new strain is ID 1.
        QCOMPARE(cell(Module::Strain, QStringLiteral("NAME"), 1), values.value(QStringLiteral("NAME")));
        QCOMPARE(cell(Module::Strain, QStringLiteral("STRAINPOSITION"), 1), values.value(QStringLiteral("STRAINPOSITION")));
        QCOMPARE(cell(Module::Strain, QStringLiteral("STRAINNO"), 1), QVariant(2147483647));
    }

    // On an older database: what Windows-1252 cannot hold is refused under
    // the column it was meant for, the characters named, nothing written.
    void unstorableTextNamesItsColumn_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("column");
        QTest::newRow("strain add, name") << Module::Strain << false << "NAME";
        QTest::newRow("oligo edit, sequence") << Module::Oligo << true << "SEQUENCE";
        QTest::newRow("plasmid add, length under its own spelling") << Module::Plasmid << false << "LENGHTBP";
        QTest::newRow("antibody edit, name") << Module::Antibody << true << "ABNAME";
        QTest::newRow("inventory add, purchase date") << Module::Inventory << false << "DOP";
    }
    void unstorableTextNamesItsColumn()
    {
        QFETCH(Module, module);
        QFETCH(bool, edit);
        QFETCH(QString, column);
        // A separate folder with an older database; the fixture's own database is not used.
        TestFolder folder;
        makeLegacyDatabase(folder.databasePath());
        AppContext app(folder.path());
        app.settings.CreateInifile();
        app.DataModuleCreate();
        app.DMod.LoadData();
        // The location and species the dialog values pick.
        SqlQuery entries(app.DMod.SQLConnection);
        entries.setSql(QStringLiteral("insert into locations (id, text) values (1, 'Freezer')"));
        entries.exec();
        entries.setSql(QStringLiteral("insert into species (id, name) values (2, 'Coli')"));
        entries.exec();
        // Built without a clock, unlike m_cmd.
        RecordCommands cmd(app);
        // "Müller €" fits Windows-1252; the first add shows the column takes it.
        Values values = dialogValues(module, QStringLiteral("Müller €"), QStringLiteral("1"));
        // On the empty table this first add gets ID 1, which the edit rows then target.
        cmd.saveNew(module, values);
        // Reads every cell, in ID order, through the app's own connection to show the refused
        // write changed nothing.
        auto snapshot = [&] {
            SqlQuery q(app.DMod.SQLConnection);
            q.setSql(QStringLiteral("select * from %1 order by id").arg(tableOf(module)));
            const RowSet rs = q.select();
            QStringList out;
            for (int r = 0; r < rs.rowCount(); ++r)
                for (int c = 0; c < rs.columnCount(); ++c)
                    out << rs.text(r, c);
            return out;
        };
        const QStringList before = snapshot();
        QVERIFY(before.contains(column.toLower() + QStringLiteral("-Müller €")));

        // Œ, the letters, the space and the hyphen fit Windows-1252, so only αβ日本 are named, in
        // the order they appear.
        values[column] = QStringLiteral("Œuf α-β 日本");
        try {
            if (edit)
                cmd.saveEdit(module, 1, values, storedRecord(app, module, 1));
            else
                cmd.saveNew(module, values);
            QFAIL("a text the column cannot hold was written");
        } catch (const FieldError &e) {
            QCOMPARE(e.column(), column);
            QCOMPARE(e.problem(), QStringLiteral("this database cannot store these characters: αβ日本"));
        }
        QCOMPARE(snapshot(), before);
    }

    // Once the database has committed a write, what fails after it is a
    // warning: the command returns, so nobody saves the record again.
    void committedWriteWithAFailingLaterStepWarns_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("failing");
        QTest::addColumn<int>("rowsAfter");   // of the three there before
        for (Module module : ModuleCatalog::allModules) {
            const char *t = kModules[int(module)].table;
            // Add leaves 4 rows, edit 3, delete 2, one copy 4 and two copies 5; duplicates have no
            // log case, as they write no log line.
            QTest::addRow("%s add, log", t) << module << int(Command::Add) << int(Failing::Log) << 4;
            QTest::addRow("%s edit, log", t) << module << int(Command::Edit) << int(Failing::Log) << 3;
            QTest::addRow("%s delete, log", t) << module << int(Command::Delete) << int(Failing::Log) << 2;
            QTest::addRow("%s add, reload", t) << module << int(Command::Add) << int(Failing::Reload) << 4;
            QTest::addRow("%s edit, reload", t) << module << int(Command::Edit) << int(Failing::Reload) << 3;
            QTest::addRow("%s delete, reload", t) << module << int(Command::Delete) << int(Failing::Reload) << 2;
            QTest::addRow("%s duplicate one, reload", t)
                << module << int(Command::DuplicateOne) << int(Failing::Reload) << 4;
            QTest::addRow("%s duplicate several, reload", t)
                << module << int(Command::DuplicateSeveral) << int(Failing::Reload) << 5;
        }
    }
    void committedWriteWithAFailingLaterStepWarns()
    {
        QFETCH(Module, module);
        QFETCH(int, command);
        QFETCH(int, failing);
        QFETCH(int, rowsAfter);
        const ModuleCase &m = moduleCase(module);
        for (int id = 1; id <= 3; ++id)
            insertRow(module, id, dialogValues(module, QStringLiteral("old%1").arg(id), QString::number(id)));
        start();
        // The text the warning must carry after its fixed opening.
        QString reason;
        if (Failing(failing) == Failing::Log) {
            // An unwritable log refuses the write up front; one that fails after the write leaves it saved.
            blockLogAfterTheWrite(m_app->DMod, m_db.folder().file(QStringLiteral("cluster.dll")), this);
            reason = QStringLiteral("Unable to write to ") + m_db.folder().file(QStringLiteral("cluster.dll"));
        } else {
            refuseReloads(module);
            // Opening the refused statement here captures the database's own message as the
            // expected reason.
            try {
                m_app->DMod.query(m.chain).open();
                m_app->DMod.dataset(m.chain).refresh();
            } catch (const DbError &e) {
                reason = e.message();
            }
            // Makes sure the statement really fails, so the reload cases test an actual failure.
            QVERIFY(!reason.isEmpty());
        }
        const Values values = dialogValues(module, QStringLiteral("new"), QStringLiteral("8"));

        RecordCommands::Outcome outcome;
        try {
            switch (Command(command)) {
            case Command::Add: outcome = m_cmd->saveNew(module, values); break;
            // Edit and delete target ID 2, the middle row.
            case Command::Edit: outcome = m_cmd->saveEdit(module, 2, values, storedRecord(*m_app, module, 2)); break;
            case Command::Delete: outcome = m_cmd->remove(module, 2); break;
            case Command::DuplicateOne: outcome = m_cmd->duplicate(module, {2}); break;
            case Command::DuplicateSeveral: outcome = m_cmd->duplicate(module, {3, 1}); break;
            }
        } catch (const CryoError &e) {
            // Any CryoError here means the command reported a committed write as a failure.
            QFAIL(qPrintable(QStringLiteral("a committed write was reported as failed: ") + e.message()));
        }
        QVERIFY(outcome.committed);
        // Said once, even when each copy's reload failed. The database names
        // where in the statement it stopped, which differs between the list's
        // statement and the one that fetches a row.
        const auto withoutPlace = [](const QString &text) { return text.section(QStringLiteral("\nAt line"), 0, 0); };
        // section keeps the text before the first "\nAt line", or all of it when there is none, so
        // only the position is dropped from both sides.
        QCOMPARE(withoutPlace(outcome.warning),
                 withoutPlace(m_app->L(QStringLiteral("Saved_but")) + QLatin1Char('\n') + reason));
        QVERIFY(outcome.warning.startsWith(QStringLiteral("Saved, but then this failed:\n")));

        // The write itself stands in every case: the row count reflects the committed add, edit,
        // delete or copies.
        QCOMPARE(rows(module), rowsAfter);
        if (Command(command) == Command::Edit)
            QCOMPARE(cell(module, QLatin1String(m.nameColumn), 2), values.value(QLatin1String(m.nameColumn)));
        // Where only the log failed, the grid's list is up to date.
        if (Failing(failing) == Failing::Log) {
            QCOMPARE(dataset(module).rowCount(), rowsAfter);
            if (Command(command) == Command::Add) {
                // The new record has ID 4 and is the current row.
                QVERIFY(dataset(module).findRow(QStringLiteral("ID"), 4) >= 0);
                QCOMPARE(dataset(module).currentRow(), dataset(module).findRow(QStringLiteral("ID"), 4));
            }
        }
    }

    // Copies made before a refused one stay and are reported as saved; the
    // first refused throws, as nothing is written then.
    void duplicateRefusedPartWayWarns()
    {
        for (int id = 1; id <= 3; ++id)
            insertRow(Module::Oligo, id, dialogValues(Module::Oligo, QStringLiteral("old%1").arg(id), QString::number(id)));
        // The trigger refuses any insert once the table holds four rows, so with three rows only
        // the first copy fits.
        m_db.exec(QStringLiteral("create exception no_copy 'No more copies'"));
        m_db.exec(QStringLiteral("create trigger one_copy for oligo before insert as begin "
                                 "if ((select count(*) from oligo) >= 4) then exception no_copy; end"));
        start();
        // The copy of ID 3 goes in as ID 4; the copy of ID 1 is refused.
        const RecordCommands::Outcome outcome = m_cmd->duplicate(Module::Oligo, {3, 1, 2});
        QVERIFY(outcome.committed);
        QVERIFY(outcome.warning.startsWith(QStringLiteral("Saved, but then this failed:\n")));
        // The warning carries the trigger's message.
        QVERIFY2(outcome.warning.contains(QStringLiteral("No more copies")), qPrintable(outcome.warning));
        QCOMPARE(rows(Module::Oligo), 4);
        QCOMPARE(cell(Module::Oligo, QStringLiteral("NAME"), 4), QVariant(QStringLiteral("name-old3")));
        QCOMPARE(dataset(Module::Oligo).rowCount(), 4);
        // With four rows the very first copy is refused, so nothing is committed and DbError is
        // thrown.
        QVERIFY_THROWS_EXCEPTION(DbError, m_cmd->duplicate(Module::Oligo, {1}));
        QCOMPARE(rows(Module::Oligo), 4);
    }

    void numbersPassedAsTextAreStoredWhenNumeric()
    {
        insertRow(Module::Plasmid, 1, dialogValues(Module::Plasmid, QStringLiteral("one"), QStringLiteral("1")));
        start();
        Values plasmid = dialogValues(Module::Plasmid, QStringLiteral("new"), QStringLiteral("12"));
        // The plasmid number "12" arrives as text and is stored as the integer 12.
        m_cmd->saveEdit(Module::Plasmid, 1, plasmid, storedRecord(*m_app, Module::Plasmid, 1));
        QCOMPARE(cell(Module::Plasmid, QStringLiteral("PLASMIDNO"), 1), QVariant(12));
        // The inventory table is empty, so the new record is ID 1.
        m_cmd->saveNew(Module::Inventory, dialogValues(Module::Inventory, QStringLiteral("new"), QStringLiteral("13")));
        QCOMPARE(cell(Module::Inventory, QStringLiteral("INVENTORYNO"), 1), QVariant(13));
    }

    // A search or re-sort replaced the module's statement: saves keep it.
    void activeSearchStaysAfterSaves_data() { modules(); }
    void activeSearchStaysAfterSaves()
    {
        QFETCH(Module, module);
        const ModuleCase &m = moduleCase(module);
        // Row 1's name starts with its column name, not with "keep", so the search below shows no
        // rows.
        insertRow(module, 1, dialogValues(module, QStringLiteral("other"), QStringLiteral("1")));
        start();
        ServerQuery &q = m_app->DMod.query(m.chain);
        const QString search = QStringLiteral("select * from %1 where %2 like 'keep%' order by id")
                                   .arg(tableOf(module), m.nameColumn);
        q.setSql(search);
        m_app->DMod.reload(m.chain);
        QCOMPARE(dataset(module).rowCount(), 0);

        // The new record gets ID 2 and matches the search, so the grid shows one row.
        Values values = dialogValues(module, QStringLiteral("a"), QStringLiteral("2"));
        values[QLatin1String(m.nameColumn)] = QStringLiteral("keep one");
        m_cmd->saveNew(module, values);
        QCOMPARE(q.sql(), search);
        QCOMPARE(dataset(module).rowCount(), 1);
        // Editing ID 1 to the same values, name "keep one" included, brings it into the search.
        m_cmd->saveEdit(module, 1, values, storedRecord(*m_app, module, 1));
        QCOMPARE(dataset(module).rowCount(), 2);
        // ID 2 is the record added above; its copy is a third match.
        m_cmd->duplicate(module, {2});
        QCOMPARE(dataset(module).rowCount(), 3);
        QCOMPARE(q.sql(), search);
    }

    void logFallbacksWithoutModuleNames_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("deleted");
        QTest::newRow("strains") << Module::Strain << "Strains" << "Strains" << "Strains";
        QTest::newRow("oligos") << Module::Oligo << "Oligos" << "Oligos" << "Oligos";
        QTest::newRow("plasmids") << Module::Plasmid << "Plasmid" << "Plasmids" << "Plasmids";
        QTest::newRow("antibodies") << Module::Antibody << "Antibodies" << "Antibodies" << "Antibody";
        QTest::newRow("inventories") << Module::Inventory << "Inventories" << "Inventory" << "Inventory";
    }
    void logFallbacksWithoutModuleNames()
    {
        QFETCH(Module, module);
        QFETCH(QString, added);
        QFETCH(QString, edited);
        QFETCH(QString, deleted);
        start();
        // Without the ModuleCaption section the log uses fallback names, which for plasmids,
        // antibodies and inventories differ between commands.
        m_app->settings.EraseSection(QStringLiteral("ModuleCaption"));
        Values values = dialogValues(module, QStringLiteral("a"), QStringLiteral("1"));
        const QString name = values.value(QLatin1String(moduleCase(module).nameColumn)).toString();
        m_cmd->saveNew(module, values);
        m_cmd->saveEdit(module, 1, values, storedRecord(*m_app, module, 1));
        m_cmd->remove(module, 1);
        // On the empty table the add, edit and delete all act on ID 1, giving exactly three lines
        // in command order.
        QCOMPARE(m_db.folder().logLines(),
                 QStringList({QStringLiteral("anna  Added new data:  %1 in %2").arg(name, added),
                              QStringLiteral("anna  Edit data:  %1 in %2").arg(name, edited),
                              QStringLiteral("anna  Deleted data:  %1 from %2").arg(name, deleted)}));
    }
};

// No widget is used here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestRecordCommands)
#include "tst_recordcommands.moc"
