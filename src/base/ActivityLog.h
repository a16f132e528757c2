#pragma once

#include "base/Clock.h"
#include "base/IniFile.h"

#include <QList>
#include <QPair>
#include <QString>

// Who did what and when: one line per entry in section "Log" of "cluster.dll",
// keyed by the local time to the second.
class ActivityLog
{
public:
    ActivityLog(const QString &programFolder, const Clock &clock = Clock::system());

    // Nothing is created on disk before the first entry.
    void CreateLogfile();
    QString path() const;
    // Whether an entry could be written now.
    bool canWrite() const { return m_file.canWrite(); }

    // An entry in the same second as an earlier one replaces it in place.
    // A refused write throws IniWriteError.
    void LogUser(const QString &user, const QString &action, const QString &data);
    // Erases the "Log" section when the user said Yes to clearing it; the
    // caller asks. Returns whether it was cleared.
    bool ClearLog(bool confirmed);

    // (time stamp, "user  action  data") in file order.
    QList<QPair<QString, QString>> entries() const;

private:
    QString m_path;
    const Clock &m_clock;
    IniFile m_file;
};
