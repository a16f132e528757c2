/*
 * Qt Test cases for the Rights helpers, which turn a numeric access level into permissions and
 * display text. Levels run 0 to 3, lower numbers granting more: 3 reads, 2 adds write, 1 adds
 * delete and 0 adds account management; every other number grants nothing. levelText takes a
 * QVariant and must reject values that would only look valid after conversion, and liveLevel finds
 * a user's level in a list of name and rights pairs.
 */
#include "base/Rights.h"

#include <QtTest>

#include <climits>

// Lets std::optional<int> serve as a column type in the data tables.
Q_DECLARE_METATYPE(std::optional<int>)

class TestRights : public QObject
{
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
    void levelText_data();
    void levelText();
    void levelChoicesFollowLevels();
    void liveLevel_data();
    void liveLevel();
};

void TestRights::checks_data()
{
    QTest::addColumn<std::optional<int>>("level");
    QTest::addColumn<bool>("canWrite");
    QTest::addColumn<bool>("canDelete");
    QTest::addColumn<bool>("isAdmin");

    // Only levels 0..3 grant anything; a negative level is not a super-admin.
    QTest::newRow("lowest int") << std::optional<int>(INT_MIN) << false << false << false;
    QTest::newRow("-1") << std::optional<int>(-1) << false << false << false;
    QTest::newRow("0 manage accounts") << std::optional<int>(0) << true << true << true;
    QTest::newRow("1 delete") << std::optional<int>(1) << true << true << false;
    QTest::newRow("2 write") << std::optional<int>(2) << true << false << false;
    QTest::newRow("3 read") << std::optional<int>(3) << false << false << false;
    QTest::newRow("4") << std::optional<int>(4) << false << false << false;
    // No live level: no matching account or a null RIGHTS.
    QTest::newRow("none") << std::optional<int>() << false << false << false;
}

void TestRights::checks()
{
    QFETCH(std::optional<int>, level);
    QFETCH(bool, canWrite);
    QFETCH(bool, canDelete);
    QFETCH(bool, isAdmin);

    // The stored level is always a number; only the live level can be missing.
    if (level) {
        QCOMPARE(Rights::CanWrite(*level), canWrite);
        QCOMPARE(Rights::CanDelete(*level), canDelete);
    }
    // IsAdmin takes the optional itself, so an empty value must answer false.
    QCOMPARE(Rights::IsAdmin(level), isAdmin);
}

void TestRights::levelText_data()
{
    QTest::addColumn<QVariant>("rights");
    QTest::addColumn<QString>("text");

    // The text names each granted right in order, joined by ", ".
    QTest::newRow("0") << QVariant(0) << "Read, Write, Delete, Manage accounts";
    QTest::newRow("1") << QVariant(1) << "Read, Write, Delete";
    QTest::newRow("2") << QVariant(2) << "Read, Write";
    QTest::newRow("3") << QVariant(3) << "Read";
    // A 64-bit value holding a valid level counts the same as an int.
    QTest::newRow("2 as 64-bit") << QVariant(qlonglong(2)) << "Read, Write";
    QTest::newRow("-1") << QVariant(-1) << "";
    QTest::newRow("4") << QVariant(4) << "";
    // No value, no text.
    QTest::newRow("invalid variant") << QVariant() << "";
    // A typed null reads as 0 through toInt(); it must not show as an admin.
    QTest::newRow("null int") << QVariant(QMetaType::fromType<int>()) << "";
    // 2^32 truncated to int would be 0.
    QTest::newRow("2^32") << QVariant(qlonglong(1) << 32) << "";
    // Text that is not a number gives empty text rather than level 0.
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << "";
}

void TestRights::levelText()
{
    QFETCH(QVariant, rights);
    QFETCH(QString, text);

    QCOMPARE(Rights::levelText(rights), text);
}

void TestRights::levelChoicesFollowLevels()
{
    // One choice per level with index equal to level, using '/' where levelText uses ", ".
    const QStringList choices = Rights::levelChoices();

    QCOMPARE(choices.size(), 4);
    for (int level = 0; level < choices.size(); ++level) {
        QString asGridText = choices.at(level);
        // Replacing '/' with ", " must turn each choice into that level's levelText.
        QCOMPARE(asGridText.replace(QLatin1Char('/'), QLatin1String(", ")), Rights::levelText(level));
    }
}

void TestRights::liveLevel_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<std::optional<int>>("level");

    // Name matching is exact: letter case and trailing blanks are not ignored.
    QTest::newRow("exact name") << "Admin" << std::optional<int>(0);
    QTest::newRow("other letter case") << "admin" << std::optional<int>();
    QTest::newRow("trailing space") << "Admin " << std::optional<int>();
    // Only the first row for a name counts: anna gets 3, and eve gets no level because her first
    // row holds null rights even though the second holds 0.
    QTest::newRow("first of two same-named") << "anna" << std::optional<int>(3);
    QTest::newRow("first same-named has null rights") << "eve" << std::optional<int>();
    QTest::newRow("null rights") << "bob" << std::optional<int>();
    // A typed null must not read as 0.
    QTest::newRow("typed null rights") << "carl" << std::optional<int>();
    QTest::newRow("64-bit rights") << "dave" << std::optional<int>(2);
    QTest::newRow("no such account") << "nobody" << std::optional<int>();
    QTest::newRow("empty name") << "" << std::optional<int>();
}

void TestRights::liveLevel()
{
    QFETCH(QString, userName);
    QFETCH(std::optional<int>, level);

    // As the user list holds them, ordered by name.
    const QList<QPair<QString, QVariant>> accounts = {
        {QStringLiteral("Admin"), 0},
        {QStringLiteral("anna"), 3},
        {QStringLiteral("anna"), 0},
        {QStringLiteral("bob"), QVariant()},
        {QStringLiteral("carl"), QVariant(QMetaType::fromType<int>())},
        {QStringLiteral("dave"), qlonglong(2)},
        {QStringLiteral("eve"), QVariant()},
        {QStringLiteral("eve"), 0},
    };

    QCOMPARE(Rights::liveLevel(accounts, userName), level);
}

QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
