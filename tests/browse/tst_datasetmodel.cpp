/*
 * Tests DatasetModel, the grid's item model over a Dataset held by TDMod, and ColumnLayout, which
 * loads and saves a module's column order, titles and visibility in the settings file. Each test
 * fills tables with SQL and then loads or reloads the data through TDMod, between the fixture's
 * open and close. The model tests check field-to-column mapping, alignment and highlight roles,
 * resets on reload, close and open, and that deleting one model leaves a sibling working. Another
 * test records the exact order of the dataset's own signals.
 */
#include "DbFixture.h"

#include "base/AppSettings.h"
#include "base/IniFile.h"
#include "browse/ColumnLayout.h"
#include "browse/DatasetModel.h"
#include "data/Dataset.h"
#include "data/SqlQuery.h"
#include "data/TDMod.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// A grid's model over a real dataset, and the column layout kept in the settings file.
class TestDatasetModel : public QObject
{
    Q_OBJECT

private:
    // Owns the database and the folder the tests use; init opens it before each test and cleanup
    // closes it after.
    DbFixture m_db;

    void exec(const QString &sql) { m_db.exec(sql); }
    TDMod &dmod() { return m_db.dmod(); }

private slots:
    void init() { m_db.open(); }
    void cleanup() { m_db.close(); }

    void modelFollowsItsDataset()
    {
        exec(QStringLiteral("insert into locations (id, text) values (1, 'Freezer A')"));
        exec(QStringLiteral("insert into plasmid (id, name, plasmidno, color, location) values (1, 'pA', 10, 1, 1)"));
        exec(QStringLiteral("insert into plasmid (id, name, plasmidno, color) values (2, 'pB', 11, 0)"));
        exec(QStringLiteral("insert into plasmid (id, name, plasmidno, color) values (3, 'pC', 12, null)"));
        dmod().LoadData();
        // Each column pairs a field name with its title. locationname resolves through the
        // plasmid's location id to that location's text, and NOPE is a field the dataset does not
        // have.
        DatasetModel model(dmod().dataset(Chain::Plasmid),
                           {{"PLASMIDNO", "Number"}, {"NAME", "Name"}, {"locationname", "Location"}, {"NOPE", "?"}});
        // The tester checks the model's structural consistency for as long as it lives and reports
        // failures through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Freezer A"));
        QCOMPARE(model.index(0, 3).data(), QVariant());   // an unknown field shows empty
        // The number column is right-aligned by default; the first flag given to setLeftAligned
        // turns column 0 left.
        QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
        model.setLeftAligned({true});
        QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
        // Rows 0 to 2 hold color values 1, 0 and null and expect highlight true, false and false.
        // setShowsHighlight(false) then turns the highlight off for row 0 as well.
        QCOMPARE(model.index(0, 1).data(DatasetModel::HighlightRole).toBool(), true);
        QCOMPARE(model.index(1, 1).data(DatasetModel::HighlightRole).toBool(), false);
        QCOMPARE(model.index(2, 1).data(DatasetModel::HighlightRole).toBool(), false);
        model.setShowsHighlight(false);
        QCOMPARE(model.index(0, 1).data(DatasetModel::HighlightRole).toBool(), false);

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        exec(QStringLiteral("delete from plasmid where id = 2"));
        dmod().reload(Chain::Plasmid);
        // A reload must reset the model exactly once, after which row 1 is the former third row,
        // pC.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("pC"));
    }

    void modelDestroyedBeforeItsDatasetIsLeftAlone()
    {
        exec(QStringLiteral("insert into plasmid (id, name) values (1, 'pA')"));
        dmod().LoadData();
        Dataset &plasmids = dmod().dataset(Chain::Plasmid);
        auto *gone = new DatasetModel(plasmids, {{"NAME", "Name"}});
        DatasetModel kept(plasmids, {{"NAME", "Name"}});
        QSignalSpy keptResets(&kept, &QAbstractItemModel::modelReset);
        // From here on the dataset must no longer notify the deleted model; otherwise reload,
        // close and open would reach a destroyed object.
        delete gone;   // as a grid's model goes with its page
        exec(QStringLiteral("insert into plasmid (id, name) values (2, 'pB')"));
        dmod().reload(Chain::Plasmid);
        plasmids.close();
        plasmids.open();
        // One reset each for reload, close and open.
        QCOMPARE(keptResets.count(), 3);
        QCOMPARE(kept.rowCount(), 2);
        QCOMPARE(kept.index(1, 0).data().toString(), QStringLiteral("pB"));
    }

