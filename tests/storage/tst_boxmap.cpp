#include "DbFixture.h"

#include "context/AppContext.h"
#include "storage/BoxMapModel.h"
#include "storage/BoxMapReport.h"
#include "storage/StorageService.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QtTest>

// The box map's model on a real database: what each cell shows, and tubes
// dragged between cells and boxes.
class TestBoxMap : public QObject
{
    Q_OBJECT

    DbFixture m_db;
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<StorageService> m_storage;
    int m_box = 0;    // 3 x 4
    int m_box2 = 0;   // 2 x 2

    void put(int module, int id, int box, int row, int col)
    {
        m_db.exec(QStringLiteral("insert into placement values (:b, :r, :c, :m, :id)"),
                  {{"b", box}, {"r", row}, {"c", col}, {"m", module}, {"id", id}});
    }
    QString shown(const BoxMapModel &model, int row, int col)
    {
        return model.index(row, col).data().toString();
    }

private slots:
    void init()
    {
        m_db.open();
        m_db.exec(QStringLiteral("insert into strains (id, name, strainno) values (1, 'DH5alpha', 1)"));
        m_db.exec(QStringLiteral("insert into strains (id, name, strainno) values (2, "
                                 "'BL21(DE3) pLysS with a long name', 2)"));
        m_db.exec(QStringLiteral("insert into plasmid (id, name, plasmidno) values (1, 'pUC19', 1)"));
        m_app = m_db.openApp(QStringLiteral("manager"));
        m_storage = std::make_unique<StorageService>(*m_app);
        QVERIFY(m_storage->available());
        m_storage->reload();
        const int freezer = m_storage->createNode(QStringLiteral("Freezer A"), 0, {});
        m_box = m_storage->createNode(QStringLiteral("Box 1"), freezer, {3, 4, CellNaming::LetterNumber});
        m_box2 = m_storage->createNode(QStringLiteral("Box 2"), freezer, {2, 2, CellNaming::Numbered});
    }
    void cleanup()
    {
        m_storage.reset();
        m_app.reset();
        m_db.close();
    }

    void cellsShowTheirTubes()
    {
        put(0, 1, m_box, 0, 0);
        put(0, 2, m_box, 1, 2);
        put(2, 1, m_box, 2, 3);
        put(0, 99, m_box, 2, 0);   // a record deleted by an older installation
        BoxMapModel model(*m_storage);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setBox(m_box);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(shown(model, 0, 0), QStringLiteral("DH5alpha"));
        QCOMPARE(shown(model, 1, 2), QStringLiteral("BL21(DE3) p\u2026"));   // shortened
        QCOMPARE(model.index(1, 2).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("B3: BL21(DE3) pLysS with a long name"));
        QCOMPARE(shown(model, 2, 3), QStringLiteral("pUC19"));
        QCOMPARE(shown(model, 2, 0), QStringLiteral("#99"));
        QCOMPARE(shown(model, 0, 1), QString());
        QVERIFY(!model.index(0, 1).data(Qt::BackgroundRole).isValid());   // free cells plain
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), BoxMapModel::moduleColour(Module::Strain));
        QCOMPARE(model.index(2, 3).data(Qt::BackgroundRole).value<QColor>(), BoxMapModel::moduleColour(Module::Plasmid));
        QVERIFY(BoxMapModel::moduleColour(Module::Strain) != BoxMapModel::moduleColour(Module::Plasmid));
        QCOMPARE(model.index(2, 3).data(BoxMapModel::ModuleRole).toInt(), 2);
        QCOMPARE(model.index(2, 3).data(BoxMapModel::RecordIdRole).toInt(), 1);
        QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("C"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("4"));
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsDragEnabled));

        model.setMarked({{1, 2}});
        QVERIFY(model.index(1, 2).data(BoxMapModel::MarkedRole).toBool());
        QVERIFY(!model.index(0, 0).data(BoxMapModel::MarkedRole).toBool());
        // Another box, then no box at all.
        model.setBox(m_box2);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("3"));
        QVERIFY(!model.index(0, 0).data(BoxMapModel::MarkedRole).toBool());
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
        QTest::newRow("one tube to a free cell") << QVector<Cell>{{0, 0}} << false << 2 << 2
                                                 << QStringList{"1:B2=2", "1:C3=1"};
        QTest::newRow("two tubes, the second after the first") << QVector<Cell>{{0, 0}, {1, 1}} << false << 2 << 1
                                                               << QStringList{"1:C2=1", "1:C3=2"};
        QTest::newRow("onto a taken cell: nothing moves") << QVector<Cell>{{0, 0}} << false << 1 << 1
                                                          << QStringList{"1:A1=1", "1:B2=2"};
        QTest::newRow("to a cell of another box") << QVector<Cell>{{1, 1}} << true << 1 << 1
                                                  << QStringList{"1:A1=1", "2:4=2"};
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
        put(0, 1, m_box, 0, 0);
        put(0, 2, m_box, 1, 1);
        BoxMapModel source(*m_storage);
        source.setBox(m_box);
        BoxMapModel target(*m_storage);
        QAbstractItemModelTester tester(&target, QAbstractItemModelTester::FailureReportingMode::QtTest);
        target.setBox(toOtherBox ? m_box2 : m_box);
        QSignalSpy refused(&target, &BoxMapModel::moveRefused);

        QModelIndexList indexes;
        for (const Cell &c : dragged)
            indexes << source.index(c.row, c.col);
        std::unique_ptr<QMimeData> mime(source.mimeData(indexes));
        if (targetRow >= 0) {
            const QModelIndex drop = target.index(targetRow, targetCol);
            QVERIFY(target.canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, drop));
            target.dropMimeData(mime.get(), Qt::MoveAction, -1, -1, drop);
        } else {
            int from = 0;
            QVector<Cell> cells;
            QVERIFY(BoxMapModel::readDrag(mime.get(), &from, &cells));
            target.moveTubes(from, cells, m_box2, std::nullopt);
        }
        QStringList got;
        for (int box : {m_box, m_box2})
            for (const Placement &p : m_storage->contents(box))
                got << QStringLiteral("%1:%2=%3")
                           .arg(box == m_box ? 1 : 2)
                           .arg(CellNames::name(m_storage->node(box)->size, p.cell))
                           .arg(p.recordId);
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(refused.size(), QTest::currentDataTag() == QByteArray("onto a taken cell: nothing moves") ? 1 : 0);
        // The target shows what is stored now.
        int shownTubes = 0;
        for (int r = 0; r < target.rowCount(); ++r)
            for (int c = 0; c < target.columnCount(); ++c)
                shownTubes += target.index(r, c).data(BoxMapModel::RecordIdRole).isValid() ? 1 : 0;
        QCOMPARE(shownTubes, m_storage->contents(target.box()).size());
    }

    void printedMapHasAPagePerBoxWithItsNames()
    {
        put(0, 1, m_box, 0, 0);
        put(2, 1, m_box, 2, 3);
        const ReportDocument doc = BoxMapReport::build(*m_app, *m_storage, {m_box, m_box2});
        // Per box the map and the list of its tubes.
        QCOMPARE(doc.pageCount(), 4);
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
        QVERIFY(list.contains(QStringLiteral("A1")) && list.contains(QStringLiteral("C4")));
        QVERIFY(pageTexts(2).contains(QStringLiteral("Freezer A \u203a Box 2")));
    }
};

QTEST_MAIN(TestBoxMap)
#include "tst_boxmap.moc"
