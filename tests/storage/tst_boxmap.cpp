/*
 * Qt Test cases that drive BoxMapModel, StorageTreeModel and BoxMapReport against a database that
 * DbFixture opens fresh for each test. init adds two strains and a plasmid, opens the application
 * as manager, and uses StorageService to build a freezer holding a 3 x 4 box and a 2 x 2 box.
 * cleanup releases the service, then the application, then the database. Each test writes its own
 * tubes straight into the placement table with put, then builds models on the shared service. The
 * checks read results back through model data roles, the service's contents and the built report.
 */
#include "DbFixture.h"

#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "storage/BoxMapModel.h"
#include "storage/BoxMapReport.h"
#include "storage/StorageService.h"
#include "storage/StorageTreeModel.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QtTest>

// The box map's model on a real database: what each cell shows, and tubes
// dragged between cells and boxes.
class TestBoxMap : public QObject
{
    Q_OBJECT

    DbFixture m_db;
    // Held by pointer so that each test gets a new application from the newly opened database;
    // cleanup resets it before the database closes.
    std::unique_ptr<AppContext> m_app;
    // Constructed from *m_app, so cleanup resets it first.
    std::unique_ptr<StorageService> m_storage;
    // Rows are lettered and columns numbered, so row 1, column 2 is named B3.
    int m_box = 0;    // 3 x 4
    // Numbered naming counts across rows from 1, so row 0, column 1 is 2 and row 1, column 1 is 4.
    int m_box2 = 0;   // 2 x 2

    // Inserts a placement row directly in column order box, row, column, module, record id,
    // without going through StorageService; module 0 is strains and 2 is plasmids here.
    void put(int module, int id, int box, int row, int col)
    {
        m_db.exec(QStringLiteral("insert into placement values (:b, :r, :c, :m, :id)"),
                  {{"b", box}, {"r", row}, {"c", col}, {"m", module}, {"id", id}});
    }
    // Display text of one cell; a free cell gives an empty string.
    QString shown(const BoxMapModel &model, int row, int col)
    {
        return model.index(row, col).data().toString();
    }
    // A tree level as "name used/free" per row, the rows below in brackets.
    static QString level(const StorageTreeModel &tree, const QModelIndex &parent = {})
    {
        QStringList rows;
        for (int r = 0; r < tree.rowCount(parent); ++r) {
            const QModelIndex i = tree.index(r, 0, parent);
            QString row = i.data().toString();
            const QString used = tree.index(r, StorageTreeModel::UsedColumn, parent).data().toString();
            const QString free = tree.index(r, StorageTreeModel::FreeColumn, parent).data().toString();
            // Counts are appended only when either column has text, so a place with hidden counts
            // prints its bare name and one with only a used count prints as "Old shelf 0/".
            if (!used.isEmpty() || !free.isEmpty())
                row += QStringLiteral(" %1/%2").arg(used, free);
            // Recursion gives the nested form, e.g. "Freezer A [Rack 10 [Box 9 (2x2)]]".
            if (tree.rowCount(i) > 0)
                row += QStringLiteral(" [%1]").arg(level(tree, i));
            rows << row;
        }
        return rows.join(QStringLiteral(", "));
    }

private slots:
    // Runs before every test, so each one starts with three records and two empty boxes.
    void init()
    {
        m_db.open();
        m_db.exec(QStringLiteral("insert into strains (id, name, strainno) values (1, 'DH5alpha', 1)"));
        m_db.exec(QStringLiteral("insert into strains (id, name, strainno) values (2, "
                                 "'BL21(DE3) pLysS with a long name', 2)"));
        m_db.exec(QStringLiteral("insert into plasmid (id, name, plasmidno) values (1, 'pUC19', 1)"));
        m_app = m_db.openApp(QStringLiteral("manager"));
        m_storage = std::make_unique<StorageService>(*m_app);
        // If the service reports storage as unavailable, the rest of the setup is skipped and the
        // test fails.
        QVERIFY(m_storage->available());
        m_storage->reload();
        // Parent 0 makes the freezer a top-level place, and the empty size makes it a place rather
        // than a box.
        const int freezer = m_storage->createNode(QStringLiteral("Freezer A"), 0, {});
        m_box = m_storage->createNode(QStringLiteral("Box 1"), freezer, {3, 4, CellNaming::LetterNumber});
        m_box2 = m_storage->createNode(QStringLiteral("Box 2"), freezer, {2, 2, CellNaming::Numbered});
    }
    void cleanup()
    {
        // Reverse order of construction: the service, then the application, then the database.
        m_storage.reset();
        m_app.reset();
        m_db.close();
    }

