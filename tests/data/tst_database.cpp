/*
 * Runs the database layer (FbConnection, FbTransaction, SqlQuery, SqlBatch, RowSet, Dataset, TDMod
 * and IdAllocator) against real embedded databases, either made from the shipped schema or built
 * on the spot. For each test slot, init opens a fresh DbFixture and cleanup closes it, so no test
 * sees another's rows. Some tests make their own files (older schemas, legacy byte text, read-only
 * or locked databases) and reach them through a second FbConnection or TDMod. The same executable
 * also serves as a helper: main looks for "--open PATH" and, when it is given, only tries to
 * attach and prints what happened. The held-database test starts that helper as a second process.
 */
#include "DbFixture.h"
#include "SizedTexts.h"

#include "data/Dataset.h"
#include "data/ModuleCatalog.h"
#include "data/IdAllocator.h"
#include "data/SqlQuery.h"
#include "data/TDMod.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <type_traits>

// A transaction owns its handle: a copy would roll back or commit it twice.
static_assert(!std::is_copy_constructible_v<FbTransaction> && !std::is_copy_assignable_v<FbTransaction>);
// A connection can't be copied or assigned either, so each attachment has a single owner. The
// build fails as soon as either operation is allowed.
static_assert(!std::is_copy_constructible_v<FbConnection> && !std::is_copy_assignable_v<FbConnection>);

namespace {

// The shipped schema without the list indexes, as databases made before them are.
QString schemaWithoutListIndexes()
{
    // Collects the schema statements that survive the filter, in their original order.
    QStringList kept;
    // splitScript breaks the schema into single statements, so each one can be kept or dropped on
    // its own.
    for (const QString &statement : FbConnection::splitScript(TestFolder::schema())) {
        bool listIndex = false;
        for (const IndexDesc &index : ModuleCatalog::listIndexes())
            listIndex = listIndex || statement.contains(QLatin1String(index.name) + QLatin1Char(' '));
        if (!listIndex)
            kept << statement;
    }
    // The kept statements are joined again with semicolons, so createDatabase can run them as one
    // script.
    return kept.join(QLatin1String(";\n"));
}

// Returns the names of the catalog's list indexes that the attached database really has, sorted by
// name. All other indexes are ignored.
QStringList listIndexesPresent(FbConnection &conn)
{
    SqlQuery q(conn);
    // The system table pads index names, so trim lets them compare equal to the catalog's names.
    // "order by 1" sorts them, so the result lines up with allListIndexes.
    q.setSql(QStringLiteral("select trim(rdb$index_name) from rdb$indices order by 1"));
    const RowSet rows = q.select();
    QStringList present;
    for (int r = 0; r < rows.rowCount(); ++r)
        for (const IndexDesc &index : ModuleCatalog::listIndexes())
            if (rows.text(r, 0) == QLatin1String(index.name))
                present << rows.text(r, 0);
    return present;
}

// The names of every list index in the catalog, sorted the same way as listIndexesPresent's
// result, so the two lists can be compared whole.
QStringList allListIndexes()
{
    QStringList names;
    for (const IndexDesc &index : ModuleCatalog::listIndexes())
        names << QLatin1String(index.name);
    names.sort();
    return names;
}

// Marks a database file read-only, as an administrator would for an archive.
void setReadOnly(const QString &path)
{
    // Attaches as SYSDBA with a parameter block that sets the read-only flag, then detaches
    // straight away. The attach itself makes the change, so no statement has to run.
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    const QByteArray file = path.toUtf8();
    const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A',
                        isc_dpb_set_db_readonly, 1, 1};
    isc_attach_database(status, short(file.size()), file.constData(), &db, short(sizeof dpb), dpb);
    FbConnection::check(status);
    isc_detach_database(status, &db);
}

} // namespace

// The database layer against a real embedded database made from the schema.
class TestDatabase : public QObject
{
    Q_OBJECT

private:
    // init opens the fixture and cleanup closes it for every test, and each data row counts as its
    // own test. So every test starts on a database made from the schema, with no rows in it.
    DbFixture m_db;

    // Shortcuts into the fixture: exec runs a write with named parameters, and scalar reads back a
    // single value.
    void exec(const QString &sql, const QVariantMap &params = {}) { m_db.exec(sql, params); }
    QVariant scalar(const QString &sql) { return m_db.scalar(sql); }
    TDMod &dmod() { return m_db.dmod(); }

private slots:
    void init() { m_db.open(); }
    void cleanup() { m_db.close(); }

    // Every custom list and every module list in its first order is read
    // through an index: an empty custom list costs no walk through the table.
    void listsAreReadThroughTheirIndexes()
    {
        // Every module has a main chain and a custom chain. The statement behind each list is
        // prepared and its access plan inspected.
        for (const ModuleDesc &m : ModuleCatalog::modules()) {
            for (Chain c : {m.chain, m.customChain}) {
                SqlQuery q(dmod().SQLConnection);
                q.setSql(dmod().query(c).sql());
                // plan returns the engine's plan text. " ORDER IDX_" means the rows are walked in
                // index order, with no sort over the whole table.
                const QString plan = q.plan();
                QVERIFY2(plan.contains(QLatin1String(" ORDER IDX_")), qPrintable(plan));
                const bool custom = c == m.customChain;
                // A custom list must walk an index whose name contains _CUSTOM, and a main list
                // one containing _ID.
                QVERIFY2(plan.contains(QLatin1String(custom ? "_CUSTOM" : "_ID")), qPrintable(plan));
            }
        }
    }

