/*
 * Runs the module pages of a whole started program, with a fresh fixture per test. init fills a
 * database with two species, two locations, four strains, three antibodies, four plasmids and one
 * inventory item. Each test starts the program as an account and acts through widgets found by
 * object name or through the window's accessors. It then reads the results back from the grid
 * binding's dataset, so it checks field values rather than painted text, except where the test is
 * about drawing itself. cleanup drops the fixture, so no database, settings or window carry over
 * to the next test.
 */
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "app/widgets/TFm.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/ColumnLayoutController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/HighlightDelegate.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "base/widgets/PakComp.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

namespace {

// Notes every text a header hands over for drawing, and the font it is drawn in.
class TitleRecorder : public QProxyStyle
{
public:
    // One text the header asked the style to draw, with whether the painter's font was bold at
    // that moment.
    struct Drawn
    {
        QString text;
        bool bold;
    };
    // Mutable because drawItemText is const in QProxyStyle. Callers clear it before each grab, so
    // it holds a single paint pass.
    mutable QVector<Drawn> drawn;

    // Records the text and then forwards to the base style, so the header still paints as usual
    // while being watched.
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override
    {
        // The font is read from the painter rather than from the header, so a bold font set only
        // for drawing, for example for a selected column's title, would show up here.
        drawn.append({text, painter->font().bold()});
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
    }
};

} // namespace

// The module pages as a user works them: search box, species filter, title
// clicks, highlighting and the grid keys, in a whole program.
class TestBrowsing : public QObject
{
    Q_OBJECT

private:
    // Built anew in init and reset in cleanup, so each test gets its own database, settings folder
    // and program.
    std::unique_ptr<ProgramFixture> m_fx;

