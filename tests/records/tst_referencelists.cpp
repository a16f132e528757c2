/*
 * Tests the add, edit, duplicate and delete commands of the species, storage-location and
 * antibiotic lists against the fixture database. Each list's table, dataset chain, name column,
 * dialog columns and command member pointers sit in one kLists entry, so each test body runs once
 * per list through an integer data row that indexes kLists. Tests seed rows with insertRow before
 * start() builds the AppContext and RecordCommands, so the app's first load already sees those
 * rows. Results are checked in table cells, in the list datasets' row counts and current rows, in
 * the log, and in the FieldError thrown for rejected input.
 */
#include "DbFixture.h"
#include "LogBlocker.h"
#include "LegacyDatabase.h"
#include "StoredRecord.h"

#include "context/AppContext.h"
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

// The three lists behind one set of tests.
struct ListCase
{
    const char *table;
    // Selects the dataset in DMod that shows this list, which is used to check row counts and the
    // current row after a command.
    Chain chain;
    // Column holding the record's shown name; the too-long tests overflow it and the edit test
    // checks the untouched row through it.
    const char *nameColumn;
    QStringList columns;   // the dialog's columns
    // Member function pointers called as (m_cmd.get()->*l.add)(values). Edit takes the record id,
    // the new dialog values and the record as the dialog read it before editing.
    RecordCommands::Outcome (RecordCommands::*add)(const Values &);
    RecordCommands::Outcome (RecordCommands::*edit)(int, const Values &, const Values &);
    RecordCommands::Outcome (RecordCommands::*remove)(int);
};

// Order matters: data rows and the duplicate test refer to these entries by index, 0 species, 1
// locations, 2 antibiotics.
const ListCase kLists[] = {
    {"SPECIES", Chain::Species, "NAME", {"NAME", "COMMENT1", "COMMENT2", "REFERENCE"},
     &RecordCommands::saveNewSpecies, &RecordCommands::saveEditSpecies, &RecordCommands::removeSpecies},
    {"LOCATIONS", Chain::Storage, "TEXT", {"TEXT", "COMMENT1", "COMMENT2"}, &RecordCommands::saveNewLocation,
     &RecordCommands::saveEditLocation, &RecordCommands::removeLocation},
    {"SELECTION", Chain::Antibiotic, "TEXT", {"TEXT", "ABR", "CONC", "COMMENT1", "COMMENT2"},
     &RecordCommands::saveNewAntibiotic, &RecordCommands::saveEditAntibiotic, &RecordCommands::removeAntibiotic},
};

// Gives each dialog column the lower-cased column name, a dash and the tag, e.g. column TEXT with
// tag "new" becomes "text-new". This lets tests predict stored and joined names such as
// "name-new".
Values dialogValues(const ListCase &list, const QString &tag)
{
    Values v;
    for (const QString &c : list.columns)
        v[c] = c.toLower() + QLatin1Char('-') + tag;
    return v;
}

// The list's record as an edit dialog opened now reads it.
Values storedListRecord(FbConnection &connection, const ListCase &list, int id)
{
    for (const FormDesc &form : FormCatalog::forms())
        if (qstrcmp(form.table, list.table) == 0)
            return storedRecord(connection, form, id);
    return {};
}

} // namespace

// Species, locations and antibiotics: add, edit, duplicate and delete.
class TestReferenceLists : public QObject
{
    Q_OBJECT

private:
    // Each test gets a freshly opened database from init; the app and commands exist only after
    // start().
    DbFixture m_db;
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<RecordCommands> m_cmd;

