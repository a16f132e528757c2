/*
 * Opens a fresh test folder's database through a data module, as SYSDBA with an empty password.
 * Statements with named parameters run on that connection, on a connection the caller passes, or
 * on a temporary connection to a given database. Every member except the static helpers uses
 * m_dmod, so open() must come first. close() destroys the data module before the folder.
 */
#include "DbFixture.h"

#include "data/SqlQuery.h"

void DbFixture::open()
{
    m_folder = std::make_unique<TestFolder>();
    m_dmod = std::make_unique<TDMod>();
    m_dmod->openConnection({m_folder->databasePath(), QStringLiteral("SYSDBA"), QString()});
}

void DbFixture::close()
{
    m_dmod.reset();
    m_folder.reset();
}

void DbFixture::exec(const QString &sql, const QVariantMap &params)
{
    execOn(m_dmod->SQLConnection, sql, params);
}

// Each map key binds the parameter of that name; no result is read.
void DbFixture::execOn(FbConnection &connection, const QString &sql, const QVariantMap &params)
{
    SqlQuery q(connection);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(it.key(), it.value());
    q.exec();
}

// The connection lives only for this call and closes when it goes out of scope.
void DbFixture::execIn(const FbConnection::Params &database, const QString &sql, const QVariantMap &params)
{
    FbConnection connection;
    connection.open(database);
    execOn(connection, sql, params);
}

QVariant DbFixture::scalar(const QString &sql, const QVariantMap &params)
{
    SqlQuery q(m_dmod->SQLConnection);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(it.key(), it.value());
    return q.scalar();
}

// Table and column names are put into the text because they cannot be bound as parameters. Null
// fields become <null> so they differ from empty text, and each row's fields are joined with '|'.
QStringList DbFixture::tableSnapshot(const QString &table, const QString &orderBy)
{
    SqlQuery q(m_dmod->SQLConnection);
    q.setSql(QStringLiteral("select * from %1 order by %2").arg(table, orderBy));
    const RowSet rs = q.select();
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c)
            cells << (rs.isNull(r, c) ? QStringLiteral("<null>") : rs.text(r, c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}
