/*
 * Builds and runs the main window: run calls start, which reads the settings, opens the database,
 * builds the window, creates the controllers, wires the menus and then holds the sign-in. When the
 * default database file is missing, start offers to create an empty one. After sign-in FormShow
 * fills the window once with captions, data, window size, grid widths and species filter, each
 * read from the settings. FormDestroy writes those settings back once, on the session manager's
 * request or after the event loop ends, and only if the window was filled. The controllers are
 * children of the Program and reach each other through the pointers kept here, so bindGrids must
 * run before wireCommands.
 */
#include "app/widgets/Program.h"

#include "app/WindowFit.h"
#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "app/widgets/LanguageCaptions.h"
#include "app/widgets/LanguageMenu.h"
#include "app/widgets/ShutdownSignals.h"
#include "base/widgets/Themes.h"
#include "base/widgets/SplashForm.h"
#include "app/widgets/TFm.h"
#include "browse/ColumnLayout.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/ColumnLayoutController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/FetchFeedback.h"
#include "browse/widgets/FirstStartGuide.h"
#include "browse/widgets/ModuleGuide.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "base/widgets/PakComp.h"
#include "records/widgets/RecordController.h"
#include "storage/widgets/BoxMapWindow.h"
#include "storage/widgets/StorageController.h"
#include <QMenu>
#include "browse/widgets/GridBinding.h"
#include "reports/widgets/ReportController.h"
#include "labels/widgets/LabelController.h"
#include "labels/widgets/ScanController.h"
#include "data/DbError.h"
#include "data/FbConnection.h"
#include "context/widgets/DatabaseController.h"
#include "update/widgets/HelpController.h"
#include "update/widgets/UpdateController.h"
#include "import/widgets/ImportController.h"
#include "users/widgets/AccountsController.h"
#include "users/widgets/LoginForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

namespace {

// The script, read from the application data folder, that builds an empty database.
const char *const kSchemaFile = "schema.sql";

} // namespace

Program::Program(const QString &programFolder, UserInterface &ui)
    : m_ui(ui), m_app(std::make_unique<AppContext>(programFolder))
{
}

Program::~Program()
{
    m_window.reset();   // the window goes before the data module
}

void Program::showError(const QString &text)
{
    m_ui.showError(text);
}

int Program::run(const LoginRunner &runLogin)
{
    ShutdownSignals shutdown;   // before the first attach
    // A failed or refused sign-in returns 0 without showing the window or saving anything.
    if (!start(runLogin))
        return 0;
    // The session manager ends the program after this; save what a close saves while it may.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Program::FormDestroy);
    m_window->show();
    FormShow();
    // A termination signal that arrived during the start skips the event loop entirely, yet
    // FormDestroy below still saves.
    const int rc = shutdown.requested() ? 0 : QApplication::exec();
    // A second call does nothing: m_saved is already set when commitDataRequest ran it first.
    FormDestroy();
    return rc;
}

bool Program::start(const LoginRunner &runLogin)
{
    // A damaged settings file is reported but does not stop the start; its path is shown with the
    // platform's separators.
    if (const QString damaged = m_app->settings.unreadableFile(); !damaged.isEmpty())
        showError(m_app->L(QStringLiteral("Settings_file_unreadable")).arg(QDir::toNativeSeparators(damaged)));
    // A failure here is shown and the start goes on; the window is built even without an open
    // database.
    DataModuleCreate();
    Themes::SetThemeType(m_app->GetAppData());

    m_window = std::make_unique<TFm>();
    m_app->settings.CreateInifile();
    // The path in use is always the stored one.
    try {
        m_app->settings.WriteStrToIni(SettingKeys::DatabasePath, m_app->databaseInUse());
    } catch (const IniWriteError &) {
        // Said once, with what else cannot be written, after the sign-in.
    }
    // bindGrids must come first: wireCommands connects to the controllers it creates.
    bindGrids();
    wireCommands();

    TLoginForm login(*m_app, m_ui);
    connect(&login, &TLoginForm::aboutToFill, m_columns, &ColumnLayoutController::RenameModules);
    if (!login.prepare()) {
        // The texts are unusable: fetch all five and end; the user starts again.
        if (!m_language->DownloadBabelPack())
            m_ui.showError(m_app->texts.fileProblem());
        return false;
    }
    // A runner, when given, replaces the modal dialog; either way the login must also report that
    // it completed.
    const bool signedIn = runLogin ? runLogin(login) : login.exec() == QDialog::Accepted;
    if (!signedIn || !login.loginCompleted())
        return false;
    // A program folder that cannot be written (a shared read-only installation) is told once.
    const QString warning = m_app->storageWarning();
    if (!warning.isEmpty())
        m_ui.showMessage(warning);
    return true;
}

