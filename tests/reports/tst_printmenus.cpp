/*
 * Runs the print menus of the started program end to end through a ProgramFixture seeded with
 * twelve plasmids and twelve species and logged in as an admin account. Helpers strip mnemonics
 * from captions, follow caption paths through submenus to a leaf command, and count leaves
 * recursively; printMenu maps a page index to a module, custom-list or species page menu. Tests
 * compare menu trees and captions, export a grid selection as CSV, drive the report preview
 * through an injected runner, and count PDF pages with the external pdfinfo tool. File dialogs
 * take their answers from the fixture's queued fileAnswers, and reported errors collect in its
 * errors list.
 */
#include "ProgramFixture.h"
#include "ReportTestData.h"

#include "app/widgets/Program.h"
#include "app/widgets/TFm.h"
#include "base/widgets/Mnemonics.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "reports/widgets/ReportController.h"
#include "reports/widgets/ReportPreview.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QtTest>

#include <memory>

// The print menus of the running program: the tree of every page, and its
// commands run end to end on a real embedded database.
class TestPrintMenus : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramFixture> m_fx;

    TFm &window() { return m_fx->program().window(); }
    // Separators become "-" and mnemonic markers are removed, so expected captions are plain text.
    static QStringList captions(const QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : Mnemonics::plain(a->text()));
        return out;
    }
    // For each caption picks an action with that plain text that opens a submenu; the last match
    // wins. Gives null if any step is missing, and the menu itself for an empty path.
    static QMenu *submenu(QMenu *menu, const QStringList &path)
    {
        for (const QString &caption : path) {
            QMenu *next = nullptr;
            for (QAction *a : menu->actions())
                if (Mnemonics::plain(a->text()) == caption && a->menu())
                    next = a->menu();
            if (!next)
                return nullptr;
            menu = next;
        }
        return menu;
    }
    // Follows all but the last caption as submenus, then returns the action with the last caption
    // that has no submenu. E.g. {"Export", "Overview", "Selected", "CSV"} walks three submenus and
    // takes the CSV leaf.
    static QAction *command(QMenu *menu, const QStringList &path)
    {
        QMenu *parent = submenu(menu, path.mid(0, path.size() - 1));
        if (!parent)
            return nullptr;
        for (QAction *a : parent->actions())
            if (Mnemonics::plain(a->text()) == path.last() && !a->menu())
                return a;
        return nullptr;
    }
    // Counts leaves recursively; separators and submenu actions themselves count zero.
    static int leafCount(const QMenu *menu)
    {
        int n = 0;
        for (QAction *a : menu->actions())
            n += a->menu() ? leafCount(a->menu()) : (a->isSeparator() ? 0 : 1);
        return n;
    }
    // page: 0..4 module pages, 5..9 custom-list pages, 10 the species page.
    QMenu *printMenu(int page)
    {
        // Pages 0..4 and 5..9 use the same allModules order, so page 2 is the plasmid module page
        // and page 7 its custom-list page.
        if (page < 5)
            return window().modulePage(ModuleCatalog::allModules[size_t(page)])->printMenu();
        if (page < 10)
            return window().customPage(ModuleCatalog::allModules[size_t(page - 5)])->printMenu();
        return window().speciesList().printMenu;
    }
    // Reads each row's display text in the given column through the grid's model.
    QStringList gridColumn(QTableView *grid, int column)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column).data().toString();
        return out;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->addAccount(QStringLiteral("admin"), 0);
        // Each plasmid's id and number are equal, it is named rec-<i> and has customplasmid set to
        // 1.
        for (int i = 1; i <= 12; ++i) {
            m_fx->sql(QStringLiteral("insert into plasmid (id, plasmidno, name, customplasmid) values (:i, :i, :n, 1)"),
                      {{"i", i}, {"n", QStringLiteral("rec-%1").arg(i)}});
            m_fx->sql(QStringLiteral("insert into species (id, name) values (:i, :n)"),
                      {{"i", i}, {"n", QStringLiteral("Species %1").arg(i)}});
        }
        QVERIFY(m_fx->start(QStringLiteral("admin")));
    }
    void cleanup() { m_fx.reset(); }

    // Every menu holds the 66 commands in the same tree, captioned in the
    // interface language once shown; the all-records items differ as designed.
    void everyMenuHasTheTree_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QStringList>("expected");
        // Text formats, then a separator, then image formats.
        const QStringList formats{"PDF", "HTML", "CSV", "RTF", "Simple text", "-", "TIFF", "JPEG", "BMP", "GIF"};
        QTest::newRow("strains") << 0 << QStringList{"Overview report"}
                                 << QStringList{"All strains", "Current view", "Selected"};
        QTest::newRow("strains, export") << 0 << QStringList{"Export", "Overview"}
                                         << QStringList{"All strains", "Current view", "Selected"};
        QTest::newRow("oligos, pdf") << 1 << QStringList{"Create PDF", "Detailed"}
                                     << QStringList{"All oligos", "Current view", "Selected"};
        QTest::newRow("plasmids, export overview") << 2 << QStringList{"Export", "Overview"}
                                                   << QStringList{"All plasmids", "Current view", "Selected"};
        QTest::newRow("plasmids, export detailed") << 2 << QStringList{"Export", "Detailed"}
                                                   << QStringList{"All", "Current view", "Selected"};
        QTest::newRow("antibodies, export") << 3 << QStringList{"Export", "Overview"}
                                            << QStringList{"All", "Current view", "Selected"};
        QTest::newRow("custom antibodies, export") << 8 << QStringList{"Export", "Detailed"}
                                                   << QStringList{"All antibodies", "Current view", "Selected"};
        QTest::newRow("custom inventories, export") << 9 << QStringList{"Export", "Overview"}
                                                    << QStringList{"All", "Current view", "Selected"};
        QTest::newRow("species, detailed") << 10 << QStringList{"Detailed report"}
                                           << QStringList{"All Species", "Current view", "Selected"};
        QTest::newRow("species, detailed pdf") << 10 << QStringList{"Create PDF", "Detailed"}
                                               << QStringList{"All Species", "Current view", "Selected"};
        // The species export group lists "Selected" before "Current view".
        QTest::newRow("species, export") << 10 << QStringList{"Export", "Detailed"}
                                         << QStringList{"All", "Selected", "Current view"};
        QTest::newRow("formats") << 6 << QStringList{"Export", "Detailed", "Selected"} << formats;
        // An empty path makes submenu return the top menu, so this row checks the top level.
        QTest::newRow("top") << 4 << QStringList{}
                             << QStringList{"Overview report", "Detailed report", "-", "Create PDF", "-", "Export",
                                            "-", "Print labels..."};
    }
    void everyMenuHasTheTree()
    {
        QFETCH(int, page);
        QFETCH(QStringList, path);
        QFETCH(QStringList, expected);
        // The module and custom-list pages print labels too; the species page does not.
        for (int p = 0; p < 11; ++p)
            QCOMPARE(leafCount(printMenu(p)), p < 10 ? 67 : 66);
        QMenu *menu = submenu(printMenu(page), path);
        QVERIFY(menu);
        QCOMPARE(captions(menu), expected);
    }

    // Shown, a module's menus name its all-records items after the module's
    // current name; the species menu keeps its own.
    void allItemsFollowTheModuleName()
    {
        // Writes the caption "Vectors" under key "3"; the plasmid pages 2 and 7 are expected to
        // show it once aboutToShow fires.
        m_fx->program().app().settings.WriteStrToIni(QStringLiteral("ModuleCaption"), QStringLiteral("3"),
                                                     QStringLiteral("Vectors"));
        for (int page : {2, 7}) {
            QMenu *menu = printMenu(page);
            emit menu->aboutToShow();
            QCOMPARE(captions(submenu(menu, {"Overview report"})).first(), QStringLiteral("All Vectors"));
            QCOMPARE(captions(submenu(menu, {"Export", "Detailed"})).first(), QStringLiteral("All Vectors"));
        }
        emit printMenu(10)->aboutToShow();
        // The species menu's first group is captioned "Overview" once the language texts are in.
        QMenu *species = submenu(printMenu(10), {"Overview"});
        QVERIFY(species);
        QCOMPARE(captions(species).first(), QStringLiteral("All Species"));
    }

    // Three plasmids chosen in the grid, exported as CSV: exactly those, and
    // the grid shows what it showed before.
    void selectedPlasmidsToCsv()
    {
        QTableView *grid = window().modulePage(Module::Plasmid)->grid();
        const QStringList before = gridColumn(grid, 0);
        QCOMPARE(before.size(), 12);
        grid->clearSelection();
        // Rows 2, 5 and 9 hold rec-3, rec-6 and rec-10, so the file must list them in grid order
        // even though they are selected as 9, 2, 5.
        for (int r : {9, 2, 5})
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString file = m_fx->folder().file(QStringLiteral("three.csv"));
        // The save dialog takes this queued path.
        m_fx->ui().fileAnswers.enqueue(file);
        QAction *csv = command(printMenu(2), {"Export", "Overview", "Selected", "CSV"});
        QVERIFY(csv);
        csv->trigger();
        QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join(QLatin1Char('\n'))));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Three leading bytes are dropped before decoding; lines split on CRLF with empty ones
        // skipped.
        const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QStringList names;
        for (const QString &line : lines.mid(2, lines.size() - 3))   // title and labels; the footer
            names << line.split(QLatin1Char(';')).value(1);
        QCOMPARE(names, (QStringList{"rec-3", "rec-6", "rec-10"}));
        // The export must leave the grid's rows, its three selected rows and its updates as they
        // were.
        QCOMPARE(gridColumn(grid, 0), before);
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 3);
        QVERIFY(grid->updatesEnabled());
    }

    // The preview opens modal at 100 %, finds and marks text on its page,
    // lists the pages and prints every page.
    void preview()
    {
        int pages = 0;
        // The report controller hands the preview to this runner instead of showing it; pages is
        // captured by reference so the test can check it after the trigger returns.
        m_fx->program().reports().setPreviewRunner([&](ReportPreview &preview) {
            pages = preview.pageCount();
            QVERIFY(preview.isModal());
            QCOMPARE(preview.zoom(), 1.0);
            QCOMPARE(preview.currentPage(), 0);
            QCOMPARE(preview.outline()->count(), pages);
            // Page indexes start at 0, so the twelfth plasmid's text is found on page 11, and the
            // highlight keeps the searched text.
            QVERIFY(preview.find(QStringLiteral("REC-12")));
            QCOMPARE(preview.currentPage(), 11);
            QCOMPARE(preview.highlight(), QStringLiteral("REC-12"));
            QVERIFY(!preview.find(QStringLiteral("no such text")));
            // Choosing outline row 0 moves the preview back to the first page.
            preview.outline()->setCurrentRow(0);
            QCOMPARE(preview.currentPage(), 0);

            const QString printed = m_fx->folder().file(QStringLiteral("printed.pdf"));
            // Prints every page to a PDF file; pdfinfo's "Pages:" line must then report exactly
            // 12.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            preview.printTo(printer);
            QProcess info;
            info.start(QStringLiteral("pdfinfo"), {printed});
            QVERIFY(info.waitForFinished());
            QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+12\\n"))));

            // Quick export writes the last format used: PDF at first.
            const QString quick = m_fx->folder().file(QStringLiteral("quick.pdf"));
            m_fx->ui().fileAnswers.enqueue(quick);
            preview.quickExport();
            QVERIFY(QFile::exists(quick));
        });
        // Twelve plasmids: 14 rows fit on a page, 12 plasmid details take 12 pages.
        QAction *detail = command(printMenu(2), {"Detailed report", "All plasmids"});
        QVERIFY(detail);
        detail->trigger();
        QCOMPARE(pages, 12);
        QVERIFY(m_fx->ui().errors.isEmpty());
    }

    // Current row 3 is "Species 4"; the selected overview report must fit on one page and contain
    // that name, otherwise shown stays empty.
    void speciesSelectedGivesOnePage()
    {
        int pages = 0;
        QString shown;
        m_fx->program().reports().setPreviewRunner([&](ReportPreview &preview) {
            pages = preview.pageCount();
            shown = preview.find(QStringLiteral("Species 4")) ? QStringLiteral("Species 4") : QString();
        });
        QTableView *grid = window().speciesList().grid;
        grid->setCurrentIndex(grid->model()->index(3, 0));
        QAction *item1 = command(printMenu(10), {"Overview", "Selected"});
        QVERIFY(item1);
        item1->trigger();
        QCOMPARE(pages, 1);
        QCOMPARE(shown, QStringLiteral("Species 4"));
    }

    // "Create PDF" from the custom list writes the list's detailed report.
    void customPdf()
    {
        const QString file = m_fx->folder().file(QStringLiteral("custom.pdf"));
        m_fx->ui().fileAnswers.enqueue(file);
        QAction *item2 = command(printMenu(7), {"Create PDF", "Detailed", "Current view"});
        QVERIFY(item2);
        item2->trigger();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.waitForFinished());
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+12\\n"))), qPrintable(out));
        QVERIFY(out.contains(QLatin1String("Plasmids | Detail")));
    }
};

// Runs the widget tests under a full application, which the program's windows and menus need.
QTEST_MAIN(TestPrintMenus)
#include "tst_printmenus.moc"
