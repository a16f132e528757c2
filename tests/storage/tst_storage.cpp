/*
 * Tests a storage service against a real database built from the schema: a tree of freezers, racks
 * and boxes kept as ordinary locations, and tubes of strains and plasmids placed in box cells.
 * Before each test, init opens a fresh database and app, builds a new StorageService on that app,
 * and creates one freezer holding a rack with a 9x9 lettered box and a 2x2 numbered box. Tests
 * call the service, then check the placement table snapshot, the last log line and the errors
 * thrown. Some tests write rows directly with SQL to stand for other installations or to fill
 * boxes quickly. Cell-name parsing, place-text splitting, search by place, record deletion through
 * RecordCommands and table creation on open are covered too.
 */
#include "DbFixture.h"

#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "browse/SearchEngine.h"
#include "records/RecordCommands.h"
#include "storage/StorageService.h"

#include <QtTest>

// The storage tree and the tube places on a real database made from the schema.
class TestStorage : public QObject
{
    Q_OBJECT

    DbFixture m_db;
    // Held by pointer so cleanup, and the table-creation test, can drop the app after the service
    // that was built on it and before the database closes.
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<StorageService> m_storage;
    // Node ids returned by createNode in init; 0 is also the parent id that puts a node at the top
    // of the tree.
    int m_freezer = 0;
    int m_rack = 0;
    int m_box = 0;     // 9 x 9, A1..I9
    int m_box2 = 0;    // 2 x 2, numbered

