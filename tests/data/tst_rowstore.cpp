/*
 * Tests, in memory, the row store and key index behind the lists. Each RowSet test builds a set
 * from column descriptions, writes rows by calling beginRow and then set calls on the open row,
 * and reads them back through text, value, intValue, doubleValue, rawText and isNull. Some tests
 * also copy rows with appendRow, compare them across sets, or call squeeze and measure memoryUsed.
 * KeyIndex is checked against a std::map through inserts, removals and replacements. The last test
 * fills and frees sets on several threads to show that full-size chunks given back by one set are
 * reused without mixing rows.
 */
#include "SizedTexts.h"

#include "data/KeyIndex.h"
#include "data/RowSet.h"

#include <QtTest>

#include <climits>
#include <limits>
#include <map>
#include <random>
#include <thread>

// The rows a list holds and the index of their keys, built in memory: what
// they answer depends on nothing the database does.
class TestRowStore : public QObject
{
    Q_OBJECT

private slots:
    void textValuesReadBackAcrossChunkBoundaries_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        // The three rows set a value one byte below, at, and one byte above 16 KiB, with a
        // one-byte value between, so each crosses the first chunk's size at a different offset.
        QTest::newRow("16 KiB - 1 first") << QList<int>{16 * KiB - 1, 1, 16 * KiB - 1};
        QTest::newRow("16 KiB first") << QList<int>{16 * KiB, 1, 16 * KiB};
        QTest::newRow("16 KiB + 1 first") << QList<int>{16 * KiB + 1, 1, 16 * KiB + 1};
        QTest::newRow("large values in a row") << QList<int>{20000, 40000, 70000, 33000, 32765};
        QTest::newRow("small and large mixed") << QList<int>{5, 16 * KiB + 1, 7, 100000, 0, 3, 16 * KiB, 16 * KiB - 1, 1};
        // Values of MiB + 1 and 3 * MiB are larger than a whole 1 MiB chunk, so one value alone
        // must span or outgrow a chunk.
        QTest::newRow("more than a whole chunk") << QList<int>{MiB + 1, 10, 3 * MiB, MiB};
        QList<int> many;
        // Worked total: 429 values of 5000 bytes (i = 0, 7, …, 2996) and 2571 of 900 bytes give
        // 4,458,900 bytes, about 4.25 MiB.
        for (int i = 0; i < 3000; ++i)
            many << (i % 7 == 0 ? 5000 : 900);   // fills chunks of every size up to 1 MiB
        QTest::newRow("chunks filled by small values") << many;
    }
    void textValuesReadBackAcrossChunkBoundaries()
    {
        QFETCH(QList<int>, sizes);
        const QList<QByteArray> values = textsOfSizes(sizes);
        // One Text column decoded as Windows-1252; each row is opened by beginRow and gets its
        // single value through setBytes.
        RowSet rows({{QStringLiteral("T"), RowSet::Type::Text, 0, TextCodec::Charset::Windows1252}});
        for (const QByteArray &v : values) {
            rows.beginRow();
            rows.setBytes(0, v.constData(), v.size());
        }
        // A zero-length value still makes a row, so the count must match the list even in the
        // "small and large mixed" case.
        QCOMPARE(rows.rowCount(), values.size());
        for (int r = 0; r < values.size(); ++r)
            QVERIFY2(rows.text(r, 0).toLatin1() == values[r], qPrintable(QStringLiteral("value %1").arg(r)));
    }

    // Rows of an integer, a bigint, a double, a text and a Boolean column;
    // an invalid QVariant is a null, left unset as the fetch leaves it.
    void rowsReadBackEveryValueAsSet_data()
    {
        // Each QVariantList gives the five values of one row, in the column order the test
        // function declares.
        QTest::addColumn<QList<QVariantList>>("rows");
        const QVariant null;
        QTest::newRow("all null") << QList<QVariantList>{{null, null, null, null, null}, {null, null, null, null, null},
                                                         {null, null, null, null, null}};
        QList<QVariantList> integers;
        // Values on either side of 63/64, 8191/8192 and 1048575/1048576, in both signs, plus the
        // int extremes.
        const QList<qint64> ints{0, 1, -1, 63, -63, 64, -64, 65, 8191, -8191, 8192, -8192, 8193, -8193,
                                 1048575, 1048576, -1048577, INT_MAX, INT_MIN};
        for (qint64 v : ints)
            integers << QVariantList{int(v), v, null, null, v % 2 != 0};
        // These fall outside int, so the Integer column stays null; the text after them checks
        // that the following column still reads right after a wide bigint.
        const QList<qint64> bigints{qint64(INT_MAX) + 1, qint64(INT_MIN) - 1, (Q_INT64_C(1) << 56) - 1, Q_INT64_C(1) << 56,
                                    -(Q_INT64_C(1) << 56), std::numeric_limits<qint64>::max(),
                                    std::numeric_limits<qint64>::max() - 1, std::numeric_limits<qint64>::min(),
                                    std::numeric_limits<qint64>::min() + 1};
        for (qint64 v : bigints)
            integers << QVariantList{null, v, null, QStringLiteral("after a bigint"), null};
        QTest::newRow("integers at varint boundaries") << integers;
        // Zero, a tiny negative, the largest finite double and 0.05 must come back with exact
        // equality.
        QTest::newRow("doubles") << QList<QVariantList>{{null, null, 0.0, null, false}, {null, null, -2.5e-300, null, true},
                                                        {null, null, 1.7976931348623157e308, QStringLiteral("x"), null},
                                                        {1, 2, 0.05, null, null}};
        // Empty text must read as empty but not null; the Japanese text makes its UTF-8 byte count
        // differ from its character count.
        QTest::newRow("empty text and null")
            << QList<QVariantList>{{null, null, null, QStringLiteral(""), null}, {1, null, null, null, true},
                                   {null, null, null, QStringLiteral(" "), null}, {2, 3, 0.5, QStringLiteral(""), false},
                                   {null, null, null, QStringLiteral("Åsa 日本"), null}, {null, null, null, QStringLiteral(""), null}};
        const QString big = QString(MiB + 10, QLatin1Char('b'));
        QTest::newRow("rows bigger than a chunk")
            << QList<QVariantList>{{7, null, 1.5, big, true}, {1, 2, 3.0, QStringLiteral("a"), false},
                                   {null, null, null, QString(3 * MiB, QLatin1Char('c')), null}, {3, null, null, QStringLiteral("small"), null},
                                   {8, 9, 2.0, QString(2 * MiB, QLatin1Char('d')), false}};
        // The first chunk holds 16 KiB; a text of 16,378 bytes with its
        // length and the four null tags fills it exactly.
        for (bool lead : {false, true}) {
            // With lead, the 7-byte "ab" row is in the first chunk, so the text shrinks by 7 to
            // keep the same fill: delta 0 gives 16,378 bytes alone or 16,371 after the row.
            for (int delta : {-1, 0, 1}) {
                QList<QVariantList> rows;
                int length = 16378 + delta;
                if (lead) {
                    rows << QVariantList{1, null, null, QStringLiteral("ab"), null};   // 7 bytes
                    length -= 7;
                }
                rows << QVariantList{null, null, null, QString(length, QLatin1Char('f')), null}
                     << QVariantList{null, 5, null, QStringLiteral("next"), true} << QVariantList{6, null, null, null, null};
                // Row names come out as, for example, "alone, a chunk filled -1" or "after a row,
                // a chunk filled +1".
                QTest::addRow("%s a chunk filled %+d", lead ? "after a row," : "alone,", delta) << rows;
            }
        }
    }
    void rowsReadBackEveryValueAsSet()
    {
        QFETCH(QList<QVariantList>, rows);
        using T = RowSet::Type;
        const QVector<RowSet::Column> columns{
            {QStringLiteral("I"), T::Integer}, {QStringLiteral("B"), T::BigInt}, {QStringLiteral("D"), T::Double},
            {QStringLiteral("T"), T::Text, 100}, {QStringLiteral("F"), T::Boolean}};
        RowSet set(columns);
        for (const QVariantList &row : rows) {
            set.beginRow();
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant &v = row[c];
                // An invalid entry is skipped rather than set null, so the column is simply never
                // written in that row.
                if (!v.isValid())
                    continue;
                switch (columns[c].type) {
                case T::Integer:
                case T::BigInt:
                    // Integer and BigInt are both written through the 64-bit setInt; they differ
                    // only in how they are read back.
                    set.setInt(c, v.toLongLong());
                    break;
                case T::Double:
                    set.setDouble(c, v.toDouble());
                    break;
                case T::Text: {
                    const QByteArray bytes = v.toString().toUtf8();
                    set.setBytes(c, bytes.constData(), bytes.size());
                    break;
                }
                case T::Boolean:
                    set.setBool(c, v.toBool());
                    break;
                }
            }
        }
        // A copy row by row, the last one still open in the source, reads the same.
        RowSet copy(columns);
        // appendRow copies row r of another set with the same columns; the last row is copied
        // while the source still has it open.
        for (int r = 0; r < set.rowCount(); ++r)
            copy.appendRow(set, r);

        // The same checks run on the source and on the copy.
        for (const RowSet *read : {&set, &copy}) {
            QCOMPARE(read->rowCount(), rows.size());
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < columns.size(); ++c) {
                    const QVariant &v = rows[r][c];
                    const QString where = QStringLiteral("%1 row %2 column %3").arg(read == &set ? "set" : "copy").arg(r).arg(c);
                    QVERIFY2(read->isNull(r, c) == !v.isValid(), qPrintable(where));
                    if (!v.isValid()) {
                        // A null must give an invalid value, a null QString and a raw length of
                        // -1; an empty text gives length 0 instead.
                        QVERIFY2(!read->value(r, c).isValid() && read->text(r, c).isNull(), qPrintable(where));
                        QVERIFY2(read->rawText(r, c).second == -1, qPrintable(where));
                        continue;
                    }
                    switch (columns[c].type) {
                    case T::Integer:
                        QVERIFY2(read->value(r, c) == QVariant(v.toInt()), qPrintable(where));
                        // intValue gives the stored number as qint64 for an Integer column as
                        // well.
                        QVERIFY2(read->intValue(r, c) == v.toLongLong(), qPrintable(where));
                        break;
                    case T::BigInt:
                        QVERIFY2(read->value(r, c) == QVariant(v.toLongLong()), qPrintable(where));
                        // A BigInt's text is its decimal form, so INT64_MIN must read
                        // "-9223372036854775808".
                        QVERIFY2(read->text(r, c) == QString::number(v.toLongLong()), qPrintable(where));
                        break;
                    case T::Double:
                        QVERIFY2(read->doubleValue(r, c) == v.toDouble(), qPrintable(where));
                        break;
                    case T::Text:
                        QVERIFY2(read->text(r, c) == v.toString() && !read->text(r, c).isNull(), qPrintable(where));
                        // rawText's length is in bytes: "Åsa 日本" is 6 characters but 11 UTF-8
                        // bytes.
                        QVERIFY2(read->rawText(r, c).second == v.toString().toUtf8().size(), qPrintable(where));
                        break;
                    case T::Boolean:
                        QVERIFY2(read->value(r, c) == QVariant(v.toBool()), qPrintable(where));
                        break;
                    }
                }
            }
        }
        // Numbers order by value, nulls first.
        for (int c : {0, 1, 2}) {
            for (int a = 0; a < rows.size(); ++a) {
                for (int b = 0; b < rows.size(); ++b) {
                    const QVariant &x = rows[a][c], &y = rows[b][c];
                    int expected = 0;
                    // A null against a value gives -1 when x is null and +1 when y is null; two
                    // nulls compare equal.
                    if (!x.isValid() || !y.isValid())
                        expected = x.isValid() - y.isValid();
                    else if (c == 2)
                        expected = (x.toDouble() > y.toDouble()) - (x.toDouble() < y.toDouble());
                    else
                        expected = (x.toLongLong() > y.toLongLong()) - (x.toLongLong() < y.toLongLong());
                    // This compares row a of set with row b of copy in column c; the result must
                    // be present for number columns, and only its sign is checked.
                    const std::optional<int> o = set.compare(a, copy, b, c);
                    QVERIFY2(o && (*o > 0) - (*o < 0) == expected,
                             qPrintable(QStringLiteral("rows %1 and %2, column %3").arg(a).arg(b).arg(c)));
                }
            }
        }
    }

    // Values are written out of column order, overwritten with longer and shorter values, and
    // taken back, and the second row is read while still open.
    void valuesSetAgainOrOutOfOrderReadBack()
    {
        using T = RowSet::Type;
        RowSet set({{QStringLiteral("I"), T::Integer}, {QStringLiteral("T"), T::Text, 100}, {QStringLiteral("U"), T::Text, 100}});
        set.beginRow();
        set.setBytes(2, "last", 4);
        set.setInt(0, 5);            // before one already written
        set.setBytes(1, "middle", 6);
        set.setInt(0, 1 << 20);      // longer than the value it replaces
        set.setBytes(2, "z", 1);     // shorter
        set.beginRow();
        set.setInt(0, 9);
        set.setNull(0);              // a value taken back
        set.setBytes(1, "", 0);
        // Row 0 reads the last value written to each column, not the first.
        QCOMPARE(set.value(0, 0), QVariant(1 << 20));
        QCOMPARE(set.text(0, 1), QStringLiteral("middle"));
        QCOMPARE(set.text(0, 2), QStringLiteral("z"));
        QVERIFY(set.isNull(1, 0));
        // An empty setBytes leaves the column non-null with empty text, unlike column 2, which is
        // never written in row 1.
        QVERIFY(!set.isNull(1, 1) && set.text(1, 1).isEmpty());
        QVERIFY(set.isNull(1, 2));
    }

    // The key index answers as a plain map would, whatever order and spread
    // its keys come in; keys that fill their range take an array's room.
    void keyIndexAnswersAsAMap_data()
    {
        // compact says whether the keys are dense enough that memoryUsed must stay within an
        // array-like bound.
        QTest::addColumn<QVector<qint64>>("keys");
        QTest::addColumn<bool>("compact");
        QVector<qint64> ascending, descending, shuffled, thin, aroundZero;
        for (qint64 k = 1; k <= 5000; ++k) {
            ascending << k;
            descending.prepend(k);
            // Keys 1,000,003 apart, so they are too sparse for that bound.
            thin << k * 1000003;
            // This gives 0, -1, 1, -2, 2, …, so the 5000 keys run densely from -2500 to 2499.
            aroundZero << (k % 2 ? k / 2 : -k / 2);
        }
        shuffled = ascending;
        // A fixed seed gives the same shuffle on every run.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        const qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        QTest::newRow("ascending IDs") << ascending << true;
        QTest::newRow("descending IDs") << descending << true;
        QTest::newRow("IDs in no order (a list sorted by name)") << shuffled << true;
        QTest::newRow("keys far apart") << thin << false;
        QTest::newRow("around zero") << aroundZero << true;
        QTest::newRow("extremes") << QVector<qint64>{hi, lo, 0, -1, 1, lo + 1, hi - 1} << false;
    }
    void keyIndexAnswersAsAMap()
    {
        QFETCH(QVector<qint64>, keys);
        QFETCH(bool, compact);
        KeyIndex index;
        std::map<qint64, int> model;
        // Besides every key, this checks k - 1, k + 1 and k with bit 40 flipped, and each must
        // give -1 unless the model holds it; the lo/hi guards keep k ± 1 from overflowing.
        const auto same = [&] {
            QCOMPARE(index.count(), int(model.size()));
            for (qint64 k : keys) {
                const auto it = model.find(k);
                QCOMPARE(index.value(k), it == model.end() ? -1 : it->second);
                constexpr qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
                for (qint64 near : {k == lo ? k : k - 1, k == hi ? k : k + 1, k ^ (qint64(1) << 40)})
                    if (!model.count(near))
                        QCOMPARE(index.value(near), -1);
            }
        };
        for (int i = 0; i < keys.size(); ++i) {
            // insertIfAbsent and std::map::emplace both keep the first row given for a key.
            index.insertIfAbsent(keys[i], i);
            model.emplace(keys[i], i);
        }
        for (int i = 0; i < keys.size(); ++i)
            index.insertIfAbsent(keys[i], -5);   // held keys keep their rows
        same();
        if (compact)
            QVERIFY2(index.memoryUsed() <= size_t(keys.size()) * 2 * sizeof(int) + 4096 * sizeof(int),
                     qPrintable(QString::number(index.memoryUsed())));
        // Removes every third key (i = 0, 3, 6, …), which is 1667 of 5000.
        for (int i = 0; i < keys.size(); i += 3) {
            index.remove(keys[i]);
            model.erase(keys[i]);
        }
        // Removing a key that is already gone must change nothing.
        index.remove(keys.first());   // gone already
        same();
        // Every sixth index is also a multiple of three, so these keys were removed and insert
        // adds them back.
        for (int i = 0; i < keys.size(); i += 6) {
            index.insert(keys[i], 100000 + i);
            model[keys[i]] = 100000 + i;
        }
        // Index 4999 is not a multiple of three, so this key is still held and insert must replace
        // its row.
        index.insert(keys.last(), 7);   // replaced
        model[keys.last()] = 7;
        same();
    }

    // A filled set gives back the room after its last row, reads as before,
    // and takes more rows afterwards.
    void squeezedRowsReadBackAndTakeMore_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("textBytes");
        QTest::addColumn<bool>("fullChunks");
        QTest::newRow("empty") << 0 << 0 << false;
        QTest::newRow("one short row") << 1 << 10 << false;
        QTest::newRow("rows over several chunks") << 12000 << 250 << false;
        QTest::newRow("last row longer than a chunk") << 3 << (3 << 20) << false;
        QTest::newRow("one short row, full chunks") << 1 << 10 << true;
        QTest::newRow("rows over several chunks, full chunks") << 30000 << 250 << true;
    }
    void squeezedRowsReadBackAndTakeMore()
    {
        QFETCH(int, rows);
        QFETCH(int, textBytes);
        QFETCH(bool, fullChunks);
        using T = RowSet::Type;
        RowSet set({{QStringLiteral("I"), T::Integer}, {QStringLiteral("T"), T::Text, 0}});
        // Makes the set take full-size chunks from the start, the kind that are given back for
        // reuse.
        if (fullChunks)
            set.fillFullChunks();
        const auto textOf = [textBytes](int r) { return QByteArray(textBytes, char('a' + r % 26)); };
        size_t bytes = 0;
        for (int r = 0; r < rows; ++r) {
            set.beginRow();
            set.setInt(0, r);
            const QByteArray t = textOf(r);
            set.setBytes(1, t.constData(), t.size());
            // Each row is allowed its text plus 8 bytes for the integer, length and tags.
            bytes += size_t(t.size()) + 8;
        }
        set.squeeze();
        // A second squeeze on a squeezed set must change nothing.
        set.squeeze();
        // Rows rounded up to blocks of 4096, at 4 bytes each: 12,000 rows give 3 blocks, or 49,152
        // bytes.
        const size_t locators = size_t((rows + 4095) / 4096) * 4096 * 4;
        QVERIFY2(set.memoryUsed() <= bytes + locators + 4096 * 2,
                 qPrintable(QStringLiteral("%1 bytes held for %2").arg(set.memoryUsed()).arg(bytes)));
        // Rows written after the reading start a small chunk, not a full one.
        const size_t squeezed = set.memoryUsed();
        // One added row comes by appendRow from another set and one by beginRow, so both ways of
        // writing after a squeeze are tested.
        RowSet more({{QStringLiteral("I"), T::Integer}, {QStringLiteral("T"), T::Text, 0}});
        more.beginRow();
        more.setInt(0, rows);
        more.setBytes(1, textOf(rows).constData(), textBytes);
        set.appendRow(more, 0);
        set.beginRow();
        set.setInt(0, rows + 1);
        set.setBytes(1, textOf(rows + 1).constData(), textBytes);
        // Two rows, a row's growing room, a small chunk and a block of locators.
        const size_t two = 2 * size_t(textBytes + 16);
        QVERIFY2(set.memoryUsed() - squeezed <= two + two / 16 + 16384 + 4096 * 4,
                 qPrintable(QStringLiteral("%1 bytes more for two rows").arg(set.memoryUsed() - squeezed)));
        QCOMPARE(set.rowCount(), rows + 2);
        // Every row, including the two written after the squeeze, must keep its place and value.
        for (int r = 0; r < rows + 2; ++r) {
            QCOMPARE(set.intValue(r, 0), qint64(r));
            const auto raw = set.rawText(r, 1);
            QVERIFY(QByteArray(raw.first, raw.second) == textOf(r));
        }
    }

    void rowsTakeLittleMoreThanTheirBytes()
    {
        // A hundred thousand rows shaped like strains: six integers, eight
        // texts and eight nulls. A bare client keeps 4 bytes per integer and
        // each text's bytes; the rows may take a fifth more, chunks included.
        using T = RowSet::Type;
        QVector<RowSet::Column> columns;
        // Columns 0 to 5 are integers and 6 to 21 are texts; only the even text columns are
        // written, so 7, 9, …, 21 stay null.
        for (int c = 0; c < 22; ++c)
            columns.append({QStringLiteral("C%1").arg(c), c < 6 ? T::Integer : T::Text, 255});
        RowSet set(columns);
        const int rowCount = 100000;
        size_t bare = 0;
        QByteArray last;
        for (int r = 0; r < rowCount; ++r) {
            set.beginRow();
            for (int c = 0; c < 6; ++c) {
                set.setInt(c, qint64(r) * c);
                bare += 4;
            }
            for (int c = 6; c < 22; c += 2) {
                // For r = 0 and c = 6 this is "Strain 0, kept at -80 in box 0".
                last = "Strain " + QByteArray::number(r) + ", kept at -80 in box " + QByteArray::number(r % (c * 10));
                set.setBytes(c, last.constData(), last.size());
                bare += size_t(last.size());
            }
        }
        // Column 20 is the last text written, so it still holds last.
        QCOMPARE(set.text(rowCount - 1, 20), QString::fromLatin1(last));
        QCOMPARE(set.intValue(rowCount - 1, 5), qint64(rowCount - 1) * 5);
        // Memory must be at least the bare bytes and at most a fifth more.
        QVERIFY2(set.memoryUsed() >= bare && set.memoryUsed() <= bare * 6 / 5,
                 qPrintable(QStringLiteral("%1 bytes held for %2").arg(set.memoryUsed()).arg(bare)));
    }

    // Full-size chunks let go by one set are taken by the next, on any
    // thread: a set that keeps reading its own rows while others fill the
    // chunks it gave back (its room after the last row) shows a chunk
    // handed out twice.
    void chunksUsedAgainHoldOnlyTheirNewRows()
    {
        using T = RowSet::Type;
        const QVector<RowSet::Column> columns{{QStringLiteral("I"), T::Integer}, {QStringLiteral("T"), T::Text, 0}};
        constexpr int kThreads = 4;
        constexpr int kRows = 12000;   // a little over two full chunks
        const auto textOf = [](int set, int r) {
            // The 180-byte body plus a set/row suffix makes every row unique, so a chunk shared by
            // two sets shows up as a mismatch.
            return QByteArray(180, char('a' + (set * 7 + r) % 26)) + QByteArray::number(set) + '/' + QByteArray::number(r);
        };
        const auto fill = [&](int set) {
            RowSet rows(columns);
            rows.fillFullChunks();
            for (int r = 0; r < kRows; ++r) {
                rows.beginRow();
                // set * kRows + r keeps the integers of different sets apart.
                rows.setInt(0, qint64(set) * kRows + r);
                const QByteArray t = textOf(set, r);
                rows.setBytes(1, t.constData(), t.size());
            }
            rows.squeeze();   // the last chunk's room goes back to be used again
            return rows;
        };
        const auto intact = [&](const RowSet &rows, int set) {
            if (rows.rowCount() != kRows)
                return false;
            for (int r = 0; r < kRows; ++r) {
                const auto raw = rows.rawText(r, 1);
                if (rows.intValue(r, 0) != qint64(set) * kRows + r || QByteArray(raw.first, raw.second) != textOf(set, r))
                    return false;
            }
            return true;
        };
        // Assigning a new set in a later round lets go of the one the thread kept before.
        std::vector<RowSet> kept(kThreads);
        // char rather than bool: std::vector<bool> packs bits, so writes from different threads to
        // different elements could race.
        std::vector<char> good(kThreads, 0);
        for (int round = 0; round < 3; ++round) {
            std::vector<std::thread> workers;
            for (int t = 0; t < kThreads; ++t) {
                workers.emplace_back([&, t, round] {
                    const int set = round * kThreads + t;
                    // The +100 keeps this set's values apart from any kept set; it is destroyed
                    // when the thread ends, so its chunks go back while others fill.
                    RowSet passing = fill(set + 100);   // let go at once: its chunks to the next
                    kept[size_t(t)] = fill(set);
                    good[size_t(t)] = intact(passing, set + 100) && intact(kept[size_t(t)], set);
                });
            }
            for (std::thread &w : workers)
                w.join();
            for (int t = 0; t < kThreads; ++t) {
                QVERIFY2(good[size_t(t)], qPrintable(QStringLiteral("round %1, thread %2").arg(round).arg(t)));
                // Checking again after every thread has finished catches a chunk reused after its
                // set had passed.
                QVERIFY2(intact(kept[size_t(t)], round * kThreads + t),
                         qPrintable(QStringLiteral("round %1, set %2 after the others").arg(round).arg(t)));
            }
        }
        kept.clear();
        // Once every set is gone and the spare chunks are released, a new fill must still read
        // whole.
        RowSet::releaseSpareChunks();
        QVERIFY(intact(fill(7), 7));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order, each _data slot feeding
// rows to the slot of the same name.
QTEST_MAIN(TestRowStore)
#include "tst_rowstore.moc"
