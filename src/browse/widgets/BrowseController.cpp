/*
 * Binds each module's main grid and custom-list grid, and the antibiotic, storage, species and
 * user lists, to DatasetModels over the data module's datasets, and keeps every binding in one
 * list that binding() searches by widget. The controller is the event filter of every bound grid:
 * an Enter press becomes a click on that grid's Edit button, and the release of plus or Delete
 * becomes a click on the page's command buttons. Highlight menu actions are wired once at
 * construction, and their Highlighter calls run through guarded so a CryoError ends in the error
 * box.
 */
#include "browse/widgets/BrowseController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/HighlightDelegate.h"
#include "browse/widgets/ModulePage.h"
#include "browse/Highlighter.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace {

// Fixed field and title pairs for the reference lists; any other chain gets an empty list, the
// same value the module and custom grids are built with.
QVector<DatasetModel::Column> referenceColumns(Chain c)
{
    switch (c) {
    case Chain::Species:
        return {{"NAME", "Name"}, {"COMMENT1", "Comment 1"}, {"COMMENT2", "Comment 2"}, {"REFERENCE", "Reference"}};
    case Chain::Storage:
        return {{"TEXT", "Name"}, {"COMMENT1", "Comment 1"}, {"COMMENT2", "Comment 2"}};
    case Chain::Antibiotic:
        return {{"TEXT", "Name"}, {"ABR", "Abbreviation"}, {"CONC", "Concentration"}, {"COMMENT1", "Comment 1"},
                {"COMMENT2", "Comment 2"}};
    case Chain::User:
        return {{"NAME", "User name"}, {"sRights", "Rights"}};
    default:
        return {};
    }
}

} // namespace

BrowseController::BrowseController(AppContext &app, const WindowParts &window, UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_parts(window), m_ui(ui)
{
    bindGrids();
    // The highlight lambdas read m_moduleGrids and m_speciesGrid only when an action fires, and
    // bindGrids has filled both by then.
    wireHighlight();
}

void BrowseController::guarded(const std::function<void()> &command)
{
    // Only CryoError and types derived from it are caught; anything else the command throws passes
    // on to the caller.
    try {
        command();
    } catch (const CryoError &e) {
        showError(e.message());
    }
}

void BrowseController::showError(const QString &text)
{
    m_ui.showError(text);
}

void BrowseController::bindGrids()
{
    TDMod &dmod = m_app.DMod;
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        QTableView *grid = m_parts.modulePage(m.module)->grid();
        // Bindings are stored at index int(module), so every module value must be below
        // moduleCount; each model is a child of its grid and goes when the grid does.
        m_moduleGrids[int(m.module)] = new GridBinding(grid, new DatasetModel(dmod.dataset(m.chain), {}, grid));
        grid->setItemDelegate(new HighlightDelegate(grid));
        grid->installEventFilter(this);

        QTableView *custom = m_parts.customPage(m.module)->grid();
        auto *customModel = new DatasetModel(dmod.dataset(m.customChain), {}, custom);
        customModel->setShowsHighlight(false);   // custom lists do not mark highlighted records
        m_customGrids[int(m.module)] = new GridBinding(custom, customModel);
        custom->installEventFilter(this);
        // m_all holds module, custom and reference bindings alike, so binding() finds any grid
        // this controller bound.
        m_all << m_moduleGrids[int(m.module)] << m_customGrids[int(m.module)];
    }
    // The lambda captures dmod by reference and is only called inside bindGrids.
    auto reference = [&](QTableView *grid, Chain c) {
        auto *binding = new GridBinding(grid, new DatasetModel(dmod.dataset(c), referenceColumns(c), grid));
        // These lists are worked on one row at a time.
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->installEventFilter(this);
        m_all << binding;
        return binding;
    };
    reference(m_parts.antibioticList.grid, Chain::Antibiotic);
    reference(m_parts.locationList.grid, Chain::Storage);
    m_speciesGrid = reference(m_parts.speciesList.grid, Chain::Species);
    m_speciesGrid->grid()->setItemDelegate(new HighlightDelegate(m_speciesGrid->grid()));
    // The account list keeps no widths of its own; its texts are long.
    QTableView *users = reference(m_parts.userList.grid, Chain::User)->grid();
    users->setWordWrap(false);
    // The first column (user name) gets 200 pixels and the rights column takes the rest of the
    // width.
    users->horizontalHeader()->resizeSection(0, 200);
    users->horizontalHeader()->setStretchLastSection(true);
}

