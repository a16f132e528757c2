#pragma once

#include "data/FbConnection.h"
#include "data/RowSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include <functional>
#include <memory>

// Values bound by parameter name; names compare without regard to case.
using Bindings = QVector<QPair<QString, QVariant>>;
void setBinding(Bindings &bindings, const QString &name, const QVariant &value);

// A statement with named parameters (":name"). Values are always bound, never
// pasted into the text. Each execution runs in its own transaction and
// commits when it has executed. The statement is prepared once and kept
// until its text or the attachment changes. It owns that statement and its
// buffers, so it is moved, never copied.
class SqlQuery
{
public:
    explicit SqlQuery(FbConnection &connection);
    ~SqlQuery();
    SqlQuery(const SqlQuery &) = delete;
    SqlQuery &operator=(const SqlQuery &) = delete;
    SqlQuery(SqlQuery &&) noexcept;
    SqlQuery &operator=(SqlQuery &&) noexcept;

    // Clears the statement and its parameters, then sets the new text.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    void bindValue(const QString &name, const QVariant &value);
    void clearBindings() { m_values.clear(); }
    const Bindings &bindings() const { return m_values; }

    // Prepares the statement without running it; throws DbError when the
    // database refuses it.
    void prepare();
    // How the database means to read the rows ("PLAN (STRAINS ORDER ...)").
    QString plan();
    // Runs a statement that returns no rows; the rows it inserted, updated or deleted.
    // Text a column without a character set cannot hold throws UnstorableTextError.
    int exec();
    // Runs a SELECT and fetches every row. answered runs once the database
    // has answered the first fetch, before any row is kept: a caller can let
    // go of rows it no longer needs without losing them to a refused statement.
    RowSet select(const std::function<void()> &answered = {});
    // Runs a SELECT (in one read-only snapshot when asked) and hands its rows to deliver
    // in blocks as they arrive: the first of firstRows rows, then of
    // blockRows each, a smaller one whenever waitMs passed with rows in
    // hand, and last what is left (perhaps none). opened gets the columns
    // (no rows) once the statement is prepared, before it runs. deliver returns false to stop
    // reading. True when every row was handed over.
    bool selectInBlocks(int firstRows, int blockRows, int waitMs, const std::function<void(RowSet &&)> &opened,
                        const std::function<bool(RowSet &&)> &deliver, bool snapshot = true);
    // First column of the first row; an invalid QVariant when there is none or it is null.
    QVariant scalar();

    // ":name" placeholders turned into "?" with the names in order; quoted
    // strings, quoted identifiers and comments are left alone.
    static QString translate(const QString &sql, QStringList *names);

private:
    struct Prepared;
    Prepared &prepared(FbTransaction &tr);
    QVector<QVariant> boundValues() const;
    QVariant valueFor(const QString &name) const;

    FbConnection *m_connection;
    QString m_sql;
    Bindings m_values;
    std::unique_ptr<Prepared> m_prepared;
};

// One statement prepared once and run for many rows inside one transaction:
// nothing is visible to others until commit(), and a batch destroyed without
// it rolls every row back.
class SqlBatch
{
public:
    SqlBatch(FbConnection &connection, const QString &sql);
    ~SqlBatch();
    SqlBatch(const SqlBatch &) = delete;
    SqlBatch &operator=(const SqlBatch &) = delete;

    // The statement's parameter names, in the order exec() takes the values.
    const QStringList &parameterNames() const { return m_names; }
    // Runs the statement once; throws DbError (UnstorableTextError for text
    // the column cannot hold) and leaves the transaction open either way.
    void exec(const QVector<QVariant> &values);
    // Runs another statement once in the batch's transaction, so what it
    // writes is committed, or undone, with the batch's own rows.
    void run(const QString &sql, const QVector<QVariant> &values);
    void commit();

private:
    struct State;
    std::unique_ptr<State> m_state;
    QStringList m_names;
};

// The columns of a table as the database in use defines them: name, field
// type, scale and length in characters, one row each.
RowSet describeColumns(FbConnection &connection, const QString &table);
