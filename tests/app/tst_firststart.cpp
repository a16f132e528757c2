/*
 * Each test function gets a fresh ProgramFixture in init, which cleanup drops, so every case
 * starts on its own database holding only the accounts and rows it inserts before calling start().
 * The helpers read the main window's module pages. A module counts as showing its guide when the
 * guide is visible and the grid hidden, and as showing its grid in the reverse case. Record
 * dialogs are answered by a runner that answerDialogs installs: it notes each dialog's object
 * name, fills the typed values and returns accepted or rejected. Cases cover the guide per rights
 * level, its buttons, its language, the window's size and position, and the header pictures.
 */
#include "ProgramFixture.h"

#include "app/widgets/TFm.h"
#include "base/IniFile.h"
#include "base/widgets/Themes.h"
#include "browse/widgets/ModuleGuide.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "base/widgets/PakComp.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

// A new laboratory's first start on an empty database: the guide on every
// module page and its buttons, at each rights level, and the window fitting
// the screen.
class TestFirstStart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramFixture> m_fx;
    QStringList m_dialogs;   // object names of the record dialogs that were opened

    TFm &window() { return m_fx->program().window(); }
    AppContext &app() { return m_fx->program().app(); }
    ModuleGuide *guide(Module module) { return window().modulePage(module)->guide(); }
    // Both conditions are checked, so guideShown and gridShown are not each other's negation: a
    // page with both parts hidden passes neither.
    bool guideShown(Module module)
    {
        ModulePage *page = window().modulePage(module);
        return !page->guide()->isHidden() && page->grid()->isHidden();
    }
    bool gridShown(Module module)
    {
        ModulePage *page = window().modulePage(module);
        return page->guide()->isHidden() && !page->grid()->isHidden();
    }
    int count(const QString &table)
    {
        // The table name is joined into the SQL text as given, so callers pass fixed table names.
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(QStringLiteral("select count(*) from ") + table);
        return q.scalar().toInt();
    }
    // Every record dialog: its name is noted, then typed values are saved (or it is cancelled).
    void answerDialogs(const QMap<QString, QString> &typed, bool save)
    {
        // The map and flag are captured by value, since the argument may be a temporary that is
        // gone by the time a dialog opens.
        m_fx->program().records().setDialogRunner([this, typed, save](TNewFm &dialog) {
            m_dialogs << dialog.objectName();
            for (auto it = typed.begin(); it != typed.end(); ++it)
                dialog.setValue(it.key(), it.value());
            // The runner returns the int result that QDialog::exec would give, so a rejected
            // dialog saves nothing.
            return int(save ? QDialog::Accepted : QDialog::Rejected);
        });
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        // Cleared so that dialog names from the previous case do not leak into this one's
        // comparisons.
        m_dialogs.clear();
    }
    void cleanup() { m_fx.reset(); }

    void guideOnEveryEmptyModule_data();
    void guideOnEveryEmptyModule();
    void guideButtons_data();
    void guideButtons();
    void guideFollowsTheFirstAndLastRecord();
    void guideInTheInterfaceLanguage();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void headerPictures();
};

void TestFirstStart::guideOnEveryEmptyModule_data()
{
    // Rights levels run from 0, which may manage accounts, to 3, which is read-only, as the row
    // names show.
    QTest::addColumn<int>("rights");
    QTest::newRow("manage accounts") << 0;
    QTest::newRow("delete") << 1;
    QTest::newRow("write") << 2;
    QTest::newRow("read only") << 3;
}