    // Opens the app on the fixture database under the test account, then builds the commands on
    // that app. It must run after the seeding so the datasets load the seeded rows.
    void start()
    {
        m_app = m_db.openApp(QStringLiteral("anna"));
        m_cmd = std::make_unique<RecordCommands>(*m_app);
    }
    // Builds one insert for ID, COLOR and every dialog column. The placeholder list is the column
    // list joined with ", :" after the template's leading colon, e.g. columns ID, COLOR, TEXT give
    // "(ID, COLOR, TEXT) values (:ID, :COLOR, :TEXT)", with each value bound by the same key.
    void insertRow(const ListCase &list, int id, const QString &tag, int color)
    {
        QStringList columns{QStringLiteral("ID"), QStringLiteral("COLOR")};
        QVariantMap params{{"ID", id}, {"COLOR", color}};
        const Values values = dialogValues(list, tag);
        for (auto it = values.begin(); it != values.end(); ++it) {
            columns << it.key();
            params[it.key()] = it.value();
        }
        m_db.exec(QStringLiteral("insert into %1 (%2) values (:%3)")
                      .arg(QLatin1String(list.table), columns.join(QLatin1String(", ")),
                           columns.join(QLatin1String(", :"))),
                  params);
    }
    // The column name is put into the SQL text and only the id is bound, so column must be a real
    // column of the list's table.
    QVariant cell(const ListCase &list, const QString &column, int id)
    {
        return m_db.scalar(QStringLiteral("select %1 from %2 where id = :id").arg(column, QLatin1String(list.table)),
                           {{"id", id}});
    }
    QStringList tableSnapshot(const ListCase &list) { return m_db.tableSnapshot(QLatin1String(list.table)); }
    // Gives -1 when the dataset has no current row; otherwise gives the ID of that row.
    int currentId(Chain chain)
    {
        const Dataset &d = m_app->DMod.dataset(chain);
        return d.currentRow() < 0 ? -1 : int(d.intValue(d.currentRow(), QStringLiteral("ID")));
    }
    // An unreadable or missing file yields an empty array, so comparing with QByteArray() passes
    // both when nothing was logged and when the file does not exist.
    QByteArray logFile()
    {
        QFile f(m_db.folder().file(QStringLiteral("cluster.dll")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Shared data function for tests that need only the kLists index.
    void lists()
    {
        QTest::addColumn<int>("list");
        QTest::newRow("species") << 0;
        QTest::newRow("locations") << 1;
        QTest::newRow("antibiotics") << 2;
    }

private slots:
    void init() { m_db.open(); }
    // Destroys the commands before the app they were built on, then closes the database.
    void cleanup()
    {
        m_cmd.reset();
        m_app.reset();
        m_db.close();
    }

    // Only the locations add expects a log line; species and antibiotic adds must leave the log
    // empty.
    void addStoresTheDialogWithColorZero_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("species") << 0 << QStringList();
        QTest::newRow("locations") << 1 << QStringList{"anna  Added new data:  text-new in Locations"};
        QTest::newRow("antibiotics") << 2 << QStringList();
    }
    void addStoresTheDialogWithColorZero()
    {
        QFETCH(int, list);
        QFETCH(QStringList, log);
        const ListCase &l = kLists[list];
        // A seeded row with ID 4 and color 1 makes the new record take ID 5 and shows that its
        // color 0 is not copied from existing rows.
        insertRow(l, 4, QStringLiteral("zz-old"), 1);
        start();
        const Values values = dialogValues(l, QStringLiteral("new"));
        (m_cmd.get()->*l.add)(values);

        for (const QString &c : l.columns)
            QCOMPARE(cell(l, c, 5), values.value(c));   // highest ID + 1
        QCOMPARE(cell(l, QStringLiteral("COLOR"), 5), QVariant(0));
        const Dataset &d = m_app->DMod.dataset(l.chain);
        // The dataset holds the seeded row and the new one, and the new record is current at row
        // index 1.
        QCOMPARE(d.rowCount(), 2);
        QCOMPARE(d.currentRow(), 1);
        QCOMPARE(m_db.folder().logLines(), log);
    }

    void editKeepsTheKey_data() { lists(); }
    void editKeepsTheKey()
    {
        QFETCH(int, list);
        const ListCase &l = kLists[list];
        // Row 2 is a bystander whose name must survive the edit; row 3 is edited and carries color
        // 1 to show the edit leaves color alone.
        insertRow(l, 2, QStringLiteral("other"), 0);
        insertRow(l, 3, QStringLiteral("old"), 1);
        // A strain stored at this location, of this species.
        m_db.exec(QStringLiteral("insert into strains (id, speciesid, location) values (1, 3, 3)"));
        start();
        const Values values = dialogValues(l, QStringLiteral("new"));
        (m_cmd.get()->*l.edit)(3, values, storedListRecord(m_app->DMod.SQLConnection, l, 3));

        for (const QString &c : l.columns)
            QCOMPARE(cell(l, c, 3), values.value(c));
        QCOMPARE(cell(l, QStringLiteral("COLOR"), 3), QVariant(1));
        // e.g. "text-other" for locations and "name-other" for species.
        const QString otherName = QString::fromLatin1(l.nameColumn).toLower() + QStringLiteral("-other");
        QCOMPARE(cell(l, QLatin1String(l.nameColumn), 2), QVariant(otherName));
        QCOMPARE(currentId(l.chain), 3);
        const Dataset &strains = m_app->DMod.dataset(Chain::Strain);
        // The strain points at ID 3 in both key columns, so the strain list's joined name changes
        // for whichever list was edited; antibiotics have no such check.
        if (l.chain == Chain::Storage)
            QCOMPARE(strains.text(0, QStringLiteral("locationname")), QStringLiteral("text-new"));
        if (l.chain == Chain::Species)
            QCOMPARE(strains.text(0, QStringLiteral("speciesname")), QStringLiteral("name-new"));
        QCOMPARE(logFile(), QByteArray());
    }

    // Duplicating row 2 must write ID 4 (highest + 1) with every dialog column and the color 1 of
    // the source, make the copy current, and leave four rows in the species dataset.
    void duplicateSpeciesCopiesWithTheHighlight()
    {
        const ListCase &l = kLists[0];
        insertRow(l, 1, QStringLiteral("one"), 0);
        insertRow(l, 2, QStringLiteral("two"), 1);
        insertRow(l, 3, QStringLiteral("three"), 0);
        start();
        m_cmd->duplicateSpecies(2);
        for (const QString &c : l.columns)
            QCOMPARE(cell(l, c, 4), cell(l, c, 2));
        QCOMPARE(cell(l, QStringLiteral("COLOR"), 4), QVariant(1));
        QCOMPARE(currentId(Chain::Species), 4);
        QCOMPARE(m_app->DMod.dataset(Chain::Species).rowCount(), 4);
        QCOMPARE(logFile(), QByteArray());
    }

    void deleteRemovesOnlyTheRow_data() { lists(); }
    // The strain references ID 2 as both species and location, so whichever list loses row 2
    // leaves a strain pointing at a missing row.
    void deleteRemovesOnlyTheRow()
    {
        QFETCH(int, list);
        const ListCase &l = kLists[list];
        insertRow(l, 1, QStringLiteral("one"), 0);
        insertRow(l, 2, QStringLiteral("two"), 0);
        m_db.exec(QStringLiteral("insert into strains (id, speciesid, location) values (1, 2, 2)"));
        start();
        (m_cmd.get()->*l.remove)(2);
        QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(l.table))), QVariant(1));
        QCOMPARE(m_app->DMod.dataset(l.chain).rowCount(), 1);
        // The strain keeps its keys; its names show empty.
        QCOMPARE(m_db.scalar(QStringLiteral("select speciesid + location from strains")), QVariant(4));
        const Dataset &strains = m_app->DMod.dataset(Chain::Strain);
        if (l.chain == Chain::Storage)
            QCOMPARE(strains.text(0, QStringLiteral("locationname")), QString());
        if (l.chain == Chain::Species)
            QCOMPARE(strains.text(0, QStringLiteral("speciesname")), QString());
        QCOMPARE(logFile(), QByteArray());
    }

    // A name longer than its column is refused before the database sees it,
    // naming the column and its limit.
    void tooLongNameChangesNothing_data()
    {
        // Two rows per list, named from the table, e.g. "SPECIES add" and "SPECIES edit".
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("edit");
        for (int list = 0; list < 3; ++list) {
            QTest::addRow("%s add", kLists[list].table) << list << false;
            QTest::addRow("%s edit", kLists[list].table) << list << true;
        }
    }
    void tooLongNameChangesNothing()
    {
        QFETCH(int, list);
        QFETCH(bool, edit);
        const ListCase &l = kLists[list];
        insertRow(l, 1, QStringLiteral("one"), 0);
        start();
        // Table contents and the shown name are captured before the attempt so the checks after it
        // can show nothing changed in the database or in memory.
        const QStringList table = tableSnapshot(l);
        const Dataset &d = m_app->DMod.dataset(l.chain);
        const QString shown = d.text(0, QLatin1String(l.nameColumn));
        Values values = dialogValues(l, QStringLiteral("new"));
        // 256 characters is one over the 255 limit; the expected problem text reports both the
        // limit and the typed length.
        values[QLatin1String(l.nameColumn)] = QString(256, QLatin1Char('x'));
        try {
            if (edit)
                (m_cmd.get()->*l.edit)(1, values, storedListRecord(m_app->DMod.SQLConnection, l, 1));
            else
                (m_cmd.get()->*l.add)(values);
            QFAIL("the write was accepted");
        } catch (const FieldError &e) {
            QCOMPARE(e.column(), QLatin1String(l.nameColumn));
            QCOMPARE(e.problem(), QStringLiteral("at most 255 characters; 256 typed"));
        }
        QCOMPARE(tableSnapshot(l), table);
        QCOMPARE(d.rowCount(), 1);
        QCOMPARE(d.text(0, QLatin1String(l.nameColumn)), shown);
        QCOMPARE(logFile(), QByteArray());
    }

    // On an older database, characters Windows-1252 cannot hold are refused
    // under the column they were meant for; nothing is written.
    void unstorableTextNamesItsColumn_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("column");
        QTest::newRow("species add, name") << 0 << false << "NAME";
        QTest::newRow("species edit, reference") << 0 << true << "REFERENCE";
        QTest::newRow("location add, comment 2") << 1 << false << "COMMENT2";
        QTest::newRow("antibiotic edit, abbreviation") << 2 << true << "ABR";
    }
    void unstorableTextNamesItsColumn()
    {
        QFETCH(int, list);
        QFETCH(bool, edit);
        QFETCH(QString, column);
        const ListCase &l = kLists[list];
        // Uses its own folder with a legacy database instead of m_db, and sets the app up by hand
        // in the order shown before building the commands.
        TestFolder folder;
        makeLegacyDatabase(folder.databasePath());
        AppContext app(folder.path());
        app.settings.CreateInifile();
        app.DataModuleCreate();
        app.DMod.LoadData();
        RecordCommands cmd(app);
        // The tag "Müller €" holds only characters Windows-1252 can store, so this first add must
        // succeed and write exactly one matching row.
        Values values = dialogValues(l, QStringLiteral("Müller €"));
        (cmd.*l.add)(values);
        // Counts rows whose tested column equals the bound value; the column name is put into the
        // SQL text.
        const QString stored = QStringLiteral("select count(*) from %1 where %2 = :v").arg(QLatin1String(l.table), column);
        auto count = [&](const QString &value) {
            SqlQuery q(app.DMod.SQLConnection);
            q.setSql(stored);
            q.bindValue(QStringLiteral("v"), value);
            return q.scalar().toInt();
        };
        QCOMPARE(count(column.toLower() + QStringLiteral("-Müller €")), 1);

        // Œ exists in Windows-1252 but α and β do not, which is why the expected problem lists
        // only "αβ".
        values[column] = QStringLiteral("Œuf α-β");
        try {
            if (edit)
                (cmd.*l.edit)(1, values, storedListRecord(app.DMod.SQLConnection, l, 1));
            else
                (cmd.*l.add)(values);
            QFAIL("a text the column cannot hold was written");
        } catch (const FieldError &e) {
            QCOMPARE(e.column(), column);
            QCOMPARE(e.problem(), QStringLiteral("this database cannot store these characters: αβ"));
        }
        SqlQuery rows(app.DMod.SQLConnection);
        rows.setSql(QStringLiteral("select count(*) from ") + QLatin1String(l.table));
        // The table still holds one row and it keeps the value the first add stored, so the
        // refused write changed nothing.
        QCOMPARE(rows.scalar().toInt(), 1);
        QCOMPARE(count(column.toLower() + QStringLiteral("-Müller €")), 1);
    }

    // Once committed, a failing reload or log line is a warning, not a throw.
    void committedWriteWithAFailingLaterStepWarns_data()
    {
        // From two seeded rows: add leaves 3, edit 2, delete 1 and the species duplicate 3.
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("rowsAfter");
        for (int list = 0; list < 3; ++list) {
            QTest::addRow("%s add", kLists[list].table) << list << "add" << 3;
            QTest::addRow("%s edit", kLists[list].table) << list << "edit" << 2;
            QTest::addRow("%s delete", kLists[list].table) << list << "delete" << 1;
        }
        QTest::newRow("species duplicate") << 0 << "duplicate" << 3;
        // Only the locations add writes a log line, so only that list can fail at the log step.
        QTest::newRow("location add, log") << 1 << "add, log" << 3;
    }
    void committedWriteWithAFailingLaterStepWarns()
    {
        QFETCH(int, list);
        QFETCH(QString, command);
        QFETCH(int, rowsAfter);
        const ListCase &l = kLists[list];
        insertRow(l, 1, QStringLiteral("one"), 0);
        insertRow(l, 2, QStringLiteral("two"), 0);
        start();
        QString reason;
        if (command.endsWith(QLatin1String(", log"))) {
            // Makes the log write fail after the record is saved; the warning is then expected to
            // end with the "Unable to write to" message for that file.
            blockLogAfterTheWrite(m_app->DMod, m_db.folder().file(QStringLiteral("cluster.dll")), this);
            reason = QStringLiteral("Unable to write to ") + m_db.folder().file(QStringLiteral("cluster.dll"));
        } else {
            // The other variants swap the list's query for one that divides by id - id, which is
            // zero on every row, so reloading the list fails after the write has committed.
            m_app->DMod.query(l.chain).setSql(
                QStringLiteral("select * from %1 where 1 / (id - id) = 0").arg(QLatin1String(l.table)));
        }
        const Values values = dialogValues(l, QStringLiteral("new"));
        // Stays default if a command throws; the catch then fails the test before any check uses
        // it.
        RecordCommands::Outcome outcome;
        try {
            if (command.startsWith(QLatin1String("add")))
                outcome = (m_cmd.get()->*l.add)(values);
            else if (command == QLatin1String("edit"))
                outcome = (m_cmd.get()->*l.edit)(2, values, storedListRecord(m_app->DMod.SQLConnection, l, 2));
            else if (command == QLatin1String("delete"))
                outcome = (m_cmd.get()->*l.remove)(2);
            else
                outcome = m_cmd->duplicateSpecies(2);
        } catch (const CryoError &e) {
            QFAIL(qPrintable(QStringLiteral("a committed write was reported as failed: ") + e.message()));
        }
        QVERIFY(outcome.committed);
        QVERIFY2(outcome.warning.startsWith(QStringLiteral("Saved, but then this failed:\n")),
                 qPrintable(outcome.warning));
        if (!reason.isEmpty())
            QVERIFY(outcome.warning.endsWith(QLatin1Char('\n') + reason));
        // The row count shows the write itself reached the table even though a later step failed.
        QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(l.table)).toInt(), rowsAfter);
    }
};

// Runs the test object under a core application with no GUI.
QTEST_GUILESS_MAIN(TestReferenceLists)
#include "tst_referencelists.moc"
