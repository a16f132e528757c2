#include "app/widgets/Program.h"

#include "app/WindowFit.h"
#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "app/widgets/ShutdownSignals.h"
#include "app/widgets/SplashForm.h"
#include "app/widgets/TFm.h"
#include "browse/ColumnLayout.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/ColumnLayoutController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/FirstStartGuide.h"
#include "browse/widgets/ModuleGuide.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "records/widgets/PakComp.h"
#include "records/widgets/RecordController.h"
#include "data/DbError.h"
#include "data/FbConnection.h"
#include "data/widgets/DatabaseController.h"
#include "users/widgets/AccountsController.h"
#include "users/widgets/LoginForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>

namespace {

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
    if (!start(runLogin))
        return 0;
    // The session manager ends the program after this; save what a close saves while it may.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Program::FormDestroy);
    m_window->show();
    FormShow();
    const int rc = shutdown.requested() ? 0 : QApplication::exec();
    FormDestroy();
    return rc;
}

bool Program::start(const LoginRunner &runLogin)
{
    DataModuleCreate();
    ShutdownSignals::install();   // the database client has put its own handlers in place

    m_window = std::make_unique<TFm>();
    m_app->settings.CreateInifile();
    // The path in use is always the stored one.
    try {
        m_app->settings.WriteStrToIni(SettingKeys::DatabasePath, m_app->databaseInUse());
    } catch (const CryoError &e) {
        showError(e.message());
    }
    bindGrids();
    wireCommands();

    TLoginForm login(*m_app, m_ui);
    connect(&login, &TLoginForm::aboutToFill, m_columns, &ColumnLayoutController::RenameModules);
    if (!login.prepare()) {
        m_ui.showError(m_app->texts.fileProblem());
        return false;
    }
    const bool signedIn = runLogin ? runLogin(login) : login.exec() == QDialog::Accepted;
    return signedIn && login.loginCompleted();
}

void Program::DataModuleCreate()
{
    try {
        m_app->DataModuleCreate();
        return;
    } catch (const CryoError &e) {
        const QString path = m_app->databaseInUse();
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
    if (!m_ui.askYesNo(QStringLiteral("The database file %1 does not exist.\n\nDo you want to create a new, "
                                      "empty database there?").arg(path)))
        return false;
    try {
        QFile schema(m_app->GetAppData() + QLatin1String(kSchemaFile));
        if (!schema.open(QIODevice::ReadOnly))
            throw CryoError(QStringLiteral("The schema script %1 is missing, so no database can be made.")
                                .arg(schema.fileName()));
        FbConnection::createDatabase(path, QString::fromUtf8(schema.readAll()));
        m_app->DataModuleCreate();
        return true;
    } catch (const CryoError &e) {
        showError(e.message());
        return false;
    }
}

void Program::bindGrids()
{
    m_browse = new BrowseController(*m_app, *m_window, m_ui, this);
    m_columns = new ColumnLayoutController(*m_app, *m_window, *m_browse, m_ui, this);
    m_search = new SearchController(*m_app, *m_window, *m_browse, *m_columns, m_ui, this);
    m_records = new RecordController(*m_app, *m_window, *m_browse, m_ui, this);
    new AccountsController(*m_app, *m_window, *m_browse, m_ui, this);
    new DatabaseController(*m_app, *m_window, m_ui, this);
    new FirstStartGuide(*m_app, *m_window, this);
    auto moduleGrid = [this](int m) { return m_window->modulePage(m)->grid(); };
    auto customGrid = [this](int m) { return m_window->customPage(m)->grid(); };
    auto named = [this](const char *name) { return m_window->named<QTableView>(name); };
    m_grids = {{moduleGrid(0), "Straingrid"},      {moduleGrid(2), "PlasmidGrid"},
               {moduleGrid(1), "OligoGrid"},       {named("AntibioticGrid"), "AntibioticGrid"},
               {moduleGrid(3), "AntibodyGrid"},    {named("LocationGrid"), "LocationGrid"},
               {named("SpeciesGrid"), "SpeciesGrid"}, {moduleGrid(4), "InventoryGrid"},
               {customGrid(0), "CustomStrainGrid"}, {customGrid(1), "CustomOligoGrid"},
               {customGrid(2), "CustomPlasmidGrid"}, {customGrid(3), "CustomAntibodyGrid"},
               {customGrid(4), "CustomInventoryGrid"}};
}

DatasetModel *Program::model(QTableView *grid) const
{
    return qobject_cast<DatasetModel *>(grid->model());
}

void Program::FormShow()
{
    if (m_filled)
        return;
    m_app->version = AppContext::Version;
    // The quiet update check at start-up comes with the update subsystem.
    m_app->settingsReset = false;
    TSplashForm splash;
    splash.showAndPaint();
    m_columns->RenameModules();
    m_app->log.CreateLogfile();
    const QString selected = m_app->settings.ReadCustomTitleFromIni(SettingKeys::LanguageSelected, QStringLiteral("1"));
    m_window->named<QAction>("English1")->setChecked(selected == QLatin1String("1"));
    m_window->named<QAction>("Swedish1")->setChecked(selected == QLatin1String("2"));
    m_window->showPage(m_window->named<QWidget>("Strainpage"));
    for (const char *intro : {"ImportPageIntro", "ImportPageIntroPlasmid", "ImportPageIntroAntibody",
                              "ImportPageIntroOligo", "ImportPageIntroInventory"}) {
        QWidget *page = m_window->named<QWidget>(intro);
        if (auto *wizard = qobject_cast<QStackedWidget *>(page->parentWidget()))
            wizard->setCurrentWidget(page);
    }
    m_window->settingsPageControl()->setCurrentWidget(m_window->named<QWidget>("Startpage"));
    AssignHints();
    LoadData();
    LoadIniFile();
    m_columns->restore();
    m_search->PopulateSpeciesCB();
    m_app->settings.CreateInifile();
    for (const GridEntry &g : m_grids)
        LoadGridWidth(g.grid, QString::fromLatin1(g.widthSection));
    auto *searchTarget = m_window->named<QComboBox>("SearchCombobox");
    if (searchTarget->count() > 0)
        searchTarget->setCurrentIndex(0);
    m_search->selectSpecies(m_app->settings.ReadIntIni(SettingKeys::SpeciesId, SettingKeys::SpeciesIdDefault));
    m_search->FillSearchColumns(0);
    m_records->GetCustomRecordCount();
    m_filled = true;
    if (m_app->GetUserRights() < 0) {
        splash.close();
        m_ui.showMessage(m_app->L(QStringLiteral("user_rights_not_defined")));
        return;
    }
    splash.close();
    m_columns->MakeButtonUnderlined();
}

void Program::AssignHints()
{
    const bool shown = m_app->settings.ReadBoolFromIni(SettingKeys::GridHelp);
    m_window->named<QLabel>("DragColumnLabel")->setVisible(shown);
    m_window->named<QLabel>("HideLabel")->setVisible(shown);
}

void Program::LoadData()
{
    try {
        m_app->DMod.LoadData();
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
    r.available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), r.designed);
    const QRect frame = m_window->frameGeometry(), inner = m_window->geometry();
    r.frame = QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                       frame.bottom() - inner.bottom());
    m_window->setGeometry(WindowFit::place(r));
}