    TFm &window() { return m_fx->program().window(); }
    // Reads from the binding's dataset, not from the view's model, so values come back as raw
    // field texts in dataset row order. For example, LOCATION yields the key ids "1" and "2", not
    // the box names.
    QStringList column(QTableView *grid, const QString &field)
    {
        const Dataset &d = m_fx->program().browse().binding(grid)->dataset();
        QStringList out;
        for (int r = 0; r < d.rowCount(); ++r)
            out << d.text(r, field);
        return out;
    }
    // Looks only at row 0 and masks off the vertical bits, so a cell aligned
    // AlignRight|AlignVCenter compares equal to Qt::AlignRight. On an empty grid the index is
    // invalid and no bits are set.
    Qt::Alignment alignment(QTableView *grid, int logical)
    {
        return Qt::Alignment(grid->model()->index(0, logical).data(Qt::TextAlignmentRole).toInt())
            & Qt::AlignHorizontal_Mask;
    }
    // Finds the logical column by its model caption and clicks 10 px into where that section
    // currently sits in the viewport. It therefore hits the right title even after a drag.
    void clickTitle(QTableView *grid, const QString &title)
    {
        QHeaderView *header = grid->horizontalHeader();
        for (int logical = 0; logical < header->count(); ++logical) {
            if (grid->model()->headerData(logical, Qt::Horizontal).toString() == title) {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(logical) + 10, header->height() / 2));
                return;
            }
        }
        // QFAIL returns only from this helper, but the failure is still recorded against the
        // running test.
        QFAIL(qPrintable(QStringLiteral("no title ") + title));
    }
    // Goes through the box and a Return key press, the same path a user's search takes, instead of
    // calling the search code directly.
    void typeSearch(const QString &text)
    {
        auto *edit = window().named<QLineEdit>("SearchEdit");
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        // The account most tests start as; the customize test adds its own account with the rights
        // from its data row.
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->sql(QStringLiteral("insert into species (id, name) values (1, 'Yeast')"));
        m_fx->sql(QStringLiteral("insert into species (id, name) values (2, 'E. coli')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (1, 'Zeta box')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (2, 'Alpha box')"));
        // Columns are id, species id, name and location id. Each strain number is 110 plus the id,
        // so 111 to 114, and every number contains "11". Each species and each location holds two
        // strains.
        const char *strains[][4] = {{"1", "1", "Bäcker's yeast", "1"}, {"2", "1", "wild type", "2"},
                                    {"3", "2", "K-12 MG1655", "1"},     {"4", "2", "BL21 ABC", "2"}};
        for (auto &s : strains)
            m_fx->sql(QStringLiteral("insert into strains (id, speciesid, name, strainno, location, genotype) "
                                     "values (:id, :sp, :name, :no, :loc, 'ura3')"),
                      {{"id", s[0]}, {"sp", s[1]}, {"name", s[2]}, {"no", QString::number(110 + QString(s[0]).toInt())},
                       {"loc", s[3]}});
        // Antibody 2 sits in location 1 and the others in location 2. Only antibody 3 starts with
        // COLOR 1, so two of the three begin unhighlighted.
        for (int i = 1; i <= 3; ++i)
            m_fx->sql(QStringLiteral("insert into antibody (id, abname, locationid, color) values (:id, :n, :l, :c)"),
                      {{"id", i}, {"n", QStringLiteral("ab%1").arg(i)}, {"l", i == 2 ? 1 : 2}, {"c", i == 3 ? 1 : 0}});
        // Columns are id (also bound as plasmid number), name, polylinker, reference and other
        // marker. Only pUC19 has a polylinker; pET28 and pACYC both have "kan" in the other
        // marker.
        const char *plasmids[][5] = {{"1", "pUC19", "MCS", "Yanisch-Perron", ""},
                                     {"2", "pET28", "", "Novagen", "kanR"},
                                     {"3", "pACYC", "", "Chang", "kanR cmR"},
                                     {"4", "pBR322", "", "Bolivar", ""}};
        for (auto &p : plasmids)
            m_fx->sql(QStringLiteral("insert into plasmid (id, plasmidno, name, polylinker, reference, othermarker) "
                                     "values (:id, :id, :n, :pl, :ref, :om)"),
                      {{"id", p[0]}, {"n", p[1]}, {"pl", p[2]}, {"ref", p[3]}, {"om", p[4]}});
        // The single inventory row the customize test still expects to find in the inventory grid.
        m_fx->sql(QStringLiteral("insert into inventory (id, inventoryno, name) values (1, 17, 'Pipette')"));
    }
    void cleanup() { m_fx.reset(); }

    // Records other installations wrote show at "View" / "Refresh" (F5), the
    // search in force kept; before it the grid holds what it held.
    void refreshReadsEveryListAgain()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QTableView *grid = window().modulePage(Module::Strain)->grid();
        const Dataset &strains = m_fx->program().browse().binding(grid)->dataset();
        QLineEdit *edit = window().searchBar().edit;
        edit->setText(QStringLiteral("K-12"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(strains.rowCount(), 1);
        // Written straight to the database, bypassing the program. The unchanged row count right
        // after shows the loaded dataset is not re-read on its own.
        m_fx->sql(QStringLiteral("insert into strains (id, speciesid, name, strainno) values (9, 2, 'K-12 W3110', 120)"));
        m_fx->sql(QStringLiteral("insert into antibody (id, abname) values (9, 'ab9')"));
        QCOMPARE(strains.rowCount(), 1);
        // Refresh re-runs every list and keeps the K-12 search. Both K-12 strains now match, and
        // the unfiltered antibody list grows from 3 seeded rows to 4 with ab9.
        window().mainMenu().refresh->trigger();
        QCOMPARE(column(grid, QStringLiteral("NAME")), (QStringList{"K-12 MG1655", "K-12 W3110"}));
        QCOMPARE(m_fx->program().browse().binding(window().modulePage(Module::Antibody)->grid())->dataset().rowCount(), 4);
    }

    void searchBoxFiltersAndLogs()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QTableView *grid = window().modulePage(Module::Strain)->grid();
        // All four seeded strains are listed before any search.
        QCOMPARE(grid->model()->rowCount(), 4);
        typeSearch(QStringLiteral("BL21"));
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList{QStringLiteral("BL21 ABC")});
        typeSearch(QStringLiteral("'s"));   // an apostrophe never breaks the query
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList{QStringLiteral("Bäcker's yeast")});
        // An upper-case Ä still finds ä, so matching ignores case beyond ASCII letters.
        typeSearch(QStringLiteral("BÄCKER"));
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList{QStringLiteral("Bäcker's yeast")});
        typeSearch(QStringLiteral("11"));   // numbers compare as text
        // The strain numbers 111 to 114 each contain "11" as text, so all four rows stay.
        QCOMPARE(column(grid, QStringLiteral("NAME")).size(), 4);
        // An empty search shows every record again.
        typeSearch(QString());
        QCOMPARE(column(grid, QStringLiteral("NAME")).size(), 4);
        // The expected log line is built from the two combo texts current after the empty search,
        // so it checks the wording, not particular entries.
        const QString target = window().named<QComboBox>("SearchCombobox")->currentText();
        const QString columns = window().named<QComboBox>("SearchColumnCB")->currentText();
        QCOMPARE(m_fx->folder().logLines().last(),
                 QStringLiteral("admin  Searched:  All items in %1 (%2)").arg(target, columns));
    }

    void oneColumnSearchUsesTheVisibleColumns()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *columns = window().named<QComboBox>("SearchColumnCB");
        // The column combo is filled for the strain page, which is current at start.
        QCOMPARE(columns->count(), 18);   // "all columns" and the 17 strain columns
        QCOMPARE(columns->itemText(3), QStringLiteral("Genotype"));
        columns->setCurrentIndex(2);   // Name
        typeSearch(QStringLiteral("ura3"));   // only in GENOTYPE
        // With Name chosen, "ura3" matches no row, although every seeded strain's genotype is
        // ura3.
        QCOMPARE(window().modulePage(Module::Strain)->grid()->model()->rowCount(), 0);
        columns->setCurrentIndex(3);
        typeSearch(QStringLiteral("ura3"));
        // Index 3 is Genotype, so all four strains match.
        QCOMPARE(window().modulePage(Module::Strain)->grid()->model()->rowCount(), 4);
    }

    void speciesFilterAndTitleClick()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        TCodedComboBox *species = window().modulePage(Module::Strain)->speciesFilter();
        // One entry more than the two seeded species.
        QCOMPARE(species->count(), 3);
        typeSearch(QStringLiteral("BL21"));
        // Species 1 holds strains 1 and 2, and neither name contains BL21. The two rows below
        // therefore prove the text filter was dropped.
        species->SetKeyValue(1);
        // setCurrentIndex-style calls never fire activated, so the test emits it to run the
        // handler a real pick would run.
        emit species->activated(species->currentIndex());   // a user pick
        QTableView *grid = window().modulePage(Module::Strain)->grid();
        // The species change drops the text filter although the text stays.
        QCOMPARE(column(grid, QStringLiteral("NAME")),
                 QStringList({QStringLiteral("Bäcker's yeast"), QStringLiteral("wild type")}));
        QCOMPARE(window().named<QLineEdit>("SearchEdit")->text(), QStringLiteral("BL21"));

        // A title click applies the text in the box, so the box is emptied first to keep BL21 out
        // of the sort.
        window().named<QLineEdit>("SearchEdit")->clear();
        // "Location" orders by the key column, not by the location text.
        const int location = 10;
        QCOMPARE(grid->model()->headerData(location, Qt::Horizontal).toString(), QStringLiteral("Location"));
        // Emitted directly, so the section's place on screen does not matter.
        emit grid->horizontalHeader()->sectionClicked(location);
        // Strain 1 is in location 1 (Zeta box) and strain 2 in location 2 (Alpha box). Sorting by
        // text would put Alpha first; sorting by key gives 1 then 2.
        QCOMPARE(column(grid, QStringLiteral("LOCATION")), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
        // The species 1 filter is still in force after the sort.
        QCOMPARE(column(grid, QStringLiteral("SPECIESID")), QStringList({QStringLiteral("1"), QStringLiteral("1")}));
    }

    void speciesFilterIsRememberedAndSpeciesListRefillsIt()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // Set without emitting activated, yet the value is still stored and brought back by the
        // restart.
        window().modulePage(Module::Strain)->speciesFilter()->SetKeyValue(2);
        QVERIFY(m_fx->restart(QStringLiteral("admin")));
        QCOMPARE(window().modulePage(Module::Strain)->speciesFilter()->KeyValue(), 2);
        // Species 2 holds strains 3 and 4.
        QCOMPARE(window().modulePage(Module::Strain)->grid()->model()->rowCount(), 2);
        // Reloading the species chain refills the combo, which then shows key 0 rather than the
        // remembered 2.
        m_fx->program().app().DMod.reload(Chain::Species);
        QCOMPARE(window().modulePage(Module::Strain)->speciesFilter()->KeyValue(), 0);
    }

    void targetListSwitchesPages()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *target = window().named<QComboBox>("SearchCombobox");
        target->setCurrentIndex(3);
        // activated is emitted by hand because setCurrentIndex does not fire it.
        emit target->activated(3);
        // Index 3 shows the antibody page and a column list of 17 entries.
        QCOMPARE(window().pageControl()->currentWidget()->objectName(), QStringLiteral("Antibodypage"));
        QCOMPARE(window().named<QComboBox>("SearchColumnCB")->count(), 17);
        target->setCurrentIndex(5);
        emit target->activated(5);
        QCOMPARE(window().named<QComboBox>("SearchColumnCB")->count(), 1);
        // A module button moves the target combo along with the page: after Oligo it stands at 1
        // with 13 column entries.
        window().moduleButton(Module::Oligo)->click();
        QCOMPARE(target->currentIndex(), 1);
        QCOMPARE(window().named<QComboBox>("SearchColumnCB")->count(), 13);
    }

    void searchBoxIsNamedAndItsPlaceholderClears()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *edit = window().named<QLineEdit>("SearchEdit");
        QCOMPARE(edit->accessibleName(), QStringLiteral("Search"));
        // A click clears the box only when it holds exactly the prompt text.
        edit->setText(QStringLiteral("Search"));
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(edit->text(), QString());
        // Any other text survives the click, even one that begins with the prompt.
        edit->setText(QStringLiteral("Searching"));
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("Searching"));
    }

    // The box's "Search" prompt, still there after start-up, is not a text to
    // look for: a title click or Enter before the user typed shows every record.
    void promptIsNoSearchText()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *edit = window().named<QLineEdit>("SearchEdit");
        // The prompt is real text in the box after start-up, not a placeholder.
        QCOMPARE(edit->text(), QStringLiteral("Search"));
        QTableView *grid = window().modulePage(Module::Strain)->grid();
        // All four rows come back, sorted by name, so the prompt was not used as a filter.
        clickTitle(grid, QStringLiteral("Name"));
        QCOMPARE(column(grid, QStringLiteral("NAME")),
                 QStringList({QStringLiteral("BL21 ABC"), QStringLiteral("Bäcker's yeast"), QStringLiteral("K-12 MG1655"),
                              QStringLiteral("wild type")}));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(grid->model()->rowCount(), 4);
        // Enter leaves the prompt text in place.
        QCOMPARE(edit->text(), QStringLiteral("Search"));
    }

    void customizeButtonLeavesTheSearchAlone_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<QString>("settingsPage");
        // Each row gives the account's rights and the settings page expected to show after the
        // Customize entry is triggered.
        QTest::newRow("writer") << 2 << "StrainColumns";
        QTest::newRow("reader") << 3 << "Startpage";
    }
    void customizeButtonLeavesTheSearchAlone()
    {
        QFETCH(int, rights);
        QFETCH(QString, settingsPage);
        m_fx->addAccount(QStringLiteral("user"), rights);
        // Caption 5 is set before start. The underline check right after proves it is the caption
        // the inventory button shows.
        IniFile(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("ModuleCaption"), QStringLiteral("5"), QStringLiteral("Customize"));
        QVERIFY(m_fx->start(QStringLiteral("user")));
        QVERIFY(window().moduleButton(Module::Inventory)->font().underline());
        auto *target = window().named<QComboBox>("SearchCombobox");
        auto *columns = window().named<QComboBox>("SearchColumnCB");
        // Plasmid target and Polylinker column are chosen before the detour through the inventory
        // entry.
        window().moduleButton(Module::Plasmid)->click();
        columns->setCurrentIndex(columns->findText(QStringLiteral("Polylinker")));

        window().moduleButton(Module::Inventory)->click();
        window().named<QAction>("Inventories2")->trigger();
        // Two messages by now, whatever the rights; only the settings page differs between the
        // rows.
        QCOMPARE(m_fx->ui().messages.size(), 2);
        QCOMPARE(window().settingsPageControl()->currentWidget()->objectName(), settingsPage);
        // Target and column list stay with the plasmids, and so does the next search.
        QCOMPARE(target->currentIndex(), 2);
        // The search engine's own target also stays at 2, not only the combo.
        QCOMPARE(m_fx->program().search().engine().target(), 2);
        // The plasmid list's 14 column entries are kept.
        QCOMPARE(columns->count(), 14);
        QCOMPARE(columns->currentText(), QStringLiteral("Polylinker"));
        typeSearch(QStringLiteral("MCS"));
        // Only pUC19 has MCS as its polylinker, so the search ran on plasmids and Polylinker.
        QCOMPARE(column(window().modulePage(Module::Plasmid)->grid(), QStringLiteral("NAME")), QStringList{QStringLiteral("pUC19")});
        // The inventory grid still holds its one seeded row, so the search did not reach it.
        QCOMPARE(window().modulePage(Module::Inventory)->grid()->model()->rowCount(), 1);
    }

    void oneColumnSearchAndTitleClickFollowADraggedColumn()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        window().moduleButton(Module::Plasmid)->click();
        QTableView *grid = window().modulePage(Module::Plasmid)->grid();
        QHeaderView *header = grid->horizontalHeader();
        auto *columns = window().named<QComboBox>("SearchColumnCB");
        header->moveSection(2, 4);   // "Polylinker" behind "Reference"
        columns->setCurrentIndex(columns->findText(QStringLiteral("Polylinker")));
        // The column search finds Polylinker by field, not by visual place, so pUC19 is still
        // found after the drag.
        typeSearch(QStringLiteral("MCS"));
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList{QStringLiteral("pUC19")});

        // "Other marker(s)" is no caption the title click knows; it takes the column the search took.
        header->moveSection(6, 1);
        // moveSection moves visual places: the section at visual 6, Other marker(s), now stands
        // second.
        columns->setCurrentIndex(columns->findText(QStringLiteral("Other marker(s)")));
        typeSearch(QStringLiteral("kan"));
        // pET28 (kanR) and pACYC (kanR cmR) contain "kan"; pUC19 and pBR322 have no marker.
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList({QStringLiteral("pET28"), QStringLiteral("pACYC")}));
        // The Name click keeps the kan filter and sorts, putting pACYC before pET28.
        clickTitle(grid, QStringLiteral("Name"));
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList({QStringLiteral("pACYC"), QStringLiteral("pET28")}));
        // The Number click sorts by plasmid number, 2 (pET28) before 3 (pACYC), with the filter
        // still applied.
        clickTitle(grid, QStringLiteral("Number"));
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList({QStringLiteral("pET28"), QStringLiteral("pACYC")}));
        // The drag outlives the searches.
        QCOMPARE(header->visualIndex(6), 1);
        // Polylinker, logical 2, went to visual 4. It then shifted one place right, to 5, when the
        // section from visual 6 was put in at 1.
        QCOMPARE(header->visualIndex(2), 5);
    }

    void titlesElideKeepTheirFontAndShowHover()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QTableView *grid = window().modulePage(Module::Strain)->grid();
        QHeaderView *header = grid->horizontalHeader();
        QCOMPARE(header->textElideMode(), Qt::ElideRight);
        TitleRecorder recorder;
        header->setStyle(&recorder);
        const int position = 6;
        QCOMPARE(grid->model()->headerData(position, Qt::Horizontal).toString(), QStringLiteral("Strain position"));
        // 45 px is too narrow for "Strain position", so its title has to be elided.
        header->resizeSection(position, 45);

        // grab() paints the viewport at once, so drawn holds exactly one pass.
        const auto drawnTitles = [&] {
            recorder.drawn.clear();
            header->viewport()->grab();
            return recorder.drawn;
        };
        grid->clearSelection();
        const auto plain = drawnTitles();
        // With a row selected, the titles must still not turn bold.
        grid->selectRow(1);
        QVERIFY(grid->selectionModel()->hasSelection());
        const auto selected = drawnTitles();
        QVERIFY(!plain.isEmpty());
        QCOMPARE(selected.size(), plain.size());
        bool elided = false;
        for (int i = 0; i < plain.size(); ++i) {
            QVERIFY2(!plain[i].bold, qPrintable(plain[i].text));
            QVERIFY2(!selected[i].bold, qPrintable(selected[i].text));
            QVERIFY(!plain[i].text.startsWith(QStringLiteral("Strain position")));
            // An elided "Strain position" title begins with "St" and ends with the ellipsis
            // character U+2026.
            if (plain[i].text.startsWith(QStringLiteral("St")) && plain[i].text.endsWith(QChar(0x2026)))
                elided = true;
        }
        QVERIFY(elided);

        // The title under the pointer stands out; the others look alike.
        header->setStyle(nullptr);
        // Samples a pixel 2 px into the section at its top edge, inside the title's background.
        const auto colourIn = [&](int logical) {
            const QImage image = header->viewport()->grab().toImage();
            return QColor(image.pixel(header->sectionViewportPosition(logical) + 2, 2));
        };
        QCOMPARE(colourIn(1), colourIn(2));
        // Hovering over title 1 changes its colour and leaves titles 2 and 3 alike.
        QTest::mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        QVERIFY(colourIn(1) != colourIn(2));
        QCOMPARE(colourIn(2), colourIn(3));
        QTest::mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
        QCOMPARE(colourIn(1), colourIn(3));
        QVERIFY(colourIn(2) != colourIn(3));
        // A Leave event ends the hover, so titles 2 and 3 look alike again.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(header->viewport(), &leave);
        QCOMPARE(colourIn(2), colourIn(3));
    }

    void draggedNumberColumnTakesTheAlignmentOfItsPlace()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QTableView *plasmids = window().modulePage(Module::Plasmid)->grid();
        QCOMPARE(plasmids->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Number"));
        QCOMPARE(alignment(plasmids, 0), Qt::AlignLeft);   // the first place reads from the left
        // With Number moved from first place to visual 2, it reads from the right. The column now
        // first, logical 1, reads from the left.
        plasmids->horizontalHeader()->moveSection(0, 2);
        QCOMPARE(alignment(plasmids, 0), Qt::AlignRight);
        QCOMPARE(alignment(plasmids, 1), Qt::AlignLeft);
        plasmids->horizontalHeader()->moveSection(2, 0);
        QCOMPARE(alignment(plasmids, 0), Qt::AlignLeft);
        // A strain number off the first place reads from the right, back there from the left.
        QTableView *strains = window().modulePage(Module::Strain)->grid();
        // The strain number goes from first place to visual 3 and reads from the right.
        strains->horizontalHeader()->moveSection(0, 3);
        QCOMPARE(alignment(strains, 0), Qt::AlignRight);
        strains->horizontalHeader()->moveSection(3, 0);
        QCOMPARE(alignment(strains, 0), Qt::AlignLeft);
        // The inventory number reads from the left wherever it stands.
        QTableView *inventory = window().modulePage(Module::Inventory)->grid();
        QCOMPARE(alignment(inventory, 0), Qt::AlignLeft);
        inventory->horizontalHeader()->moveSection(0, 3);
        // Still left-aligned at visual 3, unlike the plasmid and strain numbers.
        QCOMPARE(alignment(inventory, 0), Qt::AlignLeft);
    }

    void highlightCommandsAndDrawing()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        window().moduleButton(Module::Antibody)->click();
        QTableView *grid = window().modulePage(Module::Antibody)->grid();
        // Sized so row 0 is laid out and visible for the pixel check below.
        grid->resize(600, 300);
        grid->selectAll();
        // Highlight On writes COLOR 1 to every selected row, here all three.
        window().modulePage(Module::Antibody)->popupAction(ModulePage::PopupItem::HighlightOn)->trigger();
        const Dataset &d = m_fx->program().browse().binding(grid)->dataset();
        for (int r = 0; r < d.rowCount(); ++r)
            QCOMPARE(d.intValue(r, QStringLiteral("COLOR")), 1);
        // A highlighted row is grey even while selected.
        grid->selectRow(0);
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        // Sampled just below the top of row 0, column 1, so the fill is checked rather than the
        // text.
        QCOMPARE(QColor(image.pixel(cell.center().x(), cell.top() + 1)), HighlightDelegate::highlightColor());
        // Off acts on the current selection, which is now only row 0.
        window().modulePage(Module::Antibody)->popupAction(ModulePage::PopupItem::HighlightOff)->trigger();
        QCOMPARE(d.intValue(0, QStringLiteral("COLOR")), 0);
        const QStringList before = column(grid, QStringLiteral("COLOR"));
        grid->clearSelection();
        window().modulePage(Module::Antibody)->popupAction(ModulePage::PopupItem::HighlightOn)->trigger();   // nothing selected
        QCOMPARE(column(grid, QStringLiteral("COLOR")), before);
        // Exactly one row, the one Off cleared, holds 0. This shows that On with no selection
        // changed nothing.
        QCOMPARE(before.count(QStringLiteral("0")), 1);
    }

    void gridKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("clicked");
        // Plus and equals both add. Plus from the keypad does nothing. Delete deletes; any other
        // key does nothing.
        QTest::newRow("plus") << int(Qt::Key_Plus) << int(Qt::NoModifier) << "AddCustom";
        QTest::newRow("equals") << int(Qt::Key_Equal) << int(Qt::NoModifier) << "AddCustom";
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << "";
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "Delete";
        QTest::newRow("other") << int(Qt::Key_A) << int(Qt::NoModifier) << "";
    }
    void gridKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, clicked);
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        ModulePage *page = window().modulePage(Module::Plasmid);
        // The spies watch the command buttons; the keys must reach them as clicks.
        QSignalSpy add(page->commandButton(ModulePage::Command::AddCustom), &QAbstractButton::clicked);
        QSignalSpy del(page->commandButton(ModulePage::Command::Delete), &QAbstractButton::clicked);
        QSignalSpy remove(window().customPage(Module::Plasmid)->removeButton(), &QAbstractButton::clicked);
        // The keys are sent as release events.
        QTest::keyRelease(page->grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(add.count(), clicked == QLatin1String("AddCustom") ? 1 : 0);
        QCOMPARE(del.count(), clicked == QLatin1String("Delete") ? 1 : 0);
        // The same key on the custom list's grid. There Delete clicks the remove button instead of
        // the page's Delete command.
        QTest::keyRelease(window().customPage(Module::Plasmid)->grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(remove.count(), clicked == QLatin1String("Delete") ? 1 : 0);
        QCOMPARE(del.count(), clicked == QLatin1String("Delete") ? 1 : 0);   // the custom grid deletes no record
    }
};

QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
