#pragma once

#include "data/Module.h"

#include <QObject>
#include <QVector>
#include <array>
#include <functional>

class AppContext;
class FileImportPage;
class ImportWizard;
class QPushButton;
class QStackedWidget;
class UserInterface;

// The import of the settings area: the choice page "What do you want to
// import?", the five wizards and the file import.
class ImportController : public QObject
{
    Q_OBJECT

public:
    struct ModuleWizard
    {
        QWidget *page = nullptr;             // the module's import page
        QStackedWidget *wizard = nullptr;    // its tab-less page control
        QWidget *intro = nullptr;
    };
    struct Pages
    {
        QWidget *mainPage = nullptr;         // ImportMainPage, empty when handed over
        QStackedWidget *settingsPages = nullptr;   // where the file import page goes
        std::array<ModuleWizard, moduleCount> modules;   // by module number
        // Brings a page of the main window to the front.
        std::function<void(QWidget *)> showPage;
    };

    ImportController(AppContext &app, UserInterface &ui, const Pages &pages, QObject *parent = nullptr);

    ImportWizard &wizard(Module module) const { return *m_wizards[size_t(module)]; }
    // The module buttons of the choice page, by module number, and its file button.
    QPushButton *moduleButton(Module module) const { return m_buttons[size_t(module)]; }
    QPushButton *fileButton() const { return m_fileButton; }
    FileImportPage *fileImportPage() const { return m_filePage; }

    // A module button of the choice page: the preview table (which sets the
    // field titles), then the module's import page.
    void openWizard(Module module);
    void openFileImport();

    void BuildStrainGridImport();
    void BuildPlasmidGridImport();
    void BuildOligoGridImport();
    void BuildAntibodyGridImport();
    void BuildInventoryGridImport();

signals:
    // Rows came in; the receiver shows the module's page.
    void imported(Module module);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The module buttons under the modules' names, which may have been renamed.
    void nameModuleButtons();
    void buildMainPage();

    AppContext &m_app;
    UserInterface &m_ui;
    Pages m_pages;
    std::array<ImportWizard *, moduleCount> m_wizards{};
    std::array<QPushButton *, moduleCount> m_buttons{};
    QPushButton *m_fileButton = nullptr;
    FileImportPage *m_filePage = nullptr;
};