void Program::LoadGridWidth(QTableView *grid, const QString &section)
{
    QHeaderView *header = grid->horizontalHeader();
    for (int pos = 0; pos < header->count(); ++pos) {
        const int width = m_app->settings.ReadIntIni(section, QString::number(pos), SettingKeys::GridWidthDefault);
        header->resizeSection(header->logicalIndex(pos), width);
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
    AppSettings &s = m_app->settings;
    s.WriteIntToIni(SettingKeys::AppWidth, m_window->width());
    s.WriteIntToIni(SettingKeys::AppHeight, m_window->height());
    s.WriteIntToIni(SettingKeys::SpeciesId, m_window->modulePage(0)->speciesFilter()->KeyValue());
    m_columns->save();
    for (const GridEntry &g : m_grids)
        SaveGridWidth(g.grid, QString::fromLatin1(g.widthSection));
    s.WriteBoolToIni(SettingKeys::GridHelp, !m_window->named<QLabel>("DragColumnLabel")->isHidden());
    m_app->LogUser(QStringLiteral("Closed Cryoledger"), QStringLiteral("Ok"));
}

void Program::FormDestroy()
{
    if (m_saved || !m_filled || m_app->settingsReset)
        return;
    m_saved = true;
    try {
        SaveIniFile();
    } catch (const CryoError &e) {
        showError(e.message());
    }
}

bool Program::refuseUnlessAdmin()
{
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
        const bool confirmed =
            m_ui.askYesNo(QStringLiteral("Do you want to clear the activity log? Every entry will be removed."));
        m_app->log.CreateLogfile();
        m_app->log.ClearLog(confirmed);
    } catch (const CryoError &e) {
        showError(e.message());
    }
}

void Program::wireCommands()
{
    TFm *w = m_window.get();
    connect(w->named<QAction>("Exit1"), &QAction::triggered, w, &QWidget::close);
    connect(w->named<QAction>("Open1"), &QAction::triggered, this, &Program::Open1Click);
    connect(w->named<QAction>("Clearlog1"), &QAction::triggered, this, &Program::Clearlog1Click);
    connect(w, &TFm::moduleButtonClicked, this, [this](int module) {
        if (module == 4)
            m_columns->inventoryButtonClicked();
    });

    // "Tools" > "Import" opens the module's import page at its introduction;
    // the guide of an empty module page offers the same, "Add new" and, for
    // strains, the species list's "Add new".
    static const char *const importItems[] = {"ImportStrains1", "ImportOligos1", "ImportPlasmids1",
                                              "ImportAntibodies1", "ImportInventories1"};
    static const char *const importPages[] = {"Importpage", "ImportOligopage", "ImportPlasmidsPage",
                                              "ImportAntibodypage", "ImportInventory"};
    for (int m = 0; m < TFm::ModuleCount; ++m) {
        QAction *import = w->named<QAction>(importItems[m]);
        QWidget *page = w->named<QWidget>(importPages[m]);
        connect(import, &QAction::triggered, w, [w, page] {
            if (auto *wizard = page->findChild<QStackedWidget *>())
                wizard->setCurrentIndex(0);
            w->showPage(page);
        });
        ModuleGuide *guide = w->modulePage(m)->guide();
        connect(guide, &ModuleGuide::addNewRequested, m_records, &RecordController::CreateNew);
        connect(guide, &ModuleGuide::importRequested, import, &QAction::trigger);
        connect(guide, &ModuleGuide::addSpeciesRequested, m_records, &RecordController::CreateNewSpecies);
    }
}
