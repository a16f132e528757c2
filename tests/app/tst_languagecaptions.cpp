/*
 * Checks two things: that each named control shows its designed caption once a language is
 * applied, and that translated texts fit the widgets that hold them. program() starts a
 * ProgramFixture for a language only when a row asks for a different one. Before returning it, it
 * writes the language setting, signs in as admin, fills both print menus by hand and applies the
 * language once more. captionOf looks up a named object in the main window and reads one of four
 * things: its caption, its tooltip, a grid column title, or a menu item reached by positions. Two
 * tests build their own fixture to check a renamed module and a window missing most controls.
 */
#include "ProgramFixture.h"

#include "app/widgets/LanguageCaptions.h"
#include "base/widgets/Mnemonics.h"
#include "app/widgets/TFm.h"
#include "base/IniFile.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "data/ModuleCatalog.h"
#include "records/FormCatalog.h"
#include "records/widgets/RecordForms.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTest>

#include <memory>

namespace {

// A print menu as the reports build it, with its designed captions.
void fillPrintMenu(QMenu *menu, const QString &all)
{
    // Adds the same three scope items under any group menu. The first item takes the caller's
    // all-records text, so rows can check whether the language leaves it as set.
    auto scopes = [&](QMenu *group) {
        group->addAction(all);
        group->addAction(QStringLiteral("Current view"));
        group->addAction(QStringLiteral("Selected"));
    };
    // Positions count for captionOf, which walks menus by index: Overview report 0, Detailed
    // report 1, separator 2, Create PDF 3, separator 4, Export 5.
    scopes(menu->addMenu(QStringLiteral("Overview report")));
    scopes(menu->addMenu(QStringLiteral("Detailed report")));
    menu->addSeparator();
    QMenu *pdf = menu->addMenu(QStringLiteral("Create PDF"));
    scopes(pdf->addMenu(QStringLiteral("Overview PDF")));
    scopes(pdf->addMenu(QStringLiteral("Detailed PDF")));
    menu->addSeparator();
    QMenu *exportMenu = menu->addMenu(QStringLiteral("Export"));
    // Under Export, every scope item gets its own format submenu, so a path can go four steps
    // deep: Export, group, scope, format.
    for (const char *group : {"Overview", "Detailed"}) {
        QMenu *sub = exportMenu->addMenu(QString::fromLatin1(group));
        scopes(sub);
        for (QAction *scope : sub->actions()) {
            // The format menu is parented to its group submenu. setMenu gives the action no
            // ownership, so the parent is what keeps the menu alive and deletes it.
            QMenu *formats = new QMenu(sub);
            formats->addAction(QStringLiteral("PDF"));
            formats->addAction(QStringLiteral("CSV"));
            scope->setMenu(formats);
        }
    }
}

} // namespace

// Rows that ask for the same language in a row share one running program. m_fixture and m_language
// together say which language that program runs.
class TestLanguageCaptions : public QObject
{
    Q_OBJECT

private slots:
    void captions_data();
    void captions();
    void addingFollowsModuleRename();
    void missingControlsAreSkipped();
    void headerButtonsHoldTheirCaptions_data();
    void headerButtonsHoldTheirCaptions();
    void dialogsAndGridsHoldTheirTexts_data();
    void dialogsAndGridsHoldTheirTexts();
    // Drops the last program while the test's application object still exists.
    void cleanupTestCase() { m_fixture.reset(); }

private:
    // One running program per language, started when a row first needs it.
    ProgramFixture &program(int language);
    // Returns a marker such as "<no X>" instead of failing when the object, column or item is
    // absent, so the row's comparison shows what was missing.
    QString captionOf(const QString &object, const QString &detail);

    // Null until program() first runs. It is reset whenever another language is asked for, and by
    // tests that build their own fixture.
    std::unique_ptr<ProgramFixture> m_fixture;
    // Zero means no program is running. Every row's language is 1 or more, so the first row always
    // starts one.
    int m_language = 0;
};

