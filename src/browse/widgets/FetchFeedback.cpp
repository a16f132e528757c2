/*
 * Shows an application-modal progress dialog with no fixed range while a command waits for a
 * dataset to finish reading, and reports the reading errors of every module dataset. The dataset
 * class reports waits through one static observer: the constructor installs it and the destructor
 * clears it. `waiting` opens the dialog on the first report and closes it on the report marked
 * done.
 */
#include "browse/widgets/FetchFeedback.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "data/Dataset.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>

FetchFeedback::FetchFeedback(AppContext &app, UserInterface &ui, QWidget *window, QObject *parent)
    : QObject(parent), m_app(app), m_window(window)
{
    // The observer is static and shared, so only one `FetchFeedback` receives wait reports at a
    // time.
    Dataset::setWaitObserver([this](const Dataset &, int rows, bool done) { waiting(rows, done); });
    for (Module m : ModuleCatalog::allModules) {
        connect(&app.DMod.moduleDataset(m), &Dataset::fetchFailed, this, [this, &ui](const QString &message) {
            ui.showError(m_app.L(QStringLiteral("list_not_read_whole")) + QLatin1Char('\n') + message);
        });
    }
}

FetchFeedback::~FetchFeedback()
{
    // Clearing the observer first keeps datasets from calling into this destroyed object.
    Dataset::setWaitObserver({});
    delete m_progress;
}

void FetchFeedback::waiting(int rows, bool done)
{
    if (done) {
        // The cursor is restored only if a dialog was opened, so each override pushed here is
        // popped exactly once.
        if (m_progress) {
            delete m_progress;
            m_progress = nullptr;
            QApplication::restoreOverrideCursor();
        }
        return;
    }
    if (!m_progress) {
        // A range of 0 to 0: how many rows there are is known only at the end.
        m_progress = new QProgressDialog(QString(), QString(), 0, 0, m_window);
        m_progress->setWindowTitle(QStringLiteral("Cryoledger"));
        m_progress->setWindowModality(Qt::ApplicationModal);
        // Waits shorter than 300 ms never show the dialog.
        m_progress->setMinimumDuration(300);
        m_progress->setAccessibleName(m_app.L(QStringLiteral("reading_progress")));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_progress->setLabelText(m_app.L(QStringLiteral("reading_rows_so_far")).arg(QLocale().toString(rows)));
    // `setValue` is where the dialog checks whether its minimum duration has passed and shows
    // itself.
    m_progress->setValue(0);
    // Excluding user input lets the label repaint without letting the user act while the wait
    // lasts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
