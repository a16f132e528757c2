// The five import wizards as a user walks through them in the running
// program, at each rights level.

#include "ProgramFixture.h"

#include "app/widgets/TFm.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "context/widgets/ModuleWindowNames.h"
#include "data/SqlQuery.h"
#include "import/TableFile.h"
#include "import/widgets/FileImportPage.h"
#include "import/widgets/ImportController.h"
#include "import/widgets/ImportPreviewModel.h"
#include "import/widgets/ImportWizard.h"
#include "storage/StorageService.h"
#include "storage/widgets/StorageController.h"
#include "base/widgets/PakComp.h"

#include <QElapsedTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

namespace {

// Drives the five import wizards and the file import page through a running program built by
// ProgramFixture, clicking buttons, filling boxes and picking combo entries as a user would. Each
// test then checks the page shown, the messages, errors and questions recorded in the fixture's
// ui() queues, and the rows written to the database. init builds a fresh fixture with three
// accounts, one species and two locations before each test, and cleanup destroys it, so no state
// carries over between tests. Answers to yes/no and file dialogs are queued before the click that
// asks for them. kModuleNames supplies data-row names in the same order as
// ModuleCatalog::allModules.
const char *const kModuleNames[] = {"strains", "oligos", "plasmids", "antibodies", "inventories"};

// The user's pick in a coded combo box.
void pick(TCodedComboBox *cb, int key)
{
    // Maps the stored key to its row through the combo's Keys list. A missing key gives -1.
    // QVERIFY2 then returns only from this helper: the test is marked failed, but the caller goes
    // on running.
    const int i = cb->Keys()->IndexOf(key);
    QVERIFY2(i >= 0, "no entry with that key");
    cb->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user interaction. It
    // is emitted by hand so that the slots reacting to a user's choice run as they would after a
    // real click.
    emit cb->activated(i);
}

} // namespace

// A QtTest object: every private slot except init, cleanup and the _data functions is one test.
// Each _data function feeds rows to the test of the same name without the suffix. The private
// helpers share the steps that most tests repeat.
class TestImportWizard : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and every data row, so each row gets a fresh
    // program and database.
    void init();
    // QtTest calls this after every test function and every data row, even one that failed.
    void cleanup();

    void pastedColumnsImported_data();
    void pastedColumnsImported();
    void refusedRowKeepsBoxes();
    void stepsRefuseEmptyChoices();
    void readOnlyUserCannotBegin_data();
    void readOnlyUserCannotBegin();
    void choicePageSetsTitles();
    void fileImportEndsInTheSameImport_data();
    void fileImportEndsInTheSameImport();
    void fileImportNeedsNameAndLocation();
    void hostileFilesOnTheFilePage();
    void delimiterAndTitleRowFollowAtOnce();
    void twoColumnsForOneFieldRefused();
    void pastedMultiLineCellsAndUnequalBoxes();
    void longCellsChosenInThePreview();
    void missingLocationsAddedInOneStep();
    void unknownBoxesListedNotCreated();
    void errorsNameTheFilesOwnRow_data();
    void errorsNameTheFilesOwnRow();
    void wideFileFitsTheScreen();

private:
    // Valid only while m_fx holds a fixture, that is between init and cleanup.
    TFm &window() { return m_fx->program().window(); }
    AppContext &app() { return m_fx->program().app(); }
    ImportController &imports() { return m_fx->program().imports(); }
    // Runs one query on the application's own connection and returns its single value. This lets a
    // test count rows written by the import without going through the program's datasets.
    QVariant scalar(const QString &sql)
    {
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(sql);
        return q.scalar();
    }
    // Begin, species and location steps, up to the first field page.
    void walkToFields(ImportWizard &w);
    // The file page with a file loaded for a module.
    FileImportPage *openFile(Module module, const QString &path);
    // Returns the full path written under m_dir, or an empty string when the file cannot be
    // opened. Callers pass that path on unchecked.
    QString writeFile(const QString &name, const QByteArray &content);
    // One temporary folder for the whole test object, shared by every test that calls writeFile.
    // It is removed only when the object is destroyed, so tests that reuse a file name overwrite
    // each other's file.
    QTemporaryDir m_dir;

    // Held by pointer so that init and cleanup can build and destroy a whole program around each
    // test.
    std::unique_ptr<ProgramFixture> m_fx;
};

void TestImportWizard::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    // Three accounts, one for each rights level the tests log in with: full rights, write rights
    // and read-only.
    m_fx->addAccount(QStringLiteral("admin"), 0);
    m_fx->addAccount(QStringLiteral("writer"), 2);
    m_fx->addAccount(QStringLiteral("reader"), 3);
    // The species key 4 and the location keys 7 (Freezer) and 8 (Shelf) inserted here are the keys
    // the tests pick later. They go in before start so the program loads them into its combo
    // boxes.
    m_fx->sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
    m_fx->sql(QStringLiteral("insert into locations (id, text) values (7, 'Freezer')"));
    m_fx->sql(QStringLiteral("insert into locations (id, text) values (8, 'Shelf')"));
}

void TestImportWizard::cleanup()
{
    // Destroys the program and its database, so the next init starts empty.
    m_fx.reset();
}

// Precondition: the wizard shows its intro page and the user may write. Afterwards the wizard
// stands on its first field page with species 4 (Yeast, where the module has a species page) and
// location 8 (Shelf) chosen.
void TestImportWizard::walkToFields(ImportWizard &w)
{
    const ImportWizard::Controls &c = w.controls();
    c.begin->click();
    // Only some modules have a species page. For the others c.speciesPage is null and the wizard
    // goes straight to the location page.
    if (c.speciesPage) {
        QCOMPARE(w.pageControl()->currentWidget(), c.speciesPage);
        // Next stays disabled until a species is chosen. The picked name then shows in the label.
        QVERIFY(!c.speciesNext->isEnabled());
        pick(c.species, 4);
        QVERIFY(c.speciesNext->isEnabled());
        QCOMPARE(c.speciesLabel->text(), QStringLiteral("You have selected Yeast. Please click \"Next\"."));
        c.speciesNext->click();
    }
    QCOMPARE(w.pageControl()->currentWidget(), c.locationPage);
    QVERIFY(!c.locationNext->isEnabled());
    // Item 0 is the placeholder entry, not a location.
    QCOMPARE(c.location->itemText(0), QStringLiteral("Select location"));
    pick(c.location, 8);
    QVERIFY(c.locationNext->isEnabled());
    c.locationNext->click();
    QCOMPARE(w.pageControl()->currentWidget(), c.firstPage);
}

