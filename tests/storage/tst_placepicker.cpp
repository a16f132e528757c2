#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "records/FormCatalog.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"
#include "storage/widgets/PlacePicker.h"
#include "storage/widgets/StorageController.h"
#include "storage/widgets/BoxMapWindow.h"

#include <QLabel>
#include <QPushButton>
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
