#pragma once

#include <QDateTime>

// Time source for time stamps; tests put a fixed clock in its place.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }

    static Clock &system();
};
