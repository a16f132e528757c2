#include "browse/widgets/ColumnLayoutController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "app/widgets/SplashForm.h"
#include "app/widgets/TFm.h"
#include "browse/ColumnLayout.h"
#include "browse/DatasetModel.h"
#include "browse/FieldTitleReset.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/ModulePage.h"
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

namespace {

// Where each module's name and columns show on the page and in the menus.
struct ModulePlaces
{
    const char *label;
    const char *list;
    const char *selectAll;
    const char *importItem;
    const char *openItem;
    const char *createItem;
    const char *customItem;
};

const ModulePlaces kPlaces[] = {
    {"SettingStrainLabel", "StrainsChecklistbox", "SelectAll1Button", "ImportStrains1", "Strains12", "Strain1",
     "Strains1"},
    {"SettingOligoLabel", "OligosChecklistbox", "SelectAll2Button", "ImportOligos1", "Oligos13", "Oligo1",
     "OligosMenu1"},
    {"SettingPlasmidLabel", "PlasmidsChecklistbox", "SelectAll4Button", "ImportPlasmids1", "Plasmids3", "Plasmid1",
     "Plasmidsmenu1"},
    {"SettingAntibodyLabel", "AntibodyCheckListbox", "SelectAll3Button", "ImportAntibodies1", "Antibodies13",
     "Antiobdy1", "Antibodies1"},
    {"SettingInventoryLabel", "InventoryChecklistbox", "SelectAll5Button", "ImportInventories1", "Inventories2",
     "Inventory1", "Inventories1"},
};

const char *const kCustomizeMessage =
    "In \"Settings\" - \"Rename columns\" you can customize any module and/or field names to your needs.";

} // namespace

ColumnLayoutController::ColumnLayoutController(AppContext &app, TFm &window, BrowseController &browse,
                                               UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_window(window), m_browse(browse), m_ui(ui)
{
    for (int m = 0; m < ModuleCatalog::moduleCount; ++m) {
        QListWidget *l = list(m);
        connect(l, &QListWidget::itemChanged, this, [this, m] { applyListTicks(m); });
        connect(l, &QListWidget::itemDoubleClicked, this, [this, m, l](QListWidgetItem *item) {
            renameColumn(m, l->row(item));
        });
        connect(m_window.named<QPushButton>(kPlaces[m].selectAll), &QPushButton::clicked, this,
                [this, m] { selectAll(m); });
        connect(moduleGrid(m)->horizontalHeader(), &QHeaderView::sectionMoved, this, [this, m] {
            alignColumns(moduleGrid(m), m);
            rebuildList(m);
        });
        connect(customGrid(m)->horizontalHeader(), &QHeaderView::sectionMoved, this,
                [this, m] { alignColumns(customGrid(m), m); });
    }
    connect(&m_window, &TFm::linkClicked, this, [this](const QString &name) {
        for (int m = 0; m < ModuleCatalog::moduleCount; ++m)
            if (name == QLatin1String(kPlaces[m].label))
                renameModule(m);
        if (name == QLatin1String("ShowHideColumnsLink"))
            showColumnsPage();
    });
    connect(m_window.named<QAction>("Changecolumnorfieldtitles1"), &QAction::triggered, this,
            &ColumnLayoutController::showColumnsPage);
    connect(m_window.named<QAction>("Renamemodules1"), &QAction::triggered, this,
            &ColumnLayoutController::RenameModulesCommand);
    connect(m_window.named<QPushButton>("renamecolumns_button"), &QPushButton::clicked, this,
            &ColumnLayoutController::RenameColumnsButtonClick);
    connect(m_window.named<QPushButton>("Button1"), &QPushButton::clicked, this,
            &ColumnLayoutController::ResetFieldTitles);
}

QListWidget *ColumnLayoutController::list(int module) const
{
    return m_window.named<QListWidget>(kPlaces[module].list);
}

QTableView *ColumnLayoutController::moduleGrid(int module) const
{
    return m_window.modulePage(module)->grid();
}

QTableView *ColumnLayoutController::customGrid(int module) const
{
    return m_window.customPage(module)->grid();
}

QVector<QPair<QString, bool>> ColumnLayoutController::columnList(int module) const
{
    QVector<QPair<QString, bool>> out;
    const QListWidget *l = list(module);
    for (int i = 0; i < l->count(); ++i)
        out.append({l->item(i)->text(), l->item(i)->checkState() == Qt::Checked});
    return out;
}

void ColumnLayoutController::restore()
{
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        const QVector<DatasetModel::Column> columns = ColumnLayout::load(m_app.settings, m);
        for (QTableView *grid : {moduleGrid(m.number), customGrid(m.number)}) {
            m_browse.binding(grid)->model()->setColumns(columns);
            alignColumns(grid, m.number);
        }
    }
    CompileColumns();
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        QListWidget *l = list(m.number);
        const QVector<bool> visible = ColumnLayout::loadVisibility(m_app.settings, m, l->count());
        const QSignalBlocker quiet(l);
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setCheckState(visible[i] ? Qt::Checked : Qt::Unchecked);
        applyListTicks(m.number);
    }
}