void Program::DataModuleCreate()
{
    // Hold spans only the opening; unwinding releases it before the handler shows any message.
    try {
        ShutdownSignals::Hold hold;
        m_app->DataModuleCreate();
        return;
    } catch (const CryoError &e) {
        const QString path = m_app->databaseInUse();
        // Only a missing default database is offered a fresh one; any other failure, including a
        // missing file that is not the default, is shown as the error. A refused offer shows
        // nothing more.
        if (m_app->isDefaultDatabase(path) && !QFileInfo::exists(path)) {
            if (offerNewDatabase(path))
                return;
        } else {
            showError(e.message());
        }
    }
}

bool Program::offerNewDatabase(const QString &path)
{
    // The question joins two texts with a blank line between them: the missing path, then the
    // offer.
    if (!m_ui.askYesNo(m_app->L(QStringLiteral("database_file_missing")).arg(path) + QStringLiteral("\n\n")
                       + m_app->L(QStringLiteral("create_empty_database"))))
        return false;
    try {
        QFile schema(m_app->GetAppData() + QLatin1String(kSchemaFile));
        // A missing script becomes a CryoError so that it is reported by the same handler as a
        // failed creation.
        if (!schema.open(QIODevice::ReadOnly))
            throw CryoError(m_app->L(QStringLiteral("schema_script_missing")).arg(schema.fileName()));
        ShutdownSignals::Hold hold;
        FbConnection::createDatabase(path, QString::fromUtf8(schema.readAll()));
        // After creation the data module is opened anew; a failure there is reported and counted
        // as not created.
        m_app->DataModuleCreate();
        return true;
    } catch (const CryoError &e) {
        showError(e.message());
        return false;
    }
}