    void datasetAnnouncesItsChanges()
    {
        exec(QStringLiteral("insert into species (id, name) values (1, 'a')"));
        exec(QStringLiteral("insert into species (id, name) values (2, 'b')"));
        Dataset &species = dmod().dataset(Chain::Species);
        QStringList heard;
        // receiver is the context of the connections, so they end when the test returns and the
        // lambdas never touch the captured locals afterwards.
        QObject receiver;
        connect(&species, &Dataset::aboutToReload, &receiver, [&] { heard << QStringLiteral("about to reload"); });
        connect(&species, &Dataset::reloaded, &receiver, [&] {
            heard << QStringLiteral("reloaded %1 at %2").arg(species.rowCount()).arg(species.currentRow());
        });
        connect(&species, &Dataset::currentMoved, &receiver,
                [&] { heard << QStringLiteral("moved to %1").arg(species.currentRow()); });
        species.open();
        species.last();
        species.setCurrentRow(1);   // already there: no news
        QVERIFY(species.locate(QStringLiteral("NAME"), QStringLiteral("a")));
        species.refresh();
        species.close();
        // open reloads and lands on row 0, last moves to row 1, and setCurrentRow(1) stays silent.
        // locate moves back to row 0, refresh reloads at row 0, and close reloads to no rows with
        // current row -1.
        QCOMPARE(heard, (QStringList{"about to reload", "reloaded 2 at 0", "moved to 1", "moved to 0",
                                     "about to reload", "reloaded 2 at 0", "about to reload", "reloaded 0 at -1"}));
    }

    void columnLayoutRoundTrips()
    {
        AppSettings settings(m_db.folder().path());
        const ModuleDesc &plasmids = ModuleCatalog::module(Module::Plasmid);
        QVector<DatasetModel::Column> columns = ColumnLayout::load(settings, plasmids);
        // The designed plasmid layout has 13 columns, with the number first.
        QCOMPARE(columns.size(), 13);
        QCOMPARE(columns.first().field, QStringLiteral("PLASMIDNO"));
        std::swap(columns[0], columns[1]);
        columns[0].title = QStringLiteral("Plasmid name");
        QVector<bool> visible(13, true);
        visible[3] = false;
        ColumnLayout::saveVisibility(settings, plasmids, visible);
        ColumnLayout::saveOrder(settings, plasmids, columns);

        // A fresh AppSettings over the same folder reads the saved layout back.
        AppSettings again(m_db.folder().path());
        const QVector<DatasetModel::Column> loaded = ColumnLayout::load(again, plasmids);
        QCOMPARE(loaded.first().field, QStringLiteral("NAME"));
        // The changed title travels with its field to the new first position.
        QCOMPARE(loaded.first().title, QStringLiteral("Plasmid name"));
        QCOMPARE(loaded[1].field, QStringLiteral("PLASMIDNO"));
        QCOMPARE(ColumnLayout::loadVisibility(again, plasmids, 13), visible);
    }

    void emptyStoredPositionsKeepTheDesignedColumns()
    {
        IniFile file(m_db.folder().file(QStringLiteral("Cryoledger_en.ini")));
        // The erased section and the one written differ only in letter case, so section names are
        // expected to match case-insensitively.
        file.eraseSection(QStringLiteral("OligoGridOrder_user"));
        file.writeString(QStringLiteral("oligogridorder_USER"), QStringLiteral("2"), QStringLiteral("KEYWORD"));
        file.writeString(QStringLiteral("OligoGridOrder_user_title"), QStringLiteral("2"), QStringLiteral("Tags"));
        AppSettings settings(m_db.folder().path());
        const QVector<DatasetModel::Column> columns = ColumnLayout::load(settings, ModuleCatalog::module(Module::Oligo));
        // Only position 2 is stored, so position 0 falls back to the designed OLIGONO titled
        // Number.
        QCOMPARE(columns[0].field, QStringLiteral("OLIGONO"));
        QCOMPARE(columns[0].title, QStringLiteral("Number"));
        QCOMPARE(columns[2].field, QStringLiteral("KEYWORD"));
        QCOMPARE(columns[2].title, QStringLiteral("Tags"));
    }
};

QTEST_GUILESS_MAIN(TestDatasetModel)
#include "tst_datasetmodel.moc"
