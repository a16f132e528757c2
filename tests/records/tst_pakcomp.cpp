/*
 * Tests TIntegerList and TCodedComboBox. The list tests drive a list through a short script of
 * steps and compare a "count/capacity: items" summary. They then run an optional failing step,
 * which must throw EListError with "Invalid index" and leave the summary unchanged. The combo box
 * tests check that the keys list stays aligned with the item texts through adding, clearing,
 * sorting and deleting. They also check which signals SetKeyValue and a user's pick emit, and in
 * what order.
 */
#include "base/widgets/PakComp.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {

// Items joined with single spaces. An empty list gives an empty string.
QString contents(const TIntegerList &list)
{
    QStringList items;
    for (int i = 0; i < list.Count(); ++i)
        items << QString::number(list.Get(i));
    return items.join(QLatin1Char(' '));
}

// For example, three items in a capacity of 4 give "3/4: 7 8 9".
QString state(const TIntegerList &list)
{
    return QStringLiteral("%1/%2: %3").arg(list.Count()).arg(list.Capacity()).arg(contents(list));
}

// Runs one step of a list script. "fill n" appends n items 100, 101 ...;
// "cap =n" checks the capacity; a trailing "=n" checks what the step returns.
void runStep(TIntegerList &list, const QString &step)
{
    // For "get 1 =7", the "=7" is split off as the expected value, leaving op "get" and a = 1. A
    // missing operand reads as 0.
    QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::optional<int> expected;
    if (!words.isEmpty() && words.last().startsWith(QLatin1Char('=')))
        expected = words.takeLast().mid(1).toInt();
    const QString op = words.value(0);
    const int a = words.value(1).toInt();
    const int b = words.value(2).toInt();
    std::optional<int> result;
    if (op == QLatin1String("add"))
        result = list.Add(a);
    else if (op == QLatin1String("fill"))
        for (int i = 0; i < a; ++i)
            list.Add(100 + list.Count());
    else if (op == QLatin1String("insert"))
        list.Insert(a, b);
    else if (op == QLatin1String("delete"))
        list.Delete(a);
    else if (op == QLatin1String("clear"))
        list.Clear();
    else if (op == QLatin1String("indexof"))
        result = list.IndexOf(a);
    else if (op == QLatin1String("last"))
        result = list.Last();
    else if (op == QLatin1String("get"))
        result = list.Get(a);
    else if (op == QLatin1String("put"))
        list.Put(a, b);
    else if (op == QLatin1String("setcount"))
        list.SetCount(a);
    else if (op == QLatin1String("setcapacity"))
        list.SetCapacity(a);
    else if (op == QLatin1String("cap"))
        result = list.Capacity();
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    // A step with "=n" that produces no result also fails, and the message shows -999 for the
    // missing result.
    if (expected)
        QVERIFY2(result && *result == *expected,
                 qPrintable(QStringLiteral("%1 gave %2").arg(step).arg(result ? *result : -999)));
}

// A list that grows in one big step, to show Add and Insert ask the grower.
class BigStepList : public TIntegerList
{
protected:
    // Grows by 100 at a time, far from the default steps, so the test can tell whether Add and
    // Insert call this override.
    void Grow() override { SetCapacity(Capacity() + 100); }
};

struct Entry
{
    int key;
    QString text;
};

void fill(TCodedComboBox &cb, const QVector<Entry> &entries)
{
    for (const Entry &e : entries)
        cb.CodedItems()->Add(e.key, e.text);
}

QStringList texts(const QComboBox &cb)
{
    QStringList result;
    for (int i = 0; i < cb.count(); ++i)
        result << cb.itemText(i);
    return result;
}

}