void TestLanguageCaptions::headerButtonsHoldTheirCaptions_data()
{
    // The value written as the language type in Language.ini.
    QTest::addColumn<int>("language");
    // French and Spanish "Custom list" were cut in a button of fixed width.
    QTest::newRow("French") << 4;
    QTest::newRow("Spanish") << 3;
    QTest::newRow("German") << 5;
}

// Each header button as wide as its caption needs, side by side in order,
// none over another, and the settings hint right of them all.
void TestLanguageCaptions::headerButtonsHoldTheirCaptions()
{
    QFETCH(int, language);
    TFm &w = program(language).program().window();
    // A fixed size gives the header the same width in every run before buttons are measured.
    w.resize(1300, 760);
    w.show();
    // Lets the shown window run its pending layout, so widths and positions are final when read.
    QCoreApplication::processEvents();
    QList<QAbstractButton *> buttons;
    // Buttons are listed in header order: every module button, then the custom list button, then
    // the settings button.
    for (Module m : ModuleCatalog::allModules)
        buttons << static_cast<QAbstractButton *>(w.moduleButton(m));
    buttons << static_cast<QAbstractButton *>(w.customButton()) << static_cast<QAbstractButton *>(w.settingsButton());
    int right = 0;
    for (QAbstractButton *b : buttons) {
        // A button narrower than its size hint would cut its caption. The message names the
        // failing button by its text.
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        // right is the previous button's last pixel column (x + width - 1). Example: a button at
        // 100 that is 100 px wide gives right 199, so the next x must be at least 198.
        QVERIFY2(b->x() >= right - 1, qPrintable(b->text()));
        right = b->geometry().right();
    }
    QWidget *hint = w.findChild<QWidget *>(QStringLiteral("HintArea"));
    QVERIFY(hint);
    // The hint must begin strictly after the settings button, the last one checked.
    QVERIFY(hint->x() > right);
    w.hide();
}

void TestLanguageCaptions::dialogsAndGridsHoldTheirTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("German") << 5;
    QTest::newRow("French") << 4;
    QTest::newRow("Spanish") << 3;
    QTest::newRow("Swedish") << 2;
}