void ColumnLayoutController::save()
{
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        QVector<bool> visible;
        for (const auto &entry : columnList(m.number))
            visible << entry.second;
        ColumnLayout::saveVisibility(m_app.settings, m, visible);
    }
    for (int m = 0; m < ModuleCatalog::moduleCount; ++m)
        saveOrder(m);
}

void ColumnLayoutController::alignColumns(QTableView *grid, int module)
{
    const QHeaderView *header = grid->horizontalHeader();
    DatasetModel *model = m_browse.binding(grid)->model();
    QVector<bool> left(model->columnCount(), false);
    for (int logical = 0; logical < left.size(); ++logical) {
        // Record numbers read best from the left in the first place; the inventory number wherever it stands.
        left[logical] = (header->visualIndex(logical) == 0 && module != 4)
            || model->columns()[logical].field.compare(QLatin1String("INVENTORYNO"), Qt::CaseInsensitive) == 0;
    }
    model->setLeftAligned(left);
}

QVector<DatasetModel::Column> ColumnLayoutController::gridColumns(int module) const
{
    QTableView *grid = moduleGrid(module);
    const QHeaderView *header = grid->horizontalHeader();
    const DatasetModel *model = m_browse.binding(grid)->model();
    QVector<DatasetModel::Column> ordered;
    for (int pos = 0; pos < header->count(); ++pos)
        ordered << model->columns().value(header->logicalIndex(pos));
    return ordered;
}

void ColumnLayoutController::saveOrder(int module)
{
    ColumnLayout::saveOrder(m_app.settings, ModuleCatalog::module(module), gridColumns(module));
}

void ColumnLayoutController::rebuildList(int module)
{
    QTableView *grid = moduleGrid(module);
    const QHeaderView *header = grid->horizontalHeader();
    QListWidget *l = list(module);
    const QSignalBlocker quiet(l);
    l->clear();
    for (int pos = 0; pos < header->count(); ++pos) {
        const int logical = header->logicalIndex(pos);
        auto *item = new QListWidgetItem(grid->model()->headerData(logical, Qt::Horizontal).toString(), l);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(header->isSectionHidden(logical) ? Qt::Unchecked : Qt::Checked);
    }
    emit columnsChanged(module);
}

