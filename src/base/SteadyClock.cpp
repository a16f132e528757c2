/*
 * By default, milliseconds since the first msecs call in the process, counted by one shared
 * monotonic timer.
 */
#include "base/SteadyClock.h"

#include <QElapsedTimer>

qint64 SteadyClock::msecs() const
{
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

SteadyClock &SteadyClock::system()
{
    static SteadyClock clock;
    return clock;
}
