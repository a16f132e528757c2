#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program when it is asked to from outside: SIGTERM (a logout, a
// shutdown, kill) or SIGINT (Ctrl+C). The handler only writes the signal's
// number into a socket pair; in the event loop the request ends every event
// loop, so the program ends as a normal close does, through the code after
// its main loop. One object per process.
class ShutdownSignals : public QObject
{
    Q_OBJECT

public:
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override;

    // Puts the handlers (back) in place; does nothing without the object. The
    // database client installs handlers of its own when the process first
    // attaches a database, and those swallow both signals.
    static void install();

    // Called first thing in main(), before any thread starts: every thread
    // then inherits both signals blocked, and the object unblocks them in the
    // main thread alone, so the main thread is the one that receives them.
    static void blockInEveryThread();

    // Holds both signals back in this thread while the database is attached
    // or made. A signal that came then would reach the client's own handler,
    // whose shutdown thread deadlocks with the process's exit; held back, it
    // waits and reaches ours once ours is back in place.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

    // The program has been asked to end; an event loop started after that
    // would not see the request again.
    bool requested() const { return m_requested; }

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};
