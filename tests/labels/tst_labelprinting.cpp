#include "ProgramFixture.h"

#include "app/widgets/Program.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "labels/LabelKey.h"
#include "labels/widgets/LabelController.h"
#include "labels/widgets/LabelDialog.h"
#include "labels/widgets/LabelStockDialog.h"
#include "labels/widgets/ScanController.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"
#include "reports/widgets/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Labels and scanning in the running program, on a real embedded database,
// signed in with reading rights only.
class TestLabelPrinting : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramFixture> m_fx;

    TFm &window() { return m_fx->program().window(); }
    QLineEdit *searchEdit() { return window().searchBar().edit; }
    QTableView *grid(Module m) { return window().modulePage(m)->grid(); }
    bool showing(Module m) { return window().pageControl()->currentWidget() == window().modulePage(m)->parentWidget(); }
    qint64 currentId(Module m)
    {
        QTableView *g = grid(m);
        const Dataset &d = m_fx->program().app().DMod.moduleDataset(m);
        return g->currentIndex().isValid() ? d.intValue(g->currentIndex().row(), QStringLiteral("ID")) : -1;
    }
    // Keys as a hand scanner sends them: a few milliseconds apart, then Enter.
    void scan(QWidget *target, const QString &code, bool enter = true)
    {
        QTest::keyClicks(target, code, Qt::NoModifier, 2);
        if (enter)
            QTest::keyClick(target, Qt::Key_Return);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->addAccount(QStringLiteral("reader"), 3);
        m_fx->sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
        for (int i = 1; i <= 40; ++i)
            m_fx->sql(QStringLiteral("insert into strains (id, name, speciesid, strainno) values (:i, :n, 4, :i)"),
                      {{QStringLiteral("i"), i}, {QStringLiteral("n"), QStringLiteral("CLN%1 Δura3").arg(i)}});
        for (int i = 1; i <= 5; ++i)
            m_fx->sql(QStringLiteral("insert into oligo (id, name, oligono) values (:i, :n, :i)"),
                      {{QStringLiteral("i"), 100 + i}, {QStringLiteral("n"), QStringLiteral("oligo %1").arg(i)}});
        QVERIFY(m_fx->start(QStringLiteral("reader")));
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // The box's prompt goes as a click into it would take it.
        searchEdit()->clear();
    }
    void cleanup() { m_fx.reset(); }

    void scanOpensTheRecordWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("code");
        QTest::addColumn<Module>("module");
        QTest::addColumn<qint64>("id");
        QTest::newRow("search box, strain") << "search" << "CL:S:37" << Module::Strain << qint64(37);
        QTest::newRow("strain grid, strain") << "grid" << "CL:S:12" << Module::Strain << qint64(12);
        QTest::newRow("strain grid, oligo: the module changes") << "grid" << "CL:O:103" << Module::Oligo
                                                                << qint64(103);
        QTest::newRow("search box, oligo") << "search" << "CL:O:105" << Module::Oligo << qint64(105);
    }
    void scanOpensTheRecordWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        QFETCH(QString, code);
        QFETCH(Module, module);
        QFETCH(qint64, id);
        window().showModulePage(Module::Strain);
        QWidget *target = focus == QLatin1String("search") ? static_cast<QWidget *>(searchEdit())
                                                           : grid(Module::Strain);
        target->setFocus();
        QSignalSpy opened(&m_fx->program().scans(), &ScanController::opened);
        scan(target, code);
        QCOMPARE(opened.size(), 1);
        QVERIFY(showing(Module(module)));
        QCOMPARE(currentId(Module(module)), id);
        QCOMPARE(grid(Module(module))->selectionModel()->selectedRows().size(), 1);
        // Nothing of the code was typed anywhere.
        QCOMPARE(searchEdit()->text(), QString());
        QVERIFY(m_fx->ui().messages.isEmpty());
        QVERIFY(m_fx->ui().errors.isEmpty());
    }

    void typingByHandStillSearches()
    {
        searchEdit()->setFocus();
        QSignalSpy opened(&m_fx->program().scans(), &ScanController::opened);
        // A search that begins like a code, typed at a person's pace.
        QTest::keyClicks(searchEdit(), QStringLiteral("CLN1"), Qt::NoModifier, 120);
        QTest::qWait(ScanController::scannerGapMs * 3);
        QCOMPARE(searchEdit()->text(), QStringLiteral("CLN1"));
        QTest::keyClick(searchEdit(), Qt::Key_Return);
        QCOMPARE(opened.size(), 0);
        // The search ran: CLN1, CLN10..CLN19.
        QCOMPARE(grid(Module::Strain)->model()->rowCount(), 11);

        // A code's beginning typed fast, then a pause: handed on as typed.
        searchEdit()->clear();
        QTest::keyClicks(searchEdit(), QStringLiteral("CL:S"), Qt::NoModifier, 1);
        QTest::qWait(ScanController::scannerGapMs * 3);
        QCOMPARE(searchEdit()->text(), QStringLiteral("CL:S"));

        // A whole code typed by hand and ended with Enter in the search box opens its record.
        searchEdit()->clear();
        QTest::keyClicks(searchEdit(), QStringLiteral("CL:S:7"), Qt::NoModifier, 120);
        QTest::qWait(ScanController::scannerGapMs * 3);
        QCOMPARE(searchEdit()->text(), QStringLiteral("CL:S:7"));
        QTest::keyClick(searchEdit(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(currentId(Module::Strain), 7);
        QCOMPARE(searchEdit()->text(), QString());
        // ... and so does one in a grid only when it comes at a scanner's pace.
        grid(Module::Strain)->setFocus();
        QTest::keyClicks(grid(Module::Strain), QStringLiteral("CL:S:9"), Qt::NoModifier, 120);
        QTest::keyClick(grid(Module::Strain), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
    }

    void scanClearsASearchThatHidesTheRecord()
    {
        searchEdit()->setFocus();
        QTest::keyClicks(searchEdit(), QStringLiteral("CLN2"), Qt::NoModifier, 120);
        QTest::qWait(ScanController::scannerGapMs * 3);
        QTest::keyClick(searchEdit(), Qt::Key_Return);
        QCOMPARE(grid(Module::Strain)->model()->rowCount(), 11);   // CLN2, CLN20..CLN29
        grid(Module::Strain)->setFocus();
        scan(grid(Module::Strain), QStringLiteral("CL:S:35"));
        QCOMPARE(grid(Module::Strain)->model()->rowCount(), 40);
        QCOMPARE(currentId(Module::Strain), 35);
        QCOMPARE(searchEdit()->text(), QString());
    }

    void scannerWithoutEnter()
    {
        grid(Module::Strain)->setFocus();
        scan(grid(Module::Strain), QStringLiteral("CL:S:21"), false);
        QTRY_COMPARE(currentId(Module::Strain), 21);
    }

    void deletedOrUnknownRecordSaysSo_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("deleted") << "CL:S:5";
        QTest::newRow("never existed") << "CL:P:999";
    }
    void deletedOrUnknownRecordSaysSo()
    {
        QFETCH(QString, code);
        m_fx->sql(QStringLiteral("delete from strains where id = 5"));
        window().showModulePage(Module::Strain);
        grid(Module::Strain)->setFocus();
        const qint64 before = currentId(Module::Strain);
        scan(grid(Module::Strain), code);
        QCOMPARE(m_fx->ui().messages.size(), 1);
        QVERIFY2(m_fx->ui().messages.first().contains(code), qPrintable(m_fx->ui().messages.first()));
        QVERIFY(showing(Module::Strain));
        QCOMPARE(currentId(Module::Strain), before);
    }

    void readerPrintsSelectedLabelsToPdf()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        QTableView *g = grid(Module::Strain);
        g->clearSelection();
        for (int row : {2, 3, 4})
            g->selectionModel()->select(g->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        LabelController &labels = m_fx->program().labels();
        QStringList layouts;
        bool previewIsDefault = false;
        labels.setDialogRunner([&](LabelDialog &dialog) -> int {
            for (int i = 0; i < dialog.layoutBox()->count(); ++i)
                layouts << dialog.layoutBox()->itemText(i);
            previewIsDefault = dialog.button(LabelDialog::Preview)->isDefault();
            dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(QStringLiteral("Roll-25x10")));
            dialog.symbolBox()->setCurrentIndex(dialog.symbolBox()->findData(int(Symbology::QrCode)));
            dialog.button(LabelDialog::Pdf)->click();
            return dialog.result();
        });
        m_fx->ui().fileAnswers.enqueue(pdf);
        QAction *action = window().modulePage(Module::Strain)->printMenu()->findChild<QAction *>(QStringLiteral("PrintLabelsStrain"));
        QVERIFY(action);
        action->trigger();
        QVERIFY(layouts.contains(QStringLiteral("Tube label roll, 25 × 10 mm")));
        QVERIFY(previewIsDefault);
        QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join('\n')));
        QVERIFY(QFile::exists(pdf));
        // One page a label, the label's size; each page's code names its record.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(out));
        // 25 x 10 mm, in the whole points a PDF page size is kept in.
        QVERIFY2(out.contains(QStringLiteral("71 x 28 pts")), qPrintable(out));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-png"), pdf,
                                                  dir.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(60000));
        QStringList pages;
        for (int i = 1; i <= 3; ++i)
            pages << dir.filePath(QStringLiteral("page-%1.png").arg(i));
        QProcess read;
        read.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q"), QStringLiteral("--raw")} + pages);
        QVERIFY(read.waitForFinished(60000));
        const Dataset &d = m_fx->program().app().DMod.moduleDataset(Module::Strain);
        QStringList expected;
        for (int row : {2, 3, 4})
            expected << LabelKey::format(Module::Strain, d.intValue(row, QStringLiteral("ID")));
        QCOMPARE(QString::fromUtf8(read.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), expected);
        // The choices are there the next time.
        QCOMPARE(m_fx->setting(QStringLiteral("LabelPrint"), QStringLiteral("Layout")), QStringLiteral("Roll-25x10"));
    }

    void startPositionAndFieldsReachTheSheet()
    {
        LabelController &labels = m_fx->program().labels();
        labels.setDialogRunner([&](LabelDialog &dialog) {
            dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(QStringLiteral("A4-21")));
            dialog.scopeBox()->setCurrentIndex(1);   // the whole list
            dialog.startBox()->setValue(20);
            for (int i = 0; i < dialog.fieldList()->count(); ++i)
                dialog.fieldList()->item(i)->setCheckState(Qt::Unchecked);
            dialog.button(LabelDialog::Preview)->click();
            return dialog.result();
        });
        int pages = 0;
        labels.setPreviewRunner([&](ReportPreview &preview) { pages = preview.pageCount(); });
        window().modulePage(Module::Strain)->printMenu()->findChild<QAction *>(QStringLiteral("PrintLabelsStrain"))->trigger();
        // 40 labels from the 20th place of 21: two on the first sheet, 21 and 17 after.
        QCOMPARE(pages, 3);
    }

    void labStockFromTheDialogIsKeptAndShippedNamesRefused()
    {
        AppContext &app = m_fx->program().app();
        {
            LabelDialog dialog(app, m_fx->ui(), ModuleCatalog::module(Module::Strain), 0, 40);
            dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(QStringLiteral("A4-40")));
            QStringList tried;
            dialog.setStockRunner([&](LabelStockDialog &stock) {
                // Starts from the stock chosen.
                tried << QString::number(stock.measure(2)->value());
                stock.nameEdit()->setText(QStringLiteral("A4-40"));
                stock.accept();   // refused: the input stays
                tried << stock.nameEdit()->text();
                stock.nameEdit()->setText(QStringLiteral("Cryo plate"));
                stock.measure(6)->setValue(40);   // narrower than the label: overlapping
                stock.accept();
                stock.measure(6)->setValue(52.5);
                stock.rowsBox()->setValue(5);
                stock.accept();
                return stock.result();
            });
            dialog.newStock();
            QCOMPARE(tried, (QStringList{QStringLiteral("52.5"), QStringLiteral("A4-40")}));
            QCOMPARE(m_fx->ui().errors, (QStringList{
                QStringLiteral("A label stock supplied with the program has this name. Choose another name."),
                QStringLiteral("The labels overlap: the step from label to label is shorter than the label.")}));
            QCOMPARE(dialog.layoutBox()->currentText(), QStringLiteral("Cryo plate"));
            QCOMPARE(dialog.startBox()->maximum(), 20);
        }
        // Kept in the settings file across a restart; the shipped one unchanged.
        QVERIFY(m_fx->restart(QStringLiteral("reader")));
        const std::optional<LabelLayout> mine = LabelLayouts::find(m_fx->program().app().settings, QStringLiteral("Cryo plate"));
        QVERIFY(mine);
        QCOMPARE(mine->perPage(), 20);
        QCOMPARE(LabelLayouts::find(m_fx->program().app().settings, QStringLiteral("A4-40"))->perPage(), 40);
    }

    void printLabelAfterSaving()
    {
        m_fx.reset();
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        
        QStringList choiceTexts;
        m_fx->program().records().setDialogRunner([&](TNewFm &dialog) {
            QCheckBox *choice = dialog.afterSaveChoice();
            if (!choice)
                return int(QDialog::Rejected);
            choiceTexts << choice->text();
            choice->setChecked(true);
            dialog.setValue(QStringLiteral("STRAINNAMEEDIT"), QStringLiteral("new strain"));
            return int(QDialog::Accepted);
        });
        LabelController &labels = m_fx->program().labels();
        int labelPages = 0;
        labels.setDialogRunner([&](LabelDialog &dialog) {
            dialog.button(LabelDialog::Preview)->click();
            return dialog.result();
        });
        labels.setPreviewRunner([&](ReportPreview &preview) { labelPages = preview.pageCount(); });
        m_fx->program().records().CreateNew(Module::Strain);
        QCOMPARE(choiceTexts, QStringList{QStringLiteral("Print label after saving")});
        QCOMPARE(labelPages, 1);
        QCOMPARE(m_fx->setting(QStringLiteral("LabelPrint"), QStringLiteral("PrintAfterSave")),
                 QStringLiteral("1"));
        // Remembered: the next dialog starts with it on.
        bool startsOn = false;
        m_fx->program().records().setDialogRunner([&](TNewFm &dialog) {
            startsOn = dialog.afterSaveChoice() && dialog.afterSaveChoice()->isChecked();
            return int(QDialog::Rejected);
        });
        m_fx->program().records().CreateNew(Module::Strain);
        QVERIFY(startsOn);
    }
};

QTEST_MAIN(TestLabelPrinting)
#include "tst_labelprinting.moc"
