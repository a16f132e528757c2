/*
 * Answers the three database menu actions. Each handler runs inside guarded, so a CryoError
 * becomes an error message rather than leaving the slot. The network dialog runs through a
 * replaceable runner that defaults to exec, so a test can answer it.
 */
#include "context/widgets/DatabaseController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "data/DatabaseFiles.h"
#include "context/widgets/NetworkDbForm.h"

#include <QAction>

DatabaseController::DatabaseController(AppContext &app, const Actions &actions, UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_runDialog([](QDialog &dialog) { return dialog.exec(); })
{
    connect(actions.makeCopy, &QAction::triggered, this, &DatabaseController::Makeacopy1Click);
    connect(actions.loadLocal, &QAction::triggered, this, &DatabaseController::Load1Click);
    connect(actions.loadNetwork, &QAction::triggered, this, &DatabaseController::Setpathmanually1Click);
}

// Only CryoError is caught here; any other exception leaves the handler.
void DatabaseController::guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

void DatabaseController::Makeacopy1Click()
{
    guarded([this] {
        // "No" ends the command without a message.
        if (!m_ui.askYesNo(m_app.L(QStringLiteral("Do_you_want_to_make_a_copy_of_the_database"))))
            return;
        UserInterface::FileRequest request;
        request.title = m_app.L(QStringLiteral("where_to_save_copy"));
        // The filter reads "<translated text>|*.<suffix>".
        request.filter = m_app.L(QStringLiteral("database_file_filter")) + QStringLiteral("|*.")
                         + QLatin1String(DatabaseFiles::Suffix);
        request.defaultSuffix = QString::fromLatin1(DatabaseFiles::Suffix);
        const std::optional<QString> target = m_ui.saveFileName(request);
        // A null optional is a cancelled dialog and gets its own message; an empty name is handled
        // below as invalid.
        if (!target) {
            m_ui.showMessage(m_app.L(QStringLiteral("Action_was_cancelled")));
            return;
        }
        DatabaseFiles files(m_app.DMod, m_app.settings);
        // An empty name is never checked; a problem found for a named file is added after a blank
        // line to the invalid-name text.
        const QString problem = target->isEmpty() ? QString() : files.copyTargetProblem(*target);
        if (target->isEmpty() || !problem.isEmpty()) {
            const QString invalid = m_app.L(QStringLiteral("invalid_filename"));
            m_ui.showMessage(problem.isEmpty() ? invalid : invalid + QStringLiteral("\n\n") + problem);
            return;
        }
        files.copyDefaultDatabase(*target);   // the copy's outcome is not reported
    });
}

void DatabaseController::Load1Click()
{
    guarded([this] {
        UserInterface::FileRequest request;
        request.title = m_app.L(QStringLiteral("change_database"));
        request.filter = m_app.L(QStringLiteral("database_file_filter")) + QStringLiteral("|*.")
                         + QLatin1String(DatabaseFiles::Suffix);
        request.defaultSuffix = QString::fromLatin1(DatabaseFiles::Suffix);
        const std::optional<QString> path = m_ui.openFileName(request);
        if (!path)
            return;
        // Only the path is stored; the open database stays until the restart the message asks for.
        DatabaseFiles(m_app.DMod, m_app.settings).storeDatabasePath(*path);
        m_ui.showMessage(m_app.L(QStringLiteral("restart_to_load_database")));
    });
}

void DatabaseController::Setpathmanually1Click()
{
    guarded([this] {
        // The rights check comes before the form is built, so a user without write rights never
        // sees it.
        if (!m_app.CanWrite()) {
            m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
            return;
        }
        // The form lives on the stack for as long as the runner runs it; its result is not used.
        TNetworkdbForm form(m_app, m_ui);
        m_runDialog(form);
    });
}