// Only the modules without records show it, whatever the rights.
void TestFirstStart::guideOnEveryEmptyModule()
{
    QFETCH(int, rights);
    m_fx->addAccount(QStringLiteral("user"), rights);
    // Oligo and inventory get one row each before start, so those modules are not empty while
    // strain, plasmid and antibody stay empty.
    m_fx->sql(QStringLiteral("insert into oligo (id, name, oligono) values (1, 'primer', 1)"));
    m_fx->sql(QStringLiteral("insert into inventory (id, name, inventoryno) values (1, 'centrifuge', '1')"));
    QVERIFY(m_fx->start(QStringLiteral("user")));

    for (Module m : {Module::Strain, Module::Plasmid, Module::Antibody}) {
        QVERIFY2(guideShown(m), qPrintable(QString::number(int(m))));
        // Expected texts go through app().L with the same keys, so the comparison holds in
        // whatever language the fixture starts in.
        QCOMPARE(guide(m)->addNewButton()->text(), app().L(QStringLiteral("Add_new")));
        QCOMPARE(guide(m)->importButton()->text(), app().L(QStringLiteral("Import_data")));
        QCOMPARE(guide(m)->description()->text(),
                 app().L(ModuleGuide::descriptionKey(m)));
    }
    for (Module m : {Module::Oligo, Module::Inventory})
        QVERIFY2(gridShown(m), qPrintable(QString::number(int(m))));
    // The module's own name heads it; no species yet, so the way there is offered.
    QCOMPARE(guide(Module::Antibody)->heading()->text(), QStringLiteral("Proteins"));
    // The species table is empty, so the strain guide offers the species button, while the plasmid
    // guide has no such button at all.
    QVERIFY(!guide(Module::Strain)->addSpeciesButton()->isHidden());
    QVERIFY(guide(Module::Plasmid)->addSpeciesButton() == nullptr);
    // The strain page as the user first sees it.
    QVERIFY(guide(Module::Strain)->isVisible());
    // Errors reported through the fixture's interface are collected in ui().errors; an empty list
    // means the start and the checks raised none.
    QVERIFY(m_fx->ui().errors.isEmpty());
}

void TestFirstStart::guideButtons_data()
{
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("mayWrite");
    // Only level 3 lacks write rights, so only that row expects refusals.
    QTest::newRow("manage accounts") << 0 << true;
    QTest::newRow("delete") << 1 << true;
    QTest::newRow("write") << 2 << true;
    QTest::newRow("read only") << 3 << false;
}

// Each button does what the command of its name does, rights check included.
void TestFirstStart::guideButtons()
{
    QFETCH(int, rights);
    QFETCH(bool, mayWrite);
    m_fx->addAccount(QStringLiteral("user"), rights);
    QVERIFY(m_fx->start(QStringLiteral("user")));
    const QString refusal = app().L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action"));
    // Every dialog is rejected in the add-new loop, so nothing is saved and each module stays
    // empty with its guide shown.
    answerDialogs({}, false);

    // "Add new": the module's new-record dialog.
    const QStringList newForms = {"NewStrainForm", "NewOligoForm", "NewPlasmidForm", "NewAntibodyForm",
                                  "NewInventoryForm"};
    // newForms is indexed by the module's int value, so its order follows the enum: for example,
    // Module::Strain indexes the strain dialog.
    for (Module m : ModuleCatalog::allModules) {
        m_dialogs.clear();
        // Dialog names and messages are cleared per module so that each comparison sees only this
        // click.
        m_fx->ui().messages.clear();
        guide(m)->addNewButton()->click();
        QCOMPARE(m_dialogs, mayWrite ? QStringList{newForms[int(m)]} : QStringList());
        // A refused click opens no dialog and shows exactly one message, the rights refusal.
        QCOMPARE(m_fx->ui().messages, mayWrite ? QStringList() : QStringList{refusal});
    }

    // "Import data": the module's import page at its introduction, as "Tools" > "Import" shows it.
    const QStringList importPages = {"Importpage", "ImportOligopage", "ImportPlasmidsPage", "ImportAntibodypage",
                                     "ImportInventory"};
    for (Module m : ModuleCatalog::allModules) {
        window().showModulePage(m);
        QWidget *page = window().named<QWidget>(qPrintable(importPages[int(m)]));
        auto *wizard = page->findChild<QStackedWidget *>();
        // A second wizard page is added and shown, so a button that merely switched to the import
        // page would leave index 1; the check for 0 proves that it resets the wizard.
        wizard->addWidget(new QWidget);   // a later wizard page, left showing
        wizard->setCurrentIndex(1);
        guide(m)->importButton()->click();
        // The import pages sit inside the settings page, which the main page control must now
        // show.
        QCOMPARE(window().pageControl()->currentWidget()->objectName(), QStringLiteral("Settingpage"));
        QCOMPARE(window().settingsPageControl()->currentWidget(), page);
        QCOMPARE(wizard->currentIndex(), 0);
    }

    // "Add a species first": the species list's new-species dialog; a saved
    // species takes the offer away.
    window().showModulePage(Module::Strain);
    m_dialogs.clear();
    m_fx->ui().messages.clear();
    // This runner accepts and fills NAME, so a writer's click really saves a species.
    answerDialogs({{QStringLiteral("NAME"), QStringLiteral("Saccharomyces cerevisiae")}}, true);
    guide(Module::Strain)->addSpeciesButton()->click();
    QCOMPARE(m_dialogs, mayWrite ? QStringList{"NewSpeciesForm"} : QStringList());
    QCOMPARE(m_fx->ui().messages, mayWrite ? QStringList() : QStringList{refusal});
    // Writers end with one species row and a hidden offer; read-only users end with none and the
    // offer still shown.
    QCOMPARE(count(QStringLiteral("species")), mayWrite ? 1 : 0);
    QCOMPARE(guide(Module::Strain)->addSpeciesButton()->isHidden(), mayWrite);
    QVERIFY(guideShown(Module::Strain));   // still no strain
    QVERIFY(m_fx->ui().errors.isEmpty());
}

