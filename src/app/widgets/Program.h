#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class AppContext;
class BrowseController;
class ColumnLayoutController;
class SearchController;
class RecordController;
class ReportController;
class DatasetModel;
class LanguageMenu;
class ThemeMenu;
class ImportController;
class StorageController;
class LabelController;
class ScanController;
class QTableView;
class TFm;
class TLoginForm;
class HelpController;
class UpdateController;
class UserInterface;

// Brings the program up and down: opens the database, creates the main window,
// signs the user in, fills the window, and saves the settings at the end.
// The main window stays a shell; the work it routes lives here and in the
// subsystems this object owns.
class Program : public QObject
{
    Q_OBJECT

public:
    // How the login dialog is run; tests answer it by script.
    using LoginRunner = std::function<bool(TLoginForm &)>;

    Program(const QString &programFolder, UserInterface &ui);
    ~Program() override;

    AppContext &app() { return *m_app; }
    TFm &window() { return *m_window; }
    UserInterface &ui() { return m_ui; }

    // The whole run: start and sign-in, the main window until it closes or the
    // program is asked to end (SIGTERM, SIGINT, the session's end), and the
    // save at the end. Returns the exit code.
    int run(const LoginRunner &runLogin = {});
    // Creation and sign-in; false when the program should end at once.
    bool start(const LoginRunner &runLogin = {});
    // Fills the main window once it is visible.
    void FormShow();
    bool filled() const { return m_filled; }
    // Saves the settings at the end unless nothing may be written.
    void FormDestroy();
    void SaveIniFile();
    // The main window's captions in the interface language, once at the show step.
    void LoadLanguage();

    // The thirteen grids with their width sections, in a fixed order.
    struct GridEntry
    {
        QTableView *grid;
        const char *widthSection;
    };
    const QVector<GridEntry> &grids() const { return m_grids; }
    DatasetModel *model(QTableView *grid) const;
    BrowseController &browse() { return *m_browse; }
    ColumnLayoutController &columns() { return *m_columns; }
    SearchController &search() { return *m_search; }
    RecordController &records() { return *m_records; }
    UpdateController &updates() { return *m_updates; }
    HelpController &help() { return *m_help; }
    LanguageMenu &language() { return *m_language; }
    // SetThemeType of the main window, for the menu and the welcome window.
    ThemeMenu &theme() { return *m_theme; }
    ReportController &reports() { return *m_reports; }
    LabelController &labels() { return *m_labels; }
    ScanController &scans() { return *m_scans; }
    ImportController &imports() { return *m_import; }
    StorageController &storage() { return *m_storage; }


private:
    void DataModuleCreate();
    bool offerNewDatabase(const QString &path);
    void bindGrids();
    void AssignHints();
    void LoadData();
    void LoadIniFile();
    void LoadGridWidth(QTableView *grid, const QString &section);
    void SaveGridWidth(QTableView *grid, const QString &section);
    void wireCommands();
    void wireReports();
    void wireLabels();
    void wireImport();
    void wireStorage();
    void showError(const QString &text);
    // The update check's note in the status bar.
    void showUpdateNote(const QString &text);
    void Open1Click();
    // "View" / "Refresh": every list read again, searches and sorts kept.
    void Refresh1Click();
    void Clearlog1Click();
    bool refuseUnlessAdmin();

    UserInterface &m_ui;
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<TFm> m_window;
    QVector<GridEntry> m_grids;
    BrowseController *m_browse = nullptr;
    ColumnLayoutController *m_columns = nullptr;
    SearchController *m_search = nullptr;
    RecordController *m_records = nullptr;
    UpdateController *m_updates = nullptr;
    HelpController *m_help = nullptr;
    LanguageMenu *m_language = nullptr;
    ThemeMenu *m_theme = nullptr;
    ReportController *m_reports = nullptr;
    ImportController *m_import = nullptr;
    StorageController *m_storage = nullptr;
    LabelController *m_labels = nullptr;
    ScanController *m_scans = nullptr;
    bool m_filled = false;
    bool m_saved = false;
};