    // A database made before the list indexes gets them when it is opened;
    // one that cannot take them still opens, at once, and works without them.
    void listIndexesAreAddedWhenADatabaseLacksThem_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("none") << "none";
        QTest::newRow("read-only database") << "read-only";
        QTest::newRow("strains busy in another attachment") << "busy";
    }
    void listIndexesAreAddedWhenADatabaseLacksThem()
    {
        QFETCH(QString, obstacle);
        // The older database lives in a file of its own inside the fixture's folder, so the
        // fixture's database is left alone.
        const QString path = m_db.folder().file(QStringLiteral("older.fdb"));
        FbConnection::createDatabase(path, schemaWithoutListIndexes());
        {
            FbConnection conn;
            conn.open({path, QStringLiteral("SYSDBA"), QString()});
            // Precondition: the fresh file really lacks every list index. Without this check, the
            // later comparisons would prove nothing.
            QVERIFY(listIndexesPresent(conn).isEmpty());
            // One custom strain, so there is a row the custom list must still read after the
            // opening.
            conn.executeImmediate(QStringLiteral("insert into strains (id, name, customstrain) values (1, 'a', 1)"));
        }
        // The flag is set only after the setup write, because nothing can be written once it is
        // on.
        if (obstacle == QLatin1String("read-only"))
            setReadOnly(path);

        // The other installation has written to STRAINS and not yet committed.
        FbConnection other;
        // Declared after other, so it is destroyed first: the transaction ends before the
        // connection it runs on goes away.
        std::unique_ptr<FbTransaction> pending;
        if (obstacle == QLatin1String("busy")) {
            other.open({path, QStringLiteral("SYSDBA"), QString()});
            pending = std::make_unique<FbTransaction>(other);
            ISC_STATUS_ARRAY status;
            const char sql[] = "insert into strains (id, name) values (2, 'b')";
            // The insert runs straight through the client API inside the pending transaction and
            // is left uncommitted, so the other attachment keeps STRAINS busy. A length of 0 lets
            // the API read the statement up to its terminating null, and 3 is the SQL dialect.
            isc_dsql_execute_immediate(status, other.handle(), pending->handle(), 0, sql, 3, nullptr);
            FbConnection::check(status);
        }

        TDMod opened;
        // The missing list indexes are added while the connection opens. Whatever stands in the
        // way, the opening itself must still succeed.
        opened.openConnection({path, QStringLiteral("SYSDBA"), QString()});
        opened.LoadData();
        // The custom list reads its row whether or not its index could be made.
        QCOMPARE(opened.dataset(Chain::CustomStrain).rowCount(), 1);
        const QStringList present = listIndexesPresent(opened.SQLConnection);
        if (obstacle == QLatin1String("none")) {
            // With nothing in the way, every list index exists after opening, and no other index
            // is counted.
            QCOMPARE(present, allListIndexes());
        } else if (obstacle == QLatin1String("read-only")) {
            // The read-only database takes no index at all, yet it opened and its row was read
            // above.
            QCOMPARE(present, QStringList());
        } else {
            // While STRAINS is locked by the other transaction, the indexes of every other table
            // are made all the same. Only the STRAINS ones have to wait.
            for (const IndexDesc &index : ModuleCatalog::listIndexes())
                if (QLatin1String(index.table) != QLatin1String("STRAINS"))
                    QVERIFY2(present.contains(QLatin1String(index.name)), index.name);
            // Once the other installation is done, the next start makes the rest.
            pending->commit();
            // Reopening runs the index check again, this time with no lock held, so the STRAINS
            // indexes are added as well.
            opened.closeConnection();
            opened.openConnection({path, QStringLiteral("SYSDBA"), QString()});
            QCOMPARE(listIndexesPresent(opened.SQLConnection), allListIndexes());
        }
    }

    void schemaHasExactlyTheTablesAndColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        // name:type(length), in table order
        QTest::newRow("STRAINS") << "STRAINS"
            << "ID:I NAME:V100 SELMARKER:V255 OTHERMARKER:V255 COMMENT1:V255 COMMENT2:V255 REFERENCE:V255 KEYWORD:V255 "
               "PHENOTYPE:V255 GENOTYPE:V255 ORGIN:V255 PROJECT:V255 SPECIESID:I STRAINNO:I COLOR:I LOCATION:I "
               "ALLPLASMIDS:V255 ALLSELMAR:V255 SPECIESMARKER:V255 STRAINPOSITION:V50 TIMEADDED:V25 CUSTOMSTRAIN:I";
        QTest::newRow("PLASMID") << "PLASMID"
            << "ID:I NAME:V100 POLYLINKER:V255 LENGHTBP:V255 REFERENCE:V255 SELMARKER:V255 OTHERMARKER:V255 "
               "COMMENT1:V255 COMMENT2:V255 ORGIN:V255 KEYWORD:V255 PLASMIDNO:I COLOR:I LOCATION:I PLASMIDNUMBER:I "
               "TIMEADDED:V25 CUSTOMPLASMID:I";
        QTest::newRow("OLIGO") << "OLIGO"
            << "ID:I NAME:V100 SEQUENCE:V255 RE:V255 COMMENT1:V255 COMMENT2:V255 REFERENCE:V255 PROJECT:V255 "
               "OLIGONO:I LENGTHBP:V100 KEYWORD:V255 COLOR:I LOCATION:I TIMEADDED:V25 CUSTOMOLIGO:I";
        QTest::newRow("ANTIBODY") << "ANTIBODY"
            << "ID:I ABNAME:V255 EXCITE:V255 EMIT:V255 LOCATIONID:I ABSIZE:V255 ISOTYPE:V255 CONCENTRATION:V255 "
               "CLONENUMBER:V255 SPECIFICITY:V255 COMMENT1:V255 COMMENT2:V255 PROJECT:V255 KEYWORD:V255 "
               "REFERENCE:V255 COLOR:I ABNUMBER:I TIMEADDED:V25 CUSTOMANTIBODY:I";
        QTest::newRow("INVENTORY") << "INVENTORY"
            << "ID:I NAME:V255 INVPOSITION:V255 COST:V255 REF:V255 COMPANY:V255 OWNER:V255 DOP:V255 KEYWORD:V255 "
               "COMMENT1:V255 COMMENT2:V255 TIMEADDED:V255 CUSTOMID:I LOCATIONID:I INVENTORYNO:I COLOR:I";
        QTest::newRow("SPECIES") << "SPECIES" << "ID:I NAME:V255 COMMENT1:V255 COMMENT2:V255 REFERENCE:V255 COLOR:I";
        QTest::newRow("LOCATIONS") << "LOCATIONS" << "ID:I TEXT:V255 COMMENT1:V255 COMMENT2:V255 COLOR:I";
        QTest::newRow("SELECTION") << "SELECTION"
            << "ID:I TEXT:V255 CONC:V255 COMMENT1:V255 COMMENT2:V255 COLOR:I ABR:V255";
        QTest::newRow("USERACCOUNT") << "USERACCOUNT" << "ID:I NAME:V100 RIGHTS:I PWD:V50";
    }
    void schemaHasExactlyTheTablesAndColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        SqlQuery q(dmod().SQLConnection);
        // Reads each column's name, type, character length and null flag in position order. The
        // joined string therefore checks the columns' order as well as their types.
        q.setSql(QStringLiteral(
            "select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$character_length, rf.rdb$null_flag "
            "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$relation_name = :t order by rf.rdb$field_position"));
        q.bindValue(QStringLiteral("t"), table);
        const RowSet rows = q.select();
        QStringList actual;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const int type = int(rows.intValue(r, 1));
            // Type 8 is written as I, and type 37 as V followed by its character length. Any other
            // type prints as "?" plus its number, so an unexpected type shows up in the mismatch.
            QString t = type == 8 ? QStringLiteral("I") : type == 37 ? QStringLiteral("V%1").arg(rows.intValue(r, 2))
                                                                     : QStringLiteral("?%1").arg(type);
            actual << rows.text(r, 0) + QLatin1Char(':') + t;
            if (rows.text(r, 0) == QLatin1String("ID"))
                QCOMPARE(rows.intValue(r, 3), 1);   // ID is never null
        }
        // Comparing the joined string as a whole catches extra, missing, renamed, moved and
        // resized columns alike.
        QCOMPARE(actual.join(QLatin1Char(' ')), columns);
    }

    void schemaHasOnlyItsTablesAndUtf8()
    {
        SqlQuery q(dmod().SQLConnection);
        // coalesce counts a relation with no system flag as a user table, so such relations are
        // not missed.
        q.setSql(QStringLiteral("select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"));
        // The nine of the records and lists, and the freezer boxes' two.
        QCOMPARE(q.scalar().toInt(), 11);
        // The database's default character set, which every UTF-8 text column relies on.
        q.setSql(QStringLiteral("select trim(rdb$character_set_name) from rdb$database"));
        QCOMPARE(q.scalar().toString(), QStringLiteral("UTF8"));
    }

    void valuesRoundTripAsParameters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophe") << "O'Brien's strain";
        // % and _ are LIKE wildcards. Bound as a parameter, they must come back as literal
        // characters.
        QTest::newRow("percent and underscore") << "50%_cut";
        QTest::newRow("accents") << "Bäckström ñandú œuf €";
        // This text would break out of a quoted literal. As a bound parameter it is only data, and
        // the count below shows that the table still holds its one row.
        QTest::newRow("sql-looking") << "x'); drop table strains; --";
        QTest::newRow("empty") << "";
        // 100 characters is NAME's full length (V100 in the schema test), so the longest allowed
        // name must still fit.
        QTest::newRow("100 characters") << QString(100, QLatin1Char('n'));
    }
    void valuesRoundTripAsParameters()
    {
        QFETCH(QString, text);
        // SPECIESID is bound to a null QVariant, which has to arrive as SQL null rather than as 0
        // or an empty text.
        exec(QStringLiteral("insert into strains (id, name, speciesid) values (:id, :name, :sp)"),
             {{"id", 1}, {"name", text}, {"sp", QVariant()}});
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("select name, speciesid from strains where id = :id"));
        q.bindValue(QStringLiteral("id"), 1);
        const RowSet rows = q.select();
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.text(0, 0), text);
        QVERIFY(rows.isNull(0, 1));
        // Exactly one row, so the SQL-looking text neither added rows nor removed any.
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 1);
    }

    void refusedWriteKeepsDataAndReportsDatabaseText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("messagePart");
        // One character more than NAME's 100.
        QTest::newRow("101-character name") << "update strains set name = :n where id = 1"
                                            << QVariantMap{{"n", QString(101, QLatin1Char('x'))}} << "truncation";
        QTest::newRow("number that is not a number") << "update strains set strainno = :n where id = 1"
                                                     << QVariantMap{{"n", QStringLiteral("12a")}} << "conversion";
        // 2^31, one past the largest value a 32-bit integer column holds.
        QTest::newRow("number beyond an integer column") << "update strains set strainno = :n where id = 1"
                                                        << QVariantMap{{"n", Q_INT64_C(2147483648)}} << "overflow";
        // PLASMID's column is spelled LENGHTBP (see the schema test), so there is no LENGTHBP, and
        // the message must name the unknown column.
        QTest::newRow("LENGTHBP on PLASMID") << "update plasmid set lengthbp = :n where id = 1"
                                             << QVariantMap{{"n", QStringLiteral("5")}} << "LENGTHBP";
    }
    void refusedWriteKeepsDataAndReportsDatabaseText()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        QFETCH(QString, messagePart);
        // A known row for the refused write to leave untouched. The plasmid row gives the last
        // case a row to aim at.
        exec(QStringLiteral("insert into strains (id, name, strainno) values (1, 'keep', 7)"));
        exec(QStringLiteral("insert into plasmid (id, name) values (1, 'p')"));
        try {
            exec(sql, params);
            QFAIL("the database accepted the write");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(messagePart, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        // Name and number both read back as they were, so the failed write changed nothing.
        QCOMPARE(scalar(QStringLiteral("select name || '/' || strainno from strains")).toString(),
                 QStringLiteral("keep/7"));
    }

    void legacyWindows1252TextReadsAndWrites()
    {
        // Older installations made databases without a character set.
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/old.fdb");
        FbConnection::createDatabase(path, QString());
        FbConnection conn;
        conn.open({path, QStringLiteral("SYSDBA"), QString()});
        // "character set none" keeps raw bytes, so decoding and encoding them falls to the
        // connection, not the engine.
        conn.executeImmediate(QStringLiteral("recreate table species (id integer not null, name varchar(255) character set none)"));
        // Bytes as an older installation wrote them: "Müller €" in Windows-1252.
        conn.executeImmediate(QStringLiteral("insert into species values (1, x'4DFC6C6C65722080')"));
        SqlQuery q(conn);
        q.setSql(QStringLiteral("select name from species"));
        // The stored bytes are decoded as Windows-1252, including the euro sign.
        QCOMPARE(q.scalar().toString(), QStringLiteral("Müller €"));
        q.setSql(QStringLiteral("insert into species values (2, :n)"));
        q.bindValue(QStringLiteral("n"), QStringLiteral("Ångström"));
        q.exec();
        // A cast to octets fetches the stored bytes untouched, so they can be counted.
        q.setSql(QStringLiteral("select cast(name as varchar(255) character set octets) from species where id = 2"));
        const QVariant raw = q.scalar();
        q.setSql(QStringLiteral("select name from species where id = 2"));
        QCOMPARE(q.scalar().toString(), QStringLiteral("Ångström"));
        // "Ångström" has 8 letters. As UTF-8 it would take 10 bytes (Å and ö take two each), so a
        // count of 8 shows it was written as Windows-1252.
        QCOMPARE(raw.toString().size(), 8);   // one byte per letter, as older installations expect

        // What Windows-1252 cannot hold is refused, naming the parameter and the characters.
        q.setSql(QStringLiteral("insert into species values (3, :name)"));
        q.bindValue(QStringLiteral("name"), QStringLiteral("Œuf α-β 日本 αβ 😀"));
        try {
            q.exec();
            QFAIL("a text the column cannot hold was written");
        } catch (const UnstorableTextError &e) {
            QCOMPARE(e.parameter(), QStringLiteral("name"));
            // The refused characters come in order of first appearance, each only once: the second
            // αβ adds nothing. Œ and € are missing from the list because Windows-1252 holds them.
            QCOMPARE(e.characters(), QStringLiteral("αβ日本😀"));
        }
        q.setSql(QStringLiteral("select count(*) from species where id = 3"));
        // The refused row was never written, not even in part.
        QCOMPARE(q.scalar().toInt(), 0);
    }

    void longTextsReadBackThroughTheDatabase()
    {
        // The table is made here, with a column as long as the values below need and no character
        // set.
        exec(QStringLiteral("recreate table longtext (id integer not null, t varchar(32765) character set none)"));
        // The sizes sit around 16 KiB, plus the column's full 32765 and some small ones. They come
        // in mixed order, so a short value after a long one must not pick up leftover bytes.
        const QList<QByteArray> values =
            textsOfSizes({16 * KiB + 1, 16 * KiB - 1, 16 * KiB, 32765, 20, 30000, 16 * KiB + 1, 1});
        for (int i = 0; i < values.size(); ++i)
            exec(QStringLiteral("insert into longtext values (:id, :t)"),
                 {{"id", i}, {"t", QString::fromLatin1(values[i])}});
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("select t from longtext order by id"));
        const RowSet rows = q.select();
        QCOMPARE(rows.rowCount(), values.size());
        for (int r = 0; r < values.size(); ++r)
            QVERIFY2(rows.text(r, 0).toLatin1() == values[r], qPrintable(QStringLiteral("value %1").arg(r)));
    }

    void valuesOfEveryTypeReadBack()
    {
        // A scratch table of the types the schema does not use, in a database of its own.
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/types.fdb");
        FbConnection::createDatabase(path, QString());
        FbConnection conn;
        conn.open({path, QStringLiteral("SYSDBA"), QString()});
        conn.executeImmediate(QStringLiteral(
            "recreate table kinds (id integer not null, s smallint, b bigint, n2 numeric(9,2), n4 numeric(18,4), "
            "d double precision, dt date, tm time, ts timestamp, f boolean)"));
        SqlQuery q(conn);
        q.setSql(QStringLiteral("insert into kinds values (:id, :s, :b, :n2, :n4, :d, :dt, :tm, :ts, :f)"));
        // The first row holds the extremes: the smallest smallint, 2^53+1 as bigint, a leap day, a
        // tiny double and a timestamp with four fractional digits.
        const QVariantMap first{{"id", 1},
                                {"s", -32768},
                                {"b", Q_INT64_C(9007199254740993)},
                                {"n2", QStringLiteral("-1234567.89")},
                                {"n4", QStringLiteral("123456.7891")},
                                {"d", 2.5e-300},
                                {"dt", QDate(2024, 2, 29)},
                                {"tm", QStringLiteral("00:00:01")},
                                {"ts", QStringLiteral("1999-12-31 23:59:58.1234")},
                                {"f", true}};
        const QVariantMap second{{"id", 2}, {"s", 32767}, {"b", Q_INT64_C(-5)}, {"n2", QStringLiteral("0.05")},
                                 {"n4", QStringLiteral("-0.0001")}, {"d", -0.1}, {"dt", QDate(1900, 1, 1)}, {"tm", QStringLiteral("13:45:07.5")},
                                 {"ts", QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8))}, {"f", false}};
        // The third row binds only ID, leaving every other column null. Each parameter is bound
        // again for each row, so no value carries over from the row before.
        for (const QVariantMap &row : {first, second, QVariantMap{{"id", 3}}}) {
            for (const QString &name : {"id", "s", "b", "n2", "n4", "d", "dt", "tm", "ts", "f"})
                q.bindValue(name, row.value(name));   // absent: null
            // exec returns how many rows it changed: one per insert.
            QCOMPARE(q.exec(), 1);
        }

        q.setSql(QStringLiteral("select * from kinds order by id"));
        const RowSet rows = q.select();
        QCOMPARE(rows.rowCount(), 3);
        using T = RowSet::Type;
        // The expected type per column: numerics and double come back as Double, while dates,
        // times and timestamps come back as Text.
        const QList<T> types{T::Integer, T::Integer, T::BigInt, T::Double, T::Double, T::Double, T::Text, T::Text, T::Text, T::Boolean};
        for (int c = 0; c < types.size(); ++c)
            QVERIFY2(rows.columns()[c].type == types[c], qPrintable(rows.columns()[c].name));
        const QVariantList expected[2] = {
            {1, -32768, Q_INT64_C(9007199254740993), -1234567.89, 123456.7891, 2.5e-300, QStringLiteral("2024-02-29"),
             QStringLiteral("00:00:01"), QStringLiteral("1999-12-31 23:59:58.1234"), true},
            {2, 32767, Q_INT64_C(-5), 0.05, -0.0001, -0.1, QStringLiteral("1900-01-01"),
             QStringLiteral("13:45:07.5000"), QStringLiteral("2038-01-19 03:14:08"), false}};
        // What text() gives: booleans read as True and False, and doubles in their shortest form,
        // such as 2.5e-300.
        const QStringList texts[2] = {
            {"1", "-32768", "9007199254740993", "-1234567.89", "123456.7891", "2.5e-300", "2024-02-29", "00:00:01",
             "1999-12-31 23:59:58.1234", "True"},
            {"2", "32767", "-5", "0.05", "-0.0001", "-0.1", "1900-01-01", "13:45:07.5000", "2038-01-19 03:14:08", "False"}};
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < types.size(); ++c) {
                const QString where = QStringLiteral("row %1, %2").arg(r).arg(rows.columns()[c].name);
                QVERIFY2(!rows.isNull(r, c), qPrintable(where));
                QCOMPARE(rows.value(r, c), expected[r][c]);
                // The QVariant type must match too, so an integer column that came back as a
                // double of equal value would fail here.
                QCOMPARE(rows.value(r, c).typeId(), expected[r][c].typeId());
                QCOMPARE(rows.text(r, c), texts[r][c]);
            }
        }
        QCOMPARE(rows.intValue(0, 2), Q_INT64_C(9007199254740993));   // beyond a double's exact integers
        QCOMPARE(rows.doubleValue(1, 3), 0.05);
        // From column 1 on, the third row is null in every column: value is invalid, text is empty
        // and intValue is 0.
        for (int c = 1; c < types.size(); ++c) {
            QVERIFY2(rows.isNull(2, c), qPrintable(rows.columns()[c].name));
            QCOMPARE(rows.value(2, c), QVariant());
            QCOMPARE(rows.text(2, c), QString());
            QCOMPARE(rows.intValue(2, c), 0);
        }

        // A dataset over the same rows reads them alike and tells numbers from text.
        ServerQuery query(QStringLiteral("KindsQuery"), conn, QStringLiteral("select * from kinds order by id"));
        // The same table read through a Dataset, with its fields named in upper case.
        Dataset kinds(QStringLiteral("KindsDataset"), query, {"ID", "S", "B", "N2", "N4", "D", "DT", "TM", "TS", "F"});
        kinds.open();
        QCOMPARE(kinds.rowCount(), 3);
        for (int f = 0; f < kinds.fieldCount(); ++f) {
            QCOMPARE(kinds.value(0, f), expected[0][f]);
            QCOMPARE(kinds.text(1, f), texts[1][f]);
            // Only the first six fields, ID to D, count as numeric. Date, time, timestamp and
            // boolean don't.
            QCOMPARE(kinds.isNumeric(f), f <= 5);
            if (f > 0)
                QVERIFY(kinds.isNull(2, kinds.fieldName(f)));
        }
        QCOMPARE(kinds.intValue(1, QStringLiteral("S")), 32767);
        QCOMPARE(kinds.intValue(2, QStringLiteral("B")), 0);   // null reads 0
        // findRow finds the second row by B = -5. rowForKey finds the first row by the smallest
        // smallint.
        QCOMPARE(kinds.findRow(QStringLiteral("B"), Q_INT64_C(-5)), 1);
        QCOMPARE(kinds.rowForKey(QStringLiteral("S"), -32768), 0);
    }

    void fileRemovedOrReplacedRefusesTheNextWrite_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("removed") << false;
        QTest::newRow("replaced") << true;
    }
    void fileRemovedOrReplacedRefusesTheNextWrite()
    {
        QFETCH(bool, replaced);
        // A row written to the file before it goes away.
        exec(QStringLiteral("insert into species (id, name) values (1, 'before')"));
        const QString path = m_db.folder().databasePath();
        // The file is deleted while the fixture's connection is still attached to it.
        QVERIFY(QFile::remove(path));
        if (replaced) {
            const QString other = m_db.folder().file(QStringLiteral("other.fdb"));
            // A fresh database is moved to the same path, so the path works again but points at a
            // different file.
            TestFolder::makeDatabase(other);
            QVERIFY(QFile::rename(other, path));
        }
        // Both a write and a read must be refused. Either one going ahead would act on the file
        // that is gone.
        for (const QString &sql : {QStringLiteral("insert into species (id, name) values (2, 'after')"),
                                   QStringLiteral("select * from species")}) {
            try {
                if (sql.startsWith(QLatin1String("select")))
                    scalar(sql);
                else
                    exec(sql);
                QFAIL(qPrintable(QStringLiteral("went ahead on the old file: ") + sql));
            } catch (const DbError &e) {
                QVERIFY2(e.message().contains(path), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("removed or replaced")), qPrintable(e.message()));
            }
        }
        // Opened again, the connection works on the file now there, which got nothing.
        dmod().closeConnection();
        // When the file was removed, a new one is made at the path, so reopening has something to
        // attach to.
        if (!replaced)
            TestFolder::makeDatabase(path);
        dmod().openConnection({path, QStringLiteral("SYSDBA"), QString()});
        // The row written before is missing, which shows the connection really attached to the new
        // file.
        QCOMPARE(scalar(QStringLiteral("select count(*) from species")).toInt(), 0);
        exec(QStringLiteral("insert into species (id, name) values (3, 'reopened')"));
        QCOMPARE(scalar(QStringLiteral("select name from species")).toString(), QStringLiteral("reopened"));
    }

    void longUserNamesAndPasswordsArePassedWhole_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");   // empty: the connection opens
        const QString e = QStringLiteral("\u00e9");   // two bytes in UTF-8
        const QString euro = QStringLiteral("\u20ac");   // three bytes
        // The cases straddle 255 bytes, counted in UTF-8, with one-byte letters and with multibyte
        // ones. An empty refusal means the connection must open.
        QTest::newRow("password of 255 bytes") << "SYSDBA" << QString(255, 'p') << QString();
        QTest::newRow("password of 256 bytes") << "SYSDBA" << QString(256, 'p') << QString();
        // 127 × 2 + 1 = 255 bytes.
        QTest::newRow("127 two-byte letters and one, 255 bytes") << "SYSDBA" << e.repeated(127) + "p" << QString();
        QTest::newRow("128 two-byte letters, 256 bytes") << "SYSDBA" << e.repeated(128) << QString();
        // 86 × 3 = 258 bytes, so a character crosses the 255th byte.
        QTest::newRow("86 three-byte signs, 258 bytes") << "SYSDBA" << euro.repeated(86) << QString();
        QTest::newRow("password of 4000 bytes") << "SYSDBA" << QString(4000, 'p') << QString();
        QTest::newRow("user name of 31 characters") << QString(31, 'U') << QString() << QString();
        // A 256-byte user name is refused, and the engine's message must say so.
        QTest::newRow("user name of 256 bytes") << QString(256, 'U') << QString() << "Login name too long";
        // 128 two-byte letters also make 256 bytes and are refused the same way, though they are
        // only 128 characters long.
        QTest::newRow("user name of 128 two-byte letters") << e.repeated(128) << "x" << "Login name too long";
    }
    void longUserNamesAndPasswordsArePassedWhole()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        FbConnection conn;
        try {
            conn.open({m_db.folder().databasePath(), user, password});
            QVERIFY2(refusal.isEmpty(), "the database took a user name it should refuse");
        } catch (const DbError &e) {
            // A refusal passes only when one was expected and the engine's message contains its
            // text. The case then ends here.
            QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
            return;
        }
        // The rest of the block was read too: the connection speaks UTF-8, as it asked.
        SqlQuery q(conn);
        q.setSql(QStringLiteral("select trim(cs.rdb$character_set_name) from mon$attachments a join rdb$character_sets cs "
                                "on cs.rdb$character_set_id = a.mon$character_set_id "
                                "where a.mon$attachment_id = current_connection"));
        QCOMPARE(q.scalar().toString(), QStringLiteral("UTF8"));
        q.setSql(QStringLiteral("select current_user from rdb$database"));
        // current_user comes back in upper case and padded, so it is trimmed and compared with the
        // upper-cased name.
        QCOMPARE(q.scalar().toString().trimmed(), user.toUpper());
    }

    void databaseHeldByAnotherProgramIsNamed()
    {
        // This process holds the database; a second one tries to open it.
        const QString path = m_db.folder().databasePath();
        QProcess second;
        // Starts this same executable in its --open mode (see main) as a second process, while
        // this process still holds the database.
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
        QVERIFY(second.waitForFinished(60000));
        const QString said = QString::fromUtf8(second.readAllStandardOutput());
        // Exit code 1 means the helper caught a DbError and printed its message.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(said.contains(QStringLiteral("Another program has the database %1 open").arg(path)), qPrintable(said));
        // Once this one lets go, the second opens it.
        dmod().closeConnection();
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
        QVERIFY(second.waitForFinished(60000));
        // On success the helper prints exactly "opened", with no newline.
        QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()), QStringLiteral("opened"));
        QCOMPARE(second.exitCode(), 0);
    }

    // A statement owns its prepared handle: it can be moved on (and runs
    // there), never copied into two owners of one handle.
    void preparedStatementMovesToItsNewOwner()
    {
        // The build fails if SqlQuery ever becomes copyable.
        static_assert(!std::is_copy_constructible_v<SqlQuery> && !std::is_copy_assignable_v<SqlQuery>);
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("select count(*) from rdb$database where 1 = :one"));
        q.bindValue(QStringLiteral("one"), 1);
        QCOMPARE(q.scalar().toInt(), 1);
        // Move construction: the prepared statement, with its bound value, runs in the new owner.
        SqlQuery moved(std::move(q));
        QCOMPARE(moved.scalar().toInt(), 1);
        SqlQuery assigned(dmod().SQLConnection);
        // Move assignment into a query that already belongs to the connection.
        assigned = std::move(moved);
        assigned.bindValue(QStringLiteral("one"), 2);
        // Binding again on the new owner works: 1 = 2 is false, so the count is 0.
        QCOMPARE(assigned.scalar().toInt(), 0);
    }

    // A detach the engine refuses (a transaction still open) is reported and
    // keeps the attachment, so its file is not taken for free; once the
    // transaction has ended, closing lets go.
    void failedDetachIsReportedAndKeepsTheAttachment()
    {
        FbConnection &conn = dmod().SQLConnection;
        // The connection's generation, which the refused close must leave unchanged.
        const quint64 generation = conn.generation();
        // While this transaction is open, the engine refuses to detach.
        auto open = std::make_unique<FbTransaction>(conn);
        QVERIFY_THROWS_EXCEPTION(DbError, conn.close());
        QVERIFY(conn.isOpen());
        QCOMPARE(conn.generation(), generation);
        // Ending the transaction is what lets the next close go through.
        open.reset();
        conn.close();
        QVERIFY(!conn.isOpen());
    }

    void execCountsTheRowsItChanged()
    {
        SqlQuery q(dmod().SQLConnection);
        // Inserts only while species is empty, so the first run adds one row and the second run
        // adds none.
        q.setSql(QStringLiteral("insert into species (id, name) select 1, 'a' from rdb$database where not exists (select 1 from species)"));
        QCOMPARE(q.exec(), 1);
        QCOMPARE(q.exec(), 0);
        exec(QStringLiteral("insert into species (id, name) values (2, 'b')"));
        q.setSql(QStringLiteral("update species set name = 'c'"));
        // Both rows, 1 and 2, are updated.
        QCOMPARE(q.exec(), 2);
        q.setSql(QStringLiteral("delete from species where id = 2"));
        QCOMPARE(q.exec(), 1);
    }

    // A batch binds every row into the buffers of the rows before it: each
    // row must still read back as its own values, whatever came before.
    void batchRowsKeepTheirOwnValues()
    {
        // t uses the database's UTF-8, old keeps raw bytes and n is an integer, so each kind of
        // buffer is reused from row to row.
        exec(QStringLiteral("recreate table batchrows (id integer not null, t varchar(300), n integer, "
                            "old varchar(300) character set none)"));
        // 150 two-byte plus 150 three-byte characters: 300 characters and 750 UTF-8 bytes in a
        // varchar(300).
        const QString accents = QString(150, QChar(0xE9)) + QString(150, QChar(0x65E5));   // 2 and 3 bytes each
        const QVector<QVector<QVariant>> rows{
            {1, accents, 123456, QString(300, QChar(0x20AC))},
            {2, QStringLiteral("ab"), QVariant(), QStringLiteral("Müller €")},   // shorter after longer, null after a number
            {3, QVariant(), QStringLiteral("42"), QVariant()},                  // null after text, a number as text
            {4, QString(), -7, QString()},                                     // empty after null
            {5, QStringLiteral("x"), 2147483647, QStringLiteral("Ångström")},
        };
        {
            SqlBatch batch(dmod().SQLConnection, QStringLiteral("insert into batchrows values (:id, :t, :n, :old)"));
            for (const QVector<QVariant> &row : rows)
                batch.exec(row);
            batch.commit();
        }
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("select id, t, n, old from batchrows order by id"));
        const RowSet got = q.select();
        QCOMPARE(got.rowCount(), rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 1; c < 4; ++c) {
                const QString where = QStringLiteral("row %1, column %2").arg(r + 1).arg(c);
                const QVariant &expected = rows[r][c];
                // Nullness must match first. Values that are not null are then compared as text.
                QVERIFY2(got.isNull(r, c) == expected.isNull(), qPrintable(where));
                if (!expected.isNull())
                    QVERIFY2(got.text(r, c) == expected.toString(), qPrintable(where + QStringLiteral(": ") + got.text(r, c)));
            }
        }
    }

    void unstorableTextIsRefusedBeforeTheRowIsWritten_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused");
        QTest::newRow("Windows-1252 column") << "old" << QStringLiteral("Œuf α-β 日本 αβ 😀")
                                             << QStringLiteral("αβ日本😀");
        // A lone 0xD800 can't be written as UTF-8, and it is the only character refused.
        QTest::newRow("UTF-8 column, lone high surrogate")
            << "t" << QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("c") << QString(QChar(0xD800));
        // A low surrogate before a high one does not form a pair, so both are refused, in their
        // order.
        QTest::newRow("UTF-8 column, low surrogate before high")
            << "t" << QString(QChar(0xDC00)) + QChar(0xD800) << QString(QChar(0xDC00)) + QChar(0xD800);
    }
    void unstorableTextIsRefusedBeforeTheRowIsWritten()
    {
        QFETCH(QString, parameter);
        QFETCH(QString, text);
        QFETCH(QString, refused);
        // These columns are not in the schema, so the table is made in this test's fresh database.
        exec(QStringLiteral("recreate table batchrows (id integer not null, t varchar(300), "
                            "old varchar(300) character set none)"));
        {
            SqlBatch batch(dmod().SQLConnection, QStringLiteral("insert into batchrows values (:id, :t, :old)"));
            batch.exec({1, QStringLiteral("fine"), QStringLiteral("fine")});
            QVector<QVariant> row{2, QStringLiteral("t"), QStringLiteral("old")};
            // Puts the bad text in the named column, while the other column keeps its plain value.
            row[parameter == QLatin1String("t") ? 1 : 2] = text;
            try {
                batch.exec(row);
                QFAIL("a text the column cannot hold was bound");
            } catch (const UnstorableTextError &e) {
                QCOMPARE(e.parameter(), parameter);
                QCOMPARE(e.characters(), refused);
            }
            // The batch goes on after a refused row.
            batch.exec({3, QStringLiteral("Müller"), QStringLiteral("Müller €")});
            batch.commit();
        }
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("select id, t, old from batchrows order by id"));
        const RowSet rows = q.select();
        QStringList got;
        for (int r = 0; r < rows.rowCount(); ++r)
            got << rows.text(r, 0) + QLatin1Char('=') + rows.text(r, 1) + QLatin1Char('/') + rows.text(r, 2);
        // Only rows 1 and 3 exist: the refused row 2 left nothing behind, and the batch still
        // wrote the row after it.
        QCOMPARE(got, (QStringList{"1=fine/fine", "3=Müller/Müller €"}));
    }

    // A text longer than a parameter carries is refused, naming the
    // parameter, and nothing is written: never stored cut short.
    void overlongTextIsRefusedWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        // 8,000 one-byte letters fit the varchar(8191) and are stored whole.
        QTest::newRow("8,000 bytes") << QString(8000, QLatin1Char('a')) << true;
        // 32,768 bytes is more than a parameter carries (see textAtTheParameterLimit), so it is
        // refused before the column's length ever matters.
        QTest::newRow("32,768 bytes") << QString(32768, QLatin1Char('a')) << false;
        // 16,384 letters of two bytes each are also 32,768 bytes: the limit counts bytes, not
        // letters.
        QTest::newRow("16,384 two-byte letters") << QString(16384, QChar(0xE9)) << false;
    }
    void overlongTextIsRefusedWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        exec(QStringLiteral("recreate table longtexts (id integer not null, b varchar(8191))"));
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("insert into longtexts values (1, :body)"));
        q.bindValue(QStringLiteral("body"), text);
        try {
            q.exec();
            QVERIFY(stored);
        } catch (const TextTooLongError &e) {
            QVERIFY(!stored);
            QCOMPARE(e.parameter(), QStringLiteral("body"));
            QVERIFY(e.message().contains(QLatin1String("body")));
        }
        q.setSql(QStringLiteral("select b from longtexts"));
        const RowSet rows = q.select();
        // A refused text leaves no row at all, so nothing cut short is stored.
        QCOMPARE(rows.rowCount(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(rows.text(0, 0), text);
    }

    // At the largest text a parameter carries: stored whole up to its last
    // byte in a column that takes it (a text BLOB), refused whole one byte
    // beyond, also where a multibyte character straddles the limit.
    void textAtTheParameterLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        const QString e = QString(QChar(0xE9));                    // two bytes
        const QString clef = QString::fromUcs4(U"\U0001D11E");   // four bytes
        // The limit is 32,767 bytes of UTF-8. The cases use one-byte letters on each side of it,
        // then a multibyte letter that ends on it or crosses it.
        QTest::newRow("32,766 bytes") << QString(32766, QLatin1Char('a')) << true;
        QTest::newRow("32,767 bytes") << QString(32767, QLatin1Char('a')) << true;
        QTest::newRow("32,768 bytes") << QString(32768, QLatin1Char('a')) << false;
        // 32,765 + 2 = 32,767 bytes, ending exactly at the limit.
        QTest::newRow("two-byte letter ending at 32,767") << QString(32765, QLatin1Char('a')) + e << true;
        // 32,766 + 2 = 32,768 bytes, one beyond the limit.
        QTest::newRow("two-byte letter across 32,767") << QString(32766, QLatin1Char('a')) + e << false;
        // 32,763 + 4 = 32,767 bytes.
        QTest::newRow("four-byte letter ending at 32,767") << QString(32763, QLatin1Char('a')) + clef << true;
        // 32,766 + 4 = 32,770 bytes, with the letter straddling the limit.
        QTest::newRow("four-byte letter across 32,767") << QString(32766, QLatin1Char('a')) + clef << false;
    }
    void textAtTheParameterLimit()
    {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        // A text BLOB has no length limit of its own, so only the parameter limit can refuse a
        // text.
        exec(QStringLiteral("recreate table blobtexts (id integer not null, b blob sub_type text character set utf8)"));
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("insert into blobtexts values (1, :body)"));
        q.bindValue(QStringLiteral("body"), text);
        try {
            q.exec();
            QVERIFY2(stored, "stored beyond the limit");
        } catch (const TextTooLongError &e) {
            QVERIFY2(!stored, qPrintable(e.message()));
            QCOMPARE(e.parameter(), QStringLiteral("body"));
            // bytes() reports the UTF-8 size that was refused.
            QCOMPARE(e.bytes(), text.toUtf8().size());
        }
        q.setSql(QStringLiteral("select octet_length(b), char_length(b) from blobtexts"));
        const RowSet rows = q.select();
        QCOMPARE(rows.rowCount(), stored ? 1 : 0);
        if (!stored)
            return;
        QCOMPARE(rows.intValue(0, 0), qint64(text.toUtf8().size()));
        // char_length counts code points, so the four-byte clef counts once, just as in toUcs4.
        QCOMPARE(rows.intValue(0, 1), qint64(text.toUcs4().size()));
        // The stored text must compare equal to the bound one, which shows that no byte was
        // changed.
        q.setSql(QStringLiteral("select count(*) from blobtexts where b = :body"));
        q.bindValue(QStringLiteral("body"), text);
        QCOMPARE(q.scalar().toInt(), 1);
    }

    // A fetch broken off, by the database or by the caller once the first row
    // is in, leaves the cursor open; the next run of the statement must work.
    void statementRunsAgainAfterABrokenFetch()
    {
        for (int id : {1, 2, 3})
            exec(QStringLiteral("insert into species (id, name) values (:id, 'x')"), {{"id", id}});
        SqlQuery q(dmod().SQLConnection);
        // With k = 2, the row with id 2 divides by zero during the fetch, after row 1 has already
        // come in.
        q.setSql(QStringLiteral("select 6 / (id - cast(:k as integer)) from species order by id"));
        q.bindValue(QStringLiteral("k"), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, q.select());
        q.bindValue(QStringLiteral("k"), 0);
        // With k = 0 the statement runs, but the callback throws once the first row is in, so the
        // caller breaks the fetch off.
        QVERIFY_THROWS_EXCEPTION(CryoError, q.select([] { throw CryoError(QStringLiteral("stopped")); }));
        q.bindValue(QStringLiteral("k"), 0);
        // A third run of the same statement must reopen its cursor and return all three rows, the
        // last one being 6 / 3 = 2.
        const RowSet rows = q.select();
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(rows.intValue(2, 0), 2);
    }

    void idAllocation()
    {
        IdAllocator ids(dmod().UtilQuery);
        // An empty table starts at ID 1.
        QCOMPARE(ids.GetNextFreeID(QStringLiteral("STRAINS")), 1);
        for (int id : {1, 2, 7})
            exec(QStringLiteral("insert into strains (id, speciesid, strainno) values (:id, 1, :no)"),
                 {{"id", id}, {"no", id * 100}});
        // The table name is accepted in lower case. With IDs 1, 2 and 7, the next ID is 8: one
        // past the highest, not the gap at 3.
        QCOMPARE(ids.GetNextFreeID(QStringLiteral("strains")), 8);
        // 700 is the highest STRAINNO of species 1, so the next is 701.
        QCOMPARE(ids.GetNextSpeciesFreeSTRAINNO(1), 701);
        QCOMPARE(ids.GetNextSpeciesFreeSTRAINNO(2), 1);   // a species without strains starts at 1
        exec(QStringLiteral("delete from strains where id = 7"));
        QCOMPARE(ids.GetNextFreeID(QStringLiteral("STRAINS")), 3);
        // Once ID 7 is gone, the highest STRAINNO of species 1 is 200, so the next is 201.
        QCOMPARE(ids.GetNextSpeciesFreeSTRAINNO(1), 201);
        exec(QStringLiteral("insert into plasmid (id, plasmidno) values (1, null)"));
        QCOMPARE(ids.GetNextFreePlasmidNumber(), 1);   // null numbers do not count
        QCOMPARE(ids.GetNextFreeOligoNumber(), 1);
        QCOMPARE(ids.GetNextFreeAntibodyNumber(), 1);
        QCOMPARE(ids.GetNextFreeINVENTORYNO(), 1);
        // A table name with more than an identifier in it is refused with CryoError instead of
        // being run.
        QVERIFY_THROWS_EXCEPTION(CryoError, ids.GetNextFreeID(QStringLiteral("strains; drop table x")));
    }

    void adminAccountsCountOnlyLevelZero()
    {
        IdAllocator ids(dmod().UtilQuery);
        QCOMPARE(ids.GetAdminAccounts(), 0);
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (1, 'a', 0)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (2, 'b', null)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (3, 'c', 1)"));
        // Only rights 0 counts as an admin: null and 1 don't.
        QCOMPARE(ids.GetAdminAccounts(), 1);
    }

    void duplicateIdDrawsAFreshOneOnce()
    {
        IdAllocator ids(dmod().UtilQuery);
        int attempts = 0;
        // The callback tries the insert with the ID it is given. After a duplicate,
        // insertWithNewId calls it once more with a fresh ID.
        const int id = ids.insertWithNewId(QStringLiteral("SPECIES"), [&](int id) {
            ++attempts;
            if (attempts == 1)   // another installation takes the same ID first
                exec(QStringLiteral("insert into species (id, name) values (:id, 'other')"), {{"id", id}});
            exec(QStringLiteral("insert into species (id, name) values (:id, 'mine')"), {{"id", id}});
        });
        QCOMPARE(attempts, 2);
        // The retry's ID, 2, holds "mine", while "other" keeps the ID the first attempt was given.
        QCOMPARE(id, 2);
        QCOMPARE(scalar(QStringLiteral("select name from species where id = 2")).toString(), QStringLiteral("mine"));
    }

    void lookupsAndCalculatedFields()
    {
        // Exactly 30 characters, so a location name that takes fewer characters shows a cut.
        const QString thirty = QStringLiteral("Freezer A, rack 3, box 12, pos");
        QCOMPARE(thirty.size(), 30);
        exec(QStringLiteral("insert into locations (id, text) values (1, :t)"), {{"t", thirty}});
        exec(QStringLiteral("insert into species (id, name) values (1, 'E. coli')"));
        exec(QStringLiteral("insert into strains (id, name, speciesid, location) values (1, 'a', 1, 1)"));
        // Species 99 does not exist and the location is null, so both lookups find nothing.
        exec(QStringLiteral("insert into strains (id, name, speciesid, location) values (2, 'b', 99, null)"));
        exec(QStringLiteral("insert into antibody (id, abname, locationid) values (1, 'ab', 1)"));
        exec(QStringLiteral("insert into plasmid (id, name, location) values (1, 'p', 1)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (1, 'x', 4)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (2, 'y', -1)"));
        // Rights 4, -1 and 2 give three different cases for sRights.
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (3, 'z', 2)"));
        dmod().LoadData();

        const Dataset &strains = dmod().dataset(Chain::Strain);
        QCOMPARE(strains.rowCount(), 2);
        QCOMPARE(strains.text(0, QStringLiteral("speciesname")), QStringLiteral("E. coli"));
        QCOMPARE(strains.text(0, QStringLiteral("locationname")), thirty);
        QCOMPARE(strains.text(1, QStringLiteral("speciesname")), QString());   // species 99 does not exist
        QCOMPARE(strains.text(1, QStringLiteral("locationname")), QString());
        // The antibody list keeps the first 20 characters of the location name, while the plasmid
        // list keeps it whole.
        QCOMPARE(dmod().dataset(Chain::Antibody).text(0, QStringLiteral("locationname")), thirty.left(20));
        QCOMPARE(dmod().dataset(Chain::Plasmid).text(0, QStringLiteral("locationname")), thirty);

        const Dataset &users = dmod().dataset(Chain::User);
        // Rights 4 and -1 give no text, and rights 2 gives "Read, Write".
        QCOMPARE(users.text(0, QStringLiteral("sRights")), QString());
        QCOMPARE(users.text(1, QStringLiteral("sRights")), QString());
        QCOMPARE(users.text(2, QStringLiteral("sRights")), QStringLiteral("Read, Write"));
        // Fields come in their declared order, whatever the table's column order.
        QCOMPARE(strains.fieldName(2), QStringLiteral("SPECIESID"));
        // speciesname sits at index 23, past all 22 of STRAINS's columns.
        QCOMPARE(strains.fieldName(23), QStringLiteral("speciesname"));
    }

    void emptyDatabaseOpensEveryList()
    {
        dmod().LoadData();
        for (const ChainDesc &c : ModuleCatalog::chains()) {
            // Every list is open even when its table is empty.
            QVERIFY2(dmod().dataset(c.chain).isActive(), c.datasetName);
            QCOMPARE(dmod().dataset(c.chain).rowCount(), 0);
        }
    }

    void failedReloadKeepsTheRowsShown()
    {
        exec(QStringLiteral("insert into oligo (id, name) values (1, 'o1')"));
        dmod().LoadData();
        ServerQuery &q = dmod().query(Chain::Oligo);
        // An order by an unknown column makes the reload fail at the database.
        q.setSql(QStringLiteral("select * from oligo order by no_such_column"));
        QVERIFY_THROWS_EXCEPTION(DbError, dmod().reload(Chain::Oligo));
        // The failed reload leaves the earlier row in place, readable by name.
        QCOMPARE(dmod().dataset(Chain::Oligo).rowCount(), 1);
        QCOMPARE(dmod().dataset(Chain::Oligo).text(0, QStringLiteral("NAME")), QStringLiteral("o1"));
    }

    void wrongDatabasePathReportsTheDriverText()
    {
        TDMod other;
        try {
            other.openConnection({m_db.folder().file(QStringLiteral("missing.fdb")), QStringLiteral("SYSDBA"), QString()});
            QFAIL("a missing database opened");
        } catch (const DbError &e) {
            // The driver's message names the missing file.
            QVERIFY2(e.message().contains(QStringLiteral("missing.fdb")), qPrintable(e.message()));
        }
        // A failed open leaves the connection closed, not half open.
        QVERIFY(!other.SQLConnection.isOpen());
    }
};

// "--open PATH": the second program of databaseHeldByAnotherProgramIsNamed,
// which opens the database as the program does and prints what happened.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly "--open PATH" selects the helper mode. Any other arguments run the tests.
    if (args.size() == 3 && args[1] == QLatin1String("--open")) {
        try {
            FbConnection conn;
            conn.open({args[2], QStringLiteral("SYSDBA"), QString()});
            // Prints with no newline, because the test compares stdout to "opened" exactly.
            std::fputs("opened", stdout);
            return 0;
        } catch (const DbError &e) {
            // The engine's message goes to stdout, where the test looks for it, and the exit code
            // is 1.
            std::fputs(e.message().toUtf8().constData(), stdout);
            return 1;
        }
    }
    TestDatabase test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_database.moc"