QAbstractButton *BrowseController::editButtonFor(QObject *grid) const
{
    // Custom-list grids are not matched, so Enter on them reaches the grid itself.
    for (Module m : ModuleCatalog::allModules)
        if (grid == m_parts.modulePage(m)->grid())
            return m_parts.modulePage(m)->commandButton(ModulePage::Command::Edit);
    for (const WindowParts::ListPage *list : {&m_parts.speciesList, &m_parts.locationList, &m_parts.antibioticList,
                                      &m_parts.userList})
        if (grid == list->grid)
            return list->editButton;
    return nullptr;
}

GridBinding *BrowseController::binding(QTableView *grid) const
{
    for (GridBinding *b : m_all)
        if (b->grid() == grid)
            return b;
    return nullptr;
}

void BrowseController::wireHighlight()
{
    for (Module m : ModuleCatalog::allModules) {
        ModulePage *page = m_parts.modulePage(m);
        connect(page->popupAction(ModulePage::PopupItem::HighlightOn), &QAction::triggered, this,
                [this, m] { AlertModuleMulti(m, 1); });
        connect(page->popupAction(ModulePage::PopupItem::HighlightOff), &QAction::triggered, this,
                [this, m] { AlertModuleMulti(m, 0); });
    }
    connect(m_parts.speciesPopup.highlightOn, &QAction::triggered, this, [this] { AlertSpecies(1); });
    connect(m_parts.speciesPopup.highlightOff, &QAction::triggered, this, [this] { AlertSpecies(0); });
}

void BrowseController::AlertModuleMulti(Module module, int value)
{
    GridBinding *grid = m_moduleGrids[int(module)];
    // Both the selection and the current row go to Highlighter, which decides which records the
    // value applies to.
    guarded([&] { Highlighter(m_app).AlertModuleMulti(module, grid->selectedIds(), grid->currentId(), value); });
}

void BrowseController::AlertSpecies(int value)
{
    // A negative current row means no species is current, so no highlight is attempted.
    if (m_speciesGrid->dataset().currentRow() < 0)
        return;
    guarded([&] { Highlighter(m_app).AlertSpecies(m_speciesGrid->currentId(), value); });
}

bool BrowseController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Enter on a row opens it for editing. On the press, so the Return that
        // closed a dialog over the grid does not open the next one.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Masking out KeypadModifier lets the keypad Enter count as plain, while Ctrl+Return or
        // Shift+Return keep a modifier and fall through to the grid.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (QAbstractButton *edit = editButtonFor(watched)) {
                if (static_cast<QTableView *>(watched)->currentIndex().isValid())
                    edit->click();
                // The press is consumed even with no current row, so Enter never reaches a grid
                // that has an Edit button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    // Only releases go on to the plus and Delete handling; presses of those keys reach the grid
    // unchanged.
    if (event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    for (Module m : ModuleCatalog::allModules) {
        if (watched == m_parts.modulePage(m)->grid()) {
            // The main keyboard's plus/equals key; the keypad's plus does nothing.
            const bool plus = (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal)
                && !(key->modifiers() & Qt::KeypadModifier);
            // Plus adds the module grid's selection to a custom list; Delete clicks the page's
            // Delete command.
            if (plus)
                m_parts.modulePage(m)->commandButton(ModulePage::Command::AddCustom)->click();
            else if (key->key() == Qt::Key_Delete)
                m_parts.modulePage(m)->commandButton(ModulePage::Command::Delete)->click();
        } else if (watched == m_parts.customPage(m)->grid() && key->key() == Qt::Key_Delete) {
            // In a custom-list grid Delete removes from the list through the page's remove button.
            m_parts.customPage(m)->removeButton()->click();
        }
    }
    // The release is still passed on, so the grid sees it after the button click.
    return QObject::eventFilter(watched, event);
}
