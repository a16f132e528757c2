/*
 * Connects three menu actions to handlers that each build a fresh DatabaseFiles over the shared
 * app context and UI, and run their work inside guarded, so a CryoError becomes an error message
 * instead of escaping the slot. The network handler first asks DatabaseFiles whether loading is
 * allowed, and only then shows the network form through the dialog runner that tests can replace.
 */
#include "data/widgets/DatabaseController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "data/DatabaseFiles.h"
#include "data/widgets/NetworkDbForm.h"

#include <QAction>

DatabaseController::DatabaseController(AppContext &app, const Actions &actions, UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_runDialog([](QDialog &dialog) { return dialog.exec(); })
{
    connect(actions.makeCopy, &QAction::triggered, this, &DatabaseController::Makeacopy1Click);
    connect(actions.loadLocal, &QAction::triggered, this, &DatabaseController::Load1Click);
    connect(actions.loadNetwork, &QAction::triggered, this, &DatabaseController::Setpathmanually1Click);
}

void DatabaseController::guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const CryoError &e) {
        // Only CryoError is caught here; any other exception leaves the slot unchanged.
        m_ui.showError(e.message());
    }
}

void DatabaseController::Makeacopy1Click()
{
    guarded([this] { DatabaseFiles(m_app, m_ui).Makeacopy1Click(); });
}

void DatabaseController::Load1Click()
{
    guarded([this] { DatabaseFiles(m_app, m_ui).Load1Click(); });
}

void DatabaseController::Setpathmanually1Click()
{
    guarded([this] {
        if (!DatabaseFiles(m_app, m_ui).mayLoadNetworkDatabase())
            return;
        TNetworkdbForm form(m_app, m_ui);
        m_runDialog(form);
    });
}