class TestPakComp : public QObject
{
    Q_OBJECT

private slots:
    void integerList_data()
    {
        QTest::addColumn<QString>("script");     // steps separated by ";"
        QTest::addColumn<QString>("failing");    // a step that must raise, or empty
        QTest::addColumn<QString>("expected");   // count/capacity: items

        QTest::newRow("empty") << "" << "" << "0/0: ";
        // The expected capacities are 0, 4, 8, 16, 32, 48 and 64 as items are added. Forty-nine
        // items end in a capacity of 64.
        QTest::newRow("growth 4, 8, 16, 32, 48, 64")
            << "fill 1; cap =4; fill 4; cap =8; fill 4; cap =16; fill 8; cap =32; fill 16; cap =48; fill 16; cap =64"
            << "" << "49/64: " + [] {
                   QStringList items;
                   for (int i = 0; i < 49; ++i)
                       items << QString::number(100 + i);
                   return items.join(QLatin1Char(' '));
               }();
        QTest::newRow("add returns the index") << "add 7 =0; add 8 =1; add 9 =2" << "" << "3/4: 7 8 9";
        // From a capacity of 3, the fourth item grows the capacity to 7.
        QTest::newRow("growth from an odd capacity") << "setcapacity 3; fill 3; add 5" << "" << "4/7: 100 101 102 5";
        QTest::newRow("insert at 0 and at Count") << "add 1; add 2; insert 0 9; insert 3 8" << "" << "4/4: 9 1 2 8";
        QTest::newRow("insert into a full list grows") << "fill 4; insert 2 9" << "" << "5/8: 100 101 9 102 103";
        // Inserting at Count is allowed, as the row above shows. One past Count throws.
        QTest::newRow("insert beyond Count") << "add 1; add 2" << "insert 3 5" << "2/4: 1 2";
        QTest::newRow("insert before 0") << "add 1" << "insert -1 5" << "1/4: 1";
        QTest::newRow("delete keeps capacity") << "fill 5; delete 0; delete 3" << "" << "3/8: 101 102 103";
        QTest::newRow("delete at Count") << "add 1; add 2" << "delete 2" << "2/4: 1 2";
        QTest::newRow("delete on empty") << "" << "delete 0" << "0/0: ";
        QTest::newRow("get and put") << "add 1; add 2; put 1 7; get 1 =7; get 0 =1" << "" << "2/4: 1 7";
        QTest::newRow("get at Count") << "add 1; add 2" << "get 2" << "2/4: 1 2";
        QTest::newRow("get before 0") << "add 1" << "get -1" << "1/4: 1";
        QTest::newRow("put at Count") << "add 1; add 2" << "put 2 0" << "2/4: 1 2";
        QTest::newRow("put before 0") << "add 1" << "put -1 0" << "1/4: 1";
        QTest::newRow("last") << "add 4; add 5; last =5" << "" << "2/4: 4 5";
        QTest::newRow("last on empty") << "" << "last" << "0/0: ";
        QTest::newRow("last after clear") << "fill 3; clear" << "last" << "0/0: ";
        QTest::newRow("indexof takes the first match")
            << "add 5; add 6; add 5; indexof 5 =0; indexof 6 =1; indexof 7 =-1" << "" << "3/4: 5 6 5";
        QTest::newRow("setcapacity exact") << "fill 3; setcapacity 10" << "" << "3/10: 100 101 102";
        QTest::newRow("setcapacity down to Count") << "fill 5; setcapacity 5" << "" << "5/5: 100 101 102 103 104";
        QTest::newRow("setcapacity below Count") << "fill 3" << "setcapacity 2" << "3/4: 100 101 102";
        // A capacity or count this large is refused with the same error, and the list keeps its
        // state.
        QTest::newRow("setcapacity above the limit") << "add 1" << "setcapacity 134217728" << "1/4: 1";
        QTest::newRow("setcount grows capacity to the value") << "setcount 6" << "" << "6/6: 0 0 0 0 0 0";
        // Shrinking to 1 and growing back to 4 must not bring the old 8 back; the new slots read
        // 0.
        QTest::newRow("setcount zero-fills stale slots") << "add 7; add 8; setcount 1; setcount 4" << "" << "4/4: 7 0 0 0";
        QTest::newRow("setcount shrinks, capacity stays") << "fill 6; setcount 2" << "" << "2/8: 100 101";
        QTest::newRow("setcount negative") << "add 1" << "setcount -1" << "1/4: 1";
        QTest::newRow("setcount above the limit") << "add 1" << "setcount 134217728" << "1/4: 1";
        QTest::newRow("clear releases the storage") << "fill 5; clear" << "" << "0/0: ";
        QTest::newRow("growth restarts after clear") << "fill 9; clear; add 3" << "" << "1/4: 3";
    }
    void integerList()
    {
        QFETCH(QString, script);
        QFETCH(QString, failing);
        QFETCH(QString, expected);

        TIntegerList list;
        // Steps are separated by ";" and trimmed, so "a; b" splits cleanly.
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            runStep(list, step.trimmed());
            // QFAIL inside runStep only returns from runStep, so the loop has to stop here itself.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(state(list), expected);
        if (failing.isEmpty())
            return;
        try {
            runStep(list, failing);
            QFAIL("no list error");
        } catch (const EListError &e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid index"));
        }
        // A refused step must not change the count, the capacity or any item.
        QCOMPARE(state(list), expected);   // unchanged
    }

    // Add on the empty list grows to 0 + 100. SetCapacity(1) then makes the list full, so Insert
    // must grow it again, to 1 + 100.
    void integerListGrowsThroughItsGrower()
    {
        BigStepList list;
        list.Add(1);
        QCOMPARE(list.Capacity(), 100);
        list.SetCapacity(1);
        list.Insert(0, 2);
        QCOMPARE(list.Capacity(), 101);
        QCOMPARE(contents(list), QStringLiteral("2 1"));
    }