// Ten rows in all: each of the five modules imported once by the administrator and once by the
// writer.
void TestImportWizard::pastedColumnsImported_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("locationColumn");
    // Indexed like kModuleNames and allModules: the table each module writes to and the name of
    // that table's location column.
    const char *const tables[] = {"STRAINS", "OLIGO", "PLASMID", "ANTIBODY", "INVENTORY"};
    const char *const locations[] = {"LOCATION", "LOCATION", "LOCATION", "LOCATIONID", "LOCATIONID"};
    for (int m = 0; m < 5; ++m) {
        QTest::addRow("%s, administrator", kModuleNames[m]) << ModuleCatalog::allModules[size_t(m)] << "admin" << tables[m] << locations[m];
        QTest::addRow("%s, writer", kModuleNames[m]) << ModuleCatalog::allModules[size_t(m)] << "writer" << tables[m] << locations[m];
    }
}

// Walks the whole paste path for one module and one user: intro, species and location steps, field
// pages, preview, then import.
void TestImportWizard::pastedColumnsImported()
{
    QFETCH(Module, module);
    QFETCH(QString, user);
    QFETCH(QString, table);
    QFETCH(QString, locationColumn);
    QVERIFY(m_fx->start(user));
    const ModuleImportNames &desc = ImportDescriptions::of(module);
    ImportWizard &w = imports().wizard(Module(module));
    const ImportWizard::Controls &c = w.controls();

    // The module button both switches the settings stack to the module's import page and leaves
    // the wizard on its intro page.
    imports().moduleButton(Module(module))->click();
    QCOMPARE(window().settingsPageControl()->currentWidget(), window().moduleControls(module).importPage);
    QCOMPARE(w.pageControl()->currentWidget(), c.intro);
    walkToFields(w);

    // A spreadsheet paste: a line end after the last cell, tabs and accents inside.
    const QString nameParameter = QLatin1String(desc.columns.at(1).parameter);
    // Column 1 is the name field. The trailing line end adds no row and the tab stays inside the
    // first cell, so this gives three names: "Ämne\tA", "B" and "C".
    w.box(nameParameter)->setPlainText(QString::fromUtf8("Ämne\tA\nB\nC\n"));
    // The last parameter on the last field page gets only two lines. This makes the box counts
    // differ, which the preview must report.
    const QString lastParameter = desc.fieldPages.last().last();
    w.box(lastParameter)->setPlainText(QStringLiteral("x\ny\n"));
    QVERIFY(c.firstNext->isEnabled());
    c.firstNext->click();
    // Leaving the first page numbers the records in column 0 with one number per name line, 1 to 3
    // here, with no trailing line end.
    QCOMPARE(w.box(QLatin1String(desc.columns.at(0).parameter))->toPlainText(), QStringLiteral("1\n2\n3"));
    // Each later field page is left in order with its own Next button, which ends on the prepared
    // page.
    for (QPushButton *next : c.fieldNext)
        next->click();
    QCOMPARE(w.pageControl()->currentWidget(), c.preparedPage);
    c.preview->click();
    QCOMPARE(w.pageControl()->currentWidget(), c.previewPage);
    ImportPreviewModel *preview = w.previewModel();
    QCOMPARE(preview->rowCount(), 3);
    QCOMPARE(preview->columnCount(), desc.columns.size());
    QCOMPARE(preview->index(0, 1).data().toString(), QString::fromUtf8("Ämne\tA"));
    // The position of the location column among the descriptor's columns, or -1 if it has none. In
    // that case the index used below would be invalid.
    const int locationAt = [&] {
        for (int i = 0; i < desc.columns.size(); ++i)
            if (desc.columns.at(i).source == ImportSource::Location)
                return i;
        return -1;
    }();
    // The location picked once in the wizard (key 8) fills every row, including the last one.
    QCOMPARE(preview->index(2, locationAt).data().toString(), QStringLiteral("Shelf"));
    QCOMPARE(c.grid->horizontalHeader()->defaultSectionSize(), 100);

    // Three names and two lines in the last box: imported on the user's word.
    QVERIFY(c.countsDiffer->isVisibleTo(c.previewPage));
    // The yes answer must be queued before the click, because the question about unequal counts is
    // asked during the import.
    m_fx->ui().yesNoAnswers.enqueue(true);
    c.import->click();
    QCOMPARE(m_fx->ui().questions.size(), 1);
    // Each of the three rows carries location 8. Exactly one row has 'y', so the last box's lines
    // fill rows in order and leave the third row without a value.
    QCOMPARE(scalar(QStringLiteral("select count(*) from %1 where %2 = 8").arg(table, locationColumn)).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("select count(*) from %1 where %2 = 'y'").arg(table, lastParameter)).toInt(), 1);
    // Only strains are checked for the species chosen on the species page.
    if (module == Module::Strain)
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains where speciesid = 4")).toInt(), 3);
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("Import_complete")));
    QVERIFY(m_fx->ui().errors.isEmpty());
    QVERIFY(c.progress->isHidden());
    // After a successful import the main stack switches to the module's browse page, found by its
    // object name.
    QCOMPARE(window().pageControl()->currentWidget()->objectName(),
             QLatin1String(ModuleWindow::names(module).page));
    // The module's dataset is reloaded with exactly the imported rows, and its current row points
    // at the first of them.
    const Dataset &rows = app().DMod.moduleDataset(module);
    QCOMPARE(rows.rowCount(), 3);
    // The first imported record is the current one.
    QCOMPARE(rows.text(rows.currentRow(), QLatin1String(ModuleCatalog::module(module).nameColumn)),
             QString::fromUtf8("Ämne\tA"));
    // The busy cursor set during the import must be removed again.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// A single bad number refuses the whole import, not just its row, and leaves what the user typed
