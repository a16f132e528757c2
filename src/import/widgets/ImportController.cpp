/*
 * Connects the import pages: it creates one ImportWizard per module, builds the main page with a
 * button per module plus an import-from-file button, and adds the file import page to the settings
 * pages. A preview request from the file page shows that module's page and hands the request to
 * its wizard. A wizard's fileImportCancelled returns to the file page. The module buttons are
 * renamed each time the main page is shown.
 */
#include "import/widgets/ImportController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "import/widgets/FileImportPage.h"
#include "import/widgets/ImportWizard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

ImportController::ImportController(AppContext &app, UserInterface &ui, const Pages &pages, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_pages(pages)
{
    // m_wizards and m_buttons are indexed by the module's value, so each module reaches its wizard
    // and button directly. The wizards are parented to the controller.
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        const ModuleWizard &w = pages.modules[size_t(m.module)];
        auto *wizard = new ImportWizard(app, ui, m.module, w.wizard, w.intro, this);
        m_wizards[size_t(m.module)] = wizard;
        connect(wizard, &ImportWizard::imported, this, &ImportController::imported);
    }
    buildMainPage();

    auto *filePage = new FileImportPage(app, ui);
    m_filePage = filePage;
    // Adding the page to the stacked widget gives the stack ownership of it.
    pages.settingsPages->addWidget(filePage);
    connect(filePage, &FileImportPage::previewRequested, this, [this](Module module, const ImportRequest &request) {
        m_pages.showPage(m_pages.modules[size_t(module)].page);
        wizard(module).showPreviewOf(request);
    });
    // All wizards exist by now, so each one's cancellation leads back to the same file page.
    for (ImportWizard *wizard : m_wizards)
        connect(wizard, &ImportWizard::fileImportCancelled, this, [this] { m_pages.showPage(m_filePage); });
}

void ImportController::buildMainPage()
{
    QWidget *page = m_pages.mainPage;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *heading = new QLabel(m_app.L(QStringLiteral("what_do_you_want_to_import")), page);
    heading->setObjectName(QStringLiteral("WhatToImportLabel"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    heading->setFont(font);
    layout->addWidget(heading);
    struct Entry { Module module; const char *name; };
    // In the order of the module buttons of the main window.
    const Entry entries[] = {
        {Module::Strain, "ImportStrainsButton"},
        {Module::Oligo, "ImportOligosButton"},
        {Module::Plasmid, "ImportPlasmidsButton"},
        {Module::Antibody, "ImportAntibodiesButton"},
        {Module::Inventory, "ImportInventoriesButton"},
    };
    auto *row = new QHBoxLayout;
    for (const Entry &e : entries) {
        auto *button = new QPushButton(page);
        button->setObjectName(QLatin1String(e.name));
        m_buttons[size_t(e.module)] = button;
        row->addWidget(button);
        const Module module = e.module;
        // The module is captured by value, so each button opens its own wizard.
        connect(button, &QPushButton::clicked, this, [this, module] { openWizard(module); });
    }
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacing(16);
    m_fileButton = new QPushButton(m_app.L(QStringLiteral("Import_from_file")), page);
    m_fileButton->setObjectName(QStringLiteral("ImportFromFileButton"));
    layout->addWidget(m_fileButton, 0, Qt::AlignLeft);
    connect(m_fileButton, &QPushButton::clicked, this, &ImportController::openFileImport);
    layout->addStretch();
    nameModuleButtons();
    // The filter on the main page catches its Show events to refresh the button names.
    page->installEventFilter(this);
}

void ImportController::nameModuleButtons()
{
    for (const ModuleDesc &m : ModuleCatalog::modules())
        m_buttons[size_t(m.module)]->setText(ModuleCatalog::moduleName(m_app.settings, m.module));
}

bool ImportController::eventFilter(QObject *watched, QEvent *event)
{
    // Renaming the buttons on each Show picks up module names changed in the settings. The event
    // is always passed on, never consumed.
    if (watched == m_pages.mainPage && event->type() == QEvent::Show)
        nameModuleButtons();
    return QObject::eventFilter(watched, event);
}

void ImportController::openWizard(Module module)
{
    switch (module) {
    // Builds the module's grid import before its page is shown.
    case Module::Strain: BuildStrainGridImport(); break;
    case Module::Plasmid: BuildPlasmidGridImport(); break;
    case Module::Oligo: BuildOligoGridImport(); break;
    case Module::Antibody: BuildAntibodyGridImport(); break;
    case Module::Inventory: BuildInventoryGridImport(); break;
    }
    m_pages.showPage(m_pages.modules[size_t(module)].page);
    // The strain wizard stays on the page it was left on.
    if (module != Module::Strain)
        wizard(module).showIntro();
}

void ImportController::openFileImport()
{
    // Without write rights the file page is not opened.
    if (!m_app.CanWrite()) {
        m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
        return;
    }
    // The pickers are filled anew each time the page opens, so lists and module names changed
    // elsewhere show.
    m_filePage->refreshPickers();
    m_pages.showPage(m_filePage);
}

// Each of these forwards to its module's wizard.
void ImportController::BuildStrainGridImport() { wizard(Module::Strain).BuildGridImport(); }
void ImportController::BuildPlasmidGridImport() { wizard(Module::Plasmid).BuildGridImport(); }
void ImportController::BuildOligoGridImport() { wizard(Module::Oligo).BuildGridImport(); }
void ImportController::BuildAntibodyGridImport() { wizard(Module::Antibody).BuildGridImport(); }
void ImportController::BuildInventoryGridImport() { wizard(Module::Inventory).BuildGridImport(); }
