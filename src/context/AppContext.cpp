#include "context/AppContext.h"

#include "data/DbCredentials.h"
#include "users/Rights.h"

#include <QFileInfo>

AppContext::AppContext(const QString &programFolder, const Clock &clock)
    : settings(programFolder), texts(programFolder), log(programFolder, clock), ids(DMod.UtilQuery)
{
    // Writes go to the selected file only; select it before anything writes.
    settings.CreateInifile();
}

FbConnection::Params AppContext::connectionParams(const QString &database)
{
    FbConnection::Params p;
    p.database = database;
    p.user = settings.databaseUser();
    p.password = DbCredentials::password(GetAppData());
    return p;
}

void AppContext::DataModuleCreate()
{
    m_databaseInUse = settings.GetDBPath();
    DMod.openConnection(connectionParams(m_databaseInUse));
}

bool AppContext::isDefaultDatabase(const QString &path) const
{
    return QFileInfo(path) == QFileInfo(GetAppData() + QStringLiteral("db.fdb"));
}

bool AppContext::CanWrite() const
{
    return Rights::CanWrite(m_rights);
}

bool AppContext::CanDelete() const
{
    return Rights::CanDelete(m_rights);
}

bool AppContext::IsAdmin() const
{
    const Dataset &users = DMod.dataset(Chain::User);
    QList<QPair<QString, QVariant>> accounts;
    for (int r = 0; r < users.rowCount(); ++r)
        accounts.append({users.text(r, QStringLiteral("NAME")), users.value(r, QStringLiteral("RIGHTS"))});
    return Rights::IsAdmin(Rights::liveLevel(accounts, m_user));
}
