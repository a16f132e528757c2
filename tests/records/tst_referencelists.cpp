#include "DbFixture.h"

#include "context/AppContext.h"
#include "data/DbError.h"
#include "data/SqlQuery.h"
#include "records/RecordCommands.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {

using Values = RecordCommands::FieldValues;

// The three lists behind one set of tests.
struct ListCase
{
    const char *table;
    Chain chain;
    const char *nameColumn;
    QStringList columns;   // the dialog's columns
    void (RecordCommands::*add)(const Values &);
    void (RecordCommands::*edit)(int, const Values &);
    void (RecordCommands::*remove)(int);
};

const ListCase kLists[] = {
    {"SPECIES", Chain::Species, "NAME", {"NAME", "COMMENT1", "COMMENT2", "REFERENCE"},
     &RecordCommands::saveNewSpecies, &RecordCommands::saveEditSpecies, &RecordCommands::removeSpecies},
    {"LOCATIONS", Chain::Storage, "TEXT", {"TEXT", "COMMENT1", "COMMENT2"}, &RecordCommands::saveNewLocation,
     &RecordCommands::saveEditLocation, &RecordCommands::removeLocation},
    {"SELECTION", Chain::Antibiotic, "TEXT", {"TEXT", "ABR", "CONC", "COMMENT1", "COMMENT2"},
     &RecordCommands::saveNewAntibiotic, &RecordCommands::saveEditAntibiotic, &RecordCommands::removeAntibiotic},
};

Values dialogValues(const ListCase &list, const QString &tag)
{
    Values v;
    for (const QString &c : list.columns)
        v[c] = c.toLower() + QLatin1Char('-') + tag;
    return v;
}

} // namespace

// Species, locations and antibiotics: add, edit, duplicate and delete.
class TestReferenceLists : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<RecordCommands> m_cmd;

    void start()
    {
        m_app = m_db.openApp(QStringLiteral("anna"));
        m_cmd = std::make_unique<RecordCommands>(*m_app);
    }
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
    QVariant cell(const ListCase &list, const QString &column, int id)
    {
        return m_db.scalar(QStringLiteral("select %1 from %2 where id = :id").arg(column, QLatin1String(list.table)),
                           {{"id", id}});
    }
    QStringList tableSnapshot(const ListCase &list) { return m_db.tableSnapshot(QLatin1String(list.table)); }
    int currentId(Chain chain)
    {
        const Dataset &d = m_app->DMod.dataset(chain);
        return d.currentRow() < 0 ? -1 : int(d.intValue(d.currentRow(), QStringLiteral("ID")));
    }
    QByteArray logFile()
    {
        QFile f(m_db.folder().file(QStringLiteral("cluster.dll")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void lists()
    {
        QTest::addColumn<int>("list");
        QTest::newRow("species") << 0;
        QTest::newRow("locations") << 1;
        QTest::newRow("antibiotics") << 2;
    }

private slots:
    void init() { m_db.open(); }
    void cleanup()
    {
        m_cmd.reset();
        m_app.reset();
        m_db.close();
    }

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
        insertRow(l, 4, QStringLiteral("zz-old"), 1);
        start();
        const Values values = dialogValues(l, QStringLiteral("new"));
        (m_cmd.get()->*l.add)(values);

        for (const QString &c : l.columns)
            QCOMPARE(cell(l, c, 5), values.value(c));   // highest ID + 1
        QCOMPARE(cell(l, QStringLiteral("COLOR"), 5), QVariant(0));
        const Dataset &d = m_app->DMod.dataset(l.chain);
        QCOMPARE(d.rowCount(), 2);
        QCOMPARE(d.currentRow(), 1);
        QCOMPARE(m_db.folder().logLines(), log);
    }

    void editKeepsTheKey_data() { lists(); }
    void editKeepsTheKey()
    {
        QFETCH(int, list);
        const ListCase &l = kLists[list];
        insertRow(l, 2, QStringLiteral("other"), 0);
        insertRow(l, 3, QStringLiteral("old"), 1);
        // A strain stored at this location, of this species.
        m_db.exec(QStringLiteral("insert into strains (id, speciesid, location) values (1, 3, 3)"));
        start();
        const Values values = dialogValues(l, QStringLiteral("new"));
        (m_cmd.get()->*l.edit)(3, values);

        for (const QString &c : l.columns)
            QCOMPARE(cell(l, c, 3), values.value(c));
        QCOMPARE(cell(l, QStringLiteral("COLOR"), 3), QVariant(1));
        const QString otherName = QString::fromLatin1(l.nameColumn).toLower() + QStringLiteral("-other");
        QCOMPARE(cell(l, QLatin1String(l.nameColumn), 2), QVariant(otherName));
        QCOMPARE(currentId(l.chain), 3);
        const Dataset &strains = m_app->DMod.dataset(Chain::Strain);
        if (l.chain == Chain::Storage)
            QCOMPARE(strains.text(0, QStringLiteral("locationname")), QStringLiteral("text-new"));
        if (l.chain == Chain::Species)
            QCOMPARE(strains.text(0, QStringLiteral("speciesname")), QStringLiteral("name-new"));
        QCOMPARE(logFile(), QByteArray());
    }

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

    void refusedWriteChangesNothing_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("edit");
        for (int list = 0; list < 3; ++list) {
            QTest::addRow("%s add", kLists[list].table) << list << false;
            QTest::addRow("%s edit", kLists[list].table) << list << true;
        }
    }
    void refusedWriteChangesNothing()
    {
        QFETCH(int, list);
        QFETCH(bool, edit);
        const ListCase &l = kLists[list];
        insertRow(l, 1, QStringLiteral("one"), 0);
        start();
        const QStringList table = tableSnapshot(l);
        const Dataset &d = m_app->DMod.dataset(l.chain);
        const QString shown = d.text(0, QLatin1String(l.nameColumn));
        Values values = dialogValues(l, QStringLiteral("new"));
        values[QLatin1String(l.nameColumn)] = QString(256, QLatin1Char('x'));
        if (edit)
            QVERIFY_THROWS_EXCEPTION(DbError, (m_cmd.get()->*l.edit)(1, values));
        else
            QVERIFY_THROWS_EXCEPTION(DbError, (m_cmd.get()->*l.add)(values));
        QCOMPARE(tableSnapshot(l), table);
        QCOMPARE(d.rowCount(), 1);
        QCOMPARE(d.text(0, QLatin1String(l.nameColumn)), shown);
        QCOMPARE(logFile(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestReferenceLists)
#include "tst_referencelists.moc"
