#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "records/FormCatalog.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"
#include "storage/widgets/PlacePicker.h"
#include "storage/widgets/StorageController.h"
#include "storage/widgets/BoxMapWindow.h"
#include "storage/StorageTreeModel.h"

#include <ibase.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QTableView>
#include <QtTest>

// The place row of the record dialogs in a whole program: one description
// serves the five modules.
class TestPlacePicker : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFixture> m_fx;
    int m_box = 0;

    AppContext &app() { return m_fx->program().app(); }
    StorageService &storage() { return m_fx->program().storage().storage(); }
    int count(const QString &sql)
    {
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(sql);
        return q.scalar().toInt();
    }
    static QString nameField(Module module)
    {
        const ModuleDesc &m = ModuleCatalog::module(module);
        for (const FormField &f : FormCatalog::moduleForm(module).fields)
            if (f.column && qstrcmp(f.column, m.nameColumn) == 0)
                return QLatin1String(f.objectName);
        return QString();
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("reader"), 3);
        m_fx->sql(QStringLiteral("insert into strains (id, name, strainno) values (1, 'Holder', 1)"));
    }
    void cleanup() { m_fx.reset(); }

    void aNewRecordGetsTheCellsChosenOnceSaved_data()
    {
        QTest::addColumn<Module>("module");
        for (const ModuleDesc &m : ModuleCatalog::modules())
            QTest::newRow(m.prefix) << m.module;
    }
    void aNewRecordGetsTheCellsChosenOnceSaved()
    {
        QFETCH(Module, module);
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        storage().reload();
        m_box = storage().createNode(QStringLiteral("Box 1"), 0, {9, 9, CellNaming::LetterNumber});
        storage().place(Module::Strain, 1, m_box, {0, 0});   // A1 held by strain 1
        QString shown;
        m_fx->program().records().setDialogRunner([&](TNewFm &dialog) {
            auto *picker = dialog.findChild<PlacePicker *>();
            if (!picker)
                return int(QDialog::Rejected);
            // A1 is taken: refused at once, naming its holder, and nothing held.
            const int errors = m_fx->ui().errors.size();
            if (picker->takeCell(m_box, {0, 0}))
                return int(QDialog::Rejected);
            if (m_fx->ui().errors.size() != errors + 1 || !m_fx->ui().errors.last().contains(QStringLiteral("Holder")))
                return int(QDialog::Rejected);
            picker->takeCell(m_box, {2, 3});
            picker->takeNextFree();   // A2, in the same box
            shown = picker->placeText();
            dialog.setValue(nameField(module), QStringLiteral("New one"));
            return int(QDialog::Accepted);
        });
        m_fx->program().records().CreateNew(module);
        QVERIFY2(shown.contains(QStringLiteral("Box 1 \u203a C4")) && shown.contains(QStringLiteral("Box 1 \u203a A2")),
                 qPrintable(shown));
        const ModuleDesc &m = ModuleCatalog::module(module);
        const int id = count(QStringLiteral("select max(id) from %1").arg(QLatin1String(m.table)));
        QVERIFY(id > 0);
        QVector<QString> cells;
        for (const Placement &p : storage().placesOf(module, id))
            cells << CellNames::name(storage().node(p.box)->size, p.cell);
        QCOMPARE(cells, (QVector<QString>{QStringLiteral("A2"), QStringLiteral("C4")}));
    }

    void aSavedRecordTakesItsCellAtOnce()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        storage().reload();
        m_box = storage().createNode(QStringLiteral("Box 1"), 0, {9, 9, CellNaming::LetterNumber});
        storage().place(Module::Strain, 1, m_box, {0, 0});
        // "Where is it?" shows the box with the record's cell marked.
        QVERIFY(m_fx->program().storage().showRecord(Module::Strain, 1));
        BoxMapWindow *map = m_fx->program().storage().openBoxMap();
        QCOMPARE(map->model().box(), m_box);
        QVERIFY(map->model().index(0, 0).data(BoxMapModel::MarkedRole).toBool());
        // Its edit dialog: the next free cell goes beside its first tube, even when cancelled.
        m_fx->program().records().setDialogRunner([&](TNewFm &dialog) {
            if (auto *picker = dialog.findChild<PlacePicker *>())
                picker->takeNextFree();
            return int(QDialog::Rejected);
        });
        app().DMod.dataset(Chain::Strain).locate(QStringLiteral("ID"), 1);
        m_fx->program().records().EditCurrent(Module::Strain);
        QCOMPARE(storage().placesOf(Module::Strain, 1).size(), 2);
        QCOMPARE(storage().placesOf(Module::Strain, 1).last().cell, (Cell{0, 1}));
    }

    // A database the program may not change (made read-only by its owner)
    // and without the freezer-box tables: the program opens and works on
    // it, the boxes are off, and the user is told why.
    void aReadOnlyDatabaseWithoutTheTablesOpensWithBoxesOff()
    {
        m_fx->sql(QStringLiteral("drop table placement"));
        m_fx->sql(QStringLiteral("drop table storagenode"));
        const QByteArray path = QFile::encodeName(m_fx->folder().databasePath());
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(6)).append("SYSDBA");
        dpb.append(char(isc_dpb_set_db_readonly)).append(char(1)).append(char(1));
        ISC_STATUS_ARRAY status;
        isc_db_handle db = 0;
        isc_attach_database(status, 0, path.constData(), &db, short(dpb.size()), dpb.constData());
        QVERIFY2(!(status[0] == 1 && status[1]), "the database could not be made read-only");
        isc_detach_database(status, &db);

        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // The lists read as ever.
        Dataset &strains = app().DMod.dataset(Chain::Strain);
        strains.finishFetch();
        QCOMPARE(strains.rowCount(), 1);
        QCOMPARE(strains.text(0, QStringLiteral("NAME")), QStringLiteral("Holder"));
        // The box map says the boxes are off, and the database's reason.
        const QString off = app().L(QStringLiteral("Storage_off")).arg(QString());
        QVERIFY(!m_fx->program().storage().openBoxMap());
        QVERIFY(!m_fx->ui().messages.isEmpty());
        const QString said = m_fx->ui().messages.last();
        QVERIFY2(said.startsWith(off) && said.size() > off.size() + 5, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("read-only"), Qt::CaseInsensitive)
                     || said.contains(QStringLiteral("read only"), Qt::CaseInsensitive),
                 qPrintable(said));
        QVERIFY(!m_fx->program().storage().showRecord(Module::Strain, 1));
        // A record opens as before, without a place row.
        bool opened = false;
        m_fx->program().records().setDialogRunner([&](TNewFm &dialog) {
            opened = dialog.findChild<PlacePicker *>() == nullptr;
            return int(QDialog::Rejected);
        });
        strains.locate(QStringLiteral("ID"), 1);
        m_fx->program().records().EditCurrent(Module::Strain);
        QVERIFY(opened);
        // The search finds by the texts, the place look-up adding nothing.
        QCOMPARE(storage().recordsAt(Module::Strain, QStringLiteral("Box 1")), QVector<qint64>());
        QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join(QLatin1Char('\n'))));
    }

    // The tree shows its places at once and fills in the used and free cells
    // when they have been counted behind it; what is printed is every box
    // selected or below a selected place, once each, in the tree's order.
    void boxMapCountsArriveAndSelectedBoxesPrint()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        storage().reload();
        const int freezerA = storage().createNode(QStringLiteral("Freezer A"), 0, {});
        const int rack = storage().createNode(QStringLiteral("Rack 1"), freezerA, {});
        const int box1 = storage().createNode(QStringLiteral("Box 1"), rack, {9, 9});
        const int box2 = storage().createNode(QStringLiteral("Box 2"), rack, {2, 2});
        const int freezerB = storage().createNode(QStringLiteral("Freezer B"), 0, {});
        const int box3 = storage().createNode(QStringLiteral("Box 3"), freezerB, {9, 9});
        storage().place(Module::Strain, 1, box1, {0, 0});
        storage().place(Module::Strain, 1, box1, {0, 1});
        BoxMapWindow *map = m_fx->program().storage().openBoxMap();
        QVERIFY(map);
        QTreeView *tree = map->tree();
        const StorageTreeModel &model = map->treeModel();
        const auto counts = [&](int node) {
            return model.indexOf(node, 1).data().toString() + QLatin1Char('/') + model.indexOf(node, 2).data().toString();
        };
        const auto select = [&](int node) {
            tree->selectionModel()->select(model.indexOf(node), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
        QTRY_VERIFY(map->countsShown());
        QCOMPARE(counts(freezerA), QStringLiteral("2/83"));
        QCOMPARE(counts(rack), QStringLiteral("2/83"));
        QCOMPARE(counts(box1), QStringLiteral("2/79"));
        QCOMPARE(counts(freezerB), QStringLiteral("0/81"));
        // A tube another installation placed shows after the next reading.
        m_fx->sql(QStringLiteral("insert into placement values (%1, 1, 1, 0, 1)").arg(box3));
        map->refresh();
        QTRY_VERIFY(map->countsShown());
        QCOMPARE(counts(freezerB), QStringLiteral("1/80"));
        QCOMPARE(counts(freezerA), QStringLiteral("2/83"));

        tree->clearSelection();
        select(box3);
        select(rack);
        select(box1);   // inside the rack: printed once
        QCOMPARE(map->boxesToPrint(), (QVector<int>{box1, box2, box3}));
        tree->clearSelection();
        select(freezerB);
        QCOMPARE(map->boxesToPrint(), QVector<int>{box3});
        QVERIFY(map->findChild<QPushButton *>(QStringLiteral("PrintBoxButton"))->isEnabled());
        // Nothing selected: the place in view.
        tree->clearSelection();
        map->markCells(box2, {});
        tree->clearSelection();
        QCOMPARE(map->boxesToPrint(), QVector<int>{box2});
        tree->selectionModel()->setCurrentIndex(model.indexOf(freezerA), QItemSelectionModel::NoUpdate);
        QCOMPARE(map->boxesToPrint(), (QVector<int>{box1, box2}));
    }

    // The first opening in a session shows the box asked for at once, read
    // with the places above it alone; the rest of the tree and the counts
    // come behind it, the box staying current and its cells marked. Then
    // "find free cells" under the freezer, counted by the database.
    void theBoxShowsBeforeTheTreeIsRead()
    {
        // Made by another installation: this program has read none of it.
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (700, 'Freezer A')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (701, 'Rack 1')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (702, 'Box 1')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (703, 'Box 2')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (704, 'Freezer B')"));
        m_fx->sql(QStringLiteral("insert into storagenode (id, parentid, boxrows, boxcols, naming) values (701, 700, 0, 0, 0)"));
        m_fx->sql(QStringLiteral("insert into storagenode (id, parentid, boxrows, boxcols, naming) values (702, 701, 2, 2, 0)"));
        m_fx->sql(QStringLiteral("insert into storagenode (id, parentid, boxrows, boxcols, naming) values (703, 701, 3, 3, 0)"));
        for (auto [row, col] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 1}})
            m_fx->sql(QStringLiteral("insert into placement values (702, %1, %2, 0, 1)").arg(row).arg(col));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QVERIFY(!storage().node(702));

        m_fx->program().storage().markCells(702, {{1, 1}});
        BoxMapWindow *map = m_fx->program().storage().openBoxMap();
        const StorageTreeModel &model = map->treeModel();
        // Before the window's thread has run again: the box, its cells and its path.
        QCOMPARE(map->model().box(), 702);
        QVERIFY(map->model().index(1, 1).data(BoxMapModel::MarkedRole).toBool());
        QCOMPARE(map->model().index(0, 1).data(BoxMapModel::RecordIdRole).toInt(), 1);
        QCOMPARE(map->findChild<QLabel *>(QStringLiteral("BoxTitle"))->text(),
                 QStringLiteral("Freezer A \u203a Rack 1 \u203a Box 1"));
        QCOMPARE(map->currentNode(), 702);
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!map->placesShown());

        QTRY_VERIFY(map->placesShown());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.indexOf(704).data().toString(), QStringLiteral("Freezer B"));
        QCOMPARE(model.rowCount(model.indexOf(701)), 2);
        QCOMPARE(map->currentNode(), 702);
        QVERIFY(map->tree()->isExpanded(model.indexOf(701)));
        QCOMPARE(map->model().box(), 702);
        QVERIFY(map->model().index(1, 1).data(BoxMapModel::MarkedRole).toBool());
        QTRY_VERIFY(map->countsShown());
        QCOMPARE(model.indexOf(700, 1).data().toString() + QLatin1Char('/') + model.indexOf(700, 2).data().toString(),
                 QStringLiteral("3/10"));

        // Two free cells under the freezer: Box 1 has one, so Box 2.
        m_fx->ui().promptAnswers.enqueue(QStringLiteral("2"));
        map->tree()->selectionModel()->setCurrentIndex(model.indexOf(700), QItemSelectionModel::ClearAndSelect);
        map->findFreeCells();
        QCOMPARE(map->model().box(), 703);
        QCOMPARE(map->model().marked(), (QVector<Cell>{{0, 0}, {0, 1}}));
        QCOMPARE(map->currentNode(), 703);
        QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join(QLatin1Char('\n'))));
    }

    void readersLookButDoNotPlace()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        storage().reload();
        m_box = storage().createNode(QStringLiteral("Box 1"), 0, {9, 9, CellNaming::LetterNumber});
        m_fx->stop();
        QVERIFY(m_fx->start(QStringLiteral("reader")));
        BoxMapWindow *map = m_fx->program().storage().openBoxMap();
        QVERIFY(map);
        QVERIFY(!map->findChild<QPushButton *>(QStringLiteral("AddPlaceButton"))->isEnabled());
        QVERIFY(!map->grid()->dragEnabled());
        PlacePicker picker(app(), storage(), m_fx->ui(), Module::Strain, 1);
        QVERIFY(!picker.pickButton->isEnabled());
        QVERIFY(!picker.takeCell(m_box, {0, 0}));
        QCOMPARE(count(QStringLiteral("select count(*) from placement")), 0);
    }
};

QTEST_MAIN(TestPlacePicker)
#include "tst_placepicker.moc"