// in place so that it can be fixed.
void TestImportWizard::refusedRowKeepsBoxes()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    ImportWizard &w = imports().wizard(Module::Strain);
    const ImportWizard::Controls &c = w.controls();
    imports().moduleButton(Module::Strain)->click();
    walkToFields(w);
    const QString numbers = QStringLiteral("1\n2x\n3");
    w.box(QStringLiteral("strainno"))->setPlainText(numbers);
    w.box(QStringLiteral("name"))->setPlainText(QStringLiteral("a\nb\nc"));
    c.firstNext->click();
    for (QPushButton *next : c.fieldNext)
        next->click();
    c.preview->click();
    c.import->click();

    // Zero rows: rows 1 and 3 were valid but are not written either.
    QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 0);
    QCOMPARE(m_fx->ui().errors.size(), 1);
    const QString error = m_fx->ui().errors.first();
    // The single error names the line, the field title and the bad value, so the user can find it.
    QVERIFY2(error.contains(QLatin1String("Line 2")) && error.contains(QLatin1String("Number"))
                 && error.contains(QLatin1String("2x")),
             qPrintable(error));
    QCOMPARE(w.box(QStringLiteral("strainno"))->toPlainText(), numbers);
    QCOMPARE(w.pageControl()->currentWidget(), c.previewPage);
    QVERIFY(c.progress->isHidden());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // Fixed, and imported once.
    w.box(QStringLiteral("strainno"))->setPlainText(QStringLiteral("1\n2\n3"));
    c.import->click();
    // Three rows, not more: the refused attempt left nothing behind that could be counted twice.
    QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 3);
}

// Checks that each step's Next button follows the current choice, and that taking a choice back
// disables it again.
void TestImportWizard::stepsRefuseEmptyChoices()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    ImportWizard &w = imports().wizard(Module::Strain);
    const ImportWizard::Controls &c = w.controls();
    // Begin is clicked without the module button, so the wizard is used from its intro page as it
    // stands.
    c.begin->click();
    pick(c.species, 4);
    // Picking key 0 after a real species takes the choice back. Next turns off, and both the label
    // and a message say that no species is selected.
    pick(c.species, 0);
    QVERIFY(!c.speciesNext->isEnabled());
    QCOMPARE(c.speciesLabel->text(), QStringLiteral("No species selected."));
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("No_species_selected")));
    pick(c.species, 4);
    c.speciesNext->click();
    pick(c.location, 7);
    // The location step behaves the same way: key 0 after a location leaves none chosen.
    pick(c.location, 0);
    QVERIFY(!c.locationNext->isEnabled());
    QCOMPARE(c.locationLabel->text(), app().L(QStringLiteral("import_no_location")));
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("Register_or_select_where_the_items_are_stored")));
    pick(c.location, 7);
    // The label repeats the chosen location and the Next button's own caption, so the text follows
    // any change to that caption.
    QCOMPARE(c.locationLabel->text(),
             app().L(QStringLiteral("import_location_chosen")).arg(QStringLiteral("Freezer"), c.locationNext->text()));
    c.locationNext->click();
    // Next needs a name line; a lone line end is none.
    QVERIFY(!c.firstNext->isEnabled());
    // A box holding only a line end already enables Next. Only a truly empty box disables it.
    w.box(QStringLiteral("name"))->setPlainText(QStringLiteral("\n"));
    QVERIFY(c.firstNext->isEnabled());
    w.box(QStringLiteral("name"))->setPlainText(QString());
    QVERIFY(!c.firstNext->isEnabled());

    // Cancel on the preview goes back to the start with the boxes kept.
    w.box(QStringLiteral("name"))->setPlainText(QStringLiteral("a"));
    c.firstNext->click();
    for (QPushButton *next : c.fieldNext)
        next->click();
    c.preview->click();
    // Cancel on the preview returns to the intro page, and the pasted boxes keep their text.
    c.cancel->click();
    QCOMPARE(w.pageControl()->currentWidget(), c.intro);
    QCOMPARE(w.box(QStringLiteral("name"))->toPlainText(), QStringLiteral("a"));
}

// One row per module, named from kModuleNames.
void TestImportWizard::readOnlyUserCannotBegin_data()
{
    QTest::addColumn<Module>("module");
    for (int m = 0; m < 5; ++m)
        QTest::newRow(kModuleNames[m]) << ModuleCatalog::allModules[size_t(m)];
}

// A read-only account may open each module's import page, but Begin leaves the wizard on its intro
// page and shows the rights message.
void TestImportWizard::readOnlyUserCannotBegin()
{
    QFETCH(Module, module);
    QVERIFY(m_fx->start(QStringLiteral("reader")));
    window().moduleControls(module).importAction->trigger();
    ImportWizard &w = imports().wizard(Module(module));
    w.controls().begin->click();
    QCOMPARE(w.pageControl()->currentWidget(), w.controls().intro);
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
}

// Checks that opening a module from the main import page replaces the designed box captions with
// the field titles.
void TestImportWizard::choicePageSetsTitles()
{
    // A strain record exists before start, so the strain module is not empty when the import page
    // opens.
    m_fx->sql(QStringLiteral("insert into strains (id, name, strainno) values (1, 'x', 1)"));
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    // The import button on the settings strip shows the main import page in the settings stack.
    window().settingsStrip().importData->click();
    QCOMPARE(window().settingsPageControl()->currentWidget(), window().settingsPages().importMainPage);

    // Before: the designed captions; after a module button: the field titles.
    ImportWizard &strains = imports().wizard(Module::Strain);
    // Until a module button is pressed, the box title keeps the caption from the design, which
    // begins with "2. Copy".
    QVERIFY(strains.boxTitle(QStringLiteral("name"))->text().startsWith(QLatin1String("2. Copy")));
    // Begin is clicked first, so the strain wizard is past its intro when its module button is
    // pressed.
    strains.controls().begin->click();
    imports().moduleButton(Module::Strain)->click();
    const QString pasteRight = app().L(QStringLiteral("import_paste_right"));
    QCOMPARE(strains.boxTitle(QStringLiteral("name"))->text(), pasteRight.arg(QStringLiteral("Name")));
    // The title label's buddy is the box it names, so the label's shortcut moves focus to that
    // box.
    QCOMPARE(strains.boxTitle(QStringLiteral("name"))->buddy(), strains.box(QStringLiteral("name")));
    // The strain wizard stays where it was left; the others start over.
    QCOMPARE(strains.pageControl()->currentWidget(), strains.controls().speciesPage);
    ImportWizard &inventory = imports().wizard(Module::Inventory);
    inventory.controls().begin->click();
    imports().moduleButton(Module::Inventory)->click();
    QCOMPARE(inventory.pageControl()->currentWidget(), inventory.controls().intro);
    // The same "name" parameter is titled "Description" in the inventory wizard, so each title
    // comes from its module's own field names.
    QCOMPARE(inventory.boxTitle(QStringLiteral("name"))->text(), pasteRight.arg(QStringLiteral("Description")));
}

