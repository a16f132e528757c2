/*
 * Holds a list's SQL text and named parameters, and from a composed ListStatement derives three
 * statements: the full select, a select of IDs in list order, and a select of one row by ID under
 * the same condition. Setting a statement closes the query and rebuilds these texts, open()
 * prepares the main statement, and each read first copies the stored bindings onto the statement
 * it runs. A query built from plain SQL gives text only to the main statement. A list with no
 * order has its reads carry the record key column, so rows keep their stored order. Background
 * reads go through a BackgroundFetch made on first use over the same connection.
 */
#include "data/ServerQuery.h"

namespace {

// Name of the parameter that carries the wanted ID in the row statement; fetchRow binds it after
// the list's own parameters.
const QString kRowId = QStringLiteral("cryo_row_id");

} // namespace

ServerQuery::ServerQuery(QString name, FbConnection &connection, const ListStatement &statement)
    : m_name(std::move(name)), m_connection(&connection), m_statement(connection), m_rowStatement(connection),
      m_idStatement(connection)
{
    setStatement(statement);
}

ServerQuery::ServerQuery(QString name, FbConnection &connection, const QString &sql)
    : m_name(std::move(name)), m_connection(&connection), m_statement(connection), m_rowStatement(connection),
      m_idStatement(connection)
{
    setSql(sql);
}

void ServerQuery::setSql(const QString &sql)
{
    // With no list statement, knowsRows() is false, so the row, ID and stored-order paths do not
    // apply.
    m_list.reset();
    m_sql = sql;
    m_bindings.clear();
    m_active = false;
    // Only statement texts are set here; SqlQuery::setSql keeps an already prepared statement when
    // its text is unchanged.
    prepareStatements();
}

void ServerQuery::setStatement(const ListStatement &statement)
{
    m_list = statement;
    m_sql = statement.sql();
    m_bindings = statement.bindings();
    m_active = false;
    prepareStatements();
}

void ServerQuery::prepareStatements()
{
    // Plain SQL: only the main statement gets new text.
    if (!m_list) {
        m_statement.setSql(m_sql);
        return;
    }
    const ListStatement &s = *m_list;
    const QString condition = s.where();
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
    // For example, order ["NAME", "ID"] gives " order by NAME, ID".
    const QString order = s.order.isEmpty() ? QString() : QStringLiteral(" order by ") + s.order.join(QLatin1String(", "));
    // A statement without ORDER BY gives its rows in the order of their record keys; held along,
    // they tell where a row written later belongs.
    const QString columns = s.order.isEmpty()
        ? QStringLiteral("%1.*, %1.RDB$DB_KEY as %2").arg(s.table, recordKeyColumn())
        : QStringLiteral("*");
    // For example, table BIRDS with no condition and no order gives "select BIRDS.*,
    // BIRDS.RDB$DB_KEY as CRYO$RECORD_KEY from BIRDS".
    m_statement.setSql(QStringLiteral("select %1 from %2%3%4").arg(columns, s.table, where, order));
    m_idStatement.setSql(QStringLiteral("select ID from %1%2%3").arg(s.table, where, order));
    // With condition "A = 1 or B = 2" this reads "... where (A = 1 or B = 2) and ID =
    // :cryo_row_id"; the parentheses keep the OR from escaping the ID test.
    m_rowStatement.setSql(QStringLiteral("select %1 from %2 where %3ID = :%4")
                              .arg(columns, s.table,
                                   condition.isEmpty() ? QString() : QLatin1Char('(') + condition + QStringLiteral(") and "),
                                   kRowId));
}

void ServerQuery::adopt(const ListStatement &statement)
{
    // setStatement clears m_active, so the open state is saved first and restored by a fresh
    // open().
    const bool active = m_active;
    setStatement(statement);
    if (active)
        open();
}

std::optional<QStringList> ServerQuery::reorders(const ListStatement &statement) const
{
    // Gives the new order only when both statements select the same rows with equal parameters,
    // and no value bound later has made m_bindings differ from the list's own.
    if (!m_list || statement.order.isEmpty() || !statement.sameRows(*m_list)
        || statement.bindings() != m_list->bindings() || m_bindings != m_list->bindings())
        return std::nullopt;
    return statement.order;
}

void ServerQuery::bindValue(const QString &name, const QVariant &value)
{
    setBinding(m_bindings, name, value);
}

void ServerQuery::open()
{
    if (m_active)
        return;
    // prepare() throws when the database refuses the text, which leaves m_active false.
    m_statement.prepare();
    m_active = true;
}

void ServerQuery::bindTo(SqlQuery &statement) const
{
    // Cleared first, so a value bound on an earlier read does not stay on the statement.
    statement.clearBindings();
    for (const auto &pair : m_bindings)
        statement.bindValue(pair.first, pair.second);
}

RowSet ServerQuery::fetch(const std::function<void()> &answered)
{
    bindTo(m_statement);
    RowSet rows = m_statement.select(answered);
    if (readsInStoredOrder())
        rows.setRecordKeyColumn(rows.columnIndex(recordKeyColumn()));
    return rows;
}

bool ServerQuery::sortsAllFirst()
{
    // The plan is asked once per SQL text; a plan mentioning SORT means every row is sorted before
    // the first comes.
    if (m_planSql != m_sql) {
        m_planSql = m_sql;
        m_sortsAll = m_statement.plan().contains(QLatin1String("SORT"), Qt::CaseInsensitive);
    }
    return m_sortsAll;
}

bool ServerQuery::fetchHead(int rows, int waitMs, RowSet *head)
{
    bindTo(m_statement);
    // First and later blocks are both rows long, and deliver keeps the first block and stops the
    // read. For example, with rows 50 and exactly 50 rows, the cursor ends before any block goes
    // out, so the rest is delivered and true is returned; with 51 rows, the block of 50 goes out
    // and false is returned.
    const bool whole = m_statement.selectInBlocks(rows, rows, waitMs, {}, [head](RowSet &&block) {
        *head = std::move(block);
        return false;
    }, false);
    if (readsInStoredOrder())
        head->setRecordKeyColumn(head->columnIndex(recordKeyColumn()));
    return whole;
}

int ServerQuery::positionOf(qint64 id)
{
    bindTo(m_idStatement);
    // Reads every ID in list order and scans them in turn; if ID 7 comes third, the answer is 2.
    const RowSet ids = m_idStatement.select();
    for (int r = 0; r < ids.rowCount(); ++r)
        if (ids.intValue(r, 0) == id)
            return r;
    return -1;
}

BackgroundFetch &ServerQuery::startBackgroundFetch(std::function<void()> arrived)
{
    // Made once and reused by later reads.
    if (!m_background)
        m_background = std::make_unique<BackgroundFetch>(*m_connection);
    // Runs the main statement's text with the bindings as they stand now.
    m_background->start(m_statement.sql(), m_bindings, std::move(arrived));
    return *m_background;
}

void ServerQuery::detachBackground()
{
    if (m_background)
        m_background->detach();
}

RowSet ServerQuery::fetchRow(qint64 id)
{
    bindTo(m_rowStatement);
    // Bound after bindTo, because bindTo clears every earlier value.
    m_rowStatement.bindValue(kRowId, id);
    RowSet rows = m_rowStatement.select();
    if (readsInStoredOrder())
        rows.setRecordKeyColumn(rows.columnIndex(recordKeyColumn()));
    return rows;
}
