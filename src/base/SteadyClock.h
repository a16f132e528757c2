#pragma once

#include <QtGlobal>

// Milliseconds that only go forward, for telling short gaps apart (a hand
// scanner's keys from a person's); tests put one they move by hand in its place.
class SteadyClock
{
public:
    virtual ~SteadyClock() = default;
    virtual qint64 msecs() const;

    static SteadyClock &system();
};
