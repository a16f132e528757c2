// The five import wizards as a user walks through them in the running
// program, at each rights level.

#include "ProgramFixture.h"

#include "app/widgets/TFm.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "import/widgets/FileImportPage.h"
#include "import/widgets/ImportController.h"
#include "import/widgets/ImportPreviewModel.h"
#include "import/widgets/ImportWizard.h"
#include "records/widgets/PakComp.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

namespace {

const char *const kModuleNames[] = {"strains", "oligos", "plasmids", "antibodies", "inventories"};

// The user's pick in a coded combo box.
void pick(TCodedComboBox *cb, int key)
{
    const int i = cb->Keys()->IndexOf(key);
    QVERIFY2(i >= 0, "no entry with that key");
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

} // namespace

class TestImportWizard : public QObject
{
    Q_OBJECT

private slots:
    void init();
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

private:
    TFm &window() { return m_fx->program().window(); }
    AppContext &app() { return m_fx->program().app(); }
    ImportController &imports() { return m_fx->program().imports(); }
    QVariant scalar(const QString &sql)
    {
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(sql);
        return q.scalar();
    }
    // Begin, species and location steps, up to the first field page.
    void walkToFields(ImportWizard &w);

    std::unique_ptr<ProgramFixture> m_fx;
};

void TestImportWizard::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_fx->addAccount(QStringLiteral("admin"), 0);
    m_fx->addAccount(QStringLiteral("writer"), 2);
    m_fx->addAccount(QStringLiteral("reader"), 3);
    m_fx->sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
    m_fx->sql(QStringLiteral("insert into locations (id, text) values (7, 'Freezer')"));
    m_fx->sql(QStringLiteral("insert into locations (id, text) values (8, 'Shelf')"));
}

void TestImportWizard::cleanup()
{
    m_fx.reset();
}

void TestImportWizard::walkToFields(ImportWizard &w)
{
    const ImportWizard::Controls &c = w.controls();
    c.begin->click();
    if (c.speciesPage) {
        QCOMPARE(w.pageControl()->currentWidget(), c.speciesPage);
        QVERIFY(!c.speciesNext->isEnabled());
        pick(c.species, 4);
        QVERIFY(c.speciesNext->isEnabled());
        QCOMPARE(c.speciesLabel->text(), QStringLiteral("You have selected Yeast. Please click \"Next\"."));
        c.speciesNext->click();
    }
    QCOMPARE(w.pageControl()->currentWidget(), c.locationPage);
    QVERIFY(!c.locationNext->isEnabled());
    QCOMPARE(c.location->itemText(0), QStringLiteral("Select location"));
    pick(c.location, 8);
    QVERIFY(c.locationNext->isEnabled());
    c.locationNext->click();
    QCOMPARE(w.pageControl()->currentWidget(), c.firstPage);
}

void TestImportWizard::pastedColumnsImported_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("locationColumn");
    const char *const tables[] = {"STRAINS", "OLIGO", "PLASMID", "ANTIBODY", "INVENTORY"};
    const char *const locations[] = {"LOCATION", "LOCATION", "LOCATION", "LOCATIONID", "LOCATIONID"};
    for (int m = 0; m < 5; ++m) {
        QTest::addRow("%s, administrator", kModuleNames[m]) << m << "admin" << tables[m] << locations[m];
        QTest::addRow("%s, writer", kModuleNames[m]) << m << "writer" << tables[m] << locations[m];
    }
}

