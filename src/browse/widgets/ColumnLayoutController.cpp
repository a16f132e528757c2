/*
 * Keeps each module's column list on the settings page in step with its module grid and
 * custom-list grid, and stores column order, titles and ticks in the settings file. At start-up
 * `restore` loads the stored columns into both grids, builds the lists from the module grid's
 * header order, then applies the stored ticks; `save` writes the ticks and then the order. Entry i
 * of a list stands for visual position i: ticking it hides or shows the section there in both
 * grids, and moving a module-grid column rebuilds the list. The class also renames modules in
 * buttons, menus and the search combo box. The settings page is reached only with the write right.
 */
#include "browse/widgets/ColumnLayoutController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "base/widgets/SplashForm.h"
#include "browse/ColumnLayout.h"
#include "browse/DatasetModel.h"
#include "browse/FieldTitleReset.h"
#include "browse/ModuleColumns.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/ModulePageLook.h"
#include "update/HttpClient.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>

ColumnLayoutController::ColumnLayoutController(AppContext &app, const WindowParts &window, WindowNavigation &navigation, BrowseController &browse,
                                               UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_parts(window), m_nav(navigation), m_browse(browse), m_ui(ui)
{
    // Each module gets the same set of connections; the lambdas capture the module so one handler
    // serves all lists and grids.
    for (Module m : ModuleCatalog::allModules) {
        QListWidget *l = list(m);
        // `itemChanged` fires for text edits as well as tick changes, so code that edits items
        // blocks the list's signals first.
        connect(l, &QListWidget::itemChanged, this, [this, m] { applyListTicks(m); });
        // The row of the double-clicked item is a visual position, which `renameColumn` maps to
        // each grid's logical column.
        connect(l, &QListWidget::itemDoubleClicked, this, [this, m, l](QListWidgetItem *item) {
            renameColumn(m, l->row(item));
        });
        connect(m_parts.moduleControls(m).selectAllButton, &QPushButton::clicked, this, [this, m] { selectAll(m); });
        // A moved module-grid column changes which column stands first, so alignment is redone and
        // the list is rebuilt in the new order.
        connect(moduleGrid(m)->horizontalHeader(), &QHeaderView::sectionMoved, this, [this, m] {
            alignColumns(moduleGrid(m), m);
            rebuildList(m);
        });
        // Moving a custom-grid column only realigns that grid; the list follows the module grid
        // alone.
        connect(customGrid(m)->horizontalHeader(), &QHeaderView::sectionMoved, this,
                [this, m] { alignColumns(customGrid(m), m); });
    }
    connect(m_parts.mainMenu.changeTitles, &QAction::triggered, this, &ColumnLayoutController::showColumnsPage);
    connect(m_parts.mainMenu.renameModules, &QAction::triggered, this,
            &ColumnLayoutController::RenameModulesCommand);
    connect(m_parts.settingsStrip.renameColumns, &QPushButton::clicked, this,
            &ColumnLayoutController::RenameColumnsButtonClick);
    connect(m_parts.settingsPages.resetTitlesButton, &QPushButton::clicked, this,
            &ColumnLayoutController::ResetFieldTitles);
}

QListWidget *ColumnLayoutController::list(Module module) const
{
    return m_parts.moduleControls(module).columnList;
}

QTableView *ColumnLayoutController::moduleGrid(Module module) const
{
    return m_parts.modulePage(module)->grid();
}

QTableView *ColumnLayoutController::customGrid(Module module) const
{
    return m_parts.customPage(module)->grid();
}

// The order is the list's order, which `rebuildList` and `CompileColumns` take from the module
// grid's visual order.
QVector<QPair<QString, bool>> ColumnLayoutController::columnList(Module module) const
{
    QVector<QPair<QString, bool>> out;
    const QListWidget *l = list(module);
    for (int i = 0; i < l->count(); ++i)
        out.append({l->item(i)->text(), l->item(i)->checkState() == Qt::Checked});
    return out;
}

void ColumnLayoutController::restore()
{
    // Both grids get the same stored columns, so a logical index means the same field in each.
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        const QVector<DatasetModel::Column> columns = ColumnLayout::load(m_app.settings, m);
        for (QTableView *grid : {moduleGrid(m.module), customGrid(m.module)}) {
            m_browse.binding(grid)->model()->setColumns(columns);
            // Alignment comes after `setColumns`, because the left-alignment flags are sized by
            // the new column count.
            alignColumns(grid, m.module);
        }
    }
    // The lists are built, all ticked, before visibility is read, because `loadVisibility` is
    // given each list's entry count.
    CompileColumns();
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        QListWidget *l = list(m.module);
        const QVector<bool> visible = ColumnLayout::loadVisibility(m_app.settings, m, l->count());
        // Without the blocker, each tick set below would apply all ticks to the grids again;
        // `applyListTicks` runs once afterwards instead.
        const QSignalBlocker quiet(l);
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setCheckState(visible[i] ? Qt::Checked : Qt::Unchecked);
        applyListTicks(m.module);
    }
}