// The guide goes with the first record and comes back with the last one
// deleted; a search or species filter that shows nothing is not an empty module.
void TestFirstStart::guideFollowsTheFirstAndLastRecord()
{
    m_fx->addAccount(QStringLiteral("admin"), 0);
    // Two species exist before start, so the strain guide shows without the species button from
    // its first view.
    m_fx->sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
    m_fx->sql(QStringLiteral("insert into species (id, name) values (5, 'E. coli')"));
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    QVERIFY(guideShown(Module::Strain));
    QVERIFY(guide(Module::Strain)->addSpeciesButton()->isHidden());

    // The filter is set to species 4 before adding, so the grid lists the new strain afterwards,
    // giving one row.
    window().modulePage(Module::Strain)->speciesFilter()->SetKeyValue(4);
    answerDialogs({{QStringLiteral("STRAINNAMEEDIT"), QStringLiteral("BY4741")}}, true);
    guide(Module::Strain)->addNewButton()->click();
    QCOMPARE(count(QStringLiteral("strains")), 1);
    QVERIFY(gridShown(Module::Strain));
    QCOMPARE(window().modulePage(Module::Strain)->grid()->model()->rowCount(), 1);

    // Another species' strains: none, yet the module holds one.
    m_fx->program().search().selectSpecies(5);
    // Zero rows under species 5, yet the grid stays: the guide depends on the table holding rows,
    // not on what the filter shows.
    QCOMPARE(window().modulePage(Module::Strain)->grid()->model()->rowCount(), 0);
    QVERIFY(gridShown(Module::Strain));
    // Back to species 4 so that row 0 is the strain to delete.
    m_fx->program().search().selectSpecies(4);

    // The delete asks a yes/no question, which the fixture answers from this queue.
    m_fx->ui().yesNoAnswers.enqueue(true);
    window().modulePage(Module::Strain)->grid()->selectRow(0);
    window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Delete)->click();
    QCOMPARE(count(QStringLiteral("strains")), 0);
    QVERIFY(guideShown(Module::Strain));
    QVERIFY(m_fx->ui().errors.isEmpty());
}

void TestFirstStart::guideInTheInterfaceLanguage()
{
    m_fx->addAccount(QStringLiteral("admin"), 0);
    // The language setting is written before start, since the program reads it while starting; the
    // comparisons below then expect the texts of Babel_de.ini.
    IniFile(m_fx->folder().file(QStringLiteral("Language.ini"))).writeString("Language", "Type", "5");
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    const IniFile german(m_fx->folder().file(QStringLiteral("Babel_de.ini")));
    for (Module m : ModuleCatalog::allModules) {
        const QString text = german.readString(QStringLiteral("LanguageText"), ModuleGuide::descriptionKey(m));
        // Guards against a missing key, which would make an empty description match an empty
        // expectation.
        QVERIFY(!text.isEmpty());
        QCOMPARE(guide(m)->description()->text(), text);
    }
    QCOMPARE(guide(Module::Strain)->addSpeciesButton()->text(), QStringLiteral("Zuerst eine Spezies anlegen"));
    QCOMPARE(guide(Module::Strain)->addNewButton()->text(), QStringLiteral("Neu hinzufügen"));
}

