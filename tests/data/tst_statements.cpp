/*
 * Tests ListStatement and SqlQuery::translate without a database, through Qt Test's data-driven
 * slots. The helpers in the anonymous namespace take a statement by value, set one field and
 * return the copy, so calls nest: where(ofSpecies(strains(), 3), ...) gives a STRAINS statement
 * with a species equality and a free condition. Each _data slot adds rows of inputs with their
 * expected results, and its paired slot fetches one row per run and compares. Both kinds of check,
 * the written SQL with its bindings and the narrows and sameRows relations, read the same
 * ListStatement fields.
 */
#include "data/ListStatement.h"
#include "data/SqlQuery.h"

#include <QtTest>

namespace {

// Every statement here starts from the STRAINS table; the order list goes to
// ListStatement::ordered as given, and an empty one writes no order by clause.
ListStatement strains(const QStringList &order = {})
{
    return ListStatement::ordered(QStringLiteral("STRAINS"), order);
}
ListStatement ofSpecies(ListStatement s, int species)
{
    // The third field is the parameter name the value is bound under, so this equality is written
    // as "SPECIESID = :species" with species bound, unlike an entry with an empty name, whose
    // value goes into the text.
    s.equals.append({QStringLiteral("SPECIESID"), species, QStringLiteral("species")});
    return s;
}
// With an explicit empty column list only the pattern is set, and the caller appends its own
// columns afterwards, as the STRAINNO row does.
ListStatement searching(ListStatement s, const QString &pattern, const QStringList &columns = {"NAME", "GENOTYPE"})
{
    // Each column is added with its flag false: compared as it is, where a true flag makes the
    // expected SQL cast the column to VARCHAR(20) first.
    for (const QString &c : columns)
        s.searched.append({c, false});
    s.pattern = pattern;
    return s;
}
// A free condition replaces any earlier one; the rows below show how it is joined with the
// equalities.
ListStatement where(ListStatement s, const QString &condition)
{
    s.condition = condition;
    return s;
}

} // namespace

// Registers ListStatement as a metatype so it can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(ListStatement)