void ColumnLayoutController::CompileColumns()
{
    for (int m = 0; m < ModuleCatalog::moduleCount; ++m) {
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

void ColumnLayoutController::applyListTicks(int module)
{
    QListWidget *l = list(module);
    for (QTableView *grid : {moduleGrid(module), customGrid(module)}) {
        QHeaderView *header = grid->horizontalHeader();
        for (int i = 0; i < l->count() && i < header->count(); ++i)
            header->setSectionHidden(header->logicalIndex(i), l->item(i)->checkState() != Qt::Checked);
    }
    emit columnsChanged(module);
}

void ColumnLayoutController::selectAll(int module)
{
    rebuildList(module);
    QListWidget *l = list(module);
    {
        const QSignalBlocker quiet(l);
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setCheckState(Qt::Checked);
    }
    QHeaderView *header = moduleGrid(module)->horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        header->setSectionHidden(i, false);
    // Only the strains' custom list follows at once; the others at the next click or start.
    if (module == 0) {
        QHeaderView *custom = customGrid(module)->horizontalHeader();
        for (int i = 0; i < custom->count(); ++i)
            custom->setSectionHidden(i, false);
    }
    emit columnsChanged(module);
}

void ColumnLayoutController::renameColumn(int module, int entry)
{
    QListWidget *l = list(module);
    if (entry < 0 || entry >= l->count())
        return;
    const QString oldTitle = l->item(entry)->text();
    const std::optional<QString> answer =
        m_ui.promptText(m_app.L(QStringLiteral("Edit_caption")), m_app.L(QStringLiteral("New_caption")), oldTitle, false);
    const QString title = answer.value_or(oldTitle);   // cancelling keeps the title
    {
        const QSignalBlocker quiet(l);
        l->item(entry)->setText(title);
    }
    for (QTableView *grid : {moduleGrid(module), customGrid(module)}) {
        const int logical = grid->horizontalHeader()->logicalIndex(entry);
        m_browse.binding(grid)->model()->setTitle(logical, title);
    }
    try {
        saveOrder(module);
        // The field labels of dialogs and reports follow the column's new title.
        const ModuleDesc &m = ModuleCatalog::module(module);
        const QString section = QString::fromLatin1(m.textSection);
        for (int i = 0; i < m.defaultColumns.size(); ++i) {
            const QString key = QString::number(i);
            if (m_app.settings.ReadStrFromIni(section, key) == oldTitle + QLatin1Char(':'))
                m_app.settings.WriteStrToIni(section, key, title + QLatin1Char(':'));
        }
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
    emit columnsChanged(module);
}

QString ColumnLayoutController::moduleName(int module) const
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    return m_app.settings.ReadCustomTitleFromIni(QStringLiteral("ModuleCaption"), QString::fromLatin1(m.captionKey),
                                                 QString::fromLatin1(m.captionDefault));
}

void ColumnLayoutController::renameModule(int module)
{
    const QString current = m_window.named<QLabel>(kPlaces[module].label)->text();
    const std::optional<QString> answer =
        m_ui.promptText(m_app.L(QStringLiteral("Edit_caption")), m_app.L(QStringLiteral("New_caption")), current, false);
    const QString name = answer.value_or(current);
    if (name.isEmpty()) {
        m_ui.showMessage(m_app.L(QStringLiteral("Title_cannot_be_blank")));
    } else {
        try {
            m_app.settings.WriteStrToIni(QStringLiteral("ModuleCaption"),
                                         QString::fromLatin1(ModuleCatalog::module(module).captionKey), name);
        } catch (const CryoError &e) {
            m_ui.showError(e.message());
        }
        RenameModules();
    }
    if (module == 4)
        MakeButtonUnderlined();
}

void ColumnLayoutController::FillSearchTitles()
{
    auto *target = m_window.named<QComboBox>("SearchCombobox");
    const QSignalBlocker quiet(target);
    target->clear();
    for (int m = 0; m < ModuleCatalog::moduleCount; ++m)
        target->addItem(moduleName(m));
    target->addItem(m_app.settings.ReadCustomTitleFromIni(QStringLiteral("ModuleCaption"), QStringLiteral("6"),
                                                          QStringLiteral("Custom list")));
    target->setCurrentIndex(0);
}

void ColumnLayoutController::RenameModules()
{
    FillSearchTitles();
    const QString all = m_app.L(QStringLiteral("all"));
    for (int m = 0; m < ModuleCatalog::moduleCount; ++m) {
        const QString name = moduleName(m);
        const ModulePlaces &p = kPlaces[m];
        m_window.moduleButton(m)->setText(name);
        m_window.named<QLabel>(p.label)->setText(name);
        m_window.named<QAction>(p.importItem)->setText(name);
        m_window.named<QAction>(p.openItem)->setText(name);
        m_window.named<QAction>(p.createItem)->setText(name);
        m_window.named<QAction>(p.customItem)->setText(all + QLatin1Char(' ') + name);
    }
}

void ColumnLayoutController::MakeButtonUnderlined()
{
    QPushButton *button = m_window.moduleButton(4);
    QFont font = button->font();
    font.setUnderline(button->text() == QLatin1String("Customize"));
    button->setFont(font);
}

bool ColumnLayoutController::refuseWithoutWriteRight()
{
    if (m_app.CanWrite())
        return false;
    m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    return true;
}

void ColumnLayoutController::showColumnsPage()
{
    if (refuseWithoutWriteRight())
        return;
    m_window.showPage(m_window.named<QWidget>("StrainColumns"));
}

void ColumnLayoutController::RenameModulesCommand()
{
    if (refuseWithoutWriteRight())
        return;
    m_window.showPage(m_window.named<QWidget>("StrainColumns"));
    m_ui.showMessage(QStringLiteral("Click on module to rename the title."));
}

void ColumnLayoutController::RenameColumnsButtonClick()
{
    if (m_app.CanWrite()) {
        m_window.showPage(m_window.named<QWidget>("StrainColumns"));
        return;
    }
    m_window.showPage(m_window.named<QWidget>("Startpage"));
    m_window.named<QStackedWidget>("PageControlStrainImport")->setCurrentWidget(m_window.named<QWidget>("ImportPageIntro"));
    m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
}

void ColumnLayoutController::ResetFieldTitles()
{
    if (!m_ui.askYesNo(QStringLiteral("Do you want to restore the field titles to default?")))
        return;
    if (refuseWithoutWriteRight())
        return;
    FieldTitleReset::Outcome outcome;
    {
        SplashGuard splash;
        HttpClient http;
        outcome = FieldTitleReset(m_app.settings, http).run();
    }
    if (outcome != FieldTitleReset::Outcome::Replaced) {
        m_ui.showMessage(m_app.L(QStringLiteral("unable_to_reset")));
        return;
    }
    m_ui.showMessage(m_app.L(QStringLiteral("you_have_successfully_changed_cryoledger_settings_to_default"))
                     + QLatin1Char('\n') + m_app.L(QStringLiteral("please_restart_cryoledger_to_complete_update")));
    m_app.settingsReset = true;
    m_window.close();
}

bool ColumnLayoutController::inCustomizeState() const
{
    // MakeButtonUnderlined keeps the underline in step with the name.
    return m_window.moduleButton(4)->font().underline();
}

void ColumnLayoutController::inventoryButtonClicked()
{
    if (!inCustomizeState()) {
        m_window.showModulePage(4);
        return;
    }
    if (refuseWithoutWriteRight())
        return;
    m_window.showPage(m_window.named<QWidget>("StrainColumns"));
    m_ui.showMessage(QString::fromLatin1(kCustomizeMessage));
}
