#pragma once

#include "data/BackgroundFetch.h"
#include "data/ListStatement.h"
#include "data/RowSet.h"
#include "data/SqlQuery.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// The server query of a list: its statement and parameters. Searches and
// sorts replace the statement; opening it checks the statement with the
// database. The statement is prepared once and kept while its text stays.
class ServerQuery
{
public:
    // A list statement the program composed: the query knows which rows it holds.
    ServerQuery(QString name, FbConnection &connection, const ListStatement &statement);
    // Any other statement: its rows can only be read whole.
    ServerQuery(QString name, FbConnection &connection, const QString &sql);

    const QString &name() const { return m_name; }
    const QString &sql() const { return m_sql; }
    // The list statement it holds; none when it holds another statement.
    const std::optional<ListStatement> &statement() const { return m_list; }
    // Replaces the statement and its parameters; the query is closed.
    void setStatement(const ListStatement &statement);
    void setSql(const QString &sql);
    // Takes a statement whose rows a dataset already holds in its order
    // (sorted or searched in memory): the query stays open.
    void adopt(const ListStatement &statement);
    // Whether statement selects the rows this one selects now, only ordered
    // by other columns: those columns, or nothing when it does not.
    std::optional<QStringList> reorders(const ListStatement &statement) const;
    void bindValue(const QString &name, const QVariant &value);
    const Bindings &bindings() const { return m_bindings; }

    void open();    // throws DbError when the database refuses the statement
    void close() { m_active = false; }
    bool isActive() const { return m_active; }

    // Every row; answered as for SqlQuery::select.
    RowSet fetch(const std::function<void()> &answered = {});
    // At most rows rows, or what came within waitMs once rows arrive; true
    // when that is every row the statement selects.
    bool fetchHead(int rows, int waitMs, RowSet *head);
    // The database sorts every row before it gives the first (no index
    // serves the order): reading a head first would sort them twice.
    bool sortsAllFirst();
    // A text search, or a condition of another kind: the database may read
    // far between two hits, so the program's own attachment would wait with it.
    bool searchesText() const { return m_list && (!m_list->searched.isEmpty() || !m_list->condition.isEmpty()); }
    // Rows of one flag or key (a custom list, a species): with no index on
    // it the database walks the whole table for them.
    bool filtersRows() const { return m_list && !m_list->equals.isEmpty(); }
    // Long lists read their rows on a worker thread (see BackgroundFetch).
    void setFetchesInBackground(bool on) { m_inBackground = on; }
    bool fetchesInBackground() const { return m_inBackground; }
    // Starts the reading; throws DbError when no attachment of its own can be made.
    BackgroundFetch &startBackgroundFetch(std::function<void()> arrived);
    BackgroundFetch *backgroundFetch() { return m_background.get(); }
    // Lets go of the worker's attachment (the program's own closes or changes).
    void detachBackground();

    // Only a list statement can say which rows it holds one at a time.
    bool knowsRows() const { return m_list.has_value(); }
    QStringList orderColumns() const { return m_list ? m_list->order : QStringList(); }
    // Without ORDER BY the rows come in the order of their record keys,
    // which the fetch then carries along in this column.
    bool readsInStoredOrder() const { return knowsRows() && m_list->order.isEmpty(); }
    static QString recordKeyColumn() { return QStringLiteral("CRYO$RECORD_KEY"); }
    // The row with this ID if the statement selects it now: no rows when it
    // does not. Requires knowsRows().
    RowSet fetchRow(qint64 id);
    // Where the statement puts the record with this ID among its rows, as
    // the database reads them now; -1 when it does not select it.
    int positionOf(qint64 id);

private:
    void prepareStatements();
    // The list's parameters onto one of its statements.
    void bindTo(SqlQuery &statement) const;

    QString m_name;
    FbConnection *m_connection;
    QString m_sql;
    std::optional<ListStatement> m_list;
    Bindings m_bindings;
    bool m_active = false;
    SqlQuery m_statement;
    SqlQuery m_rowStatement;
    SqlQuery m_idStatement;
    bool m_inBackground = false;
    QString m_planSql;   // the text m_sortsAll was found for
    bool m_sortsAll = false;
    std::unique_ptr<BackgroundFetch> m_background;
};
