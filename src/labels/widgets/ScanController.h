#pragma once

#include "labels/LabelKey.h"
#include "base/SteadyClock.h"
#include "data/Module.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>
#include <optional>

class AppContext;
class BoxMapWindow;
class Dataset;
class QKeyEvent;
class QLineEdit;
class QTableView;
class QWidget;
class UserInterface;

// Scan to open: a hand scanner types a label's code (and usually Enter) like
// a keyboard, only far faster. Keystrokes anywhere in the main window that
// could begin a code are held back while they come at a scanner's pace; a
// whole code opens its record on its module page, anything else is handed on
// to where it was typed as if nothing had happened. A code typed by hand into
// the search box and ended with Enter opens its record too. A scan into the
// box map shows the box holding the record with its tubes' cells marked.
class ScanController : public QObject
{
    Q_OBJECT

public:
    // What the controller needs of the main window.
    struct Window
    {
        QWidget *window = nullptr;
        QLineEdit *searchEdit = nullptr;
        // Shows the module's page as its button would.
        std::function<void(Module)> showModule;
        // Shows every record of the module's list: a search cleared, any filter off.
        std::function<void(Module)> showAll;
        std::function<QTableView *(Module)> grid;
    };

    // The longest pause between a scanner's keystrokes; a person types slower.
    static constexpr int scannerGapMs = 40;

    ScanController(AppContext &app, UserInterface &ui, Window window, QObject *parent = nullptr);
    ~ScanController() override;

    // Opens the record a code names: its module page, the record selected.
    // An unknown or deleted record is said so; false then. A list still
    // arriving is not waited for: the record is selected when its row comes
    // (opened), unless the user has done something else in the meantime.
    bool open(const LabelKey::Record &record);
    // Shows the box holding the record in the box map, its cells marked. A
    // record unknown, deleted or without a place is said so; false then.
    bool mark(BoxMapWindow &boxMap, const LabelKey::Record &record);

    // The time the gaps between keys are measured by; the system's unless set.
    void setClock(const SteadyClock &clock) { m_clock = &clock; }

signals:
    void opened(Module module, qint64 id);
    void marked(Module module, qint64 id);
    // The keys held back were followed by a pause longer than a scanner's:
    // taken as a scan when they spelled a whole code, else handed on as typed.
    void pauseDecided();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    bool keyPressed(QWidget *receiver, QKeyEvent *key);
    // The held keystrokes to where they were typed, as typed.
    void handOn();
    void pauseEnded();
    QString heldText() const;
    // The scan to where it was typed: the box map or the main window.
    void take(QWidget *receiver, const LabelKey::Record &record);
    // Says so and returns false when the record is not in its table.
    bool exists(const LabelKey::Record &record);
    // The record's row among the rows the list holds so far; -1 when not (yet) there.
    // Selects the record on its module page, clearing the search when the
    // list shown lacks it (unless allShown); waits for a list still arriving.
    bool seek(Module module, qint64 id, bool allShown);
    static int arrivedRow(const Dataset &dataset, qint64 id, int from = 0);
    // Makes the row current and selected, in view, the grid focused.
    void place(Module module, int row);
    // A scanned record whose list is still arriving: looked for as rows come.
    void await(Module module, qint64 id, bool allShown);
    // The awaited record looked for again once its list has changed.
    void awaitedListChanged();
    void dropAwaited();

    AppContext &m_app;
    UserInterface &m_ui;
    Window m_window;
    QVector<Held> m_held;
    QPointer<QWidget> m_receiver;
    const SteadyClock *m_clock = &SteadyClock::system();
    qint64 m_lastKeyAt = 0;
    QTimer m_pause;
    bool m_handingOn = false;
    bool m_enterTaken = false;   // an Enter press ended a scan; its release is ours too
    struct Awaited
    {
        Module module;
        qint64 id;
        bool allShown;   // the search that could hide it is cleared
        QVector<QMetaObject::Connection> connections;
    };
    std::optional<Awaited> m_awaited;
};
