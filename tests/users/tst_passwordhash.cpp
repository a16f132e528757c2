/*
 * Tests PasswordHash by checking how its hash, verify, isHashed and forStorage calls agree with
 * each other. verify_data builds a table pairing a typed password with a stored value and the
 * expected results of isHashed and verify, and verify runs each row. The rows cover hashes made
 * fresh at run time, fixed values made elsewhere, an empty stored value (no password), plain text
 * stored as is, and marked values that do not parse. The other tests check that two hashes of the
 * same input differ yet both verify, that every hash stays within 50 characters, and that
 * forStorage turns empty input into an empty value and anything else into a hash.
 */
#include "users/PasswordHash.h"

#include <QtTest>

namespace {

// Made outside this program (PBKDF2-HMAC-SHA256, salt 01..08, 1000 rounds,
// 18-byte key), so they pin the algorithm, the UTF-8 input and the use of the
// stored count rather than the current one.
const QString KnownSecret1 = QStringLiteral("$p5$rs$AQIDBAUGBwg$tfl6YGZktwcyxY8LCks+M8so");
const QString KnownLoesenord = QStringLiteral("$p5$rs$AQIDBAUGBwg$VgWMi//zi3fyq3hjXJTLiFkA");

} // namespace

class TestPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void verify_data();
    void verify();
    void saltMakesEveryHashDifferent();
    void hashesFitTheColumn_data();
    void hashesFitTheColumn();
    void forStorage();
};

// Each row gives the typed text, the stored value, what isHashed(stored) must return, and what
// verify(typed, stored) must return.
void TestPasswordHash::verify_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("hashed");
    QTest::addColumn<bool>("matches");

    // Hashes made here carry a new salt on each run, so these rows test the round trip, while the
    // Known values below pin the exact stored form.
    const QString secret = PasswordHash::hash(QStringLiteral("Secret1"));
    const QString nonAscii = PasswordHash::hash(QStringLiteral("Lösenord✓"));

    QTest::newRow("hashed, right password") << "Secret1" << secret << true << true;
    QTest::newRow("hashed, wrong password") << "Secret2" << secret << true << false;
    QTest::newRow("hashed, other letter case") << "secret1" << secret << true << false;
    QTest::newRow("hashed, empty typed") << "" << secret << true << false;
    // Typing the stored hash text itself must fail, so a hashed value is never also accepted as
    // plain text.
    QTest::newRow("hashed, the stored text typed") << secret << secret << true << false;
    QTest::newRow("hashed non-ASCII, right") << "Lösenord✓" << nonAscii << true << true;
    QTest::newRow("hashed non-ASCII, without accents") << "Losenord✓" << nonAscii << true << false;

    QTest::newRow("known value, right") << "Secret1" << KnownSecret1 << true << true;
    QTest::newRow("known value, wrong") << "Secret2" << KnownSecret1 << true << false;
    QTest::newRow("known non-ASCII value, right") << "Lösenord✓" << KnownLoesenord << true << true;

    // An empty stored value is not hashed and matches only an empty typed value; the space row
    // shows that typed input is not trimmed.
    QTest::newRow("no password, empty typed") << "" << "" << false << true;
    QTest::newRow("no password, text typed") << "x" << "" << false << false;
    QTest::newRow("no password, space typed") << " " << "" << false << false;

    // A stored value that is not hashed is compared as exact text: other letter case, a prefix or
    // a longer string all fail.
    QTest::newRow("clear, right") << "hunter2" << "hunter2" << false << true;
    QTest::newRow("clear, wrong") << "hunter3" << "hunter2" << false << false;
    QTest::newRow("clear, other letter case") << "Hunter2" << "hunter2" << false << false;
    QTest::newRow("clear, prefix typed") << "hunter" << "hunter2" << false << false;
    QTest::newRow("clear, longer typed") << "hunter22" << "hunter2" << false << false;
    QTest::newRow("clear, empty typed") << "" << "hunter2" << false << false;
    QTest::newRow("clear non-ASCII, right") << "Lösenord✓" << "Lösenord✓" << false << true;
    // Dollar signs alone do not make a value count as hashed; this one is treated as plain text
    // and matches itself.
    QTest::newRow("clear with a dollar sign") << "$abc$" << "$abc$" << false << true;

    // A marked value that does not parse matches nothing, not even itself.
    const QStringList malformed = {
        QStringLiteral("$p5$"),
        QStringLiteral("$p5$rs$AQIDBAUGBwg"),
        QStringLiteral("$p5$rs$AQIDBAUGBwg$tfl6YGZktwcyxY8LCks+M8s"),
        QStringLiteral("$p5$rs$AQIDBAUGBwg$tfl6YGZktwcyxY8LCks+M8so$"),
        QStringLiteral("$p5$rs$AQIDBAUGBw$tfl6YGZktwcyxY8LCks+M8so"),
        QStringLiteral("$p5$rs$AQIDBAUGBwg=$tfl6YGZktwcyxY8LCks+M8so"),
        QStringLiteral("$p5$rs$AQIDBAUG*wg$tfl6YGZktwcyxY8LCks+M8so"),
        QStringLiteral("$p5$0$AQIDBAUGBwg$tfl6YGZktwcyxY8LCks+M8so"),
        QStringLiteral("$p5$-rs$AQIDBAUGBwg$tfl6YGZktwcyxY8LCks+M8so"),
        QStringLiteral("$p5$$AQIDBAUGBwg$tfl6YGZktwcyxY8LCks+M8so"),
    };
    // These values start like a hash, yet the rows expect isHashed to return false, so isHashed
    // tests whether the whole value parses, not just its start.
    for (const QString &value : malformed) {
        // The value goes into the row name, so a failing row shows which malformed value caused
        // it.
        QTest::addRow("malformed %s, itself typed", qPrintable(value)) << value << value << false << false;
        QTest::addRow("malformed %s, password typed", qPrintable(value))
            << "Secret1" << value << false << false;
    }
}