// Two file kinds that both end in the same import path: a quoted CSV and the second sheet of a
// workbook.
void TestImportWizard::fileImportEndsInTheSameImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("check");   // counts the imported rows as they should be

    // The CSV has a comma inside quotes, doubled quotes and a cell with a line break.
    // ascii_char(13) || ascii_char(10) builds that CR LF in SQL, so the cell must arrive
    // unchanged.
    QTest::newRow("CSV into strains, location and species chosen")
        << "quoted.csv" << 0 << Module::Strain
        << "select count(*) from strains where location = 7 and speciesid = 4 and "
           "((strainno = 1 and name = 'Smith, J.' and comment1 = 'said \"hello\"') or "
           "(strainno = 2 and comment1 = 'two' || ascii_char(13) || ascii_char(10) || 'lines') or strainno = 3)";
    QTest::newRow("second sheet of a workbook into plasmids")
        << "two_sheets.xlsx" << 1 << Module::Plasmid
        << "select count(*) from plasmid where name = 'pUC19' and lenghtbp = '2686' and plasmidno = 1 "
           "and location = 7";
}

// Loads the file through the file page, moves to the wizard's preview, and imports it. The check
// query must match every row read from the file.
void TestImportWizard::fileImportEndsInTheSameImport()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(Module, module);
    QFETCH(QString, check);
    QVERIFY(m_fx->start(QStringLiteral("writer")));
    // The main menu entry opens the file import page in the settings stack.
    window().mainMenu().importFromFile->trigger();
    FileImportPage *page = imports().fileImportPage();
    QCOMPARE(window().settingsPageControl()->currentWidget(), page);
    const FileImportPage::Controls &c = page->controls();
    // The module combo stores each module as int(module) in its item data.
    c.module->setCurrentIndex(c.module->findData(int(module)));
    // The path is queued before chooseFile is clicked, because the file dialog is answered from
    // this queue.
    m_fx->ui().fileAnswers.enqueue(QStringLiteral(CRYO_IMPORT_FIXTURES "/") + file);
    c.chooseFile->click();
    // The sheet combo is shown only for workbooks. For the CSV, setting index 0 below changes
    // nothing.
    QCOMPARE(c.sheet->isVisibleTo(page), file.endsWith(QLatin1String(".xlsx")));
    c.sheet->setCurrentIndex(sheet);
    QVERIFY(c.preview->isEnabled());
    pick(c.location, 7);
    // Only modules with a species field show the species combo on this page.
    if (c.species->isVisibleTo(page))
        pick(c.species, 4);
    // Preview hands the file's rows to the module's wizard and opens it on its preview page,
    // skipping the wizard's own steps.
    c.preview->click();

    ImportWizard &w = imports().wizard(Module(module));
    QCOMPARE(window().settingsPageControl()->currentWidget(), window().moduleControls(module).importPage);
    QCOMPARE(w.pageControl()->currentWidget(), w.controls().previewPage);
    // The rows parsed from the file are the reference count for both the preview and the rows
    // written.
    const int rows = int(page->table().rows.size());
    QCOMPARE(w.previewModel()->rowCount(), rows);
    w.controls().import->click();
    QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join(QLatin1Char('\n'))));
    QCOMPARE(scalar(check).toInt(), rows);
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("Import_complete")));
    // The file's rows are not offered a second time.
    QCOMPARE(w.pageControl()->currentWidget(), w.controls().intro);
}

// The file page refuses a preview until a location is chosen and a column is mapped to the name.
// Cancel on the preview returns to this page without writing.
void TestImportWizard::fileImportNeedsNameAndLocation()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    window().mainMenu().importFromFile->trigger();
    FileImportPage *page = imports().fileImportPage();
    const FileImportPage::Controls &c = page->controls();
    c.module->setCurrentIndex(c.module->findData(int(Module::Oligo)));
    // loadFile reads the path directly, so no file-dialog answer is needed.
    page->loadFile(QStringLiteral(CRYO_IMPORT_FIXTURES "/semicolon.csv"));
    // "name" and "number" pre-matched; "Unit cost" is no oligo field.
    QCOMPARE(c.mapping.size(), 3);
    // The mapping combos store the field key in their data: 1 for the name, 0 for the number, -1
    // for a column left unmatched.
    QCOMPARE(c.mapping.at(0)->currentData().toInt(), 1);
    QCOMPARE(c.mapping.at(1)->currentData().toInt(), 0);
    QCOMPARE(c.mapping.at(2)->currentData().toInt(), -1);

    // Refused before any location is chosen; the location check comes before the name check.
    c.preview->click();
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("Import_map_location_first")));
    pick(c.location, 8);
    // Index 0 is the entry the tests use to clear a column's field. With the name column cleared,
    // the preview is refused and the page stays.
    c.mapping.at(0)->setCurrentIndex(0);
    c.preview->click();
    QVERIFY(m_fx->ui().messages.last().startsWith(app().L(QStringLiteral("Import_map_name_first"))));
    QCOMPARE(window().settingsPageControl()->currentWidget(), page);

    // Cancel on the preview comes back to the file.
    c.mapping.at(0)->setCurrentIndex(2);
    c.preview->click();
    ImportWizard &w = imports().wizard(Module::Oligo);
    w.controls().cancel->click();
    QCOMPARE(window().settingsPageControl()->currentWidget(), page);
    QCOMPARE(scalar(QStringLiteral("select count(*) from oligo")).toInt(), 0);

    // A reader never gets to the file page.
    m_fx->stop();
    QVERIFY(m_fx->start(QStringLiteral("reader")));
    window().mainMenu().importFromFile->trigger();
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
}

