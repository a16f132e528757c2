#pragma once

#include "base/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Local date-and-time text used as activity-log keys and creation times.
namespace TimeStamp {

// Longest text a time stamp may be.
inline constexpr int MaxLength = 25;

// Short date, a blank, long time, without the time zone; at most MaxLength
// characters (ISO-like text when the locale's formats run longer).
QString format(const QDateTime &t, const QLocale &locale = QLocale::system());
QString now(const Clock &clock = Clock::system());
QString shortDate(const QDate &d, const QLocale &locale = QLocale::system());

// A date/time format string with its time-zone field removed, together with
// the blank (and brackets) around it.
QString withoutTimeZone(const QString &format);

} // namespace TimeStamp