void Program::bindGrids()
{
    TFm *w = m_window.get();
    const WindowParts parts = w->parts();
    m_browse = new BrowseController(*m_app, parts, m_ui, this);
    // Each controller is a child of this object and takes those built before it, so the order here
    // is fixed: browse, columns, search, records.
    m_columns = new ColumnLayoutController(*m_app, parts, *w, *m_browse, m_ui, this);
    connect(w, &TFm::moduleNameClicked, m_columns, &ColumnLayoutController::renameModule);
    connect(w, &TFm::showHideColumnsLinkClicked, m_columns, &ColumnLayoutController::showColumnsPage);
    m_search = new SearchController(*m_app, parts, *w, *m_browse, *m_columns, m_ui, this);
    connect(w, &TFm::moduleButtonClicked, m_search, &SearchController::moduleChosen);
    connect(w, &TFm::customListChosen, m_search, &SearchController::customListOpened);
    m_records = new RecordController(*m_app, parts, *m_browse, m_ui, this);
    auto *accounts = new AccountsController(*m_app, parts, *w, *m_browse, m_ui, this);
    connect(w, &TFm::userAccountsLinkClicked, accounts, &AccountsController::showAccountsPage);
    const TFm::MainMenu &menu = m_window->mainMenu();
    // Kept only by its parent; nothing here reaches it again.
    new DatabaseController(*m_app, {menu.makeCopy, menu.loadLocal, menu.loadNetwork}, m_ui, this);
    new FirstStartGuide(*m_app, parts, this);
    new FetchFeedback(*m_app, m_ui, m_window.get(), this);
    m_updates = new UpdateController(*m_app, m_ui, this);
    connect(m_updates, &UpdateController::noteChanged, this, &Program::showUpdateNote);
    m_help = new HelpController(*m_app, parts, *w, m_ui, this);
    m_language = new LanguageMenu(*m_app, *m_window, m_ui, this);
    m_theme = new ThemeMenu(m_app->GetAppData(), menu.carbon, menu.lightAqua, m_ui, this);
    // These read m_browse and m_window, and wireLabels also reads m_storage, so wireStorage must
    // precede wireLabels.
    wireReports();
    wireStorage();
    wireLabels();
    auto moduleGrid = [this](Module m) {
        return GridEntry{m_window->modulePage(m)->grid(), ModuleCatalog::module(m).widthSection};
    };
    auto list = [](const TFm::ListPage &page, const char *widthSection) { return GridEntry{page.grid, widthSection}; };
    // The order of this list is the order in which grid widths are loaded and saved; each entry
    // pairs a grid with the settings section of its widths.
    m_grids = {moduleGrid(Module::Strain),
               moduleGrid(Module::Plasmid),
               moduleGrid(Module::Oligo),
               list(m_window->antibioticList(), SettingKeys::AntibioticGridWidths),
               moduleGrid(Module::Antibody),
               list(m_window->locationList(), SettingKeys::LocationGridWidths),
               list(m_window->speciesList(), SettingKeys::SpeciesGridWidths),
               moduleGrid(Module::Inventory)};
    // One custom list grid per module in the catalogue follows the eight fixed entries.
    for (const ModuleDesc &m : ModuleCatalog::modules())
        m_grids.append({m_window->customPage(m.module)->grid(), m.customWidthSection});
}

DatasetModel *Program::model(QTableView *grid) const
{
    // Null when the grid's model is not a DatasetModel.
    return qobject_cast<DatasetModel *>(grid->model());
}

void Program::FormShow()
{
    // The window is filled once; a later call returns at once.
    if (m_filled)
        return;
    m_app->version = AppContext::Version;
    m_app->settingsReset = false;
    // The splash stays up until the user rights are checked and is closed on both paths below.
    TSplashForm splash;
    splash.showAndPaint();
    m_columns->RenameModules();
    LoadLanguage();
    m_app->log.CreateLogfile();
    const QString selected = m_app->settings.ReadCustomTitleFromIni(
        SettingKeys::LanguageSelected, QLatin1String(SettingKeys::LanguageSelectedDefault));
    // The stored number picks the ticked item; a value outside 1 to 5, or text that is not a
    // number (toInt gives 0), leaves none ticked.
    m_language->tick(selected.toInt());
    m_window->showModulePage(Module::Strain);
    for (Module m : {Module::Strain, Module::Plasmid, Module::Antibody, Module::Oligo, Module::Inventory}) {
        const TFm::ModuleControls &controls = m_window->moduleControls(m);
        controls.importWizard->setCurrentWidget(controls.importIntro);
    }
    m_window->settingsPageControl()->setCurrentWidget(m_window->settingsPages().startPage);
    AssignHints();
    // The strains are fetched once, already filtered by the stored species.
    m_search->prepareSpecies(m_app->settings.ReadIntIni(SettingKeys::SpeciesId, SettingKeys::SpeciesIdDefault));
    LoadData();
    LoadIniFile();
    m_columns->restore();
    m_search->PopulateSpeciesCB();
    m_app->settings.CreateInifile();
    // Widths load after the columns are restored and the data is in, since a column without a
    // stored width is fitted to its first rows.
    for (const GridEntry &g : m_grids)
        LoadGridWidth(g.grid, QString::fromLatin1(g.widthSection));
    QComboBox *searchTarget = m_window->searchBar().target;
    // The first search target is chosen when there is one; an empty box is left alone.
    if (searchTarget->count() > 0)
        searchTarget->setCurrentIndex(0);
    m_search->selectSpecies(m_app->settings.ReadIntIni(SettingKeys::SpeciesId, SettingKeys::SpeciesIdDefault));
    m_search->FillSearchColumns(ModuleCatalog::module(Module::Strain).searchColumnSection);
    // The custom lists may still be arriving: their counts follow when they have.
    m_records->countCustomListsAsTheyArrive();
    // Set before the rights check, so a user without rights still has the settings saved on close.
    m_filled = true;
    // With the lists on screen; it runs aside and only ever leaves a note.
    m_updates->startupCheck();
    // With negative rights the welcome form and the underlined button are both skipped.
    if (m_app->GetUserRights() < 0) {
        splash.close();
        m_ui.showMessage(m_app->L(QStringLiteral("user_rights_not_defined")));
        return;
    }
    splash.close();
    if (m_help->WelcomeFormShow())
        m_help->showWelcome();
    m_columns->MakeButtonUnderlined();
}

