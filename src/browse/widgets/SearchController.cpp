/*
 * Connects the window's search bar (text box, target combo, column combo) to a SearchEngine and to
 * each module's page and custom-list page. Choosing a module or opening a custom list sets the
 * engine's target and refills the column combo from that module's current columns. Enter in the
 * box, a notice's "show all", a grid title click or a species change runs the engine under a wait
 * cursor and shows any CryoError through the user interface. The page's search notice is then
 * refreshed. m_entries is filled together with the column combo and is passed to every search, so
 * a combo index can be mapped to a grid column.
 */
#include "browse/widgets/SearchController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/ColumnLayoutController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchNotice.h"
#include "base/widgets/PakComp.h"
#include "context/widgets/Pickers.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

namespace {
// The window waits for the database; the pointer says so.
struct BusyCursor
{
    // The cursor is restored in the destructor, so it comes back on every way out of the scope,
    // including a thrown error.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};
}

SearchController::SearchController(AppContext &app, const WindowParts &window, WindowNavigation &navigation, BrowseController &browse,
                                   ColumnLayoutController &columns, UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_parts(window), m_nav(navigation), m_browse(browse), m_columns(columns), m_ui(ui), m_engine(app),
      m_edit(window.searchBar.edit), m_target(window.searchBar.target), m_column(window.searchBar.column)
{
    // Lets eventFilter see Enter and mouse presses in the search box before the box handles them.
    m_edit->installEventFilter(this);
    // activated fires only on a user's choice, not on setCurrentIndex, so the code that sets the
    // target itself does not come back here.
    connect(m_target, QOverload<int>::of(&QComboBox::activated), this, &SearchController::targetChosenByUser);
    // A column change in another module is ignored. A refill resets the column choice to "all
    // columns".
    connect(&m_columns, &ColumnLayoutController::columnsChanged, this, [this](Module module) {
        if (currentModule() == module)
            FillSearchColumns(sectionFor(module));
    });
    // A chosen column is the one under that title in the grid now, wherever it was dragged.
    m_engine.setLiveColumns([this](Module module) { return m_columns.gridColumns(module); });
    // Only the strain page has a species filter; the code here expects it to be there.
    TCodedComboBox *species = m_parts.modulePage(Module::Strain)->speciesFilter();
    connect(species, &TCodedComboBox::OnChange, this, &SearchController::SpeciesCBChange);
    // Any change to the species list refills the filter, which then shows its first entry.
    connect(&m_app.DMod.dataset(Chain::Species), &Dataset::reloaded, this, &SearchController::PopulateSpeciesCB);
    for (Module m : ModuleCatalog::allModules) {
        // In the interface language from the start, shown or not.
        for (SearchNotice *notice : {m_parts.modulePage(m)->searchNotice(), m_parts.customPage(m)->searchNotice()})
            notice->setTexts(noticeTexts());
        connect(m_parts.modulePage(m)->searchNotice(), &SearchNotice::showAllClicked, this,
                [this, m] { showAllRecords(m, false); });
        connect(m_parts.customPage(m)->searchNotice(), &SearchNotice::showAllClicked, this,
                [this, m] { showAllRecords(m, true); });
        connect(m_parts.modulePage(m)->grid()->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, m](int logical) { titleClicked(m, false, logical); });
        connect(m_parts.customPage(m)->grid()->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, m](int logical) { titleClicked(m, true, logical); });
    }
}

// Index 0 is always "all columns", so combo index i stands for m_entries[i - 1]. itemIndex holds
// each entry's grid position as text, in the same order. If several modules share the section,
// each assignment replaces m_entries, so the last one's columns win. A section no module uses
// leaves "all columns" alone.
void SearchController::FillSearchColumns(int section)
{
    m_column->clear();
    m_column->addItem(m_app.L(QStringLiteral("all_columns")));
    QListWidget *itemIndex = m_parts.searchBar.itemIndex;
    itemIndex->clear();
    m_entries.clear();
    for (const ModuleDesc &m : ModuleCatalog::modules())
        if (m.searchColumnSection == section)
            m_entries = SearchEngine::FillSearchColumns(section, m_columns.columnList(m.module));
    for (const SearchEngine::ColumnEntry &e : m_entries) {
        m_column->addItem(e.caption);
        itemIndex->addItem(QString::number(e.position));
    }
    m_column->setCurrentIndex(0);
}

