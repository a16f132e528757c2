#include "data/FbConnection.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

QByteArray dpbFor(const FbConnection::Params &p)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto add = [&dpb](char tag, const QByteArray &value) {
        dpb.append(tag);
        dpb.append(char(value.size()));
        dpb.append(value);
    };
    if (!p.user.isEmpty())
        add(char(isc_dpb_user_name), p.user.toUtf8());
    if (!p.password.isEmpty())
        add(char(isc_dpb_password), p.password.toUtf8());
    add(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(4));
    const qint32 dialect = 3;
    dpb.append(reinterpret_cast<const char *>(&dialect), 4);
    return dpb;
}

QString quoted(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

bool DbError::isDuplicateKey() const
{
    return m_gdsCode == isc_unique_key_violation || m_gdsCode == isc_no_dup;
}

void FbConnection::check(const ISC_STATUS *status)
{
    if (!(status[0] == 1 && status[1] != 0))
        return;
    const long gds = status[1];
    const int sqlCode = isc_sqlcode(status);
    QString message;
    char buf[1024];
    const ISC_STATUS *pv = status;
    while (fb_interpret(buf, sizeof buf, &pv) > 0) {
        if (!message.isEmpty())
            message += QLatin1Char('\n');
        message += QString::fromUtf8(buf);
    }
    if (message.isEmpty())
        message = QStringLiteral("Database error %1").arg(gds);
    throw DbError(message, gds, sqlCode);
}

FbConnection::~FbConnection()
{
    try {
        close();
    } catch (...) {
    }
}

void FbConnection::open(const Params &params)
{
    close();
    m_params = params;
    ISC_STATUS_ARRAY status;
    const QByteArray path = params.database.toUtf8();
    const QByteArray dpb = dpbFor(params);
    isc_attach_database(status, short(path.size()), path.constData(), &m_db, short(dpb.size()), dpb.constData());
    if (status[0] == 1 && status[1]) {
        m_db = 0;
        check(status);
    }
}

void FbConnection::close()
{
    if (!m_db)
        return;
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &m_db);
    m_db = 0;
}

void FbConnection::executeImmediate(const QString &sql)
{
    if (!m_db)
        throw DbError(QStringLiteral("The database is not open."));
    FbTransaction tr(*this);
    ISC_STATUS_ARRAY status;
    const QByteArray text = sql.toUtf8();
    isc_dsql_execute_immediate(status, &m_db, tr.handle(), 0, text.constData(), 3, nullptr);
    check(status);
    tr.commit();
}

QStringList FbConnection::splitScript(const QString &script)
{
    QString text;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        const int comment = line.indexOf(QLatin1String("--"));
        text += (comment >= 0 ? line.left(comment) : line) + QLatin1Char('\n');
    }
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString s = part.trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

void FbConnection::createDatabase(const QString &path, const QString &schemaSql, const QString &user,
                                  const QString &password)
{
    QString create = QStringLiteral("CREATE DATABASE %1").arg(quoted(path));
    if (!user.isEmpty())
        create += QStringLiteral(" USER %1").arg(quoted(user));
    if (!password.isEmpty())
        create += QStringLiteral(" PASSWORD %1").arg(quoted(password));
    create += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8");

    FbConnection conn;
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    const QByteArray text = create.toUtf8();
    isc_dsql_execute_immediate(status, &conn.m_db, &tr, 0, text.constData(), 3, nullptr);
    check(status);
    conn.m_params.database = path;
    conn.m_params.user = user;
    conn.m_params.password = password;
    try {
        for (const QString &statement : splitScript(schemaSql))
            conn.executeImmediate(statement);
    } catch (...) {
        ISC_STATUS_ARRAY dropStatus;
        isc_drop_database(dropStatus, &conn.m_db);
        conn.m_db = 0;
        throw;
    }
}

FbTransaction::FbTransaction(FbConnection &connection, bool readOnly)
{
    static const char rw[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_wait};
    static const char ro[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    if (!connection.isOpen())
        throw DbError(QStringLiteral("The database is not open."));
    isc_start_transaction(status, &m_tr, 1, connection.handle(), short(sizeof rw),
                          readOnly ? ro : rw);
    FbConnection::check(status);
}

FbTransaction::~FbTransaction()
{
    if (m_tr) {
        ISC_STATUS_ARRAY status;
        isc_rollback_transaction(status, &m_tr);
    }
}

void FbTransaction::commit()
{
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &m_tr);
    FbConnection::check(status);
    m_tr = 0;
}
