#pragma once

#include <QObject>
#include <functional>

class AppContext;
class QDialog;
class TFm;
class UserInterface;

// The "Tools" / "Database" menu: "Make a copy..", "Load local database.." and
// "Load network database..".
class DatabaseController : public QObject
{
    Q_OBJECT

public:
    // Runs a dialog modally and returns its result; tests answer it by script.
    using DialogRunner = std::function<int(QDialog &)>;

    DatabaseController(AppContext &app, TFm &window, UserInterface &ui, QObject *parent = nullptr);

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