// Files that cannot be read must be refused with an error, leaving the page usable. A very wide
// file must load quickly with its columns capped.
void TestImportWizard::hostileFilesOnTheFilePage()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    window().mainMenu().importFromFile->trigger();
    FileImportPage *page = imports().fileImportPage();
    const FileImportPage::Controls &c = page->controls();
    // Returns the newest error, or an empty string when none was shown.
    auto lastError = [this] { return m_fx->ui().errors.isEmpty() ? QString() : m_fx->ui().errors.last(); };

    // The crash file: refused naming the cell, the page empty and usable.
    page->loadFile(QStringLiteral(CRYO_IMPORT_FIXTURES "/column_beyond.xlsx"));
    QVERIFY2(lastError().contains(QStringLiteral("AATYHWUR1")), qPrintable(lastError()));
    QVERIFY(lastError().startsWith(app().L(QStringLiteral("Import_file_unreadable"))));
    QVERIFY(c.mapping.isEmpty());
    QVERIFY(!c.preview->isEnabled());
    QVERIFY(page->isEnabled());

    // Binary data: the kinds that are read are named.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    QFile png(picture);
    QVERIFY(png.open(QIODevice::WriteOnly));
    // A short binary header followed by zero bytes, so the content is no text table.
    png.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(300, '\0'));
    png.close();
    page->loadFile(picture);
    QVERIFY2(lastError().endsWith(app().L(QStringLiteral("Import_file_not_a_table"))), qPrintable(lastError()));

    // A thousand columns: the first 200 offered, at once, and the user told.
    const QString wide = dir.filePath(QStringLiteral("wide.csv"));
    QFile csv(wide);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    QStringList titles, values;
    // 1000 titled columns, T1 to T1000, and a single record.
    for (int i = 1; i <= 1000; ++i) {
        titles << QStringLiteral("T%1").arg(i);
        values << QString::number(i);
    }
    csv.write((titles.join(QLatin1Char(',')) + QLatin1Char('\n') + values.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
    csv.close();
    QElapsedTimer timer;
    timer.start();
    page->loadFile(wide);
    // Loading must finish within 10 seconds of wall time.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // The table keeps all 1000 headers; only the mapping combos are limited to 200.
    QCOMPARE(page->table().headers.size(), 1000);
    QCOMPARE(c.mapping.size(), 200);
    // Both counts in the message are formatted with the current locale, as the page formats them.
    QCOMPARE(m_fx->ui().messages.last(),
             app().L(QStringLiteral("Import_file_columns_shown")).arg(QLocale().toString(1000), QLocale().toString(200)));
    QVERIFY(c.preview->isEnabled());
}

// Requires a started program. Opens the file page, selects the module, and loads the path through
// the queued file-dialog answer.
FileImportPage *TestImportWizard::openFile(Module module, const QString &path)
{
    window().mainMenu().importFromFile->trigger();
    FileImportPage *page = imports().fileImportPage();
    const FileImportPage::Controls &c = page->controls();
    c.module->setCurrentIndex(c.module->findData(int(module)));
    m_fx->ui().fileAnswers.enqueue(path);
    c.chooseFile->click();
    return page;
}

// Does not check the write. It returns the path once the file has opened for writing.
QString TestImportWizard::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return file.fileName();
}

// A text file shows the delimiter choice and detects tab here. Changing the delimiter or the title
// row re-reads the file at once.
void TestImportWizard::delimiterAndTitleRowFollowAtOnce()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    FileImportPage *page = openFile(Module::Strain, QStringLiteral(CRYO_IMPORT_FIXTURES "/commented.tab"));
    const FileImportPage::Controls &c = page->controls();
    QVERIFY(c.delimiter->isVisibleTo(page));
    QCOMPARE(c.delimiter->currentData().toString(), QStringLiteral("\t"));
    QCOMPARE(page->table().headers, (QStringList{"ID", "Name", "Genotype", "Comment"}));
    QCOMPARE(page->table().rows.size(), 3);
    // ID holds whole numbers: the number; the others by their titles.
    QCOMPARE(c.mapping.at(0)->currentData().toInt(), 0);
    QCOMPARE(c.mapping.at(1)->currentData().toInt(), 1);
    QCOMPARE(c.mapping.at(2)->currentData().toInt(), 5);
    // The record count label shows the parsed rows (3) through the import text lookup.
    QCOMPARE(c.rowCount->text(), importText(app(), QStringLiteral("Import_records_to_import")).arg(3));

    // Another delimiter splits the same file at once.
    c.delimiter->setCurrentIndex(c.delimiter->findData(QStringLiteral(",")));
    QCOMPARE(page->table().rows.first().size(), 3);
    QCOMPARE(page->table().rows.first().at(1), QStringLiteral("112 trp1-1\tfrom A"));
    c.delimiter->setCurrentIndex(c.delimiter->findData(QStringLiteral("\t")));
    QCOMPARE(page->table().rows.first().size(), 4);

    // No title row: the title line becomes a record, the columns are numbered.
    c.titleRow->setCurrentIndex(c.titleRow->findData(-1));
    QCOMPARE(page->table().rows.size(), 4);
    QCOMPARE(c.mappingLabels.at(1)->text(), importText(app(), QStringLiteral("Import_column_n")).arg(2) + QLatin1Char(':'));
    QCOMPARE(c.rowCount->text(), importText(app(), QStringLiteral("Import_records_to_import")).arg(4));

    // A workbook's automatic titles are passed over for the real ones below.
    page->loadFile(QStringLiteral(CRYO_IMPORT_FIXTURES "/auto_titles.xlsx"));
    QVERIFY(!c.delimiter->isVisibleTo(page));
    QCOMPARE(c.titleRow->currentData().toInt(), 1);
    QCOMPARE(page->table().headers, (QStringList{"Number", "Name", "Comment 1"}));
    QCOMPARE(page->table().rows.size(), 2);
    QVERIFY(c.titleRow->itemText(1).startsWith(importText(app(), QStringLiteral("Import_row_n")).arg(1)));
    pick(c.location, 7);
    pick(c.species, 4);
    c.preview->click();
    imports().wizard(Module::Strain).controls().import->click();
    QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join('\n')));
    QCOMPARE(scalar(QStringLiteral("select count(*) from strains where name in ('first', 'second')")).toInt(), 2);
    // Exactly two strains, so neither the automatic titles nor the real title row were imported as
    // records.
    QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 2);
}