void TestImportWizard::pastedColumnsImported()
{
    QFETCH(int, module);
    QFETCH(QString, user);
    QFETCH(QString, table);
    QFETCH(QString, locationColumn);
    QVERIFY(m_fx->start(user));
    const ModuleImportNames &desc = ModuleCatalog::module(module).import;
    ImportWizard &w = imports().wizard(Module(module));
    const ImportWizard::Controls &c = w.controls();

    imports().moduleButton(Module(module))->click();
    QCOMPARE(window().settingsPageControl()->currentWidget(), window().moduleControls(module).importPage);
    QCOMPARE(w.pageControl()->currentWidget(), c.intro);
    walkToFields(w);

    // A spreadsheet paste: a line end after the last cell, tabs and accents inside.
    const QString nameParameter = QLatin1String(desc.columns.at(1).parameter);
    w.box(nameParameter)->setPlainText(QString::fromUtf8("Ämne\tA\nB\nC\n"));
    const QString lastParameter = desc.fieldPages.last().last();
    w.box(lastParameter)->setPlainText(QStringLiteral("x\ny\n"));
    QVERIFY(c.firstNext->isEnabled());
    c.firstNext->click();
    QCOMPARE(w.box(QLatin1String(desc.columns.at(0).parameter))->toPlainText(), QStringLiteral("1\n2\n3"));
    for (QPushButton *next : c.fieldNext)
        next->click();
    QCOMPARE(w.pageControl()->currentWidget(), c.preparedPage);
    c.preview->click();
    QCOMPARE(w.pageControl()->currentWidget(), c.previewPage);
    ImportPreviewModel *preview = w.previewModel();
    QCOMPARE(preview->rowCount(), 3);
    QCOMPARE(preview->columnCount(), desc.columns.size());
    QCOMPARE(preview->index(0, 1).data().toString(), QString::fromUtf8("Ämne\tA"));
    const int locationAt = [&] {
        for (int i = 0; i < desc.columns.size(); ++i)
            if (desc.columns.at(i).source == ImportSource::Location)
                return i;
        return -1;
    }();
    QCOMPARE(preview->index(2, locationAt).data().toString(), QStringLiteral("Shelf"));
    QCOMPARE(c.grid->horizontalHeader()->defaultSectionSize(), 100);

    c.import->click();
    QCOMPARE(scalar(QStringLiteral("select count(*) from %1 where %2 = 8").arg(table, locationColumn)).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("select count(*) from %1 where %2 = 'y'").arg(table, lastParameter)).toInt(), 1);
    if (module == int(Module::Strain))
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains where speciesid = 4")).toInt(), 3);
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("Import_complete")));
    QVERIFY(m_fx->ui().errors.isEmpty());
    QVERIFY(c.progress->isHidden());
    QCOMPARE(window().pageControl()->currentWidget()->objectName(),
             QLatin1String(ModuleCatalog::module(module).window.page));
    const Dataset &rows = app().DMod.moduleDataset(module);
    QCOMPARE(rows.rowCount(), 3);
    QCOMPARE(rows.currentRow(), 2);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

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

    QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 0);
    QCOMPARE(m_fx->ui().errors.size(), 1);
    const QString error = m_fx->ui().errors.first();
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
    QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 3);
}

void TestImportWizard::stepsRefuseEmptyChoices()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    ImportWizard &w = imports().wizard(Module::Strain);
    const ImportWizard::Controls &c = w.controls();
    c.begin->click();
    pick(c.species, 4);
    pick(c.species, 0);
    QVERIFY(!c.speciesNext->isEnabled());
    QCOMPARE(c.speciesLabel->text(), QStringLiteral("No species selected."));
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("No_species_selected")));
    pick(c.species, 4);
    c.speciesNext->click();
    pick(c.location, 7);
    pick(c.location, 0);
    QVERIFY(!c.locationNext->isEnabled());
    QCOMPARE(c.locationLabel->text(), QStringLiteral("No storage selected."));
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("Register_or_select_where_the_items_are_stored")));
    pick(c.location, 7);
    QCOMPARE(c.locationLabel->text(), QStringLiteral("The items are stored in Freezer, please click \"Next\""));
    c.locationNext->click();
    // Next needs a name line; a lone line end is none.
    QVERIFY(!c.firstNext->isEnabled());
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
    c.cancel->click();
    QCOMPARE(w.pageControl()->currentWidget(), c.intro);
    QCOMPARE(w.box(QStringLiteral("name"))->toPlainText(), QStringLiteral("a"));
}

void TestImportWizard::readOnlyUserCannotBegin_data()
{
    QTest::addColumn<int>("module");
    for (int m = 0; m < 5; ++m)
        QTest::newRow(kModuleNames[m]) << m;
}

void TestImportWizard::readOnlyUserCannotBegin()
{
    QFETCH(int, module);
    QVERIFY(m_fx->start(QStringLiteral("reader")));
    window().moduleControls(module).importAction->trigger();
    ImportWizard &w = imports().wizard(Module(module));
    w.controls().begin->click();
    QCOMPARE(w.pageControl()->currentWidget(), w.controls().intro);
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
}

void TestImportWizard::choicePageSetsTitles()
{
    m_fx->sql(QStringLiteral("insert into strains (id, name, strainno) values (1, 'x', 1)"));
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    window().settingsStrip().importData->click();
    QCOMPARE(window().settingsPageControl()->currentWidget(), window().settingsPages().importMainPage);

    // Before: the designed captions; after a module button: the field titles.
    ImportWizard &strains = imports().wizard(Module::Strain);
    QVERIFY(strains.boxTitle(QStringLiteral("name"))->text().startsWith(QLatin1String("2. Copy")));
    strains.controls().begin->click();
    imports().moduleButton(Module::Strain)->click();
    QCOMPARE(strains.boxTitle(QStringLiteral("name"))->text(), QStringLiteral("Name"));
    QCOMPARE(strains.boxTitle(QStringLiteral("name"))->buddy(), strains.box(QStringLiteral("name")));
    // The strain wizard stays where it was left; the others start over.
    QCOMPARE(strains.pageControl()->currentWidget(), strains.controls().speciesPage);
    ImportWizard &inventory = imports().wizard(Module::Inventory);
    inventory.controls().begin->click();
    imports().moduleButton(Module::Inventory)->click();
    QCOMPARE(inventory.pageControl()->currentWidget(), inventory.controls().intro);
    QCOMPARE(inventory.boxTitle(QStringLiteral("name"))->text(), QStringLiteral("Description"));
}

