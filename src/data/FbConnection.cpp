/*
 * Wraps the Firebird client calls: status vectors become DbError exceptions, and a status holding
 * one of the lost-connection codes marks the attachment lost so the next transaction start
 * attaches again. open records a local file's device and inode, which checkFileUnchanged compares
 * before use. createDatabase makes the file, runs the schema script and drops the file if a
 * statement fails. A transaction not committed is rolled back by its destructor.
 */
#include "data/FbConnection.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <qplatformdefs.h>

namespace {

// Wide clumplets (a four-byte length each), so that a user name or password
// longer than 255 bytes is passed whole; the database judges it.
QByteArray dpbFor(const FbConnection::Params &p)
{
    // Layout: the version byte, then for each item its tag, a four-byte length with the least
    // significant byte first, and the bytes; a five-byte password gives the tag, 05 00 00 00, then
    // its five bytes.
    QByteArray dpb;
    dpb.append(char(isc_dpb_version2));
    auto add = [&dpb](char tag, const QByteArray &value) {
        const quint32 size = quint32(value.size());
        dpb.append(tag);
        for (int shift = 0; shift < 32; shift += 8)
            dpb.append(char((size >> shift) & 0xFF));
        dpb.append(value);
    };
    if (!p.user.isEmpty())
        add(char(isc_dpb_user_name), p.user.toUtf8());
    if (!p.password.isEmpty())
        add(char(isc_dpb_password), p.password.toUtf8());
    // The connection character set is always UTF8, matching the UTF-8 encoding of every text sent
    // here.
    add(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
    const qint32 dialect = 3;
    // The dialect goes as the four raw bytes of a qint32 in the host's byte order.
    add(char(isc_dpb_sql_dialect), QByteArray(reinterpret_cast<const char *>(&dialect), sizeof dialect));
    return dpb;
}

bool statusHas(const ISC_STATUS *status, ISC_STATUS code)
{
    // Each entry is a kind followed by one value, but isc_arg_cstring carries two (length and
    // pointer), so it skips one more.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        // Only a code under the gds kind matches; an equal number held as another kind's value
        // does not.
        if (kind == isc_arg_gds && *p == code)
            return true;
        if (kind == isc_arg_cstring)
            ++p;
        ++p;
    }
    return false;
}

// The codes by which the client library says the attachment is gone.
bool connectionLostIn(const ISC_STATUS *status)
{
    static const ISC_STATUS lost[] = {isc_network_error, isc_net_read_err,      isc_net_write_err,
                                      isc_lost_db_connection, isc_conn_lost,   isc_shutdown,
                                      isc_att_shutdown,  isc_net_server_shutdown, isc_bad_db_handle};
    for (ISC_STATUS code : lost)
        if (statusHas(status, code))
            return true;
    return false;
}

std::optional<FbConnection::FileIdentity> identityOf(const QString &path)
{
    QT_STATBUF info;
    // A path that stat cannot read, or that is not a regular file, gives no identity, so
    // checkFileUnchanged checks nothing for it.
    if (QT_STAT(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FbConnection::FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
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
    // Only status[0] == 1 with a nonzero status[1] counts as an error; anything else returns
    // without throwing.
    if (!(status[0] == 1 && status[1] != 0))
        return;
    const long gds = status[1];
    const int sqlCode = isc_sqlcode(status);
    QString message;
    char buf[1024];
    const ISC_STATUS *pv = status;
    // fb_interpret advances pv by one message per call; the messages are joined with newlines, and
    // the code alone is used when none comes.
    while (fb_interpret(buf, sizeof buf, &pv) > 0) {
        if (!message.isEmpty())
            message += QLatin1Char('\n');
        message += QString::fromUtf8(buf);
    }
    if (message.isEmpty())
        message = QStringLiteral("Database error %1").arg(gds);
    throw DbError(message, gds, sqlCode, connectionLostIn(status));
}

void FbConnection::verify(const ISC_STATUS *status)
{
    try {
        check(status);
    } catch (const DbError &e) {
        // Errors that are not a lost connection pass through unchanged; a lost one sets m_lost and
        // is reworded through lostMessage.
        if (!e.isConnectionLost())
            throw;
        m_lost = true;
        throw DbError(lostMessage(e.message()), e.gdsCode(), e.sqlCode(), true);
    }
}

QString FbConnection::lostMessage(const QString &driverText, bool stillAway) const
{
    return m_lostWording ? m_lostWording(m_params.database, driverText, stillAway) : driverText;
}

void FbConnection::reattachIfLost()
{
    if (!m_lost)
        return;
    // The broken handle is detached with its status ignored, and the generation bumped so
    // statements prepared on it are known to be stale.
    if (m_db) {
        // The broken attachment is let go of; its statements and transactions went with it.
        ISC_STATUS_ARRAY status;
        isc_detach_database(status, &m_db);
        m_db = 0;
        ++m_generation;
    }
    try {
        attach();
    } catch (const DbError &e) {
        // A failed attach keeps m_lost true, so the next transaction tries again; stillAway tells
        // the wording that this retry failed too.
        throw DbError(lostMessage(e.message(), true), e.gdsCode(), e.sqlCode(), true);
    }
    ++m_generation;
    m_lost = false;
    // A local file keeps the identity it was first opened with, so a replaced one is still refused.
}

FbConnection::~FbConnection()
{
    // close may throw when the detach fails; a destructor must not let that escape.
    try {
        close();
    } catch (...) {
    }
}

void FbConnection::open(const Params &params)
{
    // If close throws, the old attachment stays and the new parameters are not taken.
    close();
    ++m_generation;
    m_params = params;
    attach();
    // An embedded database is a file of ours to watch: if it is removed or
    // replaced, the engine would go on writing into the old one unseen.
    m_file = identityOf(params.database);
}

void FbConnection::attach()
{
    ISC_STATUS_ARRAY status;
    const QByteArray path = m_params.database.toUtf8();
    const QByteArray dpb = dpbFor(m_params);
    isc_attach_database(status, short(path.size()), path.constData(), &m_db, short(dpb.size()), dpb.constData());
    if (status[0] == 1 && status[1]) {
        // The handle is zeroed before throwing, so isOpen reads false unless the attachment was
        // marked lost.
        m_db = 0;
        if (statusHas(status, isc_already_opened))
            throw DbError(QStringLiteral("Another program has the database %1 open, perhaps another copy of "
                                         "Cryoledger. Close it there and try again; to work on one database from "
                                         "several programs at once, keep it on a Firebird server.")
                              .arg(m_params.database),
                          isc_already_opened);
        check(status);
    }
}

void FbConnection::checkFileUnchanged(Use use) const
{
    if (!m_db || !m_file)
        return;
    const std::optional<FileIdentity> now = identityOf(m_params.database);
    // Device and inode must both match; a file missing now fails the check as well.
    if (now && now->device == m_file->device && now->inode == m_file->inode)
        return;
    const QString what = use == Use::Write ? QStringLiteral("so nothing was written")
                                           : QStringLiteral("so nothing was read from it");
    throw DbError(QStringLiteral("The database file %1 was removed or replaced while Cryoledger was running, %2. "
                                 "Restart Cryoledger to open the file that is there now.")
                      .arg(m_params.database, what));
}

void FbConnection::cancelOperation()
{
    if (!m_db)
        return;
    ISC_STATUS_ARRAY status;
    // Nothing running is not an error here.
    fb_cancel_operation(status, &m_db, fb_cancel_raise);
}

void FbConnection::close()
{
    // A failed detach of a lost attachment, or one failing with a lost-connection error, is
    // swallowed; any other failure rethrows with m_db still set and m_lost already cleared.
    const bool wasLost = m_lost;
    m_lost = false;
    if (!m_db)
        return;
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &m_db);
    if (status[0] == 1 && status[1]) {
        try {
            check(status);
        } catch (const DbError &e) {
            if (!wasLost && !e.isConnectionLost())
                throw;
        }
    }
    m_db = 0;
    ++m_generation;
    m_file.reset();
}

void FbConnection::executeImmediate(const QString &sql, LockWait wait)
{
    if (!isOpen())
        throw DbError(QStringLiteral("The database is not open."));
    // The file check runs before the transaction starts, so a replaced file is refused before any
    // statement is sent.
    checkFileUnchanged(Use::Write);
    FbTransaction tr(*this, false, wait);
    ISC_STATUS_ARRAY status;
    const QByteArray text = sql.toUtf8();
    // If verify throws, commit is skipped and the transaction's destructor rolls it back.
    isc_dsql_execute_immediate(status, &m_db, tr.handle(), 0, text.constData(), 3, nullptr);
    verify(status);
    tr.commit();
}

QStringList FbConnection::splitScript(const QString &script)
{
    QString text;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        // Text from the first "--" on each line is dropped, then the rest is split at every ";"
        // with empty pieces left out: "CREATE TABLE A (X INT); -- t" gives the single statement
        // "CREATE TABLE A (X INT)".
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
    // quoted doubles each single quote, so the path O'B.fdb is written as 'O''B.fdb'.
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
    // CREATE DATABASE runs with no transaction and sets conn.m_db, which is what lets
    // executeImmediate below see the new connection as open.
    isc_dsql_execute_immediate(status, &conn.m_db, &tr, 0, text.constData(), 3, nullptr);
    check(status);
    conn.m_params.database = path;
    conn.m_params.user = user;
    conn.m_params.password = password;
    try {
        for (const QString &statement : splitScript(schemaSql))
            conn.executeImmediate(statement);
    } catch (...) {
        // A failed schema statement drops the new file, then the error is rethrown; conn's
        // destructor then finds no handle to close.
        ISC_STATUS_ARRAY dropStatus;
        isc_drop_database(dropStatus, &conn.m_db);
        conn.m_db = 0;
        throw;
    }
}

FbTransaction::FbTransaction(FbConnection &connection, Snapshot)
    : m_connection(connection)
{
    // A snapshot is read-only, concurrency isolation and fails at once on a lock.
    const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
    start(tpb, sizeof tpb);
}

void FbTransaction::start(const char *tpb, size_t size)
{
    if (!m_connection.isOpen())
        throw DbError(QStringLiteral("The database is not open."));
    // Every use of an attachment begins here, so a lost one is attached again here.
    m_connection.reattachIfLost();
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &m_tr, 1, m_connection.handle(), short(size), tpb);
    m_connection.verify(status);
}

FbTransaction::FbTransaction(FbConnection &connection, bool readOnly, Wait wait)
    : m_connection(connection)
{
    // Read committed with rec_version reads the latest committed version of a row rather than
    // waiting on one still uncommitted.
    const char tpb[] = {isc_tpb_version3, char(readOnly ? isc_tpb_read : isc_tpb_write), isc_tpb_read_committed,
                        isc_tpb_rec_version, char(wait == Wait::OnLocks ? isc_tpb_wait : isc_tpb_nowait)};
    start(tpb, sizeof tpb);
}

FbTransaction::~FbTransaction()
{
    if (m_tr) {
        ISC_STATUS_ARRAY status;
        // The rollback's status is ignored; a destructor has no caller to report to.
        isc_rollback_transaction(status, &m_tr);
    }
}

void FbTransaction::commit()
{
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &m_tr);
    m_connection.verify(status);
    // m_tr is cleared only after verify succeeds, so a failed commit leaves the handle for the
    // destructor to roll back.
    m_tr = 0;
}