// Two columns with the same title are told apart by their column numbers. Mapping both to one
// field shows a clash notice and blocks the preview.
void TestImportWizard::twoColumnsForOneFieldRefused()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    const QString path = writeFile(QStringLiteral("twice.csv"), "Name,Plasmid,Plasmid\na,pA,pB\n");
    FileImportPage *page = openFile(Module::Strain, path);
    const FileImportPage::Controls &c = page->controls();
    const QString first = importText(app(), QStringLiteral("Import_title_at_column")).arg(QStringLiteral("Plasmid")).arg(2);
    const QString second = importText(app(), QStringLiteral("Import_title_at_column")).arg(QStringLiteral("Plasmid")).arg(3);
    QCOMPARE(c.mappingLabels.at(1)->text(), first + QLatin1Char(':'));
    QCOMPARE(c.mappingLabels.at(2)->text(), second + QLatin1Char(':'));
    // Only the first of the two Plasmid columns is pre-matched to field 2. The second is left
    // unmatched (-1), so no clash shows at first.
    QCOMPARE(c.mapping.at(1)->currentData().toInt(), 2);
    QCOMPARE(c.mapping.at(2)->currentData().toInt(), -1);
    QVERIFY(!c.clash->isVisibleTo(page));

    // Mapping the second column to field 2 as well shows a clash notice that names both columns.
    c.mapping.at(2)->setCurrentIndex(c.mapping.at(2)->findData(2));
    QVERIFY(c.clash->isVisibleTo(page));
    QVERIFY(c.clash->text().contains(first) && c.clash->text().contains(second));
    pick(c.location, 7);
    pick(c.species, 4);
    c.preview->click();
    // The preview is refused with the clash text as its message, and the page stays.
    QCOMPARE(m_fx->ui().messages.last(), c.clash->text());
    QCOMPARE(window().settingsPageControl()->currentWidget(), page);
    // Clearing the second column's field hides the notice again.
    c.mapping.at(2)->setCurrentIndex(0);
    QVERIFY(!c.clash->isVisibleTo(page));
}

// Pasted spreadsheet columns use CR LF line ends and quote cells that contain line breaks. A box
// with fewer lines than the others needs the user's consent.
void TestImportWizard::pastedMultiLineCellsAndUnequalBoxes()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    ImportWizard &w = imports().wizard(Module::Antibody);
    const ImportWizard::Controls &c = w.controls();
    imports().moduleButton(Module::Antibody)->click();
    walkToFields(w);
    // A column copied from a spreadsheet: cells with line breaks come quoted.
    w.box(QStringLiteral("abname"))->setPlainText(QStringLiteral("anti-GFP\r\nanti-HA\r\nanti-Myc\r\n"));
    // The middle cell is quoted: inside it the line break stays and each doubled quote becomes one
    // quote, so it yields "first line\nsecond, \"quoted\"".
    w.box(QStringLiteral("comment1"))->setPlainText(
        QStringLiteral("plain\r\n\"first line\nsecond, \"\"quoted\"\"\"\r\nthird\r\n"));
    // One line against three in the other boxes, so the difference notice reports 1.
    w.box(QStringLiteral("comment2"))->setPlainText(QStringLiteral("only one\n"));
    c.firstNext->click();
    for (QPushButton *next : c.fieldNext)
        next->click();
    c.preview->click();
    ImportPreviewModel *preview = w.previewModel();
    QCOMPARE(preview->rowCount(), 3);
    // Preview column 9 holds comment1 here. Row 1 is the unquoted multi-line cell and row 2 is
    // "third".
    QCOMPARE(preview->index(1, 9).data().toString(), QStringLiteral("first line\nsecond, \"quoted\""));
    QCOMPARE(preview->index(2, 9).data().toString(), QStringLiteral("third"));
    QVERIFY(c.countsDiffer->isVisibleTo(c.previewPage));
    QVERIFY(c.countsDiffer->text().contains(QLatin1String(": 1")));

    // Import waits for the user's word.
    c.import->click();
    QCOMPARE(m_fx->ui().questions.size(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from antibody")).toInt(), 0);
    m_fx->ui().yesNoAnswers.enqueue(true);
    // The second attempt is confirmed, so all three rows go in, and the multi-line cell is stored
    // as one value.
    c.import->click();
    QCOMPARE(scalar(QStringLiteral("select count(*) from antibody")).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("select comment1 from antibody where abname = 'anti-HA'")).toString(),
             QStringLiteral("first line\nsecond, \"quoted\""));

    // Boxes that agree ask nothing.
    w.box(QStringLiteral("comment2"))->clear();
    c.preview->click();
    QVERIFY(!c.countsDiffer->isVisibleTo(c.previewPage));
    c.import->click();
    QCOMPARE(m_fx->ui().questions.size(), 2);
    QCOMPARE(scalar(QStringLiteral("select count(*) from antibody")).toInt(), 6);
}