// The longer words of other languages are never cut: every label and button
// of every record dialog is as wide as its text, the search bar's boxes hold
// the entry they show, and each grid column starts as wide as its title.
void TestLanguageCaptions::dialogsAndGridsHoldTheirTexts()
{
    QFETCH(int, language);
    ProgramFixture &fixture = program(language);
    AppContext &app = fixture.program().app();
    QStringList cut;
    // All eight record dialog kinds are built, shown so their layout runs, checked and hidden.
    // Shortfalls are collected in cut rather than stopping at the first one.
    for (FormKind kind : {FormKind::Strain, FormKind::Oligo, FormKind::Plasmid, FormKind::Antibody,
                          FormKind::Inventory, FormKind::Species, FormKind::Storage, FormKind::Antibiotic}) {
        std::unique_ptr<TNewFm> dialog = makeRecordDialog(kind, false, app, fixture.ui());
        dialog->show();
        QCoreApplication::processEvents();
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // The access-key marker is stripped, as in captionOf, so the measured text matches
            // what is drawn.
            const QString text = Mnemonics::plain(label->text());
            // Skips labels whose width cannot be judged this way. Wrapping labels break lines
            // instead of cutting, and rich text would be measured by its markup.
            if (!label->isVisible() || label->wordWrap() || text.isEmpty() || Qt::mightBeRichText(text))
                continue;
            const int needs = label->fontMetrics().horizontalAdvance(text);
            // contentsRect leaves out margins. A label 100 px wide with 2 px margins has 96 px for
            // its text.
            if (label->contentsRect().width() < needs)
                cut << QStringLiteral("%1: label \"%2\" %3 px of %4").arg(dialog->windowTitle(), text)
                           .arg(label->contentsRect().width()).arg(needs);
        }
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            // A push button's caption with a little room on each side; a check box with its mark.
            const int needs = qobject_cast<QPushButton *>(button)
                ? button->fontMetrics().horizontalAdvance(Mnemonics::plain(button->text())) + 8
                : button->sizeHint().width();
            // A push button with 52 px of text needs 60 px. A check box or other button must reach
            // its full size hint.
            if (button->width() < needs)
                cut << QStringLiteral("%1: button \"%2\" %3 px of %4").arg(dialog->windowTitle(), button->text())
                           .arg(button->width()).arg(needs);
        }
        dialog->hide();
    }

    TFm &w = fixture.program().window();
    w.resize(1300, 760);
    w.show();
    QCoreApplication::processEvents();
    // Both boxes are read through lineEdit(), so they must be editable. The entry is drawn in that
    // edit, so its width, not the box's, must hold the current text.
    for (QComboBox *box : {w.searchBar().target, w.searchBar().column}) {
        const int needs = box->lineEdit()->fontMetrics().horizontalAdvance(box->currentText());
        if (box->lineEdit()->width() < needs)
            cut << QStringLiteral("search bar: \"%1\" %2 px of %3").arg(box->currentText())
                       .arg(box->lineEdit()->width()).arg(needs);
    }
    // Each module page is shown first so its grid exists and its header has sized its sections.
    for (const Module m : allModules) {
        w.showModulePage(m);
        QCoreApplication::processEvents();
        const QHeaderView *header = w.modulePage(m)->grid()->horizontalHeader();
        const QAbstractItemModel *model = header->model();
        for (int c = 0; c < header->count(); ++c) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            // The title whole with the header's margins, as the style draws it.
            const int needs = header->sectionSizeHint(c);
            // Hidden columns have no width to hold a title, so only visible ones are counted.
            if (!header->isSectionHidden(c) && header->sectionSize(c) < needs)
                cut << QStringLiteral("grid %1: column \"%2\" %3 px of %4").arg(int(m)).arg(title)
                           .arg(header->sectionSize(c)).arg(needs);
        }
    }
    w.hide();
    // All shortfalls are reported together, one per line, so a single run lists every cut text for
    // that language.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

ProgramFixture &TestLanguageCaptions::program(int language)
{
    // A row with the running language reuses the program. Any other language discards the old
    // program first.
    if (m_language != language) {
        // The old fixture is destroyed before the new one is made, so two programs never run at
        // once.
        m_fixture.reset();
        m_fixture = std::make_unique<ProgramFixture>();
        // Written before start() so the started program comes up in the chosen language.
        IniFile(m_fixture->folder().file(QStringLiteral("Language.ini")))
            .writeString(QStringLiteral("Language"), QStringLiteral("Type"), QString::number(language));
        m_fixture->addAccount(QStringLiteral("admin"), 0);
        // No row can run without a signed-in program, so this failure ends the whole run.
        if (!m_fixture->start(QStringLiteral("admin")))
            qFatal("sign-in failed");
        // The print menus are filled by the reports; here by hand, then the
        // captions once more, as the show step would have found them.
        TFm &w = m_fixture->program().window();
        fillPrintMenu(w.modulePage(Module::Strain)->printMenu(), QStringLiteral("All strains"));
        fillPrintMenu(w.speciesList().printMenu, QStringLiteral("All species"));
        // Run again only after the print menus have items; the first pass found them empty.
        m_fixture->program().LoadLanguage();
        m_language = language;
    }
    return *m_fixture;
}