void Program::showUpdateNote(const QString &text)
{
    // The status bar appears with the first note, not on every start.
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("updateNote"));
    // The label is found by its object name, so later notes reuse the first label; an empty note
    // before any label makes none.
    if (!label) {
        if (text.isEmpty())
            return;
        label = new QLabel(m_window.get());
        label->setObjectName(QStringLiteral("updateNote"));
        QStatusBar *bar = m_window->statusBar();
        bar->addWidget(label, 1);
        // Made after the window was shown: not shown with it.
        bar->show();
        label->show();
    }
    label->setText(text);
}

void Program::LoadLanguage()
{
    LanguageCaptions::apply(*m_app, m_window.get());
}

void Program::AssignHints()
{
    const bool shown = m_app->settings.ReadBoolFromIni(SettingKeys::GridHelp, SettingKeys::GridHelpDefault);
    m_window->dragColumnLabel()->setVisible(shown);
    m_window->hideLabel()->setVisible(shown);
}

void Program::LoadData()
{
    // The window answers while the lists are read (paints and timers; input
    // waits until it is filled): between the lists, and while a list waits
    // for its worker's first rows.
    const auto breathe = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // Installs the hook for the whole load and removes it when the function returns, whether or
    // not the load threw.
    struct IdleWhileLoading
    {
        explicit IdleWhileLoading(std::function<void()> idle) { Dataset::setIdleHook(std::move(idle)); }
        ~IdleWhileLoading() { Dataset::setIdleHook({}); }
    } idle(breathe);
    try {
        m_app->DMod.LoadData(breathe);
    } catch (const CryoError &e) {
        showError(e.message());
    }
}

void Program::LoadIniFile()
{
    WindowFit::Request r;
    r.stored = QSize(m_app->settings.ReadIntIni(SettingKeys::AppWidth, 0),
                     m_app->settings.ReadIntIni(SettingKeys::AppHeight, 0));
    r.fallback = QSize(SettingKeys::AppWidthDefault, SettingKeys::AppHeightDefault);
    r.designed = m_window->designedSize();
    r.minimum = m_window->minimumSizeHint().expandedTo(m_window->minimumSize());
    const QScreen *screen = m_window->screen();
    // Without a screen, the available area is taken to be just the designed size at the origin.
    r.available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), r.designed);
    const QRect frame = m_window->frameGeometry(), inner = m_window->geometry();
    // Each margin is the gap between the outer frame and the client area on that side; for example
    // a frame left of 100 and an inner left of 108 give a left margin of 8.
    r.frame = QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                       frame.bottom() - inner.bottom());
    m_window->setGeometry(WindowFit::place(r));
}

namespace {

// A column's first width: its whole title, and its values as the first rows
// show them, within bounds so one long comment does not take the window.
int startWidth(const QTableView *grid, int logical)
{
    // Example: a header hint of 60 and a widest value of 300 pixels, plus the 12 of padding, give
    // 312. That is capped at 240 and, being larger than 60, it is then clamped between
    // GridWidthDefault and 320.
    const int padding = 12;
    int width = grid->horizontalHeader()->sectionSizeHint(logical);
    const QAbstractItemModel *model = grid->model();
    const QFontMetrics metrics(grid->font());
    // Only the first 50 rows are measured, so a long value further down does not widen the column.
    const int rows = std::min(model->rowCount(), 50);
    int content = 0;
    for (int r = 0; r < rows; ++r)
        content = std::max(content, metrics.horizontalAdvance(model->index(r, logical).data().toString()) + padding);
    // Content can raise the width to 240 at most; the title's hint alone may reach the cap of 320.
    width = std::max(width, std::min(content, 240));
    return std::clamp(width, SettingKeys::GridWidthDefault, 320);
}

} // namespace

