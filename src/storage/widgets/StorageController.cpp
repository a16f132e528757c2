/*
 * Ties the main window's storage menu to one box map window. When a menu is given, the constructor
 * adds two actions: one opens the box map, the other asks the currentRecord callback for the
 * record in view and shows its box. openBoxMap() creates the window on first use, refreshes and
 * raises it on every call, and forwards its openRecord and printLabels signals. showRecord() and
 * markCells() go through openBoxMap(), so they too tell the user when storage is unavailable.
 */
#include "storage/widgets/StorageController.h"

#include "base/UserInterface.h"
#include "base/widgets/Mnemonics.h"
#include "context/AppContext.h"
#include "storage/widgets/BoxMapWindow.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

StorageController::StorageController(AppContext &app, UserInterface &ui, QMenu *menu, QWidget *mainWindow,
                                     CurrentRecord currentRecord, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_mainWindow(mainWindow), m_currentRecord(std::move(currentRecord)),
      m_storage(app)
{
    // Without a menu both actions stay nullptr; applyTexts() dereferences them, so it is only
    // connected and run here.
    if (menu) {
        menu->addSeparator();
        // Created with empty captions, which applyTexts() fills.
        boxMapAction = menu->addAction(QString());
        boxMapAction->setObjectName(QStringLiteral("FreezerBoxes1"));
        whereAction = menu->addAction(QString());
        whereAction->setObjectName(QStringLiteral("WhereIsIt1"));
        connect(boxMapAction, &QAction::triggered, this, [this] { openBoxMap(); });
        connect(whereAction, &QAction::triggered, this, [this] {
            // With no callback, no record in view, or an ID of 0 or below (an unsaved record),
            // nothing happens.
            const auto current = m_currentRecord ? m_currentRecord() : std::nullopt;
            if (!current || current->second <= 0)
                return;
            showRecord(current->first, current->second);
        });
        // The menu texts follow the interface language.
        connect(menu, &QMenu::aboutToShow, this, &StorageController::applyTexts);
        applyTexts();
    }
}

StorageController::~StorageController()
{
    // m_window is a QPointer, so it is null once the window has deleted itself on close, and
    // deleting null does nothing.
    delete m_window;
}

void StorageController::applyTexts()
{
    bool changed = false;
    for (auto [action, key] : {std::pair{boxMapAction, "Storage_menu_boxes"}, std::pair{whereAction, "Storage_menu_where"}}) {
        const QString text = m_app.L(QLatin1String(key));
        // Captions are compared through Mnemonics::plain(), so access-key marking alone does not
        // count as a change.
        if (Mnemonics::plain(action->text()) != text) {
            action->setText(text);
            changed = true;
        }
    }
    // The menu marked its access keys as it opened; new captions need theirs too.
    if (changed)
        if (auto *menu = qobject_cast<QMenu *>(boxMapAction->parent()))
            Mnemonics::assign(menu);
}

BoxMapWindow *StorageController::openBoxMap()
{
    if (!m_storage.available()) {
        m_ui.showMessage(m_storage.unavailableReason());
        return nullptr;
    }
    if (!m_window) {
        m_window = new BoxMapWindow(m_app, m_storage, m_ui, m_mainWindow);
        // Closing destroys the window and clears the QPointer, so the next call builds a new one.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_window, &BoxMapWindow::openRecord, this, &StorageController::openRecord);
        connect(m_window, &BoxMapWindow::printLabels, this, [this] { emit printLabels(m_window); });
    }
    // Refreshed on every opening, not only the first.
    m_window->refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}

bool StorageController::showRecord(Module module, int recordId)
{
    BoxMapWindow *w = openBoxMap();
    if (!w)
        return false;
    if (w->showRecord(module, recordId))
        return true;
    // Reached only when the record has no place; an unavailable storage was already reported by
    // openBoxMap().
    m_ui.showMessage(m_app.L(QStringLiteral("Storage_record_no_place")));
    return false;
}

void StorageController::markCells(int box, const QVector<Cell> &cells)
{
    if (BoxMapWindow *w = openBoxMap())
        w->markCells(box, cells);
}
