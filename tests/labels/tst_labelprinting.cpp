/*
 * Drives the whole program through ProgramFixture on an embedded database: init builds a fresh
 * fixture for each test, adds a species, 40 strains and 5 oligos, signs in, hands the
 * ScanController the HandClock and shows the main window, and cleanup destroys it all. Scans are
 * simulated as key clicks whose spacing is set only by advancing that clock, so the controller's
 * choice between scanner and person rests on the test's numbers, not the machine's speed. Label,
 * stock and record dialogs are worked by runners the tests install, which receive each dialog,
 * operate it and return its result, and a preview runner counts pages. Messages, errors, questions
 * and file answers pass through the fixture's ui() object, where tests read them or queue replies.
 */
#include "ProgramFixture.h"

#include "app/widgets/Program.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "data/FbConnection.h"
#include "base/AppSettings.h"
#include "labels/LabelKey.h"
#include "labels/widgets/LabelController.h"
#include "labels/widgets/LabelDialog.h"
#include "labels/widgets/LabelStockDialog.h"
#include "labels/widgets/ScanController.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"
#include "reports/widgets/ReportPreview.h"
#include "storage/widgets/BoxMapWindow.h"
#include "storage/widgets/StorageController.h"

#include <QAction>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeWidget>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The scanner's clock, moved by the test: keys are exactly as far apart as
// the test says, however busy the machine.
class HandClock : public SteadyClock
{
public:
    // The only time the controller sees; it changes only through advance, so a slow or busy
    // machine cannot make keys seem further apart or closer together.
    qint64 msecs() const override { return m_now; }
    void advance(qint64 ms) { m_now += ms; }

private:
    // Starts at 0; only differences between readings matter to the tests.
    qint64 m_now = 0;
};

} // namespace

