/*
 * Hands out one shared real-time clock, made on first use.
 */
#include "base/Clock.h"

Clock &Clock::system()
{
    static Clock clock;
    return clock;
}