    void cellsShowTheirTubes()
    {
        put(0, 1, m_box, 0, 0);
        put(0, 2, m_box, 1, 2);
        put(2, 1, m_box, 2, 3);
        // Nothing is inserted into strains for id 99, so this placement points at no record.
        put(0, 99, m_box, 2, 0);   // a record deleted by an older installation
        BoxMapModel model(*m_storage);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setBox(m_box);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(shown(model, 0, 0), QStringLiteral("DH5alpha"));
        QCOMPARE(shown(model, 1, 2), QStringLiteral("BL21(DE3) p\u2026"));   // shortened
        // The tooltip joins the cell name with the full, unshortened record name.
        QCOMPARE(model.index(1, 2).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("B3: BL21(DE3) pLysS with a long name"));
        QCOMPARE(shown(model, 2, 3), QStringLiteral("pUC19"));
        // A placement whose record is missing shows "#" followed by its id.
        QCOMPARE(shown(model, 2, 0), QStringLiteral("#99"));
        QCOMPARE(shown(model, 0, 1), QString());
        QVERIFY(!model.index(0, 1).data(Qt::BackgroundRole).isValid());   // free cells plain
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), BoxMapModel::moduleColour(Module::Strain));
        QCOMPARE(model.index(2, 3).data(Qt::BackgroundRole).value<QColor>(), BoxMapModel::moduleColour(Module::Plasmid));
        QVERIFY(BoxMapModel::moduleColour(Module::Strain) != BoxMapModel::moduleColour(Module::Plasmid));
        // ModuleRole and RecordIdRole return exactly the module and id passed to put.
        QCOMPARE(model.index(2, 3).data(BoxMapModel::ModuleRole).toInt(), 2);
        QCOMPARE(model.index(2, 3).data(BoxMapModel::RecordIdRole).toInt(), 1);
        // The lettered box heads row 2 with C and column 3 with 4: rows count from A, columns from
        // 1.
        QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("C"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("4"));
        // Only occupied cells can be dragged.
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsDragEnabled));

        model.setMarked({{1, 2}});
        QVERIFY(model.index(1, 2).data(BoxMapModel::MarkedRole).toBool());
        QVERIFY(!model.index(0, 0).data(BoxMapModel::MarkedRole).toBool());
        // Another box, then no box at all.
        model.setBox(m_box2);
        QCOMPARE(model.rowCount(), 2);
        // In the numbered 2 x 2 box, row 1 is headed 3, the number of its first cell.
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("3"));
        QVERIFY(!model.index(0, 0).data(BoxMapModel::MarkedRole).toBool());
        // Box 0 means no box, and the model becomes empty.
        model.setBox(0);
        QCOMPARE(model.rowCount(), 0);
    }

    void dragAndDropMovesTubes_data()
    {
        QTest::addColumn<QVector<Cell>>("dragged");
        QTest::addColumn<bool>("toOtherBox");
        QTest::addColumn<int>("targetRow");   // -1: dropped on the box in the tree
        QTest::addColumn<int>("targetCol");
        QTest::addColumn<QStringList>("expected");   // box:cell=record after the drop
        // Tube 1 at A1 is dropped on row 2, column 2 and lands at C3, while tube 2 stays at B2.
        QTest::newRow("one tube to a free cell") << QVector<Cell>{{0, 0}} << false << 2 << 2
                                                 << QStringList{"1:B2=2", "1:C3=1"};
        // Dropped on C2, the first tube takes C2 and the second takes the next cell, C3, so their
        // order is kept.
        QTest::newRow("two tubes, the second after the first") << QVector<Cell>{{0, 0}, {1, 1}} << false << 2 << 1
                                                               << QStringList{"1:C2=1", "1:C3=2"};
        // B2 already holds tube 2, so the drop is refused and both tubes stay where they were.
        QTest::newRow("onto a taken cell: nothing moves") << QVector<Cell>{{0, 0}} << false << 1 << 1
                                                          << QStringList{"1:A1=1", "1:B2=2"};
        // Row 1, column 1 of the numbered 2 x 2 box is named 4.
        QTest::newRow("to a cell of another box") << QVector<Cell>{{1, 1}} << true << 1 << 1
                                                  << QStringList{"1:A1=1", "2:4=2"};
        // With no target cell, the two tubes fill box 2 from its first cells, 1 and 2.
        QTest::newRow("onto another box in the tree") << QVector<Cell>{{0, 0}, {1, 1}} << true << -1 << -1
                                                      << QStringList{"2:1=1", "2:2=2"};
    }
    void dragAndDropMovesTubes()
    {
        QFETCH(QVector<Cell>, dragged);
        QFETCH(bool, toOtherBox);
        QFETCH(int, targetRow);
        QFETCH(int, targetCol);
        QFETCH(QStringList, expected);
        // Every row starts with tube 1 at A1 and tube 2 at B2 of box 1.
        put(0, 1, m_box, 0, 0);
        put(0, 2, m_box, 1, 1);
        BoxMapModel source(*m_storage);
        source.setBox(m_box);
        BoxMapModel target(*m_storage);
        // Only the target model is checked by the tester, because it is the model that takes the
        // changes.
        QAbstractItemModelTester tester(&target, QAbstractItemModelTester::FailureReportingMode::QtTest);
        target.setBox(toOtherBox ? m_box2 : m_box);
        QSignalSpy refused(&target, &BoxMapModel::moveRefused);

        QModelIndexList indexes;
        for (const Cell &c : dragged)
            indexes << source.index(c.row, c.col);
        // The drag payload; readDrag later recovers the source box and cells from it.
        std::unique_ptr<QMimeData> mime(source.mimeData(indexes));
        if (targetRow >= 0) {
            const QModelIndex drop = target.index(targetRow, targetCol);
            // This is asserted true even for the taken cell, so refusal can only be reported when
            // the drop happens, through moveRefused.
            QVERIFY(target.canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, drop));
            target.dropMimeData(mime.get(), Qt::MoveAction, -1, -1, drop);
        } else {
            int from = 0;
            QVector<Cell> cells;
            // The path for a drop on the tree: decode the payload, then move the tubes into box 2
            // with no cell given.
            QVERIFY(BoxMapModel::readDrag(mime.get(), &from, &cells));
            target.moveTubes(from, cells, m_box2, std::nullopt);
        }
        // Both boxes are read back from storage as "box:cell=record" and sorted, so the comparison
        // does not depend on the order contents returns.
        QStringList got;
        for (int box : {m_box, m_box2})
            for (const Placement &p : m_storage->contents(box))
                got << QStringLiteral("%1:%2=%3")
                           .arg(box == m_box ? 1 : 2)
                           .arg(CellNames::name(m_storage->node(box)->size, p.cell))
                           .arg(p.recordId);
        got.sort();
        QCOMPARE(got, expected);
        // The data tag picks out the row, so only the taken-cell case expects exactly one refusal.
        QCOMPARE(refused.size(), QTest::currentDataTag() == QByteArray("onto a taken cell: nothing moves") ? 1 : 0);
        // The target shows what is stored now.
        int shownTubes = 0;
        // Counting cells with a valid record id checks that the target updated itself after the
        // move; free cells give an invalid variant.
        for (int r = 0; r < target.rowCount(); ++r)
            for (int c = 0; c < target.columnCount(); ++c)
                shownTubes += target.index(r, c).data(BoxMapModel::RecordIdRole).isValid() ? 1 : 0;
        QCOMPARE(shownTubes, m_storage->contents(target.box()).size());
    }

    // The tree beside the map grows as its places come: first the path of the
    // box shown (read alone), then the whole tree read elsewhere, then the
    // tubes per place; a reading that changes nothing leaves the rows as
    // they are, and one with a new place is shown in its place.
    void storageTreeFollowsThePlacesAsTheyCome()
    {
        // Freezer A, the parent of box 1 from init.
        const int freezerA = m_storage->node(m_box)->parent;
        const int rack = m_storage->createNode(QStringLiteral("Rack 10"), freezerA, {});
        const int box9 = m_storage->createNode(QStringLiteral("Box 9"), rack, {2, 2});
        const int freezerB = m_storage->createNode(QStringLiteral("Freezer B"), 0, {});
        m_storage->createNode(QStringLiteral("Box 10"), freezerB, {2, 2});
        // A locations row with no storagenode row still appears as a top-level place, "Old shelf".
        m_db.exec(QStringLiteral("insert into locations (id, text) values (500, 'Old shelf')"));
        put(0, 1, m_box, 0, 0);
        put(0, 2, box9, 1, 1);

        StorageService fresh(*m_app);   // as a program that has read no places yet
        StorageTreeModel tree(fresh);
        QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // No place has been loaded yet, so the tree has no rows.
        tree.update();
        QCOMPARE(tree.rowCount(), 0);
        // Loads one box with only its ancestors, so the tree shows just that path.
        fresh.loadPlace(box9);
        tree.update();
        QCOMPARE(level(tree), QStringLiteral("Freezer A [Rack 10 [Box 9 (2x2)]]"));
        QCOMPARE(tree.indexOf(box9).parent(), tree.indexOf(rack));
        QCOMPARE(fresh.pathText(box9), QStringLiteral("Freezer A \u203a Rack 10 \u203a Box 9"));
        // A second box goes in its place among those held: numbers as numbers.
        fresh.loadPlace(m_box2);
        // Loading the same box twice adds no second row.
        fresh.loadPlace(m_box2);
        tree.update();
        QCOMPARE(level(tree), QStringLiteral("Freezer A [Box 2 (2x2), Rack 10 [Box 9 (2x2)]]"));

        const QString whole = QStringLiteral("Freezer A [Box 1 (3x4), Box 2 (2x2), Rack 10 [Box 9 (2x2)]], "
                                             "Freezer B [Box 10 (2x2)], Old shelf");
        // readPlaces reads every place on the connection, and adoptPlaces gives them to fresh,
        // adding Box 1, Freezer B and Old shelf.
        fresh.adoptPlaces(StorageService::readPlaces(m_app->DMod.SQLConnection));
        tree.update();
        QCOMPARE(level(tree), whole);
        // As the program's own reading has it.
        m_storage->reload(false);
        QCOMPARE(fresh.placesBelow(0), m_storage->placesBelow(0));
        // Depth-first order: a place, then each child's subtree before the next sibling.
        QCOMPARE(fresh.placesBelow(freezerA), (QVector<int>{freezerA, m_box, m_box2, rack, box9}));

        SqlQuery q(m_app->DMod.SQLConnection);
        q.setSql(StorageService::countsStatement());
        // The counts are applied, but the tree hides them until setCountsKnown is called.
        fresh.applyCounts(q.select());
        tree.update();
        QCOMPARE(level(tree), whole);   // not shown before they are known
        tree.setCountsKnown(true);
        // Box 1 (3 x 4) holds one tube: 1 used, 11 free; Freezer A sums 1+0+1 used and 11+4+3
        // free, giving 2/18; Old shelf shows a used count but no free one.
        QCOMPARE(level(tree), QStringLiteral("Freezer A 2/18 [Box 1 (3x4) 1/11, Box 2 (2x2) 0/4, Rack 10 1/3 "
                                             "[Box 9 (2x2) 1/3]], Freezer B 0/4 [Box 10 (2x2) 0/4], Old shelf 0/"));

        QSignalSpy resets(&tree, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&tree, &QAbstractItemModel::dataChanged);
        // Reading the same places again changes nothing, so there is neither a reset nor a
        // dataChanged.
        fresh.adoptPlaces(StorageService::readPlaces(m_app->DMod.SQLConnection));
        tree.update();
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 0);
        // A tube moved to the other freezer: its counts change, the rows stay.
        fresh.move(fresh.contents(box9).first(), m_box2, {0, 0});
        tree.update();
        QCOMPARE(resets.size(), 0);
        // Count changes arrive through dataChanged, not through a reset.
        QVERIFY(changes.size() > 0);
        QCOMPARE(level(tree), QStringLiteral("Freezer A 2/18 [Box 1 (3x4) 1/11, Box 2 (2x2) 1/3, Rack 10 0/4 "
                                             "[Box 9 (2x2) 0/4]], Freezer B 0/4 [Box 10 (2x2) 0/4], Old shelf 0/"));
        // Another installation's new place and a rename: the rows are made anew, the counts kept.
        m_db.exec(QStringLiteral("insert into locations (id, text) values (501, 'Freezer C')"));
        m_db.exec(QStringLiteral("update locations set text = 'Old rack' where id = 500"));
        fresh.adoptPlaces(StorageService::readPlaces(m_app->DMod.SQLConnection));
        tree.update();
        // One reset covers both the insert and the rename.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(level(tree), QStringLiteral("Freezer A 2/18 [Box 1 (3x4) 1/11, Box 2 (2x2) 1/3, Rack 10 0/4 "
                                             "[Box 9 (2x2) 0/4]], Freezer B 0/4 [Box 10 (2x2) 0/4], Freezer C 0/, "
                                             "Old rack 0/"));
        QCOMPARE(tree.indexOf(box9).data(StorageTreeModel::NodeRole).toInt(), box9);
        // IsBoxRole is true for Box 9, made with a size, and false for Rack 10, made without one.
        QVERIFY(tree.indexOf(box9).data(StorageTreeModel::IsBoxRole).toBool());
        QVERIFY(!tree.indexOf(rack).data(StorageTreeModel::IsBoxRole).toBool());
    }

    void printedMapHasAPagePerBoxWithItsNames()
    {
        put(0, 1, m_box, 0, 0);
        put(2, 1, m_box, 2, 3);
        // Report for both boxes, in the order given.
        const ReportDocument doc = BoxMapReport::build(*m_app, *m_storage, {m_box, m_box2});
        // Per box the map and the list of its tubes.
        QCOMPARE(doc.pageCount(), 4);
        // Collects the text of every item on a page; pageItems returns an array pointer and fills
        // in its count.
        auto pageTexts = [&](int page) {
            int count = 0;
            const ReportDocument::Item *items = doc.pageItems(page, &count);
            QStringList texts;
            for (int i = 0; i < count; ++i)
                texts << doc.text(items[i]);
            return texts;
        };
        const QStringList map = pageTexts(0);
        QVERIFY(map.contains(QStringLiteral("Freezer A \u203a Box 1")));
        QVERIFY(map.contains(QStringLiteral("DH5alpha")));
        QVERIFY(map.contains(QStringLiteral("pUC19")));
        QVERIFY(map.contains(QStringLiteral("C")));
        const QStringList list = pageTexts(1);
        // The list names tubes by cell: A1 for the strain and C4 for the plasmid at row 2, column
        // 3.
        QVERIFY(list.contains(QStringLiteral("A1")) && list.contains(QStringLiteral("C4")));
        QVERIFY(pageTexts(2).contains(QStringLiteral("Freezer A \u203a Box 2")));
    }
};

// Generates main, which runs each private slot with init before it and cleanup after it.
QTEST_MAIN(TestBoxMap)
#include "tst_boxmap.moc"