void ColumnLayoutController::save()
{
    // Ticks are stored in list order, that is, by visual position in the module grid.
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        QVector<bool> visible;
        for (const auto &entry : columnList(m.module))
            visible << entry.second;
        ColumnLayout::saveVisibility(m_app.settings, m, visible);
    }
    // The order (with the titles) is read from the module grid's header, not from the list.
    for (Module m : ModuleCatalog::allModules)
        saveOrder(m);
}

void ColumnLayoutController::alignColumns(QTableView *grid, Module module)
{
    const QHeaderView *header = grid->horizontalHeader();
    DatasetModel *model = m_browse.binding(grid)->model();
    const ModuleDesc &m = ModuleCatalog::module(module);
    // There is one flag per logical column, and every flag starts as not left-aligned.
    QVector<bool> left(model->columnCount(), false);
    // Example for a module whose look sets `firstColumnLeftAligned`: if logical column 3 is
    // dragged to the front, `visualIndex(3)` is 0, so only column 3 is left-aligned. Otherwise
    // only the column whose field matches `numberColumn`, ignoring case, is left-aligned.
    for (int logical = 0; logical < left.size(); ++logical) {
        // Record numbers read best from the left in the first place; the inventory number wherever it stands.
        left[logical] = ModulePageLook::of(module).firstColumnLeftAligned
            ? header->visualIndex(logical) == 0
            : model->columns()[logical].field.compare(QLatin1String(m.numberColumn), Qt::CaseInsensitive) == 0;
    }
    model->setLeftAligned(left);
}

QVector<DatasetModel::Column> ColumnLayoutController::gridColumns(Module module) const
{
    QTableView *grid = moduleGrid(module);
    const QHeaderView *header = grid->horizontalHeader();
    const DatasetModel *model = m_browse.binding(grid)->model();
    QVector<DatasetModel::Column> ordered;
    // Walks the visual positions and maps each to its logical column. `value()` yields a
    // default-constructed Column if a logical index lies past the model's columns.
    for (int pos = 0; pos < header->count(); ++pos)
        ordered << model->columns().value(header->logicalIndex(pos));
    return ordered;
}

void ColumnLayoutController::saveOrder(Module module)
{
    ColumnLayout::saveOrder(m_app.settings, ModuleCatalog::module(module), gridColumns(module));
}

void ColumnLayoutController::rebuildList(Module module)
{
    QTableView *grid = moduleGrid(module);
    const QHeaderView *header = grid->horizontalHeader();
    QListWidget *l = list(module);
    // The blocker keeps clearing and refilling from firing `itemChanged` and re-hiding sections
    // part-way through.
    const QSignalBlocker quiet(l);
    l->clear();
    for (int pos = 0; pos < header->count(); ++pos) {
        const int logical = header->logicalIndex(pos);
        auto *item = new QListWidgetItem(grid->model()->headerData(logical, Qt::Horizontal).toString(), l);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The tick mirrors whether the section is hidden now, so a rebuild keeps visibility as it
        // is.
        item->setCheckState(header->isSectionHidden(logical) ? Qt::Unchecked : Qt::Checked);
    }
    // Unlike `CompileColumns`, a rebuild announces the change so the search column list can
    // follow.
    emit columnsChanged(module);
}