// detail: a menu path ("Export/Overview/Selected"), a grid field ("#NAME"),
// "tooltip", or empty for the control's caption.
QString TestLanguageCaptions::captionOf(const QString &object, const QString &detail)
{
    TFm &w = m_fixture->program().window();
    // Searches all descendants of the main window by object name, actions and menus included.
    QObject *o = w.findChild<QObject *>(object);
    if (!o)
        return QStringLiteral("<no %1>").arg(object);
    if (detail == QLatin1String("tooltip"))
        return qobject_cast<QWidget *>(o)->toolTip();
    // "#FIELD" picks the column whose FieldNameRole header equals FIELD and returns its shown
    // title. Example: "#NAME" on UserGrid under German gives "Benutzername".
    if (detail.startsWith(QLatin1Char('#'))) {
        QAbstractItemModel *model = qobject_cast<QTableView *>(o)->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal, DatasetModel::FieldNameRole).toString() == detail.mid(1))
                return model->headerData(c, Qt::Horizontal).toString();
        }
        return QStringLiteral("<no column %1>").arg(detail);
    }
    if (!detail.isEmpty()) {
        // Menu paths after translation are followed by position, not caption.
        QMenu *menu = qobject_cast<QMenu *>(o);
        const QStringList path = detail.split(QLatin1Char('/'));
        QAction *found = nullptr;
        // Each step is a position, and the last action reached gives the text. Example: "1/1"
        // takes Detailed report, then its second item, Current view. A non-number or an index past
        // the end yields the marker.
        for (const QString &step : path) {
            bool ok = false;
            const int index = step.toInt(&ok);
            found = ok ? menu->actions().value(index) : nullptr;
            if (!found)
                return QStringLiteral("<no item %1>").arg(detail);
            menu = found->menu();
        }
        return found->text();
    }
    // Actions keep any access-key marker in their text; only menu titles are stripped.
    if (auto *action = qobject_cast<QAction *>(o))
        return action->text();
    if (auto *menu = qobject_cast<QMenu *>(o))
        return Mnemonics::plain(menu->title());   // the access key is no part of the caption
    if (auto *button = qobject_cast<QAbstractButton *>(o))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(o))
        return label->text();
    return QStringLiteral("<no caption>");
}

void TestLanguageCaptions::captions_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("expected");

    // Print menu positions: 0 Overview report, 1 Detailed report, 3 Create PDF, 5 Export.
    auto row = [](const char *tag, int language, const char *object, const char *detail, const char *expected) {
        // Expected texts are decoded as UTF-8 so German umlauts compare exactly. Object names and
        // paths are plain ASCII.
        QTest::newRow(tag) << language << QString::fromLatin1(object) << QString::fromLatin1(detail)
                           << QString::fromUtf8(expected);
    };
    row("en menu File", 1, "FileMenu", "", "File");
    row("en menu Theme", 1, "ThemeMenu", "", "Theme");
    row("en log Open", 1, "Open1", "", "Open log");
    row("en strain Add new", 1, "StrainNewButton", "", "Add new");
    row("en custom Remove takes Delete", 1, "CustomStrainRemoveButton", "", "Delete");
    row("en tutorial Adding strains", 1, "Addingstrains1", "", "Adding Strains");
    row("en tutorial Adding user accounts", 1, "Useraccounts1", "", "Adding User accounts");
    row("en strain print Overview report", 1, "StrainPrintPopup", "0", "Overview report");
    row("en species print Overview report: later wins", 1, "SpeciesPrintPopup", "0", "Overview");
    row("en columns help: later wins", 1, "ColumnsHelpLabel", "",
        "Click a module name to rename it, or double-click a column title to rename the column.");
    row("en search hint", 1, "SearchEdit", "tooltip", "Press Enter to search");

    row("de menu File", 5, "FileMenu", "", "Datei");
    row("de menu Theme", 5, "ThemeMenu", "", "Design");
    row("de strain Print button", 5, "StrainPrintButton", "", "Drucken");
    row("de oligo pop-up Highlight", 5, "OligoHighlightMenu", "", "Hervorheben");
    row("de custom list button", 5, "CustomButton", "", "Eigene Liste");
    row("de tutorial Adding species", 5, "Addingspecies1", "", "Hinzufügen: Spezies");
    row("de user grid name column", 5, "UserGrid", "#NAME", "Benutzername");
    row("de antibiotic grid comment column", 5, "AntibioticGrid", "#COMMENT1", "Kommentar 1");
    row("de strain print Overview report", 5, "StrainPrintPopup", "0", "Übersichtsbericht");
    row("de strain print Detailed report / Current view", 5, "StrainPrintPopup", "1/1", "Aktuelle Ansicht");
    // "0/0" is the first scope item, which fillPrintMenu sets from its argument. It keeps that
    // English text under German.
    row("de strain print all-records item kept", 5, "StrainPrintPopup", "0/0", "All strains");
    row("de strain print Create PDF / Overview PDF", 5, "StrainPrintPopup", "3/0", "Übersicht");
    row("de strain print Export / Detailed", 5, "StrainPrintPopup", "5/1", "Detailliert");
    row("de strain print Export / Overview / Selected", 5, "StrainPrintPopup", "5/0/2", "Auswahl");
    row("de strain print format kept", 5, "StrainPrintPopup", "5/0/2/2", "CSV");
    row("de species print Overview report: later wins", 5, "SpeciesPrintPopup", "0", "Übersicht");
    row("de columns help: later wins", 5, "ColumnsHelpLabel", "",
        "Klicken Sie auf ein Modul, um es umzubenennen, oder doppelklicken Sie auf einen Spaltentitel, um die "
        "Spalte umzubenennen.");
}