    // Setting KeyValue: first match or no selection, OnKeyChanged every time,
    // OnChange never.
    void setKeyValue_data()
    {
        // Tables use the entries 10 "Ten", 20 "Twenty", 30 "Thirty" and 20 "Twenty again".
        QTest::addColumn<int>("before");   // a key set first, -1 for none
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("keyValue");

        // entries: 10 "Ten", 20 "Twenty", 30 "Thirty", 20 "Twenty again"
        QTest::newRow("present") << -1 << 30 << 2 << 30;
        QTest::newRow("duplicate key selects the first") << -1 << 20 << 1 << 20;
        QTest::newRow("absent") << -1 << 99 << -1 << -1;
        QTest::newRow("absent clears a selection") << 10 << 99 << -1 << -1;
        QTest::newRow("-1 clears a selection") << 30 << -1 << -1 << -1;
        QTest::newRow("same key again") << 10 << 10 << 0 << 10;
    }
    void setKeyValue()
    {
        QFETCH(int, before);
        QFETCH(int, key);
        QFETCH(int, index);
        QFETCH(int, keyValue);

        TCodedComboBox cb;
        fill(cb, {{10, "Ten"}, {20, "Twenty"}, {30, "Thirty"}, {20, "Twenty again"}});
        if (before >= 0)
            cb.SetKeyValue(before);
        // The spies are made after the "before" key is set, so they count only the SetKeyValue
        // under test. OnKeyChanged is expected once even when the key is absent or unchanged.
        QSignalSpy keyChanged(&cb, &TCodedComboBox::OnKeyChanged);
        QSignalSpy changed(&cb, &TCodedComboBox::OnChange);
        QSignalSpy qtActivated(&cb, &QComboBox::activated);

        cb.SetKeyValue(key);

        QCOMPARE(cb.currentIndex(), index);
        QCOMPARE(cb.KeyValue(), keyValue);
        QCOMPARE(keyChanged.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(qtActivated.count(), 0);
    }

    // First() on an empty box throws without emitting anything. Adding items leaves nothing
    // selected. First() then selects key 5 and emits once.
    void startsEmptyAndAddingSelectsNothing()
    {
        TCodedComboBox cb;
        QVERIFY(!cb.isEditable());
        QCOMPARE(cb.KeyValue(), -1);
        QSignalSpy keyChanged(&cb, &TCodedComboBox::OnKeyChanged);
        try {
            cb.First();
            QFAIL("First() on an empty combo box");
        } catch (const EListError &e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid index"));
        }
        QCOMPARE(keyChanged.count(), 0);

        // Qt would select the first item put into an empty combo box.
        fill(cb, {{5, "Five"}, {6, "Six"}});
        QCOMPARE(cb.currentIndex(), -1);
        QCOMPARE(cb.KeyValue(), -1);

        cb.First();
        QCOMPARE(cb.KeyValue(), 5);
        QCOMPARE(cb.currentText(), QStringLiteral("Five"));
        QCOMPARE(keyChanged.count(), 1);
    }

    void refillLeavesOnlyTheNewEntriesAligned_data()
    {
        QTest::addColumn<bool>("throughCombo");
        QTest::newRow("CodedItems()->Clear()") << false;
        QTest::newRow("clear() of the combo box") << true;
    }
    // Both ways of clearing must also empty Keys. The old selection was key 4 at index 3, and no
    // stale key may survive into the new entries.
    void refillLeavesOnlyTheNewEntriesAligned()
    {
        QFETCH(bool, throughCombo);
        TCodedComboBox cb;
        fill(cb, {{1, "One"}, {2, "Two"}, {3, "Three"}, {4, "Four"}, {5, "Five"}});
        cb.SetKeyValue(4);

        if (throughCombo)
            cb.clear();
        else
            cb.CodedItems()->Clear();
        QCOMPARE(cb.count(), 0);
        QCOMPARE(cb.Keys()->Count(), 0);
        QCOMPARE(cb.KeyValue(), -1);

        const QVector<Entry> entries{{0, "None"}, {42, "Alpha"}, {7, "Beta"}};
        fill(cb, entries);
        QCOMPARE(cb.count(), entries.size());
        QCOMPARE(cb.Keys()->Count(), entries.size());
        for (int n = 0; n < entries.size(); ++n) {
            cb.setCurrentIndex(n);
            // Emitting activated stands in for a user's pick, so KeyValue is re-read from the new
            // keys.
            emit cb.activated(n);
            QCOMPARE(cb.currentText(), entries[n].text);
            QCOMPARE(cb.KeyValue(), entries[n].key);
        }
    }

    // The user's pick: OnKeyChanged, then OnChange, both already reading the new key.
    void userPickUpdatesKeyValueBeforeOnChange()
    {
        TCodedComboBox cb;
        fill(cb, {{10, "Ten"}, {20, "Twenty"}, {30, "Thirty"}});
        cb.SetKeyValue(10);
        QStringList events;
        // Each handler records KeyValue at the moment it runs, so the events show what a listener
        // sees.
        connect(&cb, &TCodedComboBox::OnKeyChanged, &cb, [&] { events << QStringLiteral("key %1").arg(cb.KeyValue()); });
        connect(&cb, &TCodedComboBox::OnChange, &cb, [&] { events << QStringLiteral("change %1").arg(cb.KeyValue()); });

        QTest::keyClick(&cb, Qt::Key_Down);
        QCOMPARE(events, QStringList({"key 20", "change 20"}));

        events.clear();
        QTest::keyClick(&cb, Qt::Key_End);
        QCOMPARE(events, QStringList({"key 30", "change 30"}));
    }

    void sortedModeKeepsKeysAligned_data()
    {
        QTest::addColumn<bool>("sortBeforeFilling");
        QTest::newRow("sorted before filling") << true;
        QTest::newRow("sorted after filling") << false;
    }
    // The keys are permuted along with the texts. The two "Apple" entries keep their adding order,
    // giving keys 1 then 6.
    void sortedModeKeepsKeysAligned()
    {
        QFETCH(bool, sortBeforeFilling);
        TCodedComboBox cb;
        if (sortBeforeFilling)
            cb.setSorted(true);
        fill(cb, {{3, "Cherry"}, {1, "Apple"}, {5, "Elder"}, {2, "Banana"}, {6, "Apple"}});
        cb.SetKeyValue(5);
        if (!sortBeforeFilling)
            cb.setSorted(true);
        QVERIFY(cb.Sorted());

        // Inserting before the selection shifts its index, but KeyValue must still follow the
        // "Elder" entry.
        cb.CodedItems()->Add(4, "Damson");   // lands before the selected entry

        QCOMPARE(texts(cb), QStringList({"Apple", "Apple", "Banana", "Cherry", "Damson", "Elder"}));
        QCOMPARE(contents(*cb.Keys()), QStringLiteral("1 6 2 3 4 5"));
        QCOMPARE(cb.KeyValue(), 5);
        QCOMPARE(cb.currentText(), QStringLiteral("Elder"));
    }

    void unsortedKeepsTheOrderOfAdding()
    {
        TCodedComboBox cb;
        fill(cb, {{3, "Cherry"}, {1, "Apple"}});
        QCOMPARE(texts(cb), QStringList({"Cherry", "Apple"}));
        QCOMPARE(contents(*cb.Keys()), QStringLiteral("3 1"));
    }

    // Tables use the entries 1 "A", 2 "B", 3 "C" and 2 "D". A selected key of -1 passes -1 to
    // SetKeyValue, leaving nothing selected.
    void codedItemsDelete_data()
    {
        QTest::addColumn<int>("selectedKey");
        QTest::addColumn<int>("deleteKey");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("keyValue");

        // entries: 1 "A", 2 "B", 3 "C", 2 "D"
        QTest::newRow("absent key changes nothing") << 3 << 9 << QStringList{"A", "B", "C", "D"} << "1 2 3 2" << 3;
        QTest::newRow("absent key, nothing selected") << -1 << 9 << QStringList{"A", "B", "C", "D"} << "1 2 3 2" << -1;
        QTest::newRow("duplicate key removes the first") << 3 << 2 << QStringList{"A", "C", "D"} << "1 3 2" << 3;
        QTest::newRow("selected entry leaves no selection") << 3 << 3 << QStringList{"A", "B", "D"} << "1 2 2" << -1;
        QTest::newRow("entry after the selection") << 1 << 3 << QStringList{"A", "B", "D"} << "1 2 2" << 1;
        QTest::newRow("nothing selected stays so") << -1 << 1 << QStringList{"B", "C", "D"} << "2 3 2" << -1;
    }
    void codedItemsDelete()
    {
        QFETCH(int, selectedKey);
        QFETCH(int, deleteKey);
        QFETCH(QStringList, texts);
        QFETCH(QString, keys);
        QFETCH(int, keyValue);

        TCodedComboBox cb;
        fill(cb, {{1, "A"}, {2, "B"}, {3, "C"}, {2, "D"}});
        cb.SetKeyValue(selectedKey);
        // Deletes by key, not by index, removing only the first entry with that key.
        cb.CodedItems()->Delete(deleteKey);

        QCOMPARE(::texts(cb), texts);
        QCOMPARE(contents(*cb.Keys()), keys);
        QCOMPARE(cb.KeyValue(), keyValue);
        // The index is negative exactly when KeyValue reports no key.
        QCOMPARE(cb.currentIndex() < 0, keyValue < 0);
    }
};

QTEST_MAIN(TestPakComp)
#include "tst_pakcomp.moc"