    // Inserts the strain row directly, with its number equal to its id, and returns the id so a
    // test can use it inline.
    int addStrain(int id, const QString &name)
    {
        m_db.exec(QStringLiteral("insert into strains (id, name, strainno) values (:id, :name, :id)"),
                  {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
        return id;
    }
    // Same as addStrain, for the plasmid table.
    int addPlasmid(int id, const QString &name)
    {
        m_db.exec(QStringLiteral("insert into plasmid (id, name, plasmidno) values (:id, :name, :id)"),
                  {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
        return id;
    }
    // Whole placement table as '|'-joined rows ordered by box, row and column, so two snapshots
    // compare equal only if no row changed.
    QStringList placements()
    {
        return m_db.tableSnapshot(QStringLiteral("placement"), QStringLiteral("boxid, boxrow, boxcol"));
    }
    QStringList cellsOf(int box)
    {
        // Builds "place text=record name" for each tube in one box.
        QStringList out;
        for (const Placement &p : m_storage->contents(box))
            out << m_storage->placeText(box, p.cell) + QLatin1Char('=') + p.name;
        // Sorted as text because contents() gives no order the tests rely on; "A2" sorts before
        // "C4", which later first() and last() checks depend on.
        out.sort();
        return out;
    }
    // Entries in one second replace each other, so each step is checked as it is logged.
    QString lastLog()
    {
        const QStringList lines = m_db.folder().logLines();
        // With nothing logged yet this returns an empty string, so a test can compare before and
        // after without a special case.
        return lines.isEmpty() ? QString() : lines.last();
    }
    // Short forms of the two module values that the tests pass everywhere.
    static Module strain() { return Module::Strain; }
    static Module plasmid() { return Module::Plasmid; }

private slots:
    // Runs before every test function, so each test starts from an empty database and the same
    // four nodes.
    void init()
    {
        m_db.open();
        m_app = m_db.openApp(QStringLiteral("manager"));
        m_storage = std::make_unique<StorageService>(*m_app);
        // Every later call assumes the service can use its tables.
        QVERIFY(m_storage->available());
        m_storage->reload();
        // An empty size makes a plain node rather than a box; a row and column count makes a box.
        m_freezer = m_storage->createNode(QStringLiteral("Freezer A"), 0, {});
        m_rack = m_storage->createNode(QStringLiteral("Rack 2"), m_freezer, {});
        m_box = m_storage->createNode(QStringLiteral("Box 7"), m_rack, {9, 9, CellNaming::LetterNumber});
        m_box2 = m_storage->createNode(QStringLiteral("Box 8"), m_rack, {2, 2, CellNaming::Numbered});
    }
    // Reverse order of init: the service was built on the app, and the app on the open database.
    void cleanup()
    {
        m_storage.reset();
        m_app.reset();
        m_db.close();
    }

    void treeKeepsFlatLocationsAtTheTop()
    {
        // A location written straight into the flat table, outside the storage tree; reload is
        // needed before the service sees it.
        m_db.exec(QStringLiteral("insert into locations (id, text) values (100, 'Old freezer')"));
        m_storage->reload();
        // A flat location with no tree row shows up at the top, beside the freezer.
        QVERIFY(m_storage->children(0).contains(100));
        QVERIFY(m_storage->children(0).contains(m_freezer));
        QCOMPARE(m_storage->children(m_rack), (QVector<int>{m_box, m_box2}));
        // Numbers in names count as numbers.
        const int box10 = m_storage->createNode(QStringLiteral("Box 10"), m_rack, {9, 9});
        // Box 10 comes after Box 8 because 10 > 8; sorting the names as plain text would put it
        // first.
        QCOMPARE(m_storage->children(m_rack), (QVector<int>{m_box, m_box2, box10}));
        // Path parts are joined by " › " (U+203A) from the top node down.
        QCOMPARE(m_storage->pathText(m_box), QStringLiteral("Freezer A \u203a Rack 2 \u203a Box 7"));
        // Cell {2, 3} is the third row and fourth column, so a lettered box names it C4.
        QCOMPARE(m_storage->placeText(m_box, {2, 3}), QStringLiteral("Freezer A \u203a Rack 2 \u203a Box 7 \u203a C4"));
        // A numbered 2x2 box counts along rows from 1: {1, 0} is 1 * 2 + 0 + 1 = 3.
        QCOMPARE(m_storage->placeText(m_box2, {1, 0}), QStringLiteral("Freezer A \u203a Rack 2 \u203a Box 8 \u203a 3"));
        // Capacity sums the boxes under the freezer: Box 7 81 + Box 8 4 = 85, plus Box 10's 81.
        QCOMPARE(m_storage->capacityUnder(m_freezer), 85 + 81);
        // The location list's own columns are as before: a new place is an ordinary location.
        QCOMPARE(m_db.scalar(QStringLiteral("select text from locations where id = :id"), {{"id", m_box}}).toString(),
                 QStringLiteral("Box 7"));
    }

    void placeMoveAndClearWriteOneRowAndLogBothPlaces()
    {
        // The strain and the plasmid share id 1, so placements are told apart by module as well as
        // by id.
        addStrain(1, QStringLiteral("DH5alpha"));
        addPlasmid(1, QStringLiteral("pUC19"));
        m_storage->place(strain(), 1, m_box, {0, 0});
        m_storage->place(strain(), 1, m_box, {0, 1});   // a second tube of the same strain
        m_storage->place(plasmid(), 1, m_box2, {0, 0});
        // usedUnder counts tubes in every box below the node: two in Box 7 and one in Box 8.
        QCOMPARE(m_storage->usedUnder(m_freezer), 3);
        QCOMPARE(cellsOf(m_box), (QStringList{QStringLiteral("Freezer A \u203a Rack 2 \u203a Box 7 \u203a A1=DH5alpha"),
                                              QStringLiteral("Freezer A \u203a Rack 2 \u203a Box 7 \u203a A2=DH5alpha")}));
        // placesOf returns one entry for each tube, not one for each record.
        QCOMPARE(m_storage->placesOf(strain(), 1).size(), 2);
        QCOMPARE(m_storage->placesOf(plasmid(), 1).size(), 1);

        // Checked right away, since the next logged step within the same second would replace this
        // line.
        QVERIFY2(lastLog().contains(QStringLiteral("Storage place:")) && lastLog().contains(QStringLiteral("pUC19"))
                     && lastLog().contains(QStringLiteral("Box 8 \u203a 1")),
                 qPrintable(lastLog()));

        // The tube first returned here sits in A1, as the A2 and C4 checks below show.
        const Placement tube = m_storage->placesOf(strain(), 1).first();
        m_storage->move(tube, m_box, {2, 3});
        QCOMPARE(cellsOf(m_box).first(), QStringLiteral("Freezer A \u203a Rack 2 \u203a Box 7 \u203a A2=DH5alpha"));
        QCOMPARE(cellsOf(m_box).last(), QStringLiteral("Freezer A \u203a Rack 2 \u203a Box 7 \u203a C4=DH5alpha"));
        // A move writes one log line naming both the old and the new place, joined by " -> ".
        QVERIFY2(lastLog().contains(QStringLiteral("Storage move:")) && lastLog().contains(QStringLiteral("DH5alpha"))
                     && lastLog().contains(QStringLiteral("Box 7 \u203a A1 -> "))
                     && lastLog().contains(QStringLiteral("Box 7 \u203a C4")),
                 qPrintable(lastLog()));
        // Into another box.
        m_storage->move(m_storage->placesOf(plasmid(), 1).first(), m_box, {8, 8});
        // Moving the plasmid into Box 7 leaves Box 8 empty.
        QCOMPARE(m_storage->contents(m_box2).size(), 0);
        m_storage->clear(m_storage->placesOf(strain(), 1).first());
        QVERIFY2(lastLog().contains(QStringLiteral("Storage clear:")) && lastLog().contains(QStringLiteral("DH5alpha")),
                 qPrintable(lastLog()));
        // Clearing removes the tube's row: the other strain tube and the plasmid tube remain.
        QCOMPARE(placements().size(), 2);
        QCOMPARE(m_storage->usedUnder(m_box), 2);
    }

    // The same refusal is checked twice: once for a new place and once for a move into the taken
    // cell.
    void aTakenCellNamesItsHolderAndWritesNothing_data()
    {
        QTest::addColumn<bool>("byMove");
        QTest::newRow("place") << false;
        QTest::newRow("move") << true;
    }
    void aTakenCellNamesItsHolderAndWritesNothing()
    {
        QFETCH(bool, byMove);
        addStrain(1, QStringLiteral("DH5alpha"));
        addPlasmid(2, QStringLiteral("pBR322"));
        // The strain fills C4, the cell both rows then try to reuse.
        m_storage->place(strain(), 1, m_box, {2, 3});
        if (byMove)
            m_storage->place(plasmid(), 2, m_box, {0, 0});
        // Snapshot and log line taken before the refused call, to show it wrote neither.
        const QStringList before = placements();
        const QString logged = lastLog();
        try {
            if (byMove)
                m_storage->move(m_storage->placesOf(plasmid(), 2).first(), m_box, {2, 3});
            else
                m_storage->place(plasmid(), 2, m_box, {2, 3});
            QFAIL("a second tube went into C4");
        } catch (const CellTakenError &e) {
            // The error names the record that already holds the cell, not the one being placed.
            QCOMPARE(e.module(), strain());
            QCOMPARE(e.recordId(), 1);
            QVERIFY2(e.message().contains(QStringLiteral("DH5alpha")) && e.message().contains(QStringLiteral("C4")),
                     qPrintable(e.message()));
        }
        QCOMPARE(placements(), before);
        QCOMPARE(lastLog(), logged);
    }

    void aTubeMovedElsewhereMeanwhileIsNotMovedAgain()
    {
        addStrain(1, QStringLiteral("DH5alpha"));
        m_storage->place(strain(), 1, m_box, {0, 0});
        // The test keeps this placement while the database row changes under it.
        const Placement seen = m_storage->placesOf(strain(), 1).first();
        // Another installation moves it first.
        m_db.exec(QStringLiteral("update placement set boxrow = 5"));
        // Both the move and the clear act on the stale placement and must be refused.
        QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->move(seen, m_box, {1, 1}));
        QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->clear(seen));
        // The tube is still at row 5, where the direct update put it; neither refused call changed
        // it.
        QCOMPARE(placements(), QStringList{QStringLiteral("%1|5|0|0|1").arg(m_box)});
    }

    void cellsOutsideTheBoxAndReadersAreRefused()
    {
        addStrain(1, QStringLiteral("DH5alpha"));
        // Row 9 lies outside a 9-row box, whose rows run from 0 to 8.
        QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->place(strain(), 1, m_box, {9, 0}));
        QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->place(strain(), 1, m_box2, {0, 2}));
        QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->place(strain(), 1, m_rack, {0, 0}));   // not a box
        // With the user rights set to 3 the service must refuse writes, both placing a tube and
        // creating a node.
        m_app->SetUserRights(3);
        QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->place(strain(), 1, m_box, {0, 0}));
        QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->createNode(QStringLiteral("Box 9"), m_rack, {9, 9}));
        // None of the refused calls left a placement row.
        QCOMPARE(placements(), QStringList());
        // Readers still look.
        QCOMPARE(m_storage->freeCells(m_box, 1).size(), 1);
    }

    void shrinkingBelowUsedCellsIsRefused_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("newRows");
        QTest::addColumn<int>("newCols");
        QTest::addColumn<bool>("allowed");
        // A tube in row index 8 needs all 9 rows, so 8 rows is refused; the next row does the same
        // for columns.
        QTest::newRow("last row used, one row less") << 8 << 0 << 8 << 9 << false;
        QTest::newRow("last column used, one column less") << 0 << 8 << 9 << 8 << false;
        QTest::newRow("A1 used, 1x1") << 0 << 0 << 1 << 1 << true;
        // E5 is {4, 4} and needs a 5x5 box at least; 5x4 loses column index 4 and is refused.
        QTest::newRow("E5 used, 5x5") << 4 << 4 << 5 << 5 << true;
        QTest::newRow("E5 used, 5x4") << 4 << 4 << 5 << 4 << false;
        // A 0x0 size would turn the box into a plain node while a tube is still in it.
        QTest::newRow("A1 used, no longer a box") << 0 << 0 << 0 << 0 << false;
        QTest::newRow("grown to 10x10") << 8 << 8 << 10 << 10 << true;
    }
    void shrinkingBelowUsedCellsIsRefused()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, newRows);
        QFETCH(int, newCols);
        QFETCH(bool, allowed);
        addStrain(1, QStringLiteral("DH5alpha"));
        m_storage->place(strain(), 1, m_box, {row, col});
        bool refused = false;
        try {
            // The parent stays the rack; only the size changes.
            m_storage->setNode(m_box, m_rack, {newRows, newCols, CellNaming::LetterNumber});
        } catch (const CryoError &e) {
            refused = true;
            QVERIFY2(e.message().contains(QLatin1Char('1')), qPrintable(e.message()));   // how many
        }
        QCOMPARE(refused, !allowed);
        // Reload reads the stored size again, so the checks below see the database and not only
        // the service's memory.
        m_storage->reload();
        QCOMPARE(m_storage->node(m_box)->size.rows, allowed ? newRows : 9);
        QCOMPARE(m_storage->node(m_box)->size.cols, allowed ? newCols : 9);
    }

    void badTreeChangesAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("under itself") << "self";
        // The box lies below the freezer, so moving the freezer under it would make a loop.
        QTest::newRow("under its own box") << "cycle";
        // The cell-name test accepts 26x26, with Z as the last row; this asks for one row more.
        QTest::newRow("27 rows") << "big";
        QTest::newRow("rows without columns") << "half";
    }
    void badTreeChangesAreRefused()
    {
        QFETCH(QString, change);
        // Snapshot of the whole tree table; each refused change must leave it as it was.
        const QStringList before = m_db.tableSnapshot(QStringLiteral("storagenode"));
        if (change == QLatin1String("self"))
            QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->setNode(m_rack, m_rack, {}));
        else if (change == QLatin1String("cycle"))
            QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->setNode(m_freezer, m_box, {}));
        else if (change == QLatin1String("big"))
            QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->setNode(m_box, m_rack, {27, 9}));
        else
            QVERIFY_THROWS_EXCEPTION(CryoError, m_storage->setNode(m_box, m_rack, {9, 0}));
        QCOMPARE(m_db.tableSnapshot(QStringLiteral("storagenode")), before);
    }

    void aLocationHoldingPlacesOrTubesIsNotDeleted()
    {
        addStrain(1, QStringLiteral("DH5alpha"));
        m_storage->place(strain(), 1, m_box, {0, 0});
        m_storage->place(strain(), 1, m_box, {0, 1});
        RecordCommands commands(*m_app);
        // Returns the refusal message, or an empty string when the location was removed.
        const auto refusal = [&](int id) {
            try {
                commands.removeLocation(id);
            } catch (const CryoError &e) {
                return e.message();
            }
            return QString();
        };
        // The rack holds the two boxes from init, so its message must carry the count 2.
        const QString rack = refusal(m_rack);   // two boxes
        QVERIFY2(rack.contains(QLatin1Char('2')), qPrintable(rack));
        const QString box = refusal(m_box);     // two tubes
        QVERIFY2(box.contains(QLatin1Char('2')), qPrintable(box));
        // Both refused locations are still in the flat table.
        QVERIFY(m_db.scalar(QStringLiteral("select count(*) from locations where id in (:a, :b)"),
                            {{"a", m_rack}, {"b", m_box}}).toInt() == 2);
        // An empty box goes.
        QVERIFY(refusal(m_box2).isEmpty());
        QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from locations where id = :a"), {{"a", m_box2}}).toInt(), 0);
    }

    // A deleted record's tubes leave their cells in the delete's own
    // transaction; a delete the database refuses leaves them where they were.
    void deletingARecordFreesItsCells_data()
    {
        // The second row makes the database itself refuse the delete, to show the freed cells are
        // rolled back with it.
        QTest::addColumn<bool>("refused");
        QTest::newRow("deleted") << false;
        QTest::newRow("delete refused") << true;
    }
    void deletingARecordFreesItsCells()
    {
        QFETCH(bool, refused);
        addStrain(1, QStringLiteral("DH5alpha"));
        // A second strain with its own tube in A3 must keep its cell.
        addStrain(2, QStringLiteral("Neighbour"));
        m_storage->place(strain(), 1, m_box, {0, 0});
        m_storage->place(strain(), 1, m_box, {0, 1});
        m_storage->place(strain(), 2, m_box, {0, 2});
        if (refused) {
            // A database exception and a before-delete trigger refuse deleting strain 1 only.
            m_db.exec(QStringLiteral("create exception keep_it 'kept'"));
            m_db.exec(QStringLiteral("create trigger keep_strain for strains before delete as "
                                     "begin if (old.id = 1) then exception keep_it; end"));
        }
        // The strains were inserted directly, so the app's data is reloaded before RecordCommands
        // acts on it.
        m_app->DMod.reloadAll();
        const QStringList before = placements();
        RecordCommands commands(*m_app);
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(CryoError, commands.remove(strain(), 1));
            // The refused delete leaves both tubes and the strain row in place.
            QCOMPARE(placements(), before);
            QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from strains where id = 1")).toInt(), 1);
            return;
        }
        const RecordCommands::Outcome outcome = commands.remove(strain(), 1);
        QVERIFY2(outcome.warning.isEmpty(), qPrintable(outcome.warning));
        // Only strain 2's tube in A3, {0, 2}, is left.
        QCOMPARE(placements(), (QStringList{QStringLiteral("%1|0|2|0|2").arg(m_box)}));
        // The two freed cells are now the first free ones in row order.
        QCOMPARE(m_storage->freeCells(m_box, 2), (QVector<Cell>{{0, 0}, {0, 1}}));
        // One log line holds both the delete and the clear, with the freed places listed after
        // each other, separated by ", ".
        QVERIFY2(lastLog().contains(QStringLiteral("Deleted data:")) && lastLog().contains(QStringLiteral("DH5alpha"))
                     && lastLog().contains(QStringLiteral("Storage clear:"))
                     && lastLog().contains(QStringLiteral("Box 7 \u203a A1, "))
                     && lastLog().contains(QStringLiteral("Box 7 \u203a A2")),
                 qPrintable(lastLog()));
        // A record without tubes is deleted as before.
        commands.remove(strain(), 2);
        // Both strain rows are gone and no placement is left.
        QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from strains")).toInt(), 0);
        QVERIFY(placements().isEmpty());
    }

    void freeCellsAlongTheRows_data()
    {
        QTest::addColumn<QVector<int>>("usedCells");   // row * 9 + col
        QTest::addColumn<int>("wanted");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty box") << QVector<int>{} << 1 << QStringList{"A1"};
        // Used A1, A2 and A4 leave A3 as the first gap, then A5 and A6.
        QTest::newRow("gaps are filled first") << QVector<int>{0, 1, 3} << 3 << QStringList{"A3", "A5", "A6"};
        // Indices 0 to 7 fill A1 to A8, so the search runs on from A9 to B1.
        QTest::newRow("across the row end") << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7} << 2 << QStringList{"A9", "B1"};
        // Indices 0 to 79 leave only I9 (80); asking for 5 still returns that one cell.
        QTest::newRow("last cell") << [] { QVector<int> v; for (int i = 0; i < 80; ++i) v << i; return v; }()
                                   << 5 << QStringList{"I9"};
    }
    void freeCellsAlongTheRows()
    {
        QFETCH(QVector<int>, usedCells);
        QFETCH(int, wanted);
        QFETCH(QStringList, expected);
        // Filled by direct inserts, so the service's own checks do not run while the box is
        // filled.
        for (int i = 0; i < usedCells.size(); ++i)
            m_db.exec(QStringLiteral("insert into placement values (:b, :r, :c, 0, :id)"),
                      {{"b", m_box}, {"r", usedCells[i] / 9}, {"c", usedCells[i] % 9}, {"id", i + 1}});
        QStringList got;
        for (const Cell &c : m_storage->freeCells(m_box, wanted))
            got << CellNames::name(m_storage->node(m_box)->size, c);
        QCOMPARE(got, expected);
    }

    // "Find N free cells" under a place: one statement finds the boxes with
    // room, and the first of them in the tree's order is taken. Freezer A ›
    // Rack 2 › Box 7 (9x9, 78 tubes: I7-I9 free), Box 8 (2x2), Rack 10 ›
    // Box 3 (3x3); Freezer A › Rack 9 › Box 1 (3x3); Freezer B › Box 5 (9x9).
    void freeCellsUnderAPlace_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<bool>("freshService");   // one that has read no places yet
        QTest::addColumn<QString>("expected");    // "box: cells", empty: none
        QTest::newRow("more than any box holds") << "Freezer A" << 82 << false << "";
        QTest::newRow("exactly the free cells of a box") << "Freezer A" << 3 << false << "Box 7: I7 I8 I9";
        QTest::newRow("a box too small passed over") << "Freezer A" << 4 << false << "Box 8: 1 2 3 4";
        QTest::newRow("nested rack before the next rack") << "Freezer A" << 5 << false << "Box 3: A1 A2 A3 B1 B2";
        QTest::newRow("nested, from a service holding nothing") << "Freezer A" << 5 << true << "Box 3: A1 A2 A3 B1 B2";
        QTest::newRow("another freezer's box does not count") << "Freezer A" << 10 << false << "";
        QTest::newRow("the other freezer") << "Freezer B" << 10 << false << "Box 5: A1 A2 A3 A4 A5 A6 A7 A8 A9 B1";
        QTest::newRow("a rack") << "Rack 9" << 9 << false << "Box 1: A1 A2 A3 B1 B2 B3 C1 C2 C3";
        QTest::newRow("a box itself") << "Box 8" << 4 << false << "Box 8: 1 2 3 4";
        QTest::newRow("a box itself, too small") << "Box 8" << 5 << false << "";
        QTest::newRow("a full box") << "Box 7 full" << 1 << false << "";
    }
    void freeCellsUnderAPlace()
    {
        QFETCH(QString, place);
        QFETCH(int, wanted);
        QFETCH(bool, freshService);
        QFETCH(QString, expected);
        // Builds the tree described above: Rack 10 inside Rack 2, Rack 9 beside Rack 2, and a
        // second freezer.
        const int rack10 = m_storage->createNode(QStringLiteral("Rack 10"), m_rack, {});
        const int box3 = m_storage->createNode(QStringLiteral("Box 3"), rack10, {3, 3});
        const int rack9 = m_storage->createNode(QStringLiteral("Rack 9"), m_freezer, {});
        m_storage->createNode(QStringLiteral("Box 1"), rack9, {3, 3});
        const int freezerB = m_storage->createNode(QStringLiteral("Freezer B"), 0, {});
        m_storage->createNode(QStringLiteral("Box 5"), freezerB, {9, 9});
        const bool full = place == QLatin1String("Box 7 full");
        // Fills Box 7 row by row from A1: 78 tubes leave I7 to I9 free, 81 fill it.
        for (int i = 0; i < (full ? 81 : 78); ++i)
            m_db.exec(QStringLiteral("insert into placement values (:b, :r, :c, 0, :id)"),
                      {{"b", m_box}, {"r", i / 9}, {"c", i % 9}, {"id", i + 1}});
        // Tubes of a deeper box do not make its rack's other boxes fuller.
        m_db.exec(QStringLiteral("insert into placement values (:b, 2, 2, 0, 99)"), {{"b", box3}});
        // Built after all nodes and rows exist; reload is never called on it.
        StorageService fresh(*m_app);
        StorageService &storage = freshService ? fresh : *m_storage;
        const QString name = full ? QStringLiteral("Box 7") : place;
        // Looks the node up through m_storage, so the fresh service is first used by
        // freeCellsUnder itself.
        const std::optional<int> node = [&]() -> std::optional<int> {
            for (const StorageNode &n : m_storage->nodes())
                if (n.name == name)
                    return n.id;
            return std::nullopt;
        }();
        QVERIFY(node);
        // Empty when no single box under the node has enough free cells; otherwise the box and its
        // cells.
        const auto run = storage.freeCellsUnder(*node, wanted);
        QString got;
        if (run) {
            QStringList cells;
            for (const Cell &c : run->cells)
                cells << CellNames::name(storage.node(run->box)->size, c);
            got = storage.node(run->box)->name + QStringLiteral(": ") + cells.join(QLatin1Char(' '));
        }
        QCOMPARE(got, expected);
    }

    void cellNames_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        // 0 is used for lettered boxes and 1 for numbered ones, as the row names show.
        QTest::addColumn<int>("naming");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");   // -1: no cell of this box
        QTest::addColumn<int>("col");
        QTest::newRow("A1") << 9 << 9 << 0 << "A1" << 0 << 0;
        // Lower case and blanks are accepted: " c 4 " reads as C4, which is {2, 3}.
        QTest::newRow("lower case, blanks") << 9 << 9 << 0 << " c 4 " << 2 << 3;
        QTest::newRow("I9 last") << 9 << 9 << 0 << "I9" << 8 << 8;
        QTest::newRow("J1 beyond 9 rows") << 9 << 9 << 0 << "J1" << -1 << -1;
        QTest::newRow("A10 beyond 9 columns") << 9 << 9 << 0 << "A10" << -1 << -1;
        QTest::newRow("H12 of 8x12") << 8 << 12 << 0 << "H12" << 7 << 11;
        QTest::newRow("Z26 of 26x26") << 26 << 26 << 0 << "Z26" << 25 << 25;
        // Columns are named from 1, so column 0 has no name.
        QTest::newRow("A0") << 9 << 9 << 0 << "A0" << -1 << -1;
        QTest::newRow("number in a lettered box") << 9 << 9 << 0 << "5" << -1 << -1;
        QTest::newRow("numbered 1") << 9 << 9 << 1 << "1" << 0 << 0;
        // Counting from 1 along 9 columns: (10 - 1) / 9 = 1 and (10 - 1) % 9 = 0 give {1, 0}.
        QTest::newRow("numbered 10") << 9 << 9 << 1 << "10" << 1 << 0;
        QTest::newRow("numbered 81") << 9 << 9 << 1 << "81" << 8 << 8;
        QTest::newRow("numbered 82") << 9 << 9 << 1 << "82" << -1 << -1;
        QTest::newRow("letter in a numbered box") << 9 << 9 << 1 << "A1" << -1 << -1;
        QTest::newRow("empty") << 9 << 9 << 0 << "" << -1 << -1;
    }
    void cellNames()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, naming);
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(int, col);
        const BoxSize box{rows, cols, CellNaming(naming)};
        const auto cell = CellNames::parse(box, text);
        // A parse result exists exactly for the rows whose expected row is not -1.
        QCOMPARE(cell.has_value(), row >= 0);
        if (cell) {
            QCOMPARE(cell->row, row);
            QCOMPARE(cell->col, col);
            // The name it is shown by reads back as the same cell.
            QCOMPARE(CellNames::parse(box, CellNames::name(box, *cell)), cell);
        }
    }

    void placeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("cell");
        QTest::newRow("box and cell") << "Box 7 C4" << "Box 7" << "C4";
        // The cell after a mark is given in upper case.
        QTest::newRow("colon") << "Box 7: c4" << "Box 7" << "C4";
        QTest::newRow("slash") << "Freezer box/12" << "Freezer box" << "12";
        // A bare trailing number is taken as a cell only after ':' or '/'; "Box 7" alone has no
        // cell.
        QTest::newRow("numbered cell after a mark") << "Box 7: 12" << "Box 7" << "12";
        QTest::newRow("box only") << "Box 7" << "Box 7" << "";
        QTest::newRow("runs of blanks") << "  Box   7   C4 " << "Box 7" << "C4";
        QTest::newRow("name ending in a word") << "Top shelf" << "Top shelf" << "";
        // A cell name with nothing before it stays the box text.
        QTest::newRow("cell alone") << "C4" << "C4" << "";
    }
    void placeTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, box);
        QFETCH(QString, cell);
        const PlaceText p = splitPlaceText(text);
        QCOMPARE(p.box, box);
        QCOMPARE(p.cell, cell);
    }

    void searchFindsRecordsByPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<qint64>>("expected");
        // Strain 1 is in A1 and strain 2 in C4 of Box 7; strain 3 is in cell 3 of Box 8.
        QTest::newRow("a box") << "Box 7" << QVector<qint64>{1, 2};
        QTest::newRow("a box, other case and blanks") << " box   7 " << QVector<qint64>{1, 2};
        QTest::newRow("a cell of a box") << "Box 7 C4" << QVector<qint64>{2};
        QTest::newRow("a numbered cell") << "Box 8: 3" << QVector<qint64>{3};
        // A cell name alone matches that cell in any lettered box; Box 8 is numbered, so only
        // strain 1 matches.
        QTest::newRow("a cell in any lettered box") << "A1" << QVector<qint64>{1};
        // A rack covers the tubes in all boxes below it.
        QTest::newRow("every box of a rack") << "Rack 2" << QVector<qint64>{1, 2, 3};
        QTest::newRow("not a place") << "DH5alpha" << QVector<qint64>{};
        QTest::newRow("a cell the box lacks") << "Box 7 K1" << QVector<qint64>{};
        // Box names must match as whole names, not as prefixes.
        QTest::newRow("Box 70 is not Box 7") << "Box 70" << QVector<qint64>{};
    }
    void searchFindsRecordsByPlace()
    {
        QFETCH(QString, text);
        QFETCH(QVector<qint64>, expected);
        for (int id = 1; id <= 3; ++id)
            addStrain(id, QStringLiteral("Strain %1").arg(id));
        addPlasmid(1, QStringLiteral("pUC19"));
        m_storage->place(strain(), 1, m_box, {0, 0});
        m_storage->place(strain(), 2, m_box, {2, 3});
        m_storage->place(strain(), 3, m_box2, {1, 0});
        // The plasmid shares id 1, but a strain search must not count its tube.
        m_storage->place(plasmid(), 1, m_box, {0, 1});   // another module's tube is not a strain
        QVector<qint64> got = m_storage->recordsAt(strain(), text);
        // Sorted because recordsAt gives no order the test relies on.
        std::sort(got.begin(), got.end());
        QCOMPARE(got, expected);
    }

    void theModuleSearchFindsPlacesBesideTexts()
    {
        addStrain(1, QStringLiteral("Kept in Box 7 once"));   // found by its text
        addStrain(2, QStringLiteral("Strain 2"));            // found by its tube
        addStrain(3, QStringLiteral("Strain 3"));            // neither
        m_storage->place(strain(), 2, m_box, {2, 3});
        // The strains were inserted directly, so the app's data is reloaded before searching.
        m_app->DMod.reloadAll();
        SearchEngine engine(*m_app);
        engine.setTarget(int(strain()));
        // Hands the search the storage service's place lookup, so matches by tube place join the
        // matches by text.
        engine.setPlaceLookup([&](Module module, const QString &text) { return m_storage->recordsAt(module, text); });
        engine.runSearch(QStringLiteral("Box 7"), 0, {}, QStringLiteral("Strains"), QStringLiteral("All columns"));
        Dataset &d = m_app->DMod.dataset(Chain::Strain);
        // All rows are fetched before they are counted.
        d.finishFetch();
        QStringList names;
        for (int r = 0; r < d.rowCount(); ++r)
            names << d.text(r, QStringLiteral("NAME"));
        names.sort();
        // Strain 1 is found by its name text, strain 2 by its tube; strain 3 by neither.
        QCOMPARE(names, (QStringList{QStringLiteral("Kept in Box 7 once"), QStringLiteral("Strain 2")}));
    }

    void aDatabaseWithoutTheTablesGetsThemWhenOpened()
    {
        // Service and app are dropped before the tables, in the same order as cleanup.
        m_storage.reset();
        m_app.reset();
        m_db.exec(QStringLiteral("drop table placement"));
        m_db.exec(QStringLiteral("drop table storagenode"));
        // The flat list still reads, and the first use makes the tables.
        m_app = m_db.openApp(QStringLiteral("manager"));
        StorageService storage(*m_app);
        QVERIFY(storage.available());
        // Getting the tables back leaves no reason to report.
        QVERIFY(storage.unavailableReason().isEmpty());
        storage.reload();
        // The location row itself remains, but without its tree row it has no box size.
        QVERIFY(storage.node(m_box) && !storage.node(m_box)->size.isBox());   // back to a flat location
        // The recreated placement table has its record index again, counted in the database's
        // system index table.
        QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = "
                                            "'IDX_PLACEMENT_RECORD'")).toInt(), 1);
    }
};

// Builds the test application and runs each private slot, with init and cleanup around every test
// function.
QTEST_MAIN(TestStorage)
#include "tst_storage.moc"
