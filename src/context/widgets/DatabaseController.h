#pragma once

#include <QObject>
#include <functional>

class AppContext;
class QAction;
class QDialog;
class UserInterface;

// The "Tools" / "Database" menu: "Make a copy...", "Load local database..." and
// "Load network database...".
class DatabaseController : public QObject
{
    Q_OBJECT

public:
    // Runs a dialog modally and returns its result; tests answer it by script.
    using DialogRunner = std::function<int(QDialog &)>;

    // The three menu items it answers.
    struct Actions
    {
        QAction *makeCopy;
        QAction *loadLocal;
        QAction *loadNetwork;
    };

    DatabaseController(AppContext &app, const Actions &actions, UserInterface &ui, QObject *parent = nullptr);

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    void Makeacopy1Click();
    void Load1Click();
    void Setpathmanually1Click();

private:
    void guarded(const std::function<void()> &command);

    AppContext &m_app;
    UserInterface &m_ui;
    DialogRunner m_runDialog;
};
