#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Rights levels of user accounts: 0 manage accounts, 1 delete, 2 write,
// 3 read only. Only a level inside 0..3 grants anything; a stray negative
// level in the database must not turn into full rights.
namespace Rights {

// Checks on the level fixed at sign-in.
bool CanWrite(int storedLevel);
bool CanDelete(int storedLevel);

// Check on the live level (see liveLevel); no level means no rights.
bool IsAdmin(std::optional<int> liveLevel);

// The level as shown in the user grid; empty for null or an unknown level.
QString levelText(const QVariant &rights);

// The items of the account dialogs' drop-down; the index is the level.
QStringList levelChoices();

// The RIGHTS of the first account (in the given name order) whose name is
// exactly userName, letter case included; nullopt when there is none or its
// RIGHTS is null.
std::optional<int> liveLevel(const QList<QPair<QString, QVariant>> &accountsInNameOrder,
                             const QString &userName);

} // namespace Rights