// Statements as text and as structure, without a database: the named
// parameters a statement's text is given in, and what a list's statement
// tells of the rows it selects, which decides whether a list held in memory
// can answer another statement itself.
class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives SQL with named parameters, the text expected with each name turned into "?",
    // and the names in the order they appear. Colons inside single-quoted strings, including one
    // with a doubled quote, inside double-quoted identifiers, and inside line or block comments
    // stay as they are. A name's case is kept ("B"), and a name used twice gives two "?" and two
    // entries.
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
        // translate returns the rewritten text and fills the list through its pointer argument;
        // both are checked for the same row.
        QCOMPARE(SqlQuery::translate(sql, &got), expected);
        QCOMPARE(got, names);
    }

    // Rows of a statement, the exact SQL it must write, and its bindings as name=value joined by
    // ";", empty when nothing is bound.
    void conditionsWritten_data()
    {
        QTest::addColumn<ListStatement>("statement");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("params");
        // The form every searched column takes: the pattern is cast to VARCHAR(512) and both sides
        // are upper-cased, so a search ignores case; %1 is the column.
        const QString like = QStringLiteral("UPPER(%1) LIKE UPPER(CAST(:pattern AS VARCHAR(512)))");
        // No equalities, search or condition: no where clause, and an empty order keeps the order
        // the rows are stored in.
        QTest::newRow("no condition, stored order") << strains() << "select * from STRAINS" << "";
        ListStatement inlined = strains({"NAME", "ID"});
        // With an empty parameter name the value 1 is written into the text and nothing is bound,
        // which is why params is empty for this row.
        inlined.equals.append({QStringLiteral("CUSTOMSTRAIN"), 1, QString()});
        QTest::newRow("a value written into the text")
            << inlined << "select * from STRAINS where CUSTOMSTRAIN = 1 order by NAME, ID" << "";
        // A condition of its own keeps its "or" inside: the others still hold.
        QTest::newRow("a further condition beside the others")
            << where(ofSpecies(strains(), 3), QStringLiteral("ID < 5 or ID > 9"))
            << "select * from STRAINS where SPECIESID = :species and (ID < 5 or ID > 9)" << "species=3";
        // With nothing else to join, the condition is written as it is, without parentheses.
        QTest::newRow("a further condition alone")
            << where(strains(), QStringLiteral("ID < 5 or ID > 9")) << "select * from STRAINS where ID < 5 or ID > 9" << "";
        // The empty column list leaves only STRAINNO, which is added with the flag true and so is
        // written cast to VARCHAR(20) before the LIKE.
        ListStatement number = searching(strains(), QStringLiteral("%12%"), {});
        number.searched.append({QStringLiteral("STRAINNO"), true});
        QTest::newRow("a number searched as its text")
            << number << "select * from STRAINS where " + like.arg("CAST(STRAINNO AS VARCHAR(20))") << "pattern=%12%";
        ListStatement placed = searching(ofSpecies(strains(), 2), QStringLiteral("%box 7%"));
        // The ids join the searched columns' alternatives inside one pair of parentheses, so a
        // record at place 4 or 9 is still held to species 2; bindings come species first, then
        // pattern.
        placed.orIds = {4, 9};
        QTest::newRow("records at a place beside the hits, species still required")
            << placed
            << "select * from STRAINS where SPECIESID = :species and (" + like.arg("NAME") + " or " + like.arg("GENOTYPE")
                   + " or ID IN (4, 9))"
            << "species=2;pattern=%box 7%";
        // A pattern with no column to test it on is no search.
        ListStatement unsearched = strains();
        // A pattern is set here but no column, and the expected SQL and bindings show it has no
        // effect.
        unsearched.pattern = QStringLiteral("%x%");
        QTest::newRow("a pattern without columns") << unsearched << "select * from STRAINS" << "";
    }
    void conditionsWritten()
    {
        QFETCH(ListStatement, statement);
        QFETCH(QString, sql);
        QFETCH(QString, params);
        // The SQL must match character for character, spacing and case included.
        QCOMPARE(statement.sql(), sql);
        QStringList bound;
        // bindings() yields name and value pairs in order, and each value is shown through
        // QVariant::toString.
        for (const auto &p : statement.bindings())
            bound << p.first + QLatin1Char('=') + p.second.toString();
        QCOMPARE(bound.join(QLatin1Char(';')), params);
    }

    // A statement narrows another when every row it selects is one the other
    // selects: its hits are then among the rows held for the other.
    void narrowsAndSameRows_data()
    {
        // Each row gives a statement, the statement of a list held in memory, and whether the
        // first narrows the held one and whether both select the same rows.
        QTest::addColumn<ListStatement>("statement");
        QTest::addColumn<ListStatement>("held");
        QTest::addColumn<bool>("narrows");
        QTest::addColumn<bool>("sameRows");
        // Its order STRAINNO, ID differs from strains({"NAME", "ID"}), so the check of == in
        // narrowsAndSameRows can tell order apart from rows.
        const ListStatement all = strains({"STRAINNO", "ID"});
        QTest::newRow("the same list") << all << all << true << true;
        // Order does not change which rows are selected, so narrows and sameRows still hold; only
        // == sees the difference.
        QTest::newRow("the same list in another order") << strains({"NAME", "ID"}) << all << true << true;
        // The table name is compared without regard to case.
        QTest::newRow("table named in another case")
            << ListStatement::ordered(QStringLiteral("strains"), {}) << all << true << true;
        // Narrowing is one-way: one species is among all, but all is not among one species, as the
        // next row checks.
        QTest::newRow("one species of all") << ofSpecies(all, 3) << all << true << false;
        QTest::newRow("all of one species") << all << ofSpecies(all, 3) << false << false;
        QTest::newRow("another species") << ofSpecies(all, 4) << ofSpecies(all, 3) << false << false;
        // A search of a list selects fewer of its rows, so it narrows without being the same rows.
        QTest::newRow("a search of all") << searching(all, "%a%") << all << true << false;
        QTest::newRow("a search of one species' list")
            << searching(ofSpecies(all, 3), "%a%") << ofSpecies(all, 3) << true << false;
        QTest::newRow("the same search") << searching(all, "%a%") << searching(all, "%a%") << true << true;
        // The search takes rows of every species, some of them not held for species 3, so it does
        // not narrow that list.
        QTest::newRow("a search of all, one species held")
            << searching(all, "%a%") << ofSpecies(all, 3) << false << false;
        QTest::newRow("another table") << ListStatement::ordered(QStringLiteral("OLIGO"), {}) << all << false << false;
        // The held list carries a free condition that the statement lacks, and the statement does
        // not narrow it.
        QTest::newRow("a condition memory cannot test, held")
            << all << where(all, QStringLiteral("STRAINNO > 3")) << false << false;
        // Here both carry the same condition text, and the added species equality makes the
        // statement narrow the held list without selecting the same rows.
        QTest::newRow("a condition, narrowed further")
            << ofSpecies(where(all, QStringLiteral("STRAINNO > 3")), 3) << where(all, QStringLiteral("STRAINNO > 3"))
            << true << false;
        // two and swapped get the same two equalities appended in opposite orders, and both keep
        // the order of all.
        ListStatement two = ofSpecies(all, 3), swapped = all;
        two.equals.append({QStringLiteral("CUSTOMSTRAIN"), 1, QString()});
        swapped.equals.append({QStringLiteral("CUSTOMSTRAIN"), 1, QString()});
        swapped = ofSpecies(swapped, 3);
        // Same equalities in another order still count as the same rows, and since the orders
        // match, == must hold as well.
        QTest::newRow("the same values in another order") << swapped << two << true << true;
    }
    void narrowsAndSameRows()
    {
        QFETCH(ListStatement, statement);
        QFETCH(ListStatement, held);
        QFETCH(bool, narrows);
        QFETCH(bool, sameRows);
        // Each row is checked in both directions: sameRows must give the same answer either way
        // round.
        QCOMPARE(statement.narrows(held), narrows);
        QCOMPARE(statement.sameRows(held), sameRows);
        QCOMPARE(held.sameRows(statement), sameRows);
        // == must be exactly sameRows together with the same order.
        QCOMPARE(statement == held, sameRows && statement.order == held.order);
        // Lists with the same rows must each narrow the other.
        if (sameRows)
            QVERIFY(held.narrows(statement));
    }
};

QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