int SearchController::sectionFor(Module module)
{
    return ModuleCatalog::module(module).searchColumnSection;
}

void SearchController::moduleChosen(Module module)
{
    // In its Customize state the inventory button opens no page, so the search keeps its target.
    if (module == Module::Inventory && m_columns.inCustomizeState())
        return;
    // The combo's items are indexed by int(Module). The blocker keeps this change from emitting
    // the combo's signals.
    const QSignalBlocker quiet(m_target);
    m_target->setCurrentIndex(int(module));
    m_engine.setTarget(int(module));
    // A module page is searched, not a custom list.
    m_engine.setCustomPageModule(std::nullopt);
    FillSearchColumns(sectionFor(module));
}

void SearchController::customListOpened(Module module)
{
    const QSignalBlocker quiet(m_target);
    m_target->setCurrentIndex(SearchEngine::CustomListTarget);
    m_engine.setTarget(SearchEngine::CustomListTarget);
    m_engine.setCustomPageModule(module);
    FillSearchColumns(sectionFor(module));
}

void SearchController::targetChosenByUser(int target)
{
    // A negative index means no entry is chosen.
    if (target < 0)
        return;
    // A target that is no module is the custom-list entry.
    if (const std::optional<Module> module = ModuleCatalog::moduleAt(target)) {
        m_parts.moduleButton(*module)->setFocus();
        m_nav.showModulePage(*module);
        m_engine.setTarget(target);
        m_engine.setCustomPageModule(std::nullopt);
        FillSearchColumns(sectionFor(*module));
        return;
    }
    m_engine.setTarget(SearchEngine::CustomListTarget);
    QToolButton *custom = m_parts.customButton;
    custom->setFocus();
    // The click opens the custom lists through the button's own handler. The engine target is set
    // first, so the search already points at the custom lists.
    custom->click();
    FillSearchColumns(SearchEngine::CustomListSection);   // only "all columns" until a list is opened
}

std::optional<Module> SearchController::currentModule() const
{
    // For the custom-list target this is the module of the open custom page, and empty when none
    // is open.
    const int target = m_engine.target();
    return target == SearchEngine::CustomListTarget ? m_engine.customPageModule() : ModuleCatalog::moduleAt(target);
}

QString SearchController::searchText() const
{
    const QString text = m_edit->text();
    // Text equal to the placeholder counts as empty. A mouse press on such a box clears it (see
    // eventFilter).
    return text == m_edit->placeholderText() ? QString() : text;
}

void SearchController::runSearch()
{
    // A module page shown by other means still searches what the target names.
    const QWidget *page = m_parts.pageControl->currentWidget();
    // The stacked page may be the custom page itself or its parent, so both are compared. The
    // engine is told, on every run, which custom list is showing or that none is.
    std::optional<Module> customShowing;
    for (Module m : ModuleCatalog::allModules)
        if (page == m_parts.customPage(m)->parentWidget() || page == m_parts.customPage(m))
            customShowing = m;
    m_engine.setCustomPageModule(customShowing);
    const BusyCursor busy;
    try {
        m_engine.runSearch(searchText(), m_column->currentIndex(), m_entries, m_target->currentText(),
                           m_column->currentText());
    } catch (const CryoError &e) {
        m_ui.showError(e.message());   // the database's or the log's refusal
    }
    // A module target updates that module page's notice. Only the custom-list target updates the
    // custom page that is showing, and with none showing no notice changes.
    if (const std::optional<Module> target = ModuleCatalog::moduleAt(m_engine.target()))
        showSearchNotice(*target, false, searchText());
    else if (customShowing)
        showSearchNotice(*customShowing, true, searchText());
}