// Cells longer than a field allows are marked in the preview, and the import waits until the user
// picks, for each column, whether to cut them or leave their records out.
void TestImportWizard::longCellsChosenInThePreview()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    FileImportPage *page = openFile(Module::Plasmid, QStringLiteral(CRYO_IMPORT_FIXTURES "/long_cells.csv"));
    pick(page->controls().location, 7);
    page->controls().preview->click();
    ImportWizard &w = imports().wizard(Module::Plasmid);
    const ImportWizard::Controls &c = w.controls();
    // Name (preview column 1) in file line 4, comment 1 (column 7) in lines 3 and 5.
    QCOMPARE(c.longCells.size(), 2);
    QVERIFY(!w.previewModel()->mark(2, 1).isEmpty());
    QVERIFY(!w.previewModel()->mark(1, 7).isEmpty());
    QVERIFY(!w.previewModel()->mark(3, 7).isEmpty());
    QVERIFY(w.previewModel()->mark(0, 7).isEmpty());
    QCOMPARE(w.previewModel()->headerData(1, Qt::Vertical).toString(), QStringLiteral("3"));

    c.import->click();
    // Refused until a choice is made. The message names the first field (Name), its preview column
    // 1 and the length limit 100.
    QCOMPARE(m_fx->ui().messages.last(),
             importText(app(), QStringLiteral("Import_long_choose_first")).arg(QStringLiteral("Name")).arg(1).arg(100));
    QCOMPARE(scalar(QStringLiteral("select count(*) from plasmid")).toInt(), 0);

    // The long name is cut. The records with a long comment1 are left out.
    c.longCells.at(0)->setCurrentIndex(c.longCells.at(0)->findData(int(LongCells::Cut)));
    c.longCells.at(1)->setCurrentIndex(c.longCells.at(1)->findData(int(LongCells::LeaveOut)));
    // The two records left out are offered as a file to fix and import again.
    QTemporaryDir dir;
    const QString leftOut = dir.filePath(QStringLiteral("left out.txt"));
    // Queued in the order they are asked: yes to saving the left-out records, then the path to
    // save them to.
    m_fx->ui().yesNoAnswers.enqueue(true);
    m_fx->ui().fileAnswers.enqueue(leftOut);
    c.import->click();
    QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join('\n')));
    QCOMPARE(m_fx->ui().questions.last(), importText(app(), QStringLiteral("Import_save_left_out")).arg(2));
    // The saved file reads back with both left-out records.
    QCOMPARE(TableFile::read(leftOut).rows.size(), 2);
    // Two of the four rows remain, and the cut name is exactly 100 characters long.
    QCOMPARE(scalar(QStringLiteral("select count(*) from plasmid")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("select char_length(name) from plasmid where comment1 = 'fits'")).toInt(), 100);
    const QString closing = m_fx->ui().messages.last();
    QVERIFY2(closing.contains(importText(app(), QStringLiteral("Import_cells_cut")).arg(1)), qPrintable(closing));
    QVERIFY2(closing.contains(importText(app(), QStringLiteral("Import_line_n")).arg(3) + QStringLiteral(", ")
                              + importText(app(), QStringLiteral("Import_line_n")).arg(5)),
             qPrintable(closing));
}

