/*
 * Creates the storage tables and their indexes when a database lacks them, working from one table
 * of names, kinds and statements that also serves statements(). ensure() reads the existing
 * relation and index names once. It then runs the statement of each missing object in table order,
 * which puts both tables before the indexes built on them.
 */
#include "storage/StorageSchema.h"

#include "data/FbConnection.h"
#include "data/SqlQuery.h"

namespace {

struct SchemaObject
{
    const char *name;
    const char *kind;   // "relation" or "index"
    const char *sql;
};

const SchemaObject kObjects[] = {
    {"STORAGENODE", "relation",
     "CREATE TABLE STORAGENODE (ID INTEGER NOT NULL, PARENTID INTEGER, BOXROWS SMALLINT, BOXCOLS SMALLINT, "
     "NAMING SMALLINT, CONSTRAINT PK_STORAGENODE PRIMARY KEY (ID))"},
    {"PLACEMENT", "relation",
     "CREATE TABLE PLACEMENT (BOXID INTEGER NOT NULL, BOXROW SMALLINT NOT NULL, BOXCOL SMALLINT NOT NULL, "
     "MODULE SMALLINT NOT NULL, RECORDID INTEGER NOT NULL, "
     "CONSTRAINT PK_PLACEMENT PRIMARY KEY (BOXID, BOXROW, BOXCOL))"},
    {"IDX_PLACEMENT_RECORD", "index", "CREATE INDEX IDX_PLACEMENT_RECORD ON PLACEMENT (MODULE, RECORDID)"},
    {"IDX_STORAGENODE_PARENT", "index", "CREATE INDEX IDX_STORAGENODE_PARENT ON STORAGENODE (PARENTID)"},
};

QStringList namesIn(FbConnection &connection, const char *sql)
{
    SqlQuery q(connection);
    q.setSql(QString::fromLatin1(sql));
    const RowSet rows = q.select();
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, 0).trimmed().toUpper();
    return names;
}

} // namespace

const QStringList &StorageSchema::statements()
{
    // Built on the first call and kept for the program's life.
    static const QStringList all = [] {
        QStringList s;
        for (const SchemaObject &o : kObjects)
            s << QString::fromLatin1(o.sql);
        return s;
    }();
    return all;
}

StorageSchema::State StorageSchema::ensure(FbConnection &connection)
{
    State state;
    try {
        const QStringList tables = namesIn(connection, "select rdb$relation_name from rdb$relations");
        const QStringList indexes = namesIn(connection, "select rdb$index_name from rdb$indices");
        for (const SchemaObject &o : kObjects) {
            const bool table = qstrcmp(o.kind, "relation") == 0;
            // Only the list of the object's own kind is searched, so a table name and an index
            // name never match each other.
            if ((table ? tables : indexes).contains(QLatin1String(o.name)))
                continue;
            connection.executeImmediate(QString::fromLatin1(o.sql), LockWait::No);
        }
        // Reached only when every missing object was made.
        state.ready = true;
    } catch (const CryoError &e) {
        state.reason = e.message();
        // The tables may be there even though an index could not be made.
        try {
            const QStringList tables = namesIn(connection, "select rdb$relation_name from rdb$relations");
            // Ready needs both tables. The reason stays set even then, telling why an index could
            // not be made.
            state.ready = tables.contains(QLatin1String("STORAGENODE")) && tables.contains(QLatin1String("PLACEMENT"));
        } catch (const CryoError &) {
        }
    }
    return state;
}