// Builds every module's list from its module-grid header with all entries ticked and no signal;
// `restore` sets the real ticks afterwards.
void ColumnLayoutController::CompileColumns()
{
    for (Module m : ModuleCatalog::allModules) {
        QTableView *grid = moduleGrid(m);
        const QHeaderView *header = grid->horizontalHeader();
        QListWidget *l = list(m);
        const QSignalBlocker quiet(l);
        l->clear();
        for (int pos = 0; pos < header->count(); ++pos) {
            auto *item = new QListWidgetItem(
                grid->model()->headerData(header->logicalIndex(pos), Qt::Horizontal).toString(), l);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
}

void ColumnLayoutController::applyListTicks(Module module)
{
    QListWidget *l = list(module);
    for (QTableView *grid : {moduleGrid(module), customGrid(module)}) {
        QHeaderView *header = grid->horizontalHeader();
        // The loop is bounded by both counts, so a list longer or shorter than a grid's header
        // touches only the positions both have.
        for (int i = 0; i < l->count() && i < header->count(); ++i)
            header->setSectionHidden(header->logicalIndex(i), l->item(i)->checkState() != Qt::Checked);
    }
    emit columnsChanged(module);
}

void ColumnLayoutController::selectAll(Module module)
{
    // The list is rebuilt first so its entries match the header order before all are ticked.
    rebuildList(module);
    QListWidget *l = list(module);
    {
        const QSignalBlocker quiet(l);
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setCheckState(Qt::Checked);
    }
    QHeaderView *header = moduleGrid(module)->horizontalHeader();
    // Every logical section is shown, so header order does not matter here.
    for (int i = 0; i < header->count(); ++i)
        header->setSectionHidden(i, false);
    // Only the strains' custom list follows at once; the others at the next click or start.
    if (module == Module::Strain) {
        QHeaderView *custom = customGrid(module)->horizontalHeader();
        for (int i = 0; i < custom->count(); ++i)
            custom->setSectionHidden(i, false);
    }
    emit columnsChanged(module);
}

void ColumnLayoutController::renameColumn(Module module, int entry)
{
    QListWidget *l = list(module);
    // Out-of-range rows, such as the -1 that `row()` gives for an item not in the list, are
    // ignored.
    if (entry < 0 || entry >= l->count())
        return;
    const QString oldTitle = l->item(entry)->text();
    const std::optional<QString> answer =
        m_ui.promptText(m_app.L(QStringLiteral("Edit_caption")), m_app.L(QStringLiteral("New_caption")), oldTitle, false);
    const QString title = answer.value_or(oldTitle);   // cancelling keeps the title
    {
        // The blocker keeps the title change from reapplying ticks through `itemChanged`.
        const QSignalBlocker quiet(l);
        l->item(entry)->setText(title);
    }
    for (QTableView *grid : {moduleGrid(module), customGrid(module)}) {
        // The same visual position can map to different logical columns in the two grids, so each
        // grid maps it through its own header.
        const int logical = grid->horizontalHeader()->logicalIndex(entry);
        m_browse.binding(grid)->model()->setTitle(logical, title);
    }
    try {
        // Saving the order also stores the new title; a failure here skips the label update and is
        // shown below.
        saveOrder(module);
        // The field labels of dialogs and reports follow the column's new title.
        const ModuleDesc &m = ModuleCatalog::module(module);
        const QString section = QString::fromLatin1(m.textSection);
        // Labels sit under keys "0", "1", … up to one less than the module's default column count.
        for (int i = 0; i < ModuleColumns::defaults(module).size(); ++i) {
            const QString key = QString::number(i);
            // The label is the title and a colon, in French after a no-break space.
            const QString label = m_app.settings.ReadStrFromIni(section, key);
            // Example: old title "Box", label "Box :", new title "Rack". The rest of the label, "
            // :", trims to ":", so "Rack :" is written. A label "Box size:" is left alone, because
            // its rest trims to "size:".
            if (label.startsWith(oldTitle) && label.mid(oldTitle.size()).trimmed() == QLatin1String(":"))
                m_app.settings.WriteStrToIni(section, key, title + label.mid(oldTitle.size()));
        }
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
    // The signal is sent even when saving failed, since the grids and list already carry the new
    // title.
    emit columnsChanged(module);
}

QString ColumnLayoutController::moduleName(Module module) const
{
    return ModuleCatalog::moduleName(m_app.settings, module);
}

void ColumnLayoutController::renameModule(Module module)
{
    // The current name is read back from the settings page label, not from the settings file.
    const QString current = m_parts.moduleControls(module).settingsLabel->text();
    const std::optional<QString> answer =
        m_ui.promptText(m_app.L(QStringLiteral("Edit_caption")), m_app.L(QStringLiteral("New_caption")), current, false);
    // Cancelling yields the current name, which is then written back unchanged.
    const QString name = answer.value_or(current);
    if (name.isEmpty()) {
        m_ui.showMessage(m_app.L(QStringLiteral("Title_cannot_be_blank")));
    } else {
        try {
            // Even if the write fails, `RenameModules` still refreshes every caption from the
            // settings.
            m_app.settings.WriteStrToIni(ModuleCatalog::module(module).caption, name);
        } catch (const CryoError &e) {
            m_ui.showError(e.message());
        }
        RenameModules();
    }
    // The inventory underline is refreshed even when a blank name was refused.
    if (module == Module::Inventory)
        MakeButtonUnderlined();
}

void ColumnLayoutController::FillSearchTitles()
{
    QComboBox *target = m_parts.searchBar.target;
    // The blocker keeps the clear and refill from sending index-change signals to the search bar.
    const QSignalBlocker quiet(target);
    target->clear();
    for (Module m : ModuleCatalog::allModules)
        target->addItem(moduleName(m));
    // The combo box holds the modules in `allModules` order, with the custom-list caption as its
    // last entry.
    target->addItem(m_app.settings.ReadCustomTitleFromIni(SettingKeys::CustomListCaption,
                                                          QLatin1String(SettingKeys::CustomListCaptionDefault)));
    target->setCurrentIndex(0);
}

void ColumnLayoutController::RenameModules()
{
    FillSearchTitles();
    // The translated "all records of" text carries a placeholder that `arg` fills with each
    // module's name.
    const QString all = m_app.L(QStringLiteral("all_records_of"));
    for (Module m : ModuleCatalog::allModules) {
        const QString name = moduleName(m);
        const WindowParts::ModuleControls &p = m_parts.moduleControls(m);
        p.button->setText(name);
        p.settingsLabel->setText(name);
        p.importAction->setText(name);
        p.openAction->setText(name);
        p.createAction->setText(name);
        p.customAction->setText(all.arg(name));
    }
}

void ColumnLayoutController::MakeButtonUnderlined()
{
    QPushButton *button = m_parts.moduleButton(Module::Inventory);
    QFont font = button->font();
    // The underline is on exactly when the inventory button reads "Customize"; `inCustomizeState`
    // relies on this.
    font.setUnderline(button->text() == QLatin1String("Customize"));
    button->setFont(font);
}

bool ColumnLayoutController::refuseWithoutWriteRight()
{
    // Returns true, after telling the user, when the action must stop.
    if (m_app.CanWrite())
        return false;
    m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    return true;
}

void ColumnLayoutController::showColumnsPage()
{
    if (refuseWithoutWriteRight())
        return;
    m_nav.showPage(m_parts.settingsPages.columnsPage);
}

void ColumnLayoutController::RenameModulesCommand()
{
    if (refuseWithoutWriteRight())
        return;
    m_nav.showPage(m_parts.settingsPages.columnsPage);
    m_ui.showMessage(m_app.L(QStringLiteral("click_module_to_rename")));
}

void ColumnLayoutController::RenameColumnsButtonClick()
{
    // Unlike the other entry points, a refusal here also moves to the start page and puts the
    // strain import wizard back at its intro.
    if (m_app.CanWrite()) {
        m_nav.showPage(m_parts.settingsPages.columnsPage);
        return;
    }
    m_nav.showPage(m_parts.settingsPages.startPage);
    const WindowParts::ModuleControls &strainImport = m_parts.moduleControls(Module::Strain);
    strainImport.importWizard->setCurrentWidget(strainImport.importIntro);
    m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
}

void ColumnLayoutController::ResetFieldTitles()
{
    // The user is asked first; the write right is checked only after a yes.
    if (!m_ui.askYesNo(m_app.L(QStringLiteral("restore_field_titles_question"))))
        return;
    if (refuseWithoutWriteRight())
        return;
    FieldTitleReset::Outcome outcome;
    {
        // The splash screen and HTTP client live only for the reset run, so both are gone before
        // any message is shown.
        SplashGuard splash;
        HttpClient http;
        outcome = FieldTitleReset(m_app.settings, http).run();
    }
    // Any outcome other than `Replaced` counts as a failure, and the window stays open.
    if (outcome != FieldTitleReset::Outcome::Replaced) {
        m_ui.showMessage(m_app.L(QStringLiteral("unable_to_reset")));
        return;
    }
    m_ui.showMessage(m_app.L(QStringLiteral("you_have_successfully_changed_cryoledger_settings_to_default"))
                     + QLatin1Char('\n') + m_app.L(QStringLiteral("please_restart_cryoledger_to_complete_update")));
    // The flag is set before the window closes, because the user is told to restart to finish the
    // update.
    m_app.settingsReset = true;
    m_nav.closeWindow();
}

bool ColumnLayoutController::inCustomizeState() const
{
    // MakeButtonUnderlined keeps the underline in step with the name.
    return m_parts.moduleButton(Module::Inventory)->font().underline();
}

void ColumnLayoutController::inventoryButtonClicked()
{
    // Outside the customize state, the button simply opens the inventory page.
    if (!inCustomizeState()) {
        m_nav.showModulePage(Module::Inventory);
        return;
    }
    if (refuseWithoutWriteRight())
        return;
    m_nav.showPage(m_parts.settingsPages.columnsPage);
    m_ui.showMessage(m_app.L(QStringLiteral("customize_names_hint"))
                         .arg(m_app.L(QStringLiteral("Settings")), m_app.L(QStringLiteral("show_hide_columns"))));
}
