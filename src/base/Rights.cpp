/*
 * Maps a RIGHTS value onto the four levels 0..3 and answers the permission checks, the grid text
 * and the dialog choices from it. levelOf turns a variant into a clamped int, which levelText and
 * liveLevel share. CanWrite and CanDelete take the level stored at sign-in, and IsAdmin takes the
 * live one that liveLevel looks up.
 */
#include "base/Rights.h"

#include <climits>

namespace {

constexpr int ManageAccounts = 0;
constexpr int Delete = 1;
constexpr int Write = 2;
constexpr int ReadOnly = 3;

// The integer held by a RIGHTS value; nullopt for null or non-numbers.
// Values beyond int are clamped rather than truncated, so that a huge number
// can never wrap round to an admin level.
std::optional<int> levelOf(const QVariant &rights)
{
    if (rights.isNull())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = rights.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Example: a stored 5000000000 becomes INT_MAX and -5000000000 becomes INT_MIN. Both lie
    // outside 0..3, so neither grants anything.
    if (value < INT_MIN)
        return INT_MIN;
    if (value > INT_MAX)
        return INT_MAX;
    return int(value);
}

} // namespace

namespace Rights {

bool CanWrite(int storedLevel)
{
    // 0, 1 and 2 pass; 3 (read only) and any negative level fail.
    return storedLevel >= ManageAccounts && storedLevel <= Write;
}

bool CanDelete(int storedLevel)
{
    return storedLevel >= ManageAccounts && storedLevel <= Delete;
}

bool IsAdmin(std::optional<int> liveLevel)
{
    return liveLevel.has_value() && *liveLevel == ManageAccounts;
}

QString levelText(const QVariant &rights)
{
    // A null or non-numeric RIGHTS maps to -1, which falls through to the empty default like any
    // unknown level.
    switch (levelOf(rights).value_or(-1)) {
    case ManageAccounts:
        return QStringLiteral("Read, Write, Delete, Manage accounts");
    case Delete:
        return QStringLiteral("Read, Write, Delete");
    case Write:
        return QStringLiteral("Read, Write");
    case ReadOnly:
        return QStringLiteral("Read");
    default:
        return QString();
    }
}

QStringList levelChoices()
{
    return {
        QStringLiteral("Read/Write/Delete/Manage accounts"),
        QStringLiteral("Read/Write/Delete"),
        QStringLiteral("Read/Write"),
        QStringLiteral("Read"),
    };
}

std::optional<int> liveLevel(const QList<QPair<QString, QVariant>> &accountsInNameOrder,
                             const QString &userName)
{
    for (const auto &account : accountsInNameOrder) {
        // The name compare is exact and case-sensitive, and the first match wins, so a later
        // account with the same name is never looked at.
        if (account.first == userName)
            return levelOf(account.second);
    }
    return std::nullopt;
}

} // namespace Rights