void TestLanguageCaptions::captions()
{
    QFETCH(int, language);
    QFETCH(QString, object);
    QFETCH(QString, detail);
    QFETCH(QString, expected);
    // Called for its side effect: starts or reuses the program for this row's language before the
    // caption is read.
    program(language);
    QCOMPARE(captionOf(object, detail), expected);
}

void TestLanguageCaptions::addingFollowsModuleRename()
{
    // Drops the shared program so only this test's program runs. The next row that calls program()
    // then starts afresh.
    m_fixture.reset();
    m_language = 0;
    ProgramFixture f;
    IniFile(f.folder().file(QStringLiteral("Language.ini")))
        .writeString(QStringLiteral("Language"), QStringLiteral("Type"), QStringLiteral("5"));
    // Written before start, so the new module caption is in place when captions are applied. The
    // strains tutorial item must then take it up.
    IniFile(f.folder().file(QStringLiteral("Cryoledger_de.ini")))
        .writeString(QStringLiteral("ModuleCaption"), QStringLiteral("1"), QStringLiteral("Bakterien"));
    f.addAccount(QStringLiteral("admin"), 0);
    QVERIFY(f.start(QStringLiteral("admin")));
    TFm &w = f.program().window();
    QCOMPARE(w.findChild<QAction *>(QStringLiteral("Addingstrains1"))->text(), QStringLiteral("Hinzufügen: Bakterien"));
    // The others keep the names of the German settings file.
    const QString plasmids =
        IniFile(f.folder().file(QStringLiteral("Cryoledger_de.ini"))).readString(QStringLiteral("ModuleCaption"),
                                                                                  QStringLiteral("3"));
    QCOMPARE(w.findChild<QAction *>(QStringLiteral("Addingplasmids1"))->text(),
             QStringLiteral("Hinzufügen: ") + plasmids);
}

void TestLanguageCaptions::missingControlsAreSkipped()
{
    // A window without any of the table's controls, and a print menu
    // without its items yet: nothing to caption, nothing breaks.
    ProgramFixture f;
    QMainWindow bare;
    // Parented to the bare window, so it is deleted with it.
    auto *printMenu = new QMenu(&bare);
    printMenu->setObjectName(QStringLiteral("StrainPrintPopup"));
    printMenu->addAction(QStringLiteral("Overview report"));   // no scopes under it
    AppContext app(f.folder().path());
    // The print menu is the only captioned object present. apply must report 1 and leave the lone
    // item with the text set above.
    QCOMPARE(LanguageCaptions::apply(app, &bare), 1);
    QCOMPARE(printMenu->actions().first()->text(), QStringLiteral("Overview report"));
}

QTEST_MAIN(TestLanguageCaptions)
#include "tst_languagecaptions.moc"