// Location names that the database lacks are listed on the preview. Without the add option the
// import is refused; with it, the names are added and the rows written in one step.
void TestImportWizard::missingLocationsAddedInOneStep()
{
    QVERIFY(m_fx->start(QStringLiteral("writer")));
    // No location is picked on the file page, because the file has its own Location column.
    // "Cabinet 3" and "cabinet 3" differ only in case.
    const QString path = writeFile(QStringLiteral("places.csv"),
                                   "Name;Location\nEthanol;Cabinet 3\nAcetone;Freezer\nTris;cabinet 3\nNaCl;Shelf 9\n");
    FileImportPage *page = openFile(Module::Inventory, path);
    page->controls().preview->click();
    ImportWizard &w = imports().wizard(Module::Inventory);
    const ImportWizard::Controls &c = w.controls();
    QVERIFY(c.missingNames->isVisibleTo(c.previewPage));
    // Freezer exists already. The case-only variant is not listed separately, so the list ends
    // "Cabinet 3, Shelf 9".
    QVERIFY(c.missingNames->text().endsWith(QLatin1String("Cabinet 3, Shelf 9")));
    QVERIFY(c.addMissingNames->isEnabled());

    // Not added: refused at the first unknown name, nothing written.
    c.import->click();
    // One error and still two locations: nothing is written before the first unknown name.
    QCOMPARE(m_fx->ui().errors.size(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from locations")).toInt(), 2);

    c.addMissingNames->setChecked(true);
    c.import->click();
    // The error count stays at 1 and two locations are added. Both Cabinet spellings land on one
    // record, as the join count of 2 shows.
    QCOMPARE(m_fx->ui().errors.size(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from locations")).toInt(), 4);
    QCOMPARE(scalar(QStringLiteral("select count(*) from inventory i join locations l on l.id = i.locationid "
                                   "where l.text = 'Cabinet 3'"))
                 .toInt(),
             2);
    QVERIFY(m_fx->ui().messages.last().contains(importText(app(), QStringLiteral("Import_names_added")).arg(2)));
}

// A place column pre-matched by its title; a box the tree lacks is listed
// in the preview and refuses its row, with nothing written; once the lab has
// made the box, the same file goes in with its tubes.
void TestImportWizard::unknownBoxesListedNotCreated()
{
    QVERIFY(m_fx->start(QStringLiteral("writer")));
    // The storage tree is reloaded before a box is created in it, so it matches the freshly
    // started database.
    StorageService &storage = m_fx->program().storage().storage();
    storage.reload();
    storage.createNode(QStringLiteral("Box 1"), 7, {9, 9});
    const QString path = writeFile(QStringLiteral("tubes.csv"),
                                   "Name;Location;Place in box\nEthanol;Freezer;Box 1 A1\nAcetone;Freezer;Box 5 B2\n");
    FileImportPage *page = openFile(Module::Inventory, path);
    page->controls().preview->click();
    ImportWizard &w = imports().wizard(Module::Inventory);
    const ImportWizard::Controls &c = w.controls();
    QVERIFY(c.missingNames->isVisibleTo(c.previewPage));
    // The missing box is listed by name and by the file line (3) of the row that needs it.
    QVERIFY2(c.missingNames->text().contains(QLatin1String("Box 5")), qPrintable(c.missingNames->text()));
    QVERIFY2(c.missingNames->text().contains(importText(app(), QStringLiteral("Import_line_n")).arg(3)),
             qPrintable(c.missingNames->text()));
    QVERIFY(!c.addMissingNames->isVisibleTo(c.previewPage));   // boxes are not added by the import

    c.import->click();
    // The import is refused with one error naming Box 5. Neither inventory records nor placements
    // are written.
    QCOMPARE(m_fx->ui().errors.size(), 1);
    QVERIFY2(m_fx->ui().errors.last().contains(QLatin1String("Box 5")), qPrintable(m_fx->ui().errors.last()));
    QCOMPARE(scalar(QStringLiteral("select count(*) from inventory")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from placement")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from locations")).toInt(), 3);

    // Once the box exists, a new preview rebuilds the list, which is now empty.
    storage.createNode(QStringLiteral("Box 5"), 7, {9, 9});
    page->controls().preview->click();
    QVERIFY(!c.missingNames->isVisibleTo(c.previewPage));
    c.import->click();
    QCOMPARE(m_fx->ui().errors.size(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from inventory")).toInt(), 2);
    // Both tubes are placed: "A1" lands at boxrow 0, boxcol 0 and "B2" at 1, 1, so the letter
    // counts rows and the digit counts columns, each from zero.
    QCOMPARE(scalar(QStringLiteral("select count(*) from placement p join inventory i on i.id = p.recordid "
                                   "where p.module = 4 and (p.boxrow = 0 and p.boxcol = 0 or p.boxrow = 1 and p.boxcol = 1)"))
                 .toInt(),
             2);
    QVERIFY(m_fx->ui().messages.last().contains(importText(app(), QStringLiteral("Import_tubes_placed")).arg(2)));
}

// Each row gives a file (written first when content is not empty), the column to map to the number
// field, and where the bad value is expected, as an import-text key and a number joined by a
// space.
void TestImportWizard::errorsNameTheFilesOwnRow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");   // written to a file when not empty
    QTest::addColumn<int>("column");           // mapped to the number field
    QTest::addColumn<QString>("where");

    QTest::newRow("text line after a cell with a line break")
        << "broken.csv" << QByteArray("Number,Name\n1,\"a\nb\"\n2,c\nx,d\n") << 0 << "Import_line_n 5";
    // In the workbook, the rows under the automatic titles are counted as sheet rows, so the error
    // names row 3.
    QTest::newRow("sheet row under automatic titles")
        << CRYO_IMPORT_FIXTURES "/auto_titles.xlsx" << QByteArray() << 1 << "Import_row_n 3";
}

// A bad number must be reported with the line or row where it stands in the file, not its place
// among the records.
void TestImportWizard::errorsNameTheFilesOwnRow()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, column);
    QFETCH(QString, where);
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    // An empty content means that file is already a full path to a fixture.
    const QString path = content.isEmpty() ? file : writeFile(file, content);
    FileImportPage *page = openFile(Module::Strain, path);
    const FileImportPage::Controls &c = page->controls();
    // Clears every column that was pre-matched to the number (data 0), so only the chosen column
    // feeds it.
    for (QComboBox *choice : c.mapping) {
        if (choice->currentData().toInt() == 0)
            choice->setCurrentIndex(0);
    }
    c.mapping.at(column)->setCurrentIndex(c.mapping.at(column)->findData(0));
    // 1 - column is the other of the two columns, and it gets the name field if it does not
    // already have it.
    if (c.mapping.at(1 - column)->currentData().toInt() != 1)
        c.mapping.at(1 - column)->setCurrentIndex(c.mapping.at(1 - column)->findData(1));
    pick(c.location, 7);
    pick(c.species, 4);
    c.preview->click();
    imports().wizard(Module::Strain).controls().import->click();
    QCOMPARE(m_fx->ui().errors.size(), 1);
    const QStringList parts = where.split(QLatin1Char(' '));
    // For example "Import_line_n 5" becomes the line text for 5 followed by ", Number".
    const QString expected = importText(app(), parts.at(0)).arg(parts.at(1).toInt()) + QStringLiteral(", Number");
    QVERIFY2(m_fx->ui().errors.first().contains(expected), qPrintable(m_fx->ui().errors.first()));
    QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 0);
}

// The mapping of a 20-column file and the record count on one screen.
void TestImportWizard::wideFileFitsTheScreen()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    QByteArray content;
    QStringList titles;
    for (int i = 1; i <= 20; ++i)
        titles << QStringLiteral("Field %1").arg(i);
    content += titles.join(QLatin1Char(',')).toUtf8() + '\n';
    for (int r = 0; r < 40; ++r)
        content += QByteArray("x,").repeated(19) + "y\n";
    // The window must be shown and exposed so that the layouts get their real sizes.
    window().resize(1366, 768);
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    FileImportPage *page = openFile(Module::Strain, writeFile(QStringLiteral("wide.csv"), content));
    // Lets pending layout and resize events run before the sizes are read.
    QCoreApplication::processEvents();
    auto *pageScroll = page->findChild<QScrollArea *>(QStringLiteral("ImportFilePageScroll"));
    auto *mappingScroll = page->findChild<QScrollArea *>(QStringLiteral("ImportFileMappingScroll"));
    QVERIFY(pageScroll && mappingScroll);
    // A maximum of 0 means the scroll bar has nothing to scroll, so everything fits without
    // scrolling.
    QCOMPARE(pageScroll->verticalScrollBar()->maximum(), 0);
    QCOMPARE(mappingScroll->verticalScrollBar()->maximum(), 0);
    QCOMPARE(page->controls().mapping.size(), 20);
    QVERIFY(page->controls().rowCount->isVisible());
    // A non-empty visible region means the widget is actually on screen and not clipped away.
    QVERIFY(!page->controls().rowCount->visibleRegion().isEmpty());
    QVERIFY(!page->controls().mapping.last()->visibleRegion().isEmpty());
    // The preview of the first rows keeps at least 100 pixels of height next to the mapping.
    QVERIFY(page->controls().firstRows->height() >= 100);
}

// Creates the application object and runs every test slot. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