void Program::LoadGridWidth(QTableView *grid, const QString &section)
{
    // A width the user set is kept; a column without one starts fitted.
    QHeaderView *header = grid->horizontalHeader();
    for (int pos = 0; pos < header->count(); ++pos) {
        const int logical = header->logicalIndex(pos);
        // Widths are stored by visual position, not by logical column, so a moved column takes the
        // width stored for its new place.
        const int stored = m_app->settings.ReadIntIni(section, QString::number(pos), 0);
        // Zero, the default for an absent key, or a negative value counts as no stored width.
        header->resizeSection(logical, stored > 0 ? stored : startWidth(grid, logical));
    }
}

void Program::SaveGridWidth(QTableView *grid, const QString &section)
{
    const QHeaderView *header = grid->horizontalHeader();
    for (int pos = 0; pos < header->count(); ++pos) {
        const int logical = header->logicalIndex(pos);
        // A hidden column reports no width; keep the one it will show with.
        const int width = header->isSectionHidden(logical) ? header->defaultSectionSize() : header->sectionSize(logical);
        m_app->settings.WriteIntToIni(section, QString::number(pos), width);
    }
}

void Program::SaveIniFile()
{
    QStringList failures;
    try {
        AppSettings &s = m_app->settings;
        // Each write may throw IniWriteError, which skips the rest of the block.
        s.WriteIntToIni(SettingKeys::AppWidth, m_window->width());
        s.WriteIntToIni(SettingKeys::AppHeight, m_window->height());
        s.WriteIntToIni(SettingKeys::SpeciesId, m_window->modulePage(Module::Strain)->speciesFilter()->KeyValue());
        m_columns->save();
        for (const GridEntry &g : m_grids)
            SaveGridWidth(g.grid, QString::fromLatin1(g.widthSection));
        // The hint is stored as shown or hidden, the way AssignHints reads it back.
        s.WriteBoolToIni(SettingKeys::GridHelp, !m_window->dragColumnLabel()->isHidden());
    } catch (const IniWriteError &e) {
        // The first refusal stops the save: the next writes would meet the same file.
        failures << m_app->L(QStringLiteral("Settings_not_saved")) + QLatin1Char('\n') + e.path();
    }
    // The close is logged even when the settings could not be kept.
    try {
        m_app->LogQuiet(QStringLiteral("Closed Cryoledger"), QStringLiteral("Ok"));
    } catch (const CryoError &e) {
        failures << e.message();
    }
    // When both fail, the caller gets a single error with the two messages separated by a blank
    // line.
    if (!failures.isEmpty())
        throw CryoError(failures.join(QStringLiteral("\n\n")));
}

void Program::FormDestroy()
{
    // Nothing is saved before the window was filled, a second time, or once settingsReset is set.
    if (m_saved || !m_filled || m_app->settingsReset)
        return;
    // Marked before saving, so a failed save is not tried again on the next call.
    m_saved = true;
    try {
        SaveIniFile();
    } catch (const CryoError &e) {
        showError(e.message());
    }
}

bool Program::refuseUnlessAdmin()
{
    // Returns true when refused, after telling the user, so that callers return at once.
    if (m_app->IsAdmin())
        return false;
    m_ui.showMessage(m_app->L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    return true;
}

void Program::Open1Click()
{
    if (refuseUnlessAdmin())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_app->log.path()));
}

