/*
 * Builds each page's print menu and turns its actions into reports: a preview dialog, a PDF, or an
 * export in one of the export formats. Every action captures the page index, report kind, scope
 * and output. run() then collects selected ids, builds the document while the page's grid
 * repainting is suspended, and shows or exports it. On module pages the "all" items are collected
 * per page and renamed to the module's current caption each time the menu opens. A CryoError
 * during building or export ends in an error message.
 */
#include "reports/widgets/ReportController.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "reports/ModuleReports.h"
#include "reports/widgets/ReportOutput.h"
#include "reports/widgets/ReportPreview.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCursor>
#include <QMenu>

namespace {

// One scope entry of a menu; allItem marks the entries that are renamed when the menu opens.
struct Scope
{
    ReportScope scope;
    QString caption;
    bool allItem;
};

// Stops a grid repainting while its dataset is read for a report.
class UpdatesOff
{
public:
    // Accepts a null widget for pages without a grid; the destructor turns updates back on even
    // when the build throws.
    explicit UpdatesOff(QWidget *w) : m_widget(w)
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesOff()
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(true);
    }

private:
    QWidget *m_widget;
};

}

ReportController::ReportController(AppContext &app, UserInterface &ui, const QVector<Page> &pages, QWidget *window,
                                   Splash splash, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_pages(pages), m_window(window), m_splash(std::move(splash)),
      m_form(app.settings, app.texts), m_commands(app.DMod, m_form)
{
    // Sized before buildMenu, which appends to m_allItems[p].
    m_allItems.resize(m_pages.size());
    for (int p = 0; p < m_pages.size(); ++p) {
        buildMenu(p);
        const Page &page = m_pages[p];
        // A click on the button's face opens the menu at the pointer too.
        if (page.printButton)
            connect(page.printButton, &QAbstractButton::clicked, page.menu,
                    [menu = page.menu] { menu->popup(QCursor::pos()); });
        // Species pages have no module, and renameAllItems dereferences it, so they keep the
        // caption set in buildMenu.
        if (!page.source.isSpecies())
            connect(page.menu, &QMenu::aboutToShow, this, [this, p] { renameAllItems(p); });
    }
}

void ReportController::buildMenu(int p)
{
    const Page &page = m_pages[p];
    QMenu *menu = page.menu;
    // Cleared so a repeated call starts from an empty menu.
    menu->clear();
    const bool species = page.source.isSpecies();
    // As the species filter names it; the modules' items are renamed on showing.
    QString allCaption = m_app.L(QStringLiteral("all_species"));
    bool shortOverview = true;
    bool shortDetail = true;
    if (!species) {
        const ModuleReportNames &r = ModuleReports::names(*page.source.module);
        allCaption = QLatin1String(r.allCaption);
        shortOverview = page.source.custom ? r.customExportAllShort : r.exportOverviewAllShort;
        shortDetail = page.source.custom ? r.customExportAllShort : r.exportDetailAllShort;
    }
    const QString selected = QStringLiteral("Selected");
    const QString current = QStringLiteral("Current view");
    // previewBranch: under "Overview report" / "Detailed report".
    auto scopes = [&](ReportKind kind, bool exportBranch, bool previewBranch) {
        // The short "all" caption is used only under Export, and only when the module's report
        // names ask for it; preview and PDF menus always show the long caption.
        const bool shortAll = exportBranch && (kind == ReportKind::Overview ? shortOverview : shortDetail);
        Scope all{ReportScope::All, shortAll ? m_app.L(QStringLiteral("all")) : allCaption, true};
        Scope view{ReportScope::CurrentView, current, false};
        Scope sel{ReportScope::Selected,
                  species && kind == ReportKind::Detail && previewBranch ? QStringLiteral("Selected species") : selected,
                  false};
        // Species export menus put Selected second; everywhere else the order is All, Current
        // view, Selected.
        if (species && exportBranch)
            return QVector<Scope>{all, sel, view};
        return QVector<Scope>{all, view, sel};
    };
    auto addScopeActions = [&](QMenu *into, ReportKind kind, bool previewBranch,
                               const std::function<void(QAction *, ReportScope)> &onScope) {
        // Preview and PDF menus get one action per scope; exportBranch is false here, so the short
        // caption never applies.
        for (const Scope &s : scopes(kind, false, previewBranch)) {
            QAction *action = into->addAction(s.caption);
            if (s.allItem)
                m_allItems[p] << action;
            onScope(action, s.scope);
        }
    };
    auto addScopeMenus = [&](QMenu *into, ReportKind kind, const std::function<void(QMenu *, ReportScope)> &onScope) {
        // Under Export each scope becomes a submenu of formats; its menu action is the item that
        // gets renamed.
        for (const Scope &s : scopes(kind, true, false)) {
            QMenu *formats = into->addMenu(s.caption);
            if (s.allItem)
                m_allItems[p] << formats->menuAction();
            onScope(formats, s.scope);
        }
    };

    const struct { ReportKind kind; const char *preview; const char *pdf; const char *exportCaption; } kinds[] = {
        {ReportKind::Overview, "Overview report", "Overview PDF", "Overview"},
        {ReportKind::Detail, "Detailed report", "Detailed PDF", "Detailed"},
    };
    for (const auto &k : kinds) {
        QMenu *sub = menu->addMenu(QString::fromLatin1(k.preview));
        addScopeActions(sub, k.kind, true, [&](QAction *action, ReportScope scope) {
            connect(action, &QAction::triggered, this,
                    [this, p, kind = k.kind, scope] { run(p, kind, scope, Output::Preview); });
        });
    }
    menu->addSeparator();
    QMenu *pdf = menu->addMenu(QStringLiteral("Create PDF"));
    for (const auto &k : kinds) {
        QMenu *sub = pdf->addMenu(QString::fromLatin1(k.pdf));
        addScopeActions(sub, k.kind, false, [&](QAction *action, ReportScope scope) {
            connect(action, &QAction::triggered, this,
                    [this, p, kind = k.kind, scope] { run(p, kind, scope, Output::Pdf); });
        });
    }
    menu->addSeparator();
    QMenu *exports = menu->addMenu(QStringLiteral("Export"));
    for (const auto &k : kinds) {
        QMenu *sub = exports->addMenu(QString::fromLatin1(k.exportCaption));
        addScopeMenus(sub, k.kind, [&](QMenu *formats, ReportScope scope) {
            // One action per format, in enum order; the separator before Tiff sets the image
            // formats apart from the document formats.
            for (int f = 0; f < ReportExport::formatCount; ++f) {
                const auto format = ReportExport::Format(f);
                if (format == ReportExport::Format::Tiff)
                    formats->addSeparator();
                QAction *action = formats->addAction(ReportOutput::formatCaption(m_app, format));
                connect(action, &QAction::triggered, this, [this, p, kind = k.kind, scope, format] {
                    run(p, kind, scope, Output::Export, format);
                });
            }
        });
    }
}

void ReportController::renameAllItems(int p)
{
    // The language's all_records_of pattern filled with the module's caption as the settings name
    // it now, so a renamed module shows without rebuilding the menu.
    const QString caption = m_app.L(QStringLiteral("all_records_of"))
                                .arg(ModuleCatalog::moduleName(m_app.settings, *m_pages[p].source.module));
    for (QAction *action : m_allItems[p])
        action->setText(caption);
}

void ReportController::run(int p, ReportKind kind, ReportScope scope, Output output, ReportExport::Format format)
{
    const Page &page = m_pages[p];
    QVector<int> ids;
    // Ids are read only for Selected on module pages that provide a selection callback; in every
    // other case an empty list is passed.
    if (scope == ReportScope::Selected && !page.source.isSpecies() && page.selectedIds)
        ids = page.selectedIds();
    try {
        if (output == Output::Preview) {
            ReportDocument doc;
            {
                // The scope ends before the dialog opens, so the grid can repaint behind the
                // preview.
                UpdatesOff quiet(page.grid);
                doc = m_commands.build(page.source, kind, scope, ids);
            }
            ReportPreview preview(doc, m_app, m_ui, m_window);
            // When a runner is set, it receives the dialog instead of the dialog running modally.
            if (m_previewRunner)
                m_previewRunner(preview);
            else
                preview.exec();
            return;
        }
        ReportDocument doc;
        {
            // The splash handle lives only for this block and is released when building ends,
            // before exportDocument runs.
            const std::shared_ptr<void> splash = m_splash ? m_splash() : nullptr;
            UpdatesOff quiet(page.grid);
            doc = m_commands.build(page.source, kind, scope, ids);
        }
        // PDF menu items pass no format, so Pdf is chosen here; Export items pass the format
        // captured in their action.
        ReportOutput::exportDocument(m_app, doc, output == Output::Pdf ? ReportExport::Format::Pdf : format, m_ui,
                                     m_window);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}