void TestPasswordHash::verify()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, hashed);
    QFETCH(bool, matches);

    // isHashed is checked before verify, so a row that fails shows whether the value was
    // classified wrongly or compared wrongly.
    QCOMPARE(PasswordHash::isHashed(stored), hashed);
    QCOMPARE(PasswordHash::verify(typed, stored), matches);
}

// Two hashes of the same input must differ and both must verify, so the salt is chosen on each
// call and kept inside the stored value.
void TestPasswordHash::saltMakesEveryHashDifferent()
{
    const QString first = PasswordHash::hash(QStringLiteral("same"));
    const QString second = PasswordHash::hash(QStringLiteral("same"));

    QVERIFY(first != second);
    QVERIFY(PasswordHash::verify(QStringLiteral("same"), first));
    QVERIFY(PasswordHash::verify(QStringLiteral("same"), second));
}

void TestPasswordHash::hashesFitTheColumn_data()
{
    QTest::addColumn<QString>("password");

    QTest::newRow("one letter") << "a";
    QTest::newRow("non-ASCII") << "Lösenord✓";
    // A long input must give a hash no longer than a short one does.
    QTest::newRow("200 characters") << QString(200, QLatin1Char('x'));
    QTest::newRow("emoji") << QStringLiteral("🔒🔑");
    // Input shaped like a stored hash is still just hashed; hash does not check the form of its
    // input.
    QTest::newRow("looks like a hash") << KnownSecret1;
}

void TestPasswordHash::hashesFitTheColumn()
{
    QFETCH(QString, password);

    const QString stored = PasswordHash::hash(password);

    // The stored value is passed as the failure message, so a hash that is too long is printed.
    QVERIFY2(stored.size() <= 50, qPrintable(stored));
    QVERIFY(PasswordHash::isHashed(stored));
    QVERIFY(PasswordHash::verify(password, stored));
}

void TestPasswordHash::forStorage()
{
    // A null string and an empty string both give an empty stored value, which is the "no
    // password" case in verify_data.
    QVERIFY(PasswordHash::forStorage(QString()).isEmpty());
    QVERIFY(PasswordHash::forStorage(QStringLiteral("")).isEmpty());

    const QString stored = PasswordHash::forStorage(QStringLiteral("hunter2"));
    QVERIFY(PasswordHash::isHashed(stored));
    QVERIFY(PasswordHash::verify(QStringLiteral("hunter2"), stored));
    // A null typed string must not match a stored hash.
    QVERIFY(!PasswordHash::verify(QString(), stored));
}

// Gives the test a main function that runs without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