void Program::Clearlog1Click()
{
    if (refuseUnlessAdmin())
        return;
    try {
        // The log file is made and ClearLog is called whatever the answer; the answer itself is
        // passed on.
        const bool confirmed =
            m_ui.askYesNo(m_app->L(QStringLiteral("clear_log_question")));
        m_app->log.CreateLogfile();
        m_app->log.ClearLog(confirmed);
    } catch (const CryoError &e) {
        showError(e.message());
    }
}

void Program::Refresh1Click()
{
    // The wait cursor is restored on both paths, on failure before the message is shown.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_app->DMod.reloadAll();
    } catch (const CryoError &e) {
        QGuiApplication::restoreOverrideCursor();
        showError(e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

void Program::wireCommands()
{
    TFm *w = m_window.get();
    connect(w->mainMenu().refresh, &QAction::triggered, this, &Program::Refresh1Click);
    connect(w->mainMenu().exit, &QAction::triggered, w, &QWidget::close);
    connect(w->mainMenu().openLog, &QAction::triggered, this, &Program::Open1Click);
    connect(w->mainMenu().clearLog, &QAction::triggered, this, &Program::Clearlog1Click);
    connect(w->mainMenu().checkUpdates, &QAction::triggered, m_updates, &UpdateController::UpdateCryoledger1Click);
    // Besides SearchController::moduleChosen, connected in bindGrids, the inventory button also
    // runs the column controller's handler.
    connect(w, &TFm::moduleButtonClicked, this, [this](Module module) {
        if (module == Module::Inventory)
            m_columns->inventoryButtonClicked();
    });

    // "Tools" > "Import" opens the module's import page at its introduction;
    // the guide of an empty module page offers the same, "Add new" and, for
    // strains, the species list's "Add new".
    for (Module m : ModuleCatalog::allModules) {
        const TFm::ModuleControls &controls = w->moduleControls(m);
        QAction *import = controls.importAction;
        QWidget *page = controls.importPage;
        QStackedWidget *wizard = controls.importWizard;
        // The wizard returns to its first page each time, so a reopened import starts over.
        connect(import, &QAction::triggered, w, [w, page, wizard] {
            wizard->setCurrentIndex(0);
            w->showPage(page);
        });
        ModuleGuide *guide = w->modulePage(m)->guide();
        connect(guide, &ModuleGuide::addNewRequested, m_records, &RecordController::CreateNew);
        // The guide's import request triggers the menu's own action, so both open the same page.
        connect(guide, &ModuleGuide::importRequested, import, &QAction::trigger);
        connect(guide, &ModuleGuide::addSpeciesRequested, m_records, &RecordController::CreateNewSpecies);
    }
    wireImport();
}

void Program::wireImport()
{
    TFm *w = m_window.get();
    ImportController::Pages pages;
    pages.mainPage = w->settingsPages().importMainPage;
    pages.settingsPages = w->settingsPageControl();
    for (Module m : ModuleCatalog::allModules) {
        const TFm::ModuleControls &controls = w->moduleControls(m);
        // Indexed by the module's enum value, so each module fills its own slot.
        pages.modules[size_t(m)] = {controls.importPage, controls.importWizard, controls.importIntro};
    }
    pages.showPage = [w](QWidget *page) { w->showPage(page); };
    m_import = new ImportController(*m_app, m_ui, pages, this);
    connect(w->mainMenu().importFromFile, &QAction::triggered, m_import, &ImportController::openFileImport);
    // The inventory page goes through its module button's own action.
    connect(m_import, &ImportController::imported, this, [this, w](Module m) {
        w->showModulePage(m);
        if (m == Module::Inventory)
            m_columns->inventoryButtonClicked();
    });
}

void Program::wireReports()
{
    QVector<ReportController::Page> pages;
    for (Module m : ModuleCatalog::allModules) {
        ModulePage *page = m_window->modulePage(m);
        GridBinding *grid = m_browse->moduleGrid(m);
        pages.push_back(ReportController::Page{ReportSource::modulePage(m), page->printMenu(), page->commandButton(ModulePage::Command::Print),
                      page->grid(), [grid] { return grid->selectedIds(); }});
    }
    // Custom list pages follow all module pages; the species list comes last, with no selection
    // callback.
    for (Module m : ModuleCatalog::allModules) {
        CustomListPage *page = m_window->customPage(m);
        GridBinding *grid = m_browse->customGrid(m);
        pages.push_back(ReportController::Page{ReportSource::customPage(m), page->printMenu(), page->printButton(), page->grid(),
                      [grid] { return grid->selectedIds(); }});
    }
    const TFm::ListPage &species = m_window->speciesList();
    pages.push_back(ReportController::Page{ReportSource::speciesPage(), species.printMenu, species.printButton, species.grid, nullptr});
    // Each report gets its splash from this factory; the splash lasts as long as the shared
    // pointer is held.
    m_reports = new ReportController(*m_app, m_ui, pages, m_window.get(),
                                     [] { return std::make_shared<SplashGuard>(); }, this);
}

void Program::wireStorage()
{
    // The record in view: the module page showing and its grid's current row.
    auto current = [this]() -> std::optional<std::pair<Module, int>> {
        // The first visible module page decides.
        for (Module m : ModuleCatalog::allModules) {
            if (!m_window->modulePage(m)->isVisible())
                continue;
            const Dataset &d = m_browse->moduleGrid(m)->dataset();
            // A page with no current row gives ID 0; when no module page is visible the result is
            // empty.
            return std::pair{m, d.currentRow() >= 0 ? int(d.intValue(d.currentRow(), QStringLiteral("ID"))) : 0};
        }
        return std::nullopt;
    };
    m_storage = new StorageController(*m_app, m_ui, m_window->findChild<QMenu *>(QStringLiteral("ToolsMenu")),
                                      m_window.get(), current, this);
    // The search resolves a place text through the storage controller built just above.
    m_search->engine().setPlaceLookup([this](Module module, const QString &text) {
        return m_storage->storage().recordsAt(module, text);
    });
    connect(m_storage, &StorageController::openRecord, this, [this](Module module, int id) {
        m_window->showModulePage(module);
        Dataset &d = m_app->DMod.moduleDataset(module);
        // The record opens for editing only when its ID is found in the module's dataset.
        if (d.locate(QStringLiteral("ID"), id))
            m_records->EditCurrent(module);
    });
}

void Program::wireLabels()
{
    TFm *w = m_window.get();
    QVector<LabelController::Page> pages;
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        GridBinding *grid = m_browse->moduleGrid(m.module);
        GridBinding *custom = m_browse->customGrid(m.module);
        // Two pages per module: the module page (false) and its custom list (true).
        pages.push_back({m.module, false, w->modulePage(m.module)->printMenu(), [grid] { return grid->selectedIds(); }});
        pages.push_back({m.module, true, w->customPage(m.module)->printMenu(), [custom] { return custom->selectedIds(); }});
    }
    m_labels = new LabelController(*m_app, m_ui, pages, w, this);
    connect(m_storage, &StorageController::printLabels, m_labels, &LabelController::printFromBoxMap);
    // The four callbacks give the prompt text, read and store whether labels print after a save,
    // and print one record.
    m_records->setAfterSave({[this] { return m_app->L(QStringLiteral("labels_after_save")); },
                             [this] { return LabelController::printsAfterSave(*m_app); },
                             [this](bool on) { LabelController::setPrintsAfterSave(*m_app, on); },
                             [this](Module m, qint64 id) { m_labels->printRecord(m, id); }});
    ScanController::Window scan;
    scan.window = w;
    scan.searchEdit = w->searchBar().edit;
    scan.showModule = [this, w](Module m) {
        w->showModulePage(m);
        m_search->moduleChosen(m);
    };
    scan.showAll = [this](Module m) {
        m_search->showAllRecords(m, false);
        // Showing all strains also clears a chosen species filter.
        if (m == Module::Strain && m_search->engine().speciesKey() > 0)
            m_search->selectSpecies(0);
    };
    scan.grid = [w](Module m) { return w->modulePage(m)->grid(); };
    m_scans = new ScanController(*m_app, m_ui, scan, this);
}