void TestImportWizard::fileImportEndsInTheSameImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("check");   // counts the imported rows as they should be

    QTest::newRow("CSV into strains, location and species chosen")
        << "quoted.csv" << 0 << int(Module::Strain)
        << "select count(*) from strains where location = 7 and speciesid = 4 and "
           "((strainno = 1 and name = 'Smith, J.' and comment1 = 'said \"hello\"') or "
           "(strainno = 2 and comment1 = 'two' || ascii_char(13) || ascii_char(10) || 'lines') or strainno = 3)";
    QTest::newRow("second sheet of a workbook into plasmids")
        << "two_sheets.xlsx" << 1 << int(Module::Plasmid)
        << "select count(*) from plasmid where name = 'pUC19' and lenghtbp = '2686' and plasmidno = 1 "
           "and location = 7";
}

void TestImportWizard::fileImportEndsInTheSameImport()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(int, module);
    QFETCH(QString, check);
    QVERIFY(m_fx->start(QStringLiteral("writer")));
    window().mainMenu().importFromFile->trigger();
    FileImportPage *page = imports().fileImportPage();
    QCOMPARE(window().settingsPageControl()->currentWidget(), page);
    const FileImportPage::Controls &c = page->controls();
    c.module->setCurrentIndex(c.module->findData(module));
    m_fx->ui().fileAnswers.enqueue(QStringLiteral(CRYO_IMPORT_FIXTURES "/") + file);
    c.chooseFile->click();
    QCOMPARE(c.sheet->isVisibleTo(page), file.endsWith(QLatin1String(".xlsx")));
    c.sheet->setCurrentIndex(sheet);
    QVERIFY(c.preview->isEnabled());
    pick(c.location, 7);
    if (c.species->isVisibleTo(page))
        pick(c.species, 4);
    c.preview->click();

    ImportWizard &w = imports().wizard(Module(module));
    QCOMPARE(window().settingsPageControl()->currentWidget(), window().moduleControls(module).importPage);
    QCOMPARE(w.pageControl()->currentWidget(), w.controls().previewPage);
    const int rows = int(page->table().rows.size());
    QCOMPARE(w.previewModel()->rowCount(), rows);
    w.controls().import->click();
    QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join(QLatin1Char('\n'))));
    QCOMPARE(scalar(check).toInt(), rows);
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("Import_complete")));
    // The file's rows are not offered a second time.
    QCOMPARE(w.pageControl()->currentWidget(), w.controls().intro);
}

void TestImportWizard::fileImportNeedsNameAndLocation()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    window().mainMenu().importFromFile->trigger();
    FileImportPage *page = imports().fileImportPage();
    const FileImportPage::Controls &c = page->controls();
    c.module->setCurrentIndex(c.module->findData(int(Module::Oligo)));
    page->loadFile(QStringLiteral(CRYO_IMPORT_FIXTURES "/semicolon.csv"));
    // "name" and "number" pre-matched; "Unit cost" is no oligo field.
    QCOMPARE(c.mapping.size(), 3);
    QCOMPARE(c.mapping.at(0)->currentData().toInt(), 1);
    QCOMPARE(c.mapping.at(1)->currentData().toInt(), 0);
    QCOMPARE(c.mapping.at(2)->currentData().toInt(), -1);

    c.preview->click();
    QCOMPARE(m_fx->ui().messages.last(), app().L(QStringLiteral("Import_map_location_first")));
    pick(c.location, 8);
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

void TestImportWizard::hostileFilesOnTheFilePage()
{
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    window().mainMenu().importFromFile->trigger();
    FileImportPage *page = imports().fileImportPage();
    const FileImportPage::Controls &c = page->controls();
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
    png.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(300, '\0'));
    png.close();
    page->loadFile(picture);
    QVERIFY2(lastError().endsWith(app().L(QStringLiteral("Import_file_not_a_table"))), qPrintable(lastError()));

    // A thousand columns: the first 200 offered, at once, and the user told.
    const QString wide = dir.filePath(QStringLiteral("wide.csv"));
    QFile csv(wide);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    QStringList titles, values;
    for (int i = 1; i <= 1000; ++i) {
        titles << QStringLiteral("T%1").arg(i);
        values << QString::number(i);
    }
    csv.write((titles.join(QLatin1Char(',')) + QLatin1Char('\n') + values.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
    csv.close();
    QElapsedTimer timer;
    timer.start();
    page->loadFile(wide);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(page->table().headers.size(), 1000);
    QCOMPARE(c.mapping.size(), 200);
    QCOMPARE(m_fx->ui().messages.last(),
             app().L(QStringLiteral("Import_file_columns_shown")).arg(QLocale().toString(1000), QLocale().toString(200)));
    QVERIFY(c.preview->isEnabled());
}

QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
