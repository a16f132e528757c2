#pragma once

#include "reports/ReportCommands.h"
#include "reports/ReportExport.h"
#include "reports/TReportForm.h"

#include <QObject>
#include <QVector>
#include <functional>
#include <memory>

class AppContext;
class QAbstractButton;
class QAbstractItemView;
class QAction;
class QMenu;
class QWidget;
class ReportPreview;
class UserInterface;

// The print menus of the module, custom-list and species pages: one tree of
// commands built from data for every page, each command a scope, a design
// and an output over one routine.
class ReportController : public QObject
{
    Q_OBJECT

public:
    // A page with a print menu, as the window holds it.
    struct Page
    {
        ReportSource source;
        QMenu *menu = nullptr;
        QAbstractButton *printButton = nullptr;
        QAbstractItemView *grid = nullptr;
        // IDs of the grid's selected rows.
        std::function<QVector<int>()> selectedIds;
    };
    enum class Output { Preview, Pdf, Export };

    // How the modal preview is run; tests inspect and close it by script.
    using PreviewRunner = std::function<void(ReportPreview &)>;
    // Shows the splash window for the lifetime of what it returns.
    using Splash = std::function<std::shared_ptr<void>()>;

    ReportController(AppContext &app, UserInterface &ui, const QVector<Page> &pages, QWidget *window,
                     Splash splash = {}, QObject *parent = nullptr);

    void setPreviewRunner(PreviewRunner runner) { m_previewRunner = std::move(runner); }
    TReportForm &reportForm() { return m_form; }
    ReportCommands &commands() { return m_commands; }

    // The one routine of every menu command.
    void run(int page, ReportKind kind, ReportScope scope, Output output,
             ReportExport::Format format = ReportExport::Format::Pdf);

private:
    void buildMenu(int page);
    void renameAllItems(int page);

    AppContext &m_app;
    UserInterface &m_ui;
    QVector<Page> m_pages;
    QWidget *m_window;
    Splash m_splash;
    TReportForm m_form;
    ReportCommands m_commands;
    PreviewRunner m_previewRunner;
    QVector<QVector<QAction *>> m_allItems;   // per page
};