// Labels and scanning in the running program, on a real embedded database,
// signed in with reading rights only.
class TestLabelPrinting : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init and reset in cleanup, so every test gets its own database and program;
    // printLabelAfterSaving replaces it mid-test with a fixture of its own.
    std::unique_ptr<ProgramFixture> m_fx;
    // Handed to the scan controller in init and never reset; each test only advances it.
    HandClock m_clock;

    TFm &window() { return m_fx->program().window(); }
    // The main window's search box, where keys of a scan not taken by the controller would appear
    // as text.
    QLineEdit *searchEdit() { return window().searchBar().edit; }
    QTableView *grid(Module m) { return window().modulePage(m)->grid(); }
    // A module page counts as shown when its parent, the widget the page control switches between,
    // is the current one.
    bool showing(Module m) { return window().pageControl()->currentWidget() == window().modulePage(m)->parentWidget(); }
    // The ID of the grid's current row, read from the module's dataset at the same row number, or
    // -1 when the grid has no current index.
    qint64 currentId(Module m)
    {
        QTableView *g = grid(m);
        const Dataset &d = m_fx->program().app().DMod.moduleDataset(m);
        return g->currentIndex().isValid() ? d.intValue(g->currentIndex().row(), QStringLiteral("ID")) : -1;
    }
    ScanController &scans() { return m_fx->program().scans(); }
    // Keys gapMs apart by the scanner's clock: a hand scanner's few
    // milliseconds, or a person's pace. Shifted: capitals and ':' after a
    // Shift press of their own, as a keyboard's events come on X11.
    void type(QWidget *target, const QString &text, int gapMs, bool shifted = false)
    {
        // Characters go through toLatin1, so texts are limited to Latin-1, which all codes and
        // search terms here are.
        for (QChar c : text) {
            // The clock moves before each key, so even the first one comes gapMs after whatever
            // the test sent last.
            m_clock.advance(gapMs);
            QTest::keyClick(target, c.toLatin1(),
                            shifted && (c.isUpper() || c == QLatin1Char(':')) ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
    // Keys as a hand scanner sends them: a few milliseconds apart, then Enter.
    void scan(QWidget *target, const QString &code, bool enter = true, bool shifted = false)
    {
        type(target, code, 2, shifted);
        // Enter, when sent, also comes 2 ms after the last character; without it the 2 ms still
        // pass, so a following pause() counts from here.
        m_clock.advance(2);
        if (enter)
            QTest::keyClick(target, Qt::Key_Return);
    }
    // No key for longer than a scanner pauses: returns once the controller
    // has decided what the keys it held back were.
    void pause()
    {
        // The decision arrives through the event loop, so the spy waits up to 10 s for
        // pauseDecided, and one pause must give exactly one decision.
        QSignalSpy decided(&scans(), &ScanController::pauseDecided);
        // One millisecond beyond scannerGapMs: the shortest silence longer than the scanner's gap.
        m_clock.advance(ScanController::scannerGapMs + 1);
        QVERIFY(decided.wait(10000));
        QCOMPARE(decided.size(), 1);
    }
    // The list has told all it had to tell: no reading, comparing or sorting
    // left, and what it announced delivered.
    void settle(Module m)
    {
        const Dataset &d = m_fx->program().app().DMod.moduleDataset(m);
        // Polls for up to 30 s until the dataset is neither fetching, confirming nor sorting.
        QTRY_VERIFY_WITH_TIMEOUT(!d.isFetching() && !d.isConfirming() && !d.isSorting(), 30000);
        // Then delivers events posted meanwhile, so whatever the dataset announced has reached the
        // views before the test looks.
        QCoreApplication::sendPostedEvents();
    }

    // Two boxes of 4 x 4: strain 12 in A's B3 and D1, strain 30 in B's A1, and
    // a tube of strain 5, deleted below, in A's A1.
    BoxMapWindow *boxMapWithTubes()
    {
        // Each box's id is both its storage node and its location, 4 rows by 4 columns.
        for (auto [id, name] : {std::pair{900, "Box A"}, std::pair{901, "Box B"}}) {
            m_fx->sql(QStringLiteral("insert into storagenode (id, boxrows, boxcols, naming) values (:i, 4, 4, 0)"),
                      {{QStringLiteral("i"), id}});
            m_fx->sql(QStringLiteral("insert into locations (id, text, color) values (:i, :n, 0)"),
                      {{QStringLiteral("i"), id}, {QStringLiteral("n"), QString::fromLatin1(name)}});
        }
        // Rows and columns count from 0, so (1, 2) is the B3 and (3, 0) the D1 of the comment
        // above; strain 5 is placed and then deleted, leaving its tube behind with no record.
        for (auto [box, row, col, id] : {std::array{900, 1, 2, 12}, std::array{900, 3, 0, 12}, std::array{901, 0, 0, 30},
                                         std::array{900, 0, 0, 5}})
            m_fx->sql(QStringLiteral("insert into placement values (:b, :r, :c, 0, :id)"),
                      {{QStringLiteral("b"), box}, {QStringLiteral("r"), row}, {QStringLiteral("c"), col},
                       {QStringLiteral("id"), id}});
        m_fx->sql(QStringLiteral("delete from strains where id = 5"));
        // A null map, or one whose window never shows, comes back as nullptr, which callers check
        // with QVERIFY.
        BoxMapWindow *map = m_fx->program().storage().openBoxMap();
        if (map && !QTest::qWaitForWindowExposed(map))
            return nullptr;
        return map;
    }
    // Each item's text of the label dialog's record choice, "-" before one that cannot be chosen,
    // "*" before the current one.
    static QStringList scopeChoices(LabelDialog &dialog)
    {
        // e.g. {"-Selected records (0)", "*All records in the list (40)"}: nothing selected, so
        // the first choice is disabled and the whole list is current.
        QStringList out;
        // Cast because only the standard model's items carry the enabled state read below.
        auto *model = qobject_cast<QStandardItemModel *>(dialog.scopeBox()->model());
        for (int i = 0; i < dialog.scopeBox()->count(); ++i)
            out << QString(model->item(i)->isEnabled() ? QString() : QStringLiteral("-"))
                       + (i == dialog.scopeBox()->currentIndex() ? QStringLiteral("*") : QString())
                       + dialog.scopeBox()->itemText(i);
        return out;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        // Rights level 3, which the class comment calls reading rights only.
        m_fx->addAccount(QStringLiteral("reader"), 3);
        m_fx->sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
        // Names "CLN1 Δura3" to "CLN40 Δura3", strain numbers equal to IDs; a search for "CLN1"
        // finds CLN1 and CLN10 to CLN19, 11 rows.
        for (int i = 1; i <= 40; ++i)
            m_fx->sql(QStringLiteral("insert into strains (id, name, speciesid, strainno) values (:i, :n, 4, :i)"),
                      {{QStringLiteral("i"), i}, {QStringLiteral("n"), QStringLiteral("CLN%1 Δura3").arg(i)}});
        // Six strains on the custom list.
        m_fx->sql(QStringLiteral("update strains set customstrain = 1 where id between 20 and 25"));
        // Oligo IDs 101 to 105, so codes CL:O:102 to CL:O:105 name existing oligos.
        for (int i = 1; i <= 5; ++i)
            m_fx->sql(QStringLiteral("insert into oligo (id, name, oligono) values (:i, :n, :i)"),
                      {{QStringLiteral("i"), 100 + i}, {QStringLiteral("n"), QStringLiteral("oligo %1").arg(i)}});
        // Only for that test, and before the program starts: strains 41 to 30040, named "Strain
        // 41" onwards, added in one execute block over a direct connection, so the program meets
        // the long list at sign-in.
        if (QByteArray(QTest::currentTestFunction()) == "scanPastASearchInALongList") {
            FbConnection conn;
            conn.open({m_fx->folder().databasePath(), QStringLiteral("SYSDBA"), QString()});
            conn.executeImmediate(QStringLiteral(
                "execute block as declare i int = 41; begin while (i <= 30040) do begin "
                "insert into strains (id, name, speciesid, strainno) values (:i, 'Strain ' || :i, 4, :i); "
                "i = i + 1; end end"));
        }
        // Signs in as the reader; the test stops here if that fails.
        QVERIFY(m_fx->start(QStringLiteral("reader")));
        // Set after start, since the controller belongs to the program created there.
        scans().setClock(m_clock);
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // The box's prompt goes as a click into it would take it.
        searchEdit()->clear();
    }
    void cleanup() { m_fx.reset(); }

    // Codes "CL:S:n" and "CL:O:n" are expected to open strain n and oligo n; focus is the search
    // box or the strain grid.
    void scanOpensTheRecordWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("code");
        QTest::addColumn<Module>("module");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("shifted");
        QTest::newRow("search box, strain") << "search" << "CL:S:37" << Module::Strain << qint64(37) << false;
        QTest::newRow("search box, Shift pressed as keys") << "search" << "CL:S:38" << Module::Strain
                                                           << qint64(38) << true;
        QTest::newRow("strain grid, Shift pressed as keys") << "grid" << "CL:O:102" << Module::Oligo
                                                            << qint64(102) << true;
        QTest::newRow("strain grid, strain") << "grid" << "CL:S:12" << Module::Strain << qint64(12) << false;
        QTest::newRow("strain grid, oligo: the module changes") << "grid" << "CL:O:103" << Module::Oligo
                                                                << qint64(103) << false;
        QTest::newRow("search box, oligo") << "search" << "CL:O:105" << Module::Oligo << qint64(105) << false;
    }
    void scanOpensTheRecordWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        QFETCH(QString, code);
        QFETCH(Module, module);
        QFETCH(qint64, id);
        QFETCH(bool, shifted);
        // Every case starts on the strain page, so an oligo code must switch pages.
        window().showModulePage(Module::Strain);
        QWidget *target = focus == QLatin1String("search") ? static_cast<QWidget *>(searchEdit())
                                                           : grid(Module::Strain);
        target->setFocus();
        QSignalSpy opened(&scans(), &ScanController::opened);
        scan(target, code, true, shifted);
        // A list still arriving (read the first time its page shows) brings the record when it comes.
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(showing(Module(module)));
        QCOMPARE(currentId(Module(module)), id);
        // Exactly one selected row: the opened record replaces any earlier selection.
        QCOMPARE(grid(Module(module))->selectionModel()->selectedRows().size(), 1);
        // Nothing of the code was typed anywhere.
        QCOMPARE(searchEdit()->text(), QString());
        QVERIFY(m_fx->ui().messages.isEmpty());
        QVERIFY(m_fx->ui().errors.isEmpty());
    }

    // Relies on 120 ms exceeding ScanController::scannerGapMs, and on 1 to 2 ms staying within it.
    void typingByHandStillSearches()
    {
        searchEdit()->setFocus();
        QSignalSpy opened(&scans(), &ScanController::opened);
        // A search that begins like a code, typed at a person's pace: each key
        // held back is handed on when the next one comes too late for a scanner.
        type(searchEdit(), QStringLiteral("CLN1"), 120);
        QCOMPARE(searchEdit()->text(), QStringLiteral("CLN1"));
        QTest::keyClick(searchEdit(), Qt::Key_Return);
        // Enter after a slowly typed text is a plain search, not a scan.
        QCOMPARE(opened.size(), 0);
        // The search ran: CLN1, CLN10..CLN19.
        QCOMPARE(grid(Module::Strain)->model()->rowCount(), 11);

        // A code's beginning typed fast, then a pause: handed on as typed.
        searchEdit()->clear();
        // Four keys 1 ms apart and no Enter: still possibly a scan.
        type(searchEdit(), QStringLiteral("CL:S"), 1);
        QCOMPARE(searchEdit()->text(), QString());   // held back while they might be a scan
        pause();
        QCOMPARE(searchEdit()->text(), QStringLiteral("CL:S"));

        // A whole code typed by hand and ended with Enter in the search box opens its record.
        searchEdit()->clear();
        type(searchEdit(), QStringLiteral("CL:S:7"), 120);
        QCOMPARE(searchEdit()->text(), QStringLiteral("CL:S:7"));
        QTest::keyClick(searchEdit(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(currentId(Module::Strain), 7);
        QCOMPARE(searchEdit()->text(), QString());
        // ... and so does one in a grid only when it comes at a scanner's pace.
        grid(Module::Strain)->setFocus();
        // In a grid a slow code is no scan: opened stays at the 1 counted from the search box.
        type(grid(Module::Strain), QStringLiteral("CL:S:9"), 120);
        QTest::keyClick(grid(Module::Strain), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
    }

    // "CLN2" leaves CLN2 and CLN20 to CLN29, hiding strain 35.
    void scanClearsASearchThatHidesTheRecord()
    {
        searchEdit()->setFocus();
        type(searchEdit(), QStringLiteral("CLN2"), 120);
        QTest::keyClick(searchEdit(), Qt::Key_Return);
        QCOMPARE(grid(Module::Strain)->model()->rowCount(), 11);   // CLN2, CLN20..CLN29
        grid(Module::Strain)->setFocus();
        // The scan must clear the search, bring back all 40 strains and make 35 current.
        scan(grid(Module::Strain), QStringLiteral("CL:S:35"));
        QCOMPARE(grid(Module::Strain)->model()->rowCount(), 40);
        QCOMPARE(currentId(Module::Strain), 35);
        QCOMPARE(searchEdit()->text(), QString());
        // Still selected once the list's reading has told all it had to tell.
        settle(Module::Strain);
        QCOMPARE(currentId(Module::Strain), 35);
        QCOMPARE(grid(Module::Strain)->selectionModel()->selectedRows().size(), 1);
    }

    // The list the search hid is long enough to arrive in blocks. The scan
    // does not hold the window until it is whole (behind a wait dialog that
    // leaves the window inactive, its selection unpainted): the record is
    // made current, selected and brought into view when its row comes, and
    // stays so once the list is whole. The user doing something else before
    // then keeps what they chose.
    void scanPastASearchInALongList()
    {
        // init() filled the long list: the program starts on it.
        const Dataset &strains = m_fx->program().app().DMod.moduleDataset(Module::Strain);
        QTableView *strainGrid = grid(Module::Strain);
        // A slow search for "Strain 4", a check that the given ID is not among its rows, then
        // focus back to the grid; names such as "Strain 25000" do not contain it, so 25000 and
        // 26000 are both hidden.
        const auto searchHiding = [&](qint64 id) {
            searchEdit()->setFocus();
            type(searchEdit(), QStringLiteral("Strain 4"), 60);
            QTest::keyClick(searchEdit(), Qt::Key_Return);
            settle(Module::Strain);
            QVERIFY(strains.rowForKey(QStringLiteral("ID"), id) < 0);
            strainGrid->setFocus();
        };
        // The selected rows' IDs joined by commas, "25000" for a single selection.
        const auto selectedIds = [&] {
            QStringList ids;
            for (const QModelIndex &index : strainGrid->selectionModel()->selectedRows())
                ids << QString::number(strains.intValue(index.row(), QStringLiteral("ID")));
            return ids.join(QLatin1Char(','));
        };
        // True when the current cell's rectangle overlaps the visible viewport.
        const auto inView = [&] {
            const QRect cell = strainGrid->visualRect(strainGrid->currentIndex());
            return cell.isValid() && strainGrid->viewport()->rect().intersects(cell);
        };
        bool modalShown = false;
        // Checks every 5 ms for an active modal widget; modalShown stays true once seen, so even a
        // briefly shown wait dialog is caught.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { modalShown = modalShown || QApplication::activeModalWidget(); });
        watch.start(5);

        // Signing in on the long list ended with no window active.
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        searchHiding(25000);
        QSignalSpy opened(&scans(), &ScanController::opened);
        scan(strainGrid, QStringLiteral("CL:S:25000"));
        // The Enter came back with the list still on its way: nothing waited for it.
        QVERIFY(strains.isFetching());
        QCOMPARE(searchEdit()->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 30000);
        // The same checks run twice, right after the opened signal and again once the list
        // settles, so later blocks of rows must not move the current row, selection, view, focus
        // or active window.
        for (const char *when : {"when its row came", "once the list is whole"}) {
            if (QByteArray(when) != "when its row came")
                settle(Module::Strain);
            QVERIFY2(currentId(Module::Strain) == 25000, when);
            QVERIFY2(strains.intValue(strains.currentRow(), QStringLiteral("ID")) == 25000, when);
            QVERIFY2(selectedIds() == QLatin1String("25000"),
                     qPrintable(QString::fromLatin1(when) + QStringLiteral(": ") + selectedIds()));
            QVERIFY2(inView(), when);
            QVERIFY2(strainGrid->hasFocus(), when);
            QVERIFY2(QApplication::activeWindow() == &window(), when);
        }
        // The settled list holds all 30,040 strains: the scan cleared the search.
        QCOMPARE(strainGrid->model()->rowCount(), 30040);
        QVERIFY(!modalShown);

        // A key pressed before the record's row has come: the user's move stands.
        searchHiding(26000);
        scan(strainGrid, QStringLiteral("CL:S:26000"));
        QVERIFY(strains.isFetching());
        // A move of the user's own before the record's row arrives; after settling no second
        // opened is counted and the selection follows the row the user moved to.
        QTest::keyClick(strainGrid, Qt::Key_Down);
        settle(Module::Strain);
        QCOMPARE(opened.size(), 1);
        QVERIFY(currentId(Module::Strain) != 26000);
        QCOMPARE(selectedIds(), QString::number(currentId(Module::Strain)));
        QVERIFY(m_fx->ui().messages.isEmpty());
    }

    void scannerWithoutEnter()
    {
        grid(Module::Strain)->setFocus();
        const qint64 before = currentId(Module::Strain);
        // The strain current before must differ from 21, or the check after the pause would prove
        // nothing.
        QVERIFY(before != 21);
        // No Enter: the keys are held until the pause below.
        scan(grid(Module::Strain), QStringLiteral("CL:S:21"), false);
        QCOMPARE(currentId(Module::Strain), before);   // nothing decided before the pause
        pause();
        QCOMPARE(currentId(Module::Strain), 21);
        // Ended with a line feed instead: taken at once, nothing typed into the search box.
        searchEdit()->setFocus();
        type(searchEdit(), QStringLiteral("CL:S:23"), 2);
        m_clock.advance(2);
        // As X11 gives it: no key of Qt's, the character alone.
        QTest::sendKeyEvent(QTest::Click, searchEdit(), Qt::Key(0x0a), QStringLiteral("\n"), Qt::NoModifier);
        // The line feed ends the code at once, with no pause needed.
        QCOMPARE(currentId(Module::Strain), 23);
        QCOMPARE(searchEdit()->text(), QString());
    }

    // One code of a strain made in init and deleted by this test, one with an ID no record has.
    void deletedOrUnknownRecordSaysSo_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("deleted") << "CL:S:5";
        QTest::newRow("never existed") << "CL:P:999";
    }
    void deletedOrUnknownRecordSaysSo()
    {
        QFETCH(QString, code);
        // Deleted after the program started, behind the list's back.
        m_fx->sql(QStringLiteral("delete from strains where id = 5"));
        window().showModulePage(Module::Strain);
        grid(Module::Strain)->setFocus();
        const qint64 before = currentId(Module::Strain);
        scan(grid(Module::Strain), code);
        // Exactly one message, naming the code as scanned.
        QCOMPARE(m_fx->ui().messages.size(), 1);
        QVERIFY2(m_fx->ui().messages.first().contains(code), qPrintable(m_fx->ui().messages.first()));
        QVERIFY(showing(Module::Strain));
        // The page and current row stay as they were.
        QCOMPARE(currentId(Module::Strain), before);
    }

    // marked lists the tube cells as "row,col" from 0, sorted and joined with ";"; message is the
    // one expected, empty when the scan finds tubes.
    void scanInTheBoxMapMarksTheTubesCells_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("message");
        // Strain 12 has tubes at (1, 2) and (3, 0) of box 900.
        QTest::newRow("grid: two tubes in one box") << "grid" << "CL:S:12" << 900 << "1,2;3,0" << "";
        // Strain 30's tube is in box 901, so the map must switch boxes.
        QTest::newRow("tree: the box changes") << "tree" << "CL:S:30" << 901 << "0,0" << "";
        // Strain 3 exists but has no placement.
        QTest::newRow("no place") << "grid" << "CL:S:3" << 900 << "" << "This record has no place in a box yet.";
        // Strain 5's tube still lies in box 900, but with no record the code is refused rather
        // than marked.
        QTest::newRow("deleted, its tube left behind") << "grid" << "CL:S:5" << 900 << ""
                                                       << "No record has the code CL:S:5: it was deleted or never existed.";
        QTest::newRow("never existed") << "tree" << "CL:P:999" << 900 << ""
                                       << "No record has the code CL:P:999: it was deleted or never existed.";
    }
    void scanInTheBoxMapMarksTheTubesCells()
    {
        QFETCH(QString, focus);
        QFETCH(QString, code);
        QFETCH(int, box);
        QFETCH(QString, marked);
        QFETCH(QString, message);
        // The oligo page is shown so the test can check the main window does not switch to
        // strains.
        window().showModulePage(Module::Oligo);
        BoxMapWindow *map = boxMapWithTubes();
        QVERIFY(map);
        // Box A in view to begin with, nothing marked.
        map->markCells(900, {});
        QWidget *target = focus == QLatin1String("grid") ? static_cast<QWidget *>(map->grid()) : static_cast<QWidget *>(map->tree());
        target->setFocus();
        QSignalSpy spied(&m_fx->program().scans(), &ScanController::marked);
        // Sent shifted, as X11 delivers capitals and ':'.
        scan(target, code, true, true);
        QCOMPARE(m_fx->ui().messages, message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(m_fx->ui().errors.isEmpty());
        // marked is emitted once when cells were marked, and not at all when a message was shown.
        QCOMPARE(spied.size(), message.isEmpty() ? 1 : 0);
        QCOMPARE(map->model().box(), box);
        QStringList cells;
        for (const Cell &c : map->model().marked())
            cells << QStringLiteral("%1,%2").arg(c.row).arg(c.col);
        cells.sort();
        QCOMPARE(cells.join(QLatin1Char(';')), marked);
        // The main window stays as it was; no key of the code reached the tree's own search.
        QVERIFY(showing(Module::Oligo));
        // The tree's current node follows the box shown; the code's keys did not move it.
        QCOMPARE(map->currentNode(), box);
    }

    // choices: "-" before a disabled choice, "*" before the current one; printed: the pages the
    // preview counts, one label a page on the roll layout.
    void labelChoiceCountsWhatIsSelected_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QVector<int>>("select");   // rows, or a box's cells as row * 4 + column
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("printed");
        // Nothing selected: the selection choice is disabled and the whole list of 40 is chosen.
        QTest::newRow("page, none") << "page" << QVector<int>{} << QStringList{
            QStringLiteral("-Selected records (0)"), QStringLiteral("*All records in the list (40)")} << 40;
        QTest::newRow("page, one") << "page" << QVector<int>{7} << QStringList{
            QStringLiteral("*Selected records (1)"), QStringLiteral("All records in the list (40)")} << 1;
        QTest::newRow("page, several") << "page" << QVector<int>{1, 2, 9} << QStringList{
            QStringLiteral("*Selected records (3)"), QStringLiteral("All records in the list (40)")} << 3;
        // The custom list holds the six strains, 20 to 25, that init marked.
        QTest::newRow("custom list, none") << "custom" << QVector<int>{} << QStringList{
            QStringLiteral("-Selected records (0)"), QStringLiteral("*All records in the list (6)")} << 6;
        QTest::newRow("custom list, two") << "custom" << QVector<int>{0, 5} << QStringList{
            QStringLiteral("*Selected records (2)"), QStringLiteral("All records in the list (6)")} << 2;
        // Box A holds strain 12 twice and strain 5, deleted behind the list's back: the list still shows it.
        QTest::newRow("box map, none") << "box" << QVector<int>{} << QStringList{
            QStringLiteral("-Selected records (0)"), QStringLiteral("*All tubes in the box (3)")} << 3;
        // Cell 6 is row 1, column 2, a tube of strain 12; cell 7 is row 1, column 3, a free cell,
        // which adds nothing: one record.
        QTest::newRow("box map, a tube and a free cell") << "box" << QVector<int>{6, 7} << QStringList{
            QStringLiteral("*Selected records (1)"), QStringLiteral("All tubes in the box (3)")} << 1;
    }
    void labelChoiceCountsWhatIsSelected()
    {
        QFETCH(QString, from);
        QFETCH(QVector<int>, select);
        QFETCH(QStringList, choices);
        QFETCH(int, printed);
        QAbstractItemView *view = nullptr;
        QAction *action = nullptr;
        // From the box map the print button in its window is used; from the lists, the print
        // menu's action.
        if (from == QLatin1String("box")) {
            BoxMapWindow *map = boxMapWithTubes();
            QVERIFY(map);
            map->markCells(900, {});
            view = map->grid();
        } else if (from == QLatin1String("custom")) {
            window().customButton()->click();
            view = window().customPage(Module::Strain)->grid();
            action = window().customPage(Module::Strain)->printMenu()->findChild<QAction *>(
                QStringLiteral("PrintLabelsStrainCustom"));
        } else {
            view = grid(Module::Strain);
            action = window().modulePage(Module::Strain)->printMenu()->findChild<QAction *>(
                QStringLiteral("PrintLabelsStrain"));
        }
        // The list may still be loading; on timeout the program's messages are printed.
        QTRY_VERIFY2(view->model()->rowCount() > 0, qPrintable(m_fx->ui().messages.join('\n')));
        // A current row but no selection: what a user sees after a click elsewhere.
        view->clearSelection();
        for (int i : select) {
            // A box cell i is row i / 4 and column i % 4 of the 4 × 4 box; list rows are selected
            // whole.
            const QModelIndex index = from == QLatin1String("box") ? view->model()->index(i / 4, i % 4)
                                                                   : view->model()->index(i, 0);
            view->selectionModel()->select(index, from == QLatin1String("box")
                                                      ? QItemSelectionModel::Select
                                                      : QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QStringList shown;
        // Stands in for the user: records the choices, picks the roll layout, presses Preview and
        // returns the dialog's result.
        m_fx->program().labels().setDialogRunner([&](LabelDialog &dialog) {
            shown = scopeChoices(dialog);
            dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(QStringLiteral("Roll-25x10")));
            dialog.button(LabelDialog::Preview)->click();
            return dialog.result();
        });
        int pages = 0;
        // The preview is not shown; the runner only counts its pages.
        m_fx->program().labels().setPreviewRunner([&](ReportPreview &preview) { pages = preview.pageCount(); });
        if (action)
            action->trigger();
        else
            view->window()->findChild<QPushButton *>(QStringLiteral("PrintLabelsButton"))->click();
        QCOMPARE(shown, choices);
        QCOMPARE(pages, printed);   // one label a page on the roll
        QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join('\n')));
    }

    // Rows 2, 3 and 4 are selected, and the PDF's path is queued as the answer to the save prompt.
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
        // Records the layouts offered and whether Preview is the default button, then picks the
        // roll layout and QR code and presses PDF.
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
        // pdfinfo prints the document's page count and page size, checked below.
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(out));
        // 25 x 10 mm, in the whole points a PDF page size is kept in.
        QVERIFY2(out.contains(QStringLiteral("71 x 28 pts")), qPrintable(out));
        QProcess render;
        // pdftoppm renders each page at 600 dpi into page-1.png to page-3.png in the temporary
        // folder.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-png"), pdf,
                                                  dir.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(60000));
        QStringList pages;
        for (int i = 1; i <= 3; ++i)
            pages << dir.filePath(QStringLiteral("page-%1.png").arg(i));
        QProcess read;
        // zbarimg with -q and --raw prints each decoded code alone on its own line, in the order
        // of the images.
        read.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q"), QStringLiteral("--raw")} + pages);
        QVERIFY(read.waitForFinished(60000));
        const Dataset &d = m_fx->program().app().DMod.moduleDataset(Module::Strain);
        QStringList expected;
        // The code each label should carry, LabelKey::format of the row's ID, in page order.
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
            // Every field unchecked; the page count must still follow from the start position and
            // the number of records.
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
            // Built directly rather than from a menu; its stock dialog is worked through the stock
            // runner set below.
            LabelDialog dialog(app, m_fx->ui(), ModuleCatalog::module(Module::Strain), 0, 40);
            // Every control's text is in the language file.
            const auto missingTexts = [](const QWidget &w) {
                // Collects the object names of buttons and the texts of labels showing "Text
                // missing".
                QStringList names;
                for (const QAbstractButton *b : w.findChildren<QAbstractButton *>())
                    if (b->text().contains(QStringLiteral("Text missing")))
                        names << b->objectName();
                for (const QLabel *l : w.findChildren<QLabel *>())
                    if (l->text().contains(QStringLiteral("Text missing")))
                        names << l->text();
                return names;
            };
            QCOMPARE(missingTexts(dialog), QStringList());
            QStringList stockMissing;
            // A4-40 chosen first, so the new stock is expected to start from its measures.
            dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(QStringLiteral("A4-40")));
            QStringList tried;
            dialog.setStockRunner([&](LabelStockDialog &stock) {
                stockMissing << missingTexts(stock);
                // Starts from the stock chosen.
                tried << QString::number(stock.measure(2)->value());
                stock.nameEdit()->setText(QStringLiteral("A4-40"));
                stock.accept();   // refused: the input stays
                tried << stock.nameEdit()->text();
                stock.nameEdit()->setText(QStringLiteral("Cryo plate"));
                stock.measure(6)->setValue(40);   // narrower than the label: overlapping
                stock.accept();
                stock.measure(6)->setValue(52.5);
                // With the step back at 52.5 and 5 rows, the third accept goes through and the
                // stock is saved as "Cryo plate".
                stock.rowsBox()->setValue(5);
                stock.accept();
                return stock.result();
            });
            dialog.newStock();
            QCOMPARE(stockMissing, QStringList());
            QCOMPARE(tried, (QStringList{QStringLiteral("52.5"), QStringLiteral("A4-40")}));
            // Exactly the two refusals, in the order made; the last accept adds none.
            QCOMPARE(m_fx->ui().errors, (QStringList{
                QStringLiteral("Name: A label stock supplied with the program has this name. Choose another name."),
                QStringLiteral("Step from label to label (across × down): The labels overlap: the step from label "
                               "to label is shorter than the label.")}));
            QCOMPARE(dialog.layoutBox()->currentText(), QStringLiteral("Cryo plate"));
            // The start position's maximum follows the new stock's 20 labels a page.
            QCOMPARE(dialog.startBox()->maximum(), 20);
        }
        // Kept in the settings file across a restart; the shipped one unchanged.
        QVERIFY(m_fx->restart(QStringLiteral("reader")));
        // Looked up by name in the settings read after the restart.
        const std::optional<LabelLayout> mine = LabelLayouts::find(m_fx->program().app().settings, QStringLiteral("Cryo plate"));
        QVERIFY(mine);
        QCOMPARE(mine->perPage(), 20);
        QCOMPARE(LabelLayouts::find(m_fx->program().app().settings, QStringLiteral("A4-40"))->perPage(), 40);
    }

    void labStockEditedAndDeletedShippedOnesOnlyCopied()
    {
        AppContext &app = m_fx->program().app();
        // Two stocks of the user's own, copies of shipped A4-40 renamed and cut to 5 rows, saved
        // before the dialog opens.
        for (const char *name : {"Cryo plate", "Vial sheet"}) {
            LabelLayout l = LabelLayouts::shipped()[1];   // A4-40
            l.name = QString::fromLatin1(name);
            l.rows = 5;
            LabelLayouts::save(app.settings, l);
        }
        {
            LabelDialog dialog(app, m_fx->ui(), ModuleCatalog::module(Module::Strain), 0, 40);
            int runs = 0;
            // Rejects every dialog but the edit dialog of "Cryo plate", so a dialog opened for the
            // wrong stock changes nothing.
            dialog.setStockRunner([&](LabelStockDialog &stock) {
                ++runs;
                if (stock.windowTitle() != QLatin1String("Edit label stock") || stock.nameEdit()->text() != QLatin1String("Cryo plate"))
                    return int(QDialog::Rejected);
                stock.nameEdit()->setText(QStringLiteral("Cryo plate 2"));
                stock.rowsBox()->setValue(6);
                stock.symbolBox()->setCurrentIndex(stock.symbolBox()->findData(int(Symbology::QrCode)));
                stock.accept();
                return stock.result();
            });
            // A4-65 is shipped: a new stock may be made from it, but it may not be edited or
            // deleted.
            dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(QStringLiteral("A4-65")));
            QVERIFY(dialog.newStockButton()->isEnabled());
            QVERIFY(!dialog.editStockButton()->isEnabled());
            QVERIFY(!dialog.deleteStockButton()->isEnabled());
            // Called directly despite the disabled buttons: no stock dialog may open and no
            // question be asked.
            dialog.editStock();
            dialog.deleteStock();
            QCOMPARE(runs, 0);
            QVERIFY(m_fx->ui().questions.isEmpty());

            dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(QStringLiteral("Cryo plate")));
            QVERIFY(dialog.editStockButton()->isEnabled());
            // Renamed "Cryo plate 2" with 6 rows and QR code; the old name must leave the list and
            // the start maximum grows to 24.
            dialog.editStockButton()->click();
            QCOMPARE(runs, 1);
            QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join('\n')));
            QCOMPARE(dialog.layoutBox()->currentText(), QStringLiteral("Cryo plate 2"));
            QCOMPARE(dialog.layoutBox()->findData(QStringLiteral("Cryo plate")), -1);
            QCOMPARE(dialog.startBox()->maximum(), 24);
            QCOMPARE(dialog.symbology(), Symbology::QrCode);

            // Deleted only when the question is answered yes.
            dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(QStringLiteral("Vial sheet")));
            // First answer no, then yes: two clicks ask twice, and only the second deletes.
            m_fx->ui().yesNoAnswers << false << true;
            dialog.deleteStockButton()->click();
            QVERIFY(dialog.layoutBox()->findData(QStringLiteral("Vial sheet")) >= 0);
            dialog.deleteStockButton()->click();
            QCOMPARE(m_fx->ui().questions, QStringList(2, QStringLiteral("Delete the label stock “Vial sheet”?")));
            QCOMPARE(dialog.layoutBox()->findData(QStringLiteral("Vial sheet")), -1);
        }
        QVERIFY(m_fx->restart(QStringLiteral("reader")));
        AppSettings &settings = m_fx->program().app().settings;
        // Only the user's stocks; shipped ones are skipped.
        QStringList mine;
        for (const LabelLayout &l : LabelLayouts::all(settings))
            if (!l.shipped)
                mine << QStringLiteral("%1 %2").arg(l.name).arg(l.perPage());
        QCOMPARE(mine, QStringList{QStringLiteral("Cryo plate 2 24")});
        QCOMPARE(LabelLayouts::find(settings, QStringLiteral("Cryo plate 2"))->symbology, Symbology::QrCode);
        // All stocks: every shipped one plus the single one kept.
        QCOMPARE(LabelLayouts::all(settings).size(), LabelLayouts::shipped().size() + 1);
    }

    // change chooses the field given a bad value, field the objectName expected to get focus,
    // error the one message.
    void labStockRefusesBadNumbersNamingTheField_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        // The label's measure(2) is set to 250 below.
        QTest::newRow("label larger than the page") << "label" << "StockMeasure2"
            << "Label (width × height): The label is larger than the page.";
        // The rows are set to 0 below.
        QTest::newRow("zero rows") << "rows" << "StockRows"
            << "Labels (across × down): There must be at least one label across and one down, and no more than 400 "
               "on a page.";
        // measure(4), the first label's offset, is set to 100 below.
        QTest::newRow("margins leave no room") << "margin" << "StockMeasure4"
            << "First label from the left and top edge: The last labels lie outside the page: check the page size, "
               "the first label and the step.";
        // Renamed to the other user stock's name.
        QTest::newRow("another stock's name") << "name" << "StockNameEdit"
            << "Name: Another of your label stocks has this name. Choose another name.";
    }
    void labStockRefusesBadNumbersNamingTheField()
    {
        QFETCH(QString, change);
        QFETCH(QString, field);
        QFETCH(QString, error);
        AppContext &app = m_fx->program().app();
        // Two user stocks, so a rename to "Vial sheet" clashes with one of the user's own.
        for (const char *name : {"Cryo plate", "Vial sheet"}) {
            LabelLayout l = LabelLayouts::shipped()[1];
            l.name = QString::fromLatin1(name);
            LabelLayouts::save(app.settings, l);
        }
        // The raw text of entry "1" of LabelLayouts, compared afterwards to show nothing was
        // written.
        const QString before = app.settings.ReadStrFromIni(QStringLiteral("LabelLayouts"), QStringLiteral("1"));
        LabelStockDialog stock(app, m_fx->ui(), *LabelLayouts::find(app.settings, QStringLiteral("Cryo plate")), nullptr,
                               LabelStockDialog::Edit);
        stock.show();
        QVERIFY(QTest::qWaitForWindowActive(&stock));
        if (change == QLatin1String("label"))
            stock.measure(2)->setValue(250);
        else if (change == QLatin1String("rows"))
            stock.rowsBox()->setValue(0);
        else if (change == QLatin1String("margin"))
            stock.measure(4)->setValue(100);
        else
            stock.nameEdit()->setText(QStringLiteral("Vial sheet"));
        // Focus parked on the name first, so its move to the faulty field can be seen; in the name
        // case it stays.
        stock.nameEdit()->setFocus();
        stock.accept();
        QCOMPARE(m_fx->ui().errors, QStringList{error});
        // A refused accept leaves the dialog open.
        QVERIFY(stock.isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), field);
        // Nothing written; what was typed is still there.
        QCOMPARE(app.settings.ReadStrFromIni(QStringLiteral("LabelLayouts"), QStringLiteral("1")), before);
        QCOMPARE(LabelLayouts::all(app.settings).size(), LabelLayouts::shipped().size() + 2);
        // The typed 0 stays as typed, not replaced.
        if (change == QLatin1String("rows"))
            QCOMPARE(stock.rowsBox()->value(), 0);
    }

    void printLabelAfterSaving()
    {
        // The old fixture goes first; the new one gets only the species and signs in as admin
        // rather than reader.
        m_fx.reset();
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        
        QStringList choiceTexts;
        // Ticks "Print label after saving", names the strain and accepts; a dialog without that
        // choice is rejected.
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
        // The preview of the one new strain shows a single page.
        QCOMPARE(labelPages, 1);
        // The choice is kept as "1" under LabelPrint in the settings.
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

// QTEST_MAIN builds a QApplication, which these widget tests need.
QTEST_MAIN(TestLabelPrinting)
#include "tst_labelprinting.moc"