SearchNotice::Texts SearchController::noticeTexts()
{
    return {m_app.L(QStringLiteral("Search_notice")), m_app.L(QStringLiteral("Records_shown")),
            m_app.L(QStringLiteral("No_records_match")), m_app.L(QStringLiteral("Show_all_records"))};
}

void SearchController::showSearchNotice(Module module, bool customList, const QString &text)
{
    SearchNotice *notice =
        customList ? m_parts.customPage(module)->searchNotice() : m_parts.modulePage(module)->searchNotice();
    const ModuleDesc &desc = ModuleCatalog::module(module);
    // The texts are set again each time, so the notice uses the current language.
    notice->setTexts(noticeTexts());
    // A custom list reports on its custom chain, a module page on the module's own chain.
    notice->setSearch(text, &m_app.DMod.dataset(customList ? desc.customChain : desc.chain));
}

void SearchController::showAllRecords(Module module, bool customList)
{
    // As Enter on an emptied box with "all columns": every record of the list.
    m_edit->clear();
    // The page is shown and the target set before the search. The target call refills the columns
    // and resets them to "all columns", so with the box emptied every record comes back.
    if (customList) {
        m_nav.showPage(m_parts.customPage(module)->parentWidget());
        customListOpened(module);
    } else {
        m_nav.showModulePage(Module(module));
        moduleChosen(module);
    }
    runSearch();
}

void SearchController::PopulateSpeciesCB()
{
    // Rebuilds the strain page's filter from the species data.
    Pickers::PopulateSpeciesCB(m_app, m_parts.modulePage(Module::Strain)->speciesFilter());
}

void SearchController::selectSpecies(int key)
{
    // After the key is set, the same handling as a user's change follows.
    m_parts.modulePage(Module::Strain)->speciesFilter()->SetKeyValue(key);
    SpeciesCBChange();
}

void SearchController::SpeciesCBChange()
{
    // The strain page is showing when the stack's current widget is that page's parent.
    const bool strainPage =
        m_parts.pageControl->currentWidget() == m_parts.modulePage(Module::Strain)->parentWidget();
    const BusyCursor busy;
    try {
        m_engine.speciesChanged(m_parts.modulePage(Module::Strain)->speciesFilter()->KeyValue(), strainPage);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
    // The list shown again whole, for the species: no search is in force there.
    const std::optional<Module> searched = strainPage ? Module::Strain : ModuleCatalog::moduleAt(m_engine.target());
    // Empty text: the notice reports the whole list, not a search.
    if (searched)
        showSearchNotice(*searched, false, QString());
}

void SearchController::titleClicked(Module module, bool customList, int logicalColumn)
{
    QTableView *grid = customList ? m_parts.customPage(module)->grid() : m_parts.modulePage(module)->grid();
    const QString field = m_browse.binding(grid)->model()->columns().value(logicalColumn).field;
    // A title with no field behind it starts no query.
    if (field.isEmpty())
        return;
    // Painting is held back while the query reruns. It is turned back on below whether the engine
    // succeeded or raised a CryoError.
    grid->setUpdatesEnabled(false);
    const BusyCursor busy;
    try {
        m_engine.titleClick(module, customList, field, searchText(), m_column->currentIndex(),
                            m_column->currentText(), m_entries);
        // The notice is refreshed only after a successful query.
        showSearchNotice(module, customList, searchText());
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
    grid->setUpdatesEnabled(true);
}

bool SearchController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the search box is handled; other objects pass through.
    if (watched != m_edit)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The search runs on release. The press and the release both return true, so the box
            // never handles Enter itself.
            if (event->type() == QEvent::KeyRelease)
                runSearch();
            return true;   // the press is swallowed so the box does not beep
        }
    } else if (event->type() == QEvent::MouseButtonPress && m_edit->text() == m_edit->placeholderText()) {
        m_edit->clear();
    }
    return QObject::eventFilter(watched, event);
}
