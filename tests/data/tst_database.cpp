#include "DbFixture.h"

#include "data/IdAllocator.h"
#include "data/SqlQuery.h"
#include "data/TDMod.h"

#include <QtTest>

// The database layer against a real embedded database made from the schema.
class TestDatabase : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;

    void exec(const QString &sql, const QVariantMap &params = {}) { m_db.exec(sql, params); }
    QVariant scalar(const QString &sql) { return m_db.scalar(sql); }
    TDMod &dmod() { return m_db.dmod(); }

private slots:
    void init() { m_db.open(); }
    void cleanup() { m_db.close(); }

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
        q.setSql(QStringLiteral(
            "select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$character_length, rf.rdb$null_flag "
            "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$relation_name = :t order by rf.rdb$field_position"));
        q.bindValue(QStringLiteral("t"), table);
        const RowSet rows = q.select();
        QStringList actual;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const int type = int(rows.intValue(r, 1));
            QString t = type == 8 ? QStringLiteral("I") : type == 37 ? QStringLiteral("V%1").arg(rows.intValue(r, 2))
                                                                     : QStringLiteral("?%1").arg(type);
            actual << rows.text(r, 0) + QLatin1Char(':') + t;
            if (rows.text(r, 0) == QLatin1String("ID"))
                QCOMPARE(rows.intValue(r, 3), 1);   // ID is never null
        }
        QCOMPARE(actual.join(QLatin1Char(' ')), columns);
    }

    void schemaHasOnlyTheNineTablesAndUtf8()
    {
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"));
        QCOMPARE(q.scalar().toInt(), 9);
        q.setSql(QStringLiteral("select trim(rdb$character_set_name) from rdb$database"));
        QCOMPARE(q.scalar().toString(), QStringLiteral("UTF8"));
    }

    void namedParametersTranslate_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "insert into t (a, b) values (:a, :B)" << "insert into t (a, b) values (?, ?)"
                               << QStringList{"a", "B"};
        QTest::newRow("string literal kept") << "select ':x' from t where a = :a" << "select ':x' from t where a = ?"
                                             << QStringList{"a"};
        QTest::newRow("doubled quote") << "select 'it''s :x' from t where a=:a"
                                       << "select 'it''s :x' from t where a=?" << QStringList{"a"};
        QTest::newRow("quoted identifier") << "select \"a:b\" from t where x = :x"
                                           << "select \"a:b\" from t where x = ?" << QStringList{"x"};
        QTest::newRow("comments") << "select 1 -- :no\n from t /* :no */ where a = :a"
                                  << "select 1 -- :no\n from t /* :no */ where a = ?" << QStringList{"a"};
        QTest::newRow("repeated name") << "where a = :p or b = :p" << "where a = ? or b = ?" << QStringList{"p", "p"};
    }
    void namedParametersTranslate()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        QStringList got;
        QCOMPARE(SqlQuery::translate(sql, &got), expected);
        QCOMPARE(got, names);
    }

    void valuesRoundTripAsParameters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophe") << "O'Brien's strain";
        QTest::newRow("percent and underscore") << "50%_cut";
        QTest::newRow("accents") << "Bäckström ñandú œuf €";
        QTest::newRow("sql-looking") << "x'); drop table strains; --";
        QTest::newRow("empty") << "";
        QTest::newRow("100 characters") << QString(100, QLatin1Char('n'));
    }
    void valuesRoundTripAsParameters()
    {
        QFETCH(QString, text);
        exec(QStringLiteral("insert into strains (id, name, speciesid) values (:id, :name, :sp)"),
             {{"id", 1}, {"name", text}, {"sp", QVariant()}});
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("select name, speciesid from strains where id = :id"));
        q.bindValue(QStringLiteral("id"), 1);
        const RowSet rows = q.select();
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.text(0, 0), text);
        QVERIFY(rows.isNull(0, 1));
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 1);
    }

    void refusedWriteKeepsDataAndReportsDatabaseText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("101-character name") << "update strains set name = :n where id = 1"
                                            << QVariantMap{{"n", QString(101, QLatin1Char('x'))}} << "truncation";
        QTest::newRow("number that is not a number") << "update strains set strainno = :n where id = 1"
                                                     << QVariantMap{{"n", QStringLiteral("12a")}} << "conversion";
        QTest::newRow("LENGTHBP on PLASMID") << "update plasmid set lengthbp = :n where id = 1"
                                             << QVariantMap{{"n", QStringLiteral("5")}} << "LENGTHBP";
    }
    void refusedWriteKeepsDataAndReportsDatabaseText()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        QFETCH(QString, messagePart);
        exec(QStringLiteral("insert into strains (id, name, strainno) values (1, 'keep', 7)"));
        exec(QStringLiteral("insert into plasmid (id, name) values (1, 'p')"));
        try {
            exec(sql, params);
            QFAIL("the database accepted the write");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(messagePart, Qt::CaseInsensitive), qPrintable(e.message()));
        }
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
        conn.executeImmediate(QStringLiteral("recreate table species (id integer not null, name varchar(255) character set none)"));
        // Bytes as an older installation wrote them: "Müller €" in Windows-1252.
        conn.executeImmediate(QStringLiteral("insert into species values (1, x'4DFC6C6C65722080')"));
        SqlQuery q(conn);
        q.setSql(QStringLiteral("select name from species"));
        QCOMPARE(q.scalar().toString(), QStringLiteral("Müller €"));
        q.setSql(QStringLiteral("insert into species values (2, :n)"));
        q.bindValue(QStringLiteral("n"), QStringLiteral("Ångström"));
        q.exec();
        q.setSql(QStringLiteral("select cast(name as varchar(255) character set octets) from species where id = 2"));
        const QVariant raw = q.scalar();
        q.setSql(QStringLiteral("select name from species where id = 2"));
        QCOMPARE(q.scalar().toString(), QStringLiteral("Ångström"));
        QCOMPARE(raw.toString().size(), 8);   // one byte per letter, as older installations expect

        // What Windows-1252 cannot hold is refused, naming the parameter and the characters.
        q.setSql(QStringLiteral("insert into species values (3, :name)"));
        q.bindValue(QStringLiteral("name"), QStringLiteral("Œuf α-β 日本 αβ 😀"));
        try {
            q.exec();
            QFAIL("a text the column cannot hold was written");
        } catch (const UnstorableTextError &e) {
            QCOMPARE(e.parameter(), QStringLiteral("name"));
            QCOMPARE(e.characters(), QStringLiteral("αβ日本😀"));
        }
        q.setSql(QStringLiteral("select count(*) from species where id = 3"));
        QCOMPARE(q.scalar().toInt(), 0);
    }

    void execCountsTheRowsItChanged()
    {
        SqlQuery q(dmod().SQLConnection);
        q.setSql(QStringLiteral("insert into species (id, name) select 1, 'a' from rdb$database where not exists (select 1 from species)"));
        QCOMPARE(q.exec(), 1);
        QCOMPARE(q.exec(), 0);
        exec(QStringLiteral("insert into species (id, name) values (2, 'b')"));
        q.setSql(QStringLiteral("update species set name = 'c'"));
        QCOMPARE(q.exec(), 2);
        q.setSql(QStringLiteral("delete from species where id = 2"));
        QCOMPARE(q.exec(), 1);
    }

    void idAllocation()
    {
        IdAllocator ids(dmod().UtilQuery);
        QCOMPARE(ids.GetNextFreeID(QStringLiteral("STRAINS")), 1);
        for (int id : {1, 2, 7})
            exec(QStringLiteral("insert into strains (id, speciesid, strainno) values (:id, 1, :no)"),
                 {{"id", id}, {"no", id * 100}});
        QCOMPARE(ids.GetNextFreeID(QStringLiteral("strains")), 8);
        QCOMPARE(ids.GetNextSpeciesFreeSTRAINNO(1), 701);
        QCOMPARE(ids.GetNextSpeciesFreeSTRAINNO(2), 1);   // a species without strains starts at 1
        exec(QStringLiteral("delete from strains where id = 7"));
        QCOMPARE(ids.GetNextFreeID(QStringLiteral("STRAINS")), 3);
        QCOMPARE(ids.GetNextSpeciesFreeSTRAINNO(1), 201);
        exec(QStringLiteral("insert into plasmid (id, plasmidno) values (1, null)"));
        QCOMPARE(ids.GetNextFreePlasmidNumber(), 1);   // null numbers do not count
        QCOMPARE(ids.GetNextFreeOligoNumber(), 1);
        QCOMPARE(ids.GetNextFreeAntibodyNumber(), 1);
        QCOMPARE(ids.GetNextFreeINVENTORYNO(), 1);
        QVERIFY_THROWS_EXCEPTION(CryoError, ids.GetNextFreeID(QStringLiteral("strains; drop table x")));
    }

    void adminAccountsCountOnlyLevelZero()
    {
        IdAllocator ids(dmod().UtilQuery);
        QCOMPARE(ids.GetAdminAccounts(), 0);
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (1, 'a', 0)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (2, 'b', null)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (3, 'c', 1)"));
        QCOMPARE(ids.GetAdminAccounts(), 1);
    }

    void duplicateIdDrawsAFreshOneOnce()
    {
        IdAllocator ids(dmod().UtilQuery);
        int attempts = 0;
        const int id = ids.insertWithNewId(QStringLiteral("SPECIES"), [&](int id) {
            ++attempts;
            if (attempts == 1)   // another installation takes the same ID first
                exec(QStringLiteral("insert into species (id, name) values (:id, 'other')"), {{"id", id}});
            exec(QStringLiteral("insert into species (id, name) values (:id, 'mine')"), {{"id", id}});
        });
        QCOMPARE(attempts, 2);
        QCOMPARE(id, 2);
        QCOMPARE(scalar(QStringLiteral("select name from species where id = 2")).toString(), QStringLiteral("mine"));
    }

    void lookupsAndCalculatedFields()
    {
        const QString thirty = QStringLiteral("Freezer A, rack 3, box 12, pos");
        QCOMPARE(thirty.size(), 30);
        exec(QStringLiteral("insert into locations (id, text) values (1, :t)"), {{"t", thirty}});
        exec(QStringLiteral("insert into species (id, name) values (1, 'E. coli')"));
        exec(QStringLiteral("insert into strains (id, name, speciesid, location) values (1, 'a', 1, 1)"));
        exec(QStringLiteral("insert into strains (id, name, speciesid, location) values (2, 'b', 99, null)"));
        exec(QStringLiteral("insert into antibody (id, abname, locationid) values (1, 'ab', 1)"));
        exec(QStringLiteral("insert into plasmid (id, name, location) values (1, 'p', 1)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (1, 'x', 4)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (2, 'y', -1)"));
        exec(QStringLiteral("insert into useraccount (id, name, rights) values (3, 'z', 2)"));
        dmod().LoadData();

        const Dataset &strains = dmod().dataset(Chain::Strain);
        QCOMPARE(strains.rowCount(), 2);
        QCOMPARE(strains.text(0, QStringLiteral("speciesname")), QStringLiteral("E. coli"));
        QCOMPARE(strains.text(0, QStringLiteral("locationname")), thirty);
        QCOMPARE(strains.text(1, QStringLiteral("speciesname")), QString());   // species 99 does not exist
        QCOMPARE(strains.text(1, QStringLiteral("locationname")), QString());
        QCOMPARE(dmod().dataset(Chain::Antibody).text(0, QStringLiteral("locationname")), thirty.left(20));
        QCOMPARE(dmod().dataset(Chain::Plasmid).text(0, QStringLiteral("locationname")), thirty);

        const Dataset &users = dmod().dataset(Chain::User);
        QCOMPARE(users.text(0, QStringLiteral("sRights")), QString());
        QCOMPARE(users.text(1, QStringLiteral("sRights")), QString());
        QCOMPARE(users.text(2, QStringLiteral("sRights")), QStringLiteral("Read, Write"));
        // Fields come in their declared order, whatever the table's column order.
        QCOMPARE(strains.fieldName(2), QStringLiteral("SPECIESID"));
        QCOMPARE(strains.fieldName(23), QStringLiteral("speciesname"));
    }

    void emptyDatabaseOpensEveryList()
    {
        dmod().LoadData();
        for (const ChainDesc &c : ModuleCatalog::chains()) {
            QVERIFY2(dmod().dataset(c.chain).isActive(), c.datasetName);
            QCOMPARE(dmod().dataset(c.chain).rowCount(), 0);
        }
    }

    void failedReloadKeepsTheRowsShown()
    {
        exec(QStringLiteral("insert into oligo (id, name) values (1, 'o1')"));
        dmod().LoadData();
        ServerQuery &q = dmod().query(Chain::Oligo);
        q.setSql(QStringLiteral("select * from oligo order by no_such_column"));
        QVERIFY_THROWS_EXCEPTION(DbError, dmod().reload(Chain::Oligo));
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
            QVERIFY2(e.message().contains(QStringLiteral("missing.fdb")), qPrintable(e.message()));
        }
        QVERIFY(!other.SQLConnection.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