void TestFirstStart::windowFitsTheScreen_data()
{
    QTest::addColumn<QString>("width");    // stored, empty for none
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("designed");    // expect at least the designed size
    // With no stored size the window is expected to open at least at its designed size.
    QTest::newRow("first start") << QString() << QString() << true;
    QTest::newRow("kept size") << "1000" << "600" << false;
    // A stored size beyond the screen must still give a window inside it; its exact size is not
    // compared.
    QTest::newRow("kept size larger than the screen") << "5000" << "4000" << false;
}

void TestFirstStart::windowFitsTheScreen()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, designed);
    m_fx->addAccount(QStringLiteral("admin"), 0);
    if (!width.isEmpty()) {
        // The size is stored before start, in the section the program reads at start.
        IniFile settings(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")));
        settings.writeString("App_size", "Width", width);
        settings.writeString("App_size", "Height", height);
    }
    QVERIFY(m_fx->start(QStringLiteral("admin")));

    // availableGeometry leaves out areas such as task bars, so the frame must fit the usable part.
    const QRect screen = window().screen()->availableGeometry();
    const QRect frame = window().frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    // Centred, to a pixel.
    QVERIFY(qAbs((frame.left() - screen.left()) - (screen.right() - frame.right())) <= 1);
    // The margins on both sides must differ by at most a pixel: a screen from 0 to 1919 with a
    // frame from 200 to 1719 leaves 200 on the left and 1919-1719=200 on the right.
    QVERIFY(qAbs((frame.top() - screen.top()) - (screen.bottom() - frame.bottom())) <= 1);
    if (designed) {
        QVERIFY(window().width() >= window().designedSize().width());
        QVERIFY(window().height() >= window().designedSize().height());
    } else if (width.toInt() < screen.width()) {
        QCOMPARE(window().size(), QSize(width.toInt(), height.toInt()));
    }
}

// The top panel is not empty, and the search box reads as a place to type.
void TestFirstStart::headerPictures()
{
    m_fx->addAccount(QStringLiteral("admin"), 0);
    QVERIFY(m_fx->start(QStringLiteral("admin")));
    auto *emblem = window().named<QLabel>("SearchImage");
    QVERIFY(!emblem->pixmap().isNull());
    QVERIFY(emblem->isVisible());
    // The emblem keeps a fixed size of 70 by 79 and sits left of the search box.
    QCOMPARE(emblem->size(), QSize(70, 79));
    auto *search = window().named<QLineEdit>("SearchEdit");
    QVERIFY(emblem->geometry().right() < search->geometry().left());
    QVERIFY(!window().named<QLabel>("LogoImage")->pixmap().isNull());

    QVERIFY(search->hasFrame());
    // Before any click the box holds "Search" as text as well as placeholder, so the prompt shows
    // as text in a prompt colour.
    QCOMPARE(search->text(), QStringLiteral("Search"));
    QCOMPARE(search->placeholderText(), QStringLiteral("Search"));
    QCOMPARE(search->accessibleName(), QStringLiteral("Search"));
    // The prompt is drawn as a prompt, dimmer than text yet readable; typed text as text.
    const QPalette colours = QApplication::palette(search);
    QCOMPARE(search->palette().color(QPalette::Text), Themes::placeholderColor(colours));
    QVERIFY(search->palette().color(QPalette::Text) != colours.color(QPalette::Text));
    // 4.5 is the WCAG contrast ratio for normal text, so the dimmed prompt must stay readable on
    // the base colour.
    QVERIFY(Themes::contrast(search->palette().color(QPalette::Text), colours.color(QPalette::Base)) >= 4.5);
    QTest::mouseClick(search, Qt::LeftButton);
    // A click clears the prompt, so typing starts on an empty box.
    QVERIFY(search->text().isEmpty());
    QTest::keyClicks(search, QStringLiteral("pUC19"));
    QCOMPARE(search->text(), QStringLiteral("pUC19"));
    // Typed text returns to the palette's normal text colour.
    QCOMPARE(search->palette().color(QPalette::Text), colours.color(QPalette::Text));
}

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
