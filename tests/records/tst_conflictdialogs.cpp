/*
 * Checks what the record dialogs do when another attachment deletes or changes a record, or
 * deletes a location, while the dialog is open. init builds a fresh ProgramFixture for each test
 * row: it seeds species 4 and 5, locations 7 and 8 and strain 1, then logs in as admin. script
 * installs a runner that answers each dialog shown with the next step. Inside a step, other()
 * writes through its own connection before the step returns save or cancel. The scripted UI
 * supplies queued answers and records the questions, conflicts and errors shown. stored() and
 * editLines() then read the outcome from the database and the log.
 */
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/GridBinding.h"
#include "data/FbConnection.h"
#include "data/SqlQuery.h"
#include "base/widgets/PakComp.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"

#include <QtTest>

#include <functional>

// The record dialogs when another installation, on an attachment of its own,
// deletes or changes the record, or deletes a list entry, while the dialog is open.
class TestConflictDialogs : public QObject
{
    Q_OBJECT

private:
    using Step = std::function<int(TNewFm &)>;

    // Rebuilt in init and released in cleanup, so each row gets its own database and program.
    std::unique_ptr<ProgramFixture> m_fx;
    // Counts the dialogs shown, which shows whether a save ended the dialog or brought it back.
    int m_shown = 0;

    AppContext &app() { return m_fx->program().app(); }
    RecordController &records() { return m_fx->program().records(); }
    ScriptedUi &ui() { return m_fx->ui(); }
    // Looks up the program's own text for a key, so the checks do not depend on the wording.
    QString L(const char *key) { return app().L(QString::fromLatin1(key)); }

    // The other installation's write, through an attachment of its own.
    void other(const QString &statement)
    {
        // A separate connection, so the program sees the write as coming from another attachment.
        FbConnection conn;
        conn.open({m_fx->folder().databasePath(), QStringLiteral("SYSDBA"), QString()});
        SqlQuery q(conn);
        q.setSql(statement);
        q.exec();
    }
    QVariant stored(const QString &sql)
    {
        // Reads through the program's own connection, so it sees what the program sees.
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(sql);
        return q.scalar();
    }
    // Each time a record dialog is shown, the next step answers it; none left cancels.
    void script(QList<Step> steps)
    {
        // steps is captured by value and the lambda is mutable, so each call takes the next step.
        // Once the steps run out, every later dialog is rejected.
        records().setDialogRunner([this, steps](TNewFm &dialog) mutable {
            ++m_shown;
            // The dialog is shown and hidden at once instead of being run modally; the step's
            // return value stands in for the dialog's result.
            dialog.show();
            dialog.hide();
            return steps.isEmpty() ? int(QDialog::Rejected) : steps.takeFirst()(dialog);
        });
    }
    static int save() { return QDialog::Accepted; }
    static int cancel() { return QDialog::Rejected; }
    QStringList editLines()
    {
        return m_fx->folder().logLines().filter(QStringLiteral("Edit data:"));
    }

    // The record each row edits: strain 1 "s1" or species 4 "Yeast", both
    // with Comment 1 and Comment 2.
    struct Target
    {
        const char *table;
        int id;
        const char *name;
    };
    static Target target(bool species)
    {
        // Both targets are seeded in init with the old values of comment1 and comment2.
        return species ? Target{"species", 4, "Yeast"} : Target{"strains", 1, "s1"};
    }
    void openEdit(bool species)
    {
        if (species)
            records().EditCurrentSpecies();
        else
            records().EditCurrentStrain();
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_shown = 0;
        m_fx->addAccount(QStringLiteral("admin"), 0);
        // Species 4 and strain 1 both hold 'c1-old' and 'c2-old', the values a dialog reads before
        // the other write.
        m_fx->sql(QStringLiteral("insert into species (id, name, comment1, comment2) values (4, 'Yeast', 'c1-old', 'c2-old')"));
        m_fx->sql(QStringLiteral("insert into species (id, name) values (5, 'Mouse')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (7, 'Freezer')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (8, 'Shelf')"));
        m_fx->sql(QStringLiteral("insert into strains (id, name, speciesid, strainno, location, comment1, comment2) "
                                 "values (1, 's1', 4, 1, 7, 'c1-old', 'c2-old')"));
        // A failure in init fails the test row before it runs.
        QVERIFY(m_fx->start(QStringLiteral("admin")));
    }
    void cleanup() { m_fx.reset(); }

    // A edits, B deletes, A saves: A is told, naming the record, and either
    // saves the input as a new record or goes back to the dialog with it.
    void editOfADeletedRecord_data()
    {
        QTest::addColumn<bool>("species");
        QTest::addColumn<bool>("saveAsNew");
        QTest::newRow("strain, saved as new") << false << true;
        QTest::newRow("strain, back to the dialog") << false << false;
        QTest::newRow("species, saved as new") << true << true;
        QTest::newRow("species, back to the dialog") << true << false;
    }
    // Step 1 types, has B delete the record, then saves. The yes/no answer decides whether the
    // input is saved as a new record. A no brings the dialog back, and step 2 records what it
    // shows and cancels.
    void editOfADeletedRecord()
    {
        QFETCH(bool, species);
        QFETCH(bool, saveAsNew);
        const Target t = target(species);
        QString seen;
        script({[&](TNewFm &d) {
                    d.setValue(QStringLiteral("COMMENT2"), QStringLiteral("typed by A"));
                    other(QStringLiteral("delete from %1 where id = %2").arg(QLatin1String(t.table)).arg(t.id));
                    return save();
                },
                [&](TNewFm &d) {
                    seen = d.value(QStringLiteral("COMMENT2")).toString();
                    return cancel();
                }});
        // Queued before the dialog opens, because the question is asked while openEdit is still
        // running.
        ui().yesNoAnswers.enqueue(saveAsNew);
        openEdit(species);

        QCOMPARE(ui().questions.size(), 1);
        QVERIFY2(ui().questions.first().startsWith(L("Record_deleted_elsewhere") + QLatin1Char('\n')
                                                   + QLatin1String(t.name)),
                 qPrintable(ui().questions.first()));
        QVERIFY(ui().errors.isEmpty());
        QVERIFY(editLines().isEmpty());
        const QString typed = QStringLiteral("select count(*) from %1 where comment2 = 'typed by A'").arg(QLatin1String(t.table));
        if (saveAsNew) {
            // Saving as new ends the dialog after one showing, and the typed value is stored once.
            QCOMPARE(m_shown, 1);
            QCOMPARE(stored(typed).toInt(), 1);
            if (!species)
                QCOMPARE(m_fx->folder().logLines().last(), QStringLiteral("admin  Added new data:  s1 in Strains"));
        } else {
            // Going back shows the dialog again with A's input still in it, and nothing is stored.
            QCOMPARE(m_shown, 2);
            QCOMPARE(seen, QStringLiteral("typed by A"));
            QCOMPARE(stored(typed).toInt(), 0);
        }
    }

    // A and B edit one record; B's change is saved first. A's save writes
    // nothing until A has seen what B changed, by name where a picker shows it.
    void editOfARecordChangedElsewhere_data()
    {
        QTest::addColumn<bool>("species");
        QTest::addColumn<int>("choice");
        using C = UserInterface::ConflictChoice;
        QTest::newRow("strain, keep mine") << false << int(C::KeepMine);
        QTest::newRow("strain, reload") << false << int(C::Reload);
        QTest::newRow("strain, back") << false << int(C::Back);
        QTest::newRow("species, keep mine") << true << int(C::KeepMine);
        QTest::newRow("species, reload") << true << int(C::Reload);
    }
    // B changes comment1, and for a strain also the location, between A's read and A's save. The
    // conflict message lists each field B changed, with the value A read and the value now stored.
    // The answer then decides what is written.
    void editOfARecordChangedElsewhere()
    {
        QFETCH(bool, species);
        QFETCH(int, choice);
        const Target t = target(species);
        QStringList seen;
        script({[&](TNewFm &d) {
                    d.setValue(QStringLiteral("COMMENT2"), QStringLiteral("c2-A"));
                    // The first arg() fills %1 and %2; the second fills %3 with the ID.
                    other(QStringLiteral("update %1 set comment1 = 'c1-B'%2 where id = %3")
                              .arg(QLatin1String(t.table), species ? QString() : QStringLiteral(", location = 8"))
                              .arg(t.id));
                    return save();
                },
                [&](TNewFm &d) {
                    seen << d.value(QStringLiteral("COMMENT1")).toString() << d.value(QStringLiteral("COMMENT2")).toString();
                    return cancel();
                }});
        ui().conflictAnswers.enqueue(UserInterface::ConflictChoice(choice));
        openEdit(species);

        QCOMPARE(ui().conflicts.size(), 1);
        const QString question = ui().conflicts.first();
        QVERIFY2(question.startsWith(L("Record_changed_elsewhere") + QLatin1Char('\n') + QLatin1String(t.name)),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("Comment 1\n    ") + L("Conflict_value_read") + QStringLiteral(" c1-old\n    ")
                                   + L("Conflict_value_stored") + QStringLiteral(" c1-B\n")),
                 qPrintable(question));
        // The location is shown by its list text, Freezer and Shelf, not by its keys 7 and 8.
        if (!species)
            QVERIFY2(question.contains(QStringLiteral("Location\n    ") + L("Conflict_value_read") + QStringLiteral(" Freezer\n    ")
                                       + L("Conflict_value_stored") + QStringLiteral(" Shelf\n")),
                     qPrintable(question));
        // A's own change is no change of the other's.
        QVERIFY2(!question.contains(QStringLiteral("Comment 2")), qPrintable(question));

        auto column = [&](const char *c) {
            return stored(QStringLiteral("select %1 from %2 where id = %3").arg(QLatin1String(c), QLatin1String(t.table)).arg(t.id)).toString();
        };
        // B's write stays whatever A answers.
        QCOMPARE(column("comment1"), QStringLiteral("c1-B"));
        if (!species)
            QCOMPARE(column("location"), QStringLiteral("8"));
        switch (UserInterface::ConflictChoice(choice)) {
        case UserInterface::ConflictChoice::KeepMine:
            // Keeping A's change writes A's comment2 over B's row and logs a single edit.
            QCOMPARE(m_shown, 1);
            QCOMPARE(column("comment2"), QStringLiteral("c2-A"));
            if (!species)
                QCOMPARE(editLines(), QStringList{QStringLiteral("admin  Edit data:  s1 in Strains")});
            break;
        case UserInterface::ConflictChoice::Reload:
            // Reloading reopens the dialog with the stored values, dropping A's typing, and the
            // cancel that follows writes nothing.
            QCOMPARE(seen, QStringList({QStringLiteral("c1-B"), QStringLiteral("c2-old")}));
            QCOMPARE(column("comment2"), QStringLiteral("c2-old"));
            QVERIFY(editLines().isEmpty());
            break;
        case UserInterface::ConflictChoice::Back:
            // Going back reopens the dialog with A's read values and A's own typing, and writes
            // nothing.
            QCOMPARE(seen, QStringList({QStringLiteral("c1-old"), QStringLiteral("c2-A")}));
            QCOMPARE(column("comment2"), QStringLiteral("c2-old"));
            QVERIFY(editLines().isEmpty());
            break;
        }
    }

    // B deletes the location A picked in A's open dialog: A's save names the
    // field and the entry as the picker showed it, writes nothing, and the
    // picker no longer offers it.
    void locationDeletedWhileTheDialogOffersIt()
    {
        int offeredAfter = 0;
        int pickedAfter = 0;
        QString nameAfter;
        script({[&](TNewFm &d) {
                    d.setValue(QStringLiteral("STRAINNAMEEDIT"), QStringLiteral("new one"));
                    // A picks location 8 in the open dialog just before B deletes it.
                    d.picker(QStringLiteral("LocationCB"))->SetKeyValue(8);
                    other(QStringLiteral("delete from locations where id = 8"));
                    return save();
                },
                [&](TNewFm &d) {
                    TCodedComboBox *locations = d.picker(QStringLiteral("LocationCB"));
                    // IndexOf returns -1 once the picker no longer offers key 8.
                    offeredAfter = locations->Keys()->IndexOf(8);
                    nameAfter = d.value(QStringLiteral("STRAINNAMEEDIT")).toString();
                    pickedAfter = locations->KeyValue();
                    locations->SetKeyValue(7);
                    return save();
                }});
        records().CreateNewStrain();
        // The error names the field and the deleted entry by the text the picker showed.
        QCOMPARE(ui().errors, QStringList{QStringLiteral("Location: ") + L("Entry_deleted_elsewhere") + QStringLiteral(" Shelf")});
        QCOMPARE(offeredAfter, -1);
        // The deleted pick is cleared to 0, while the typed name is kept.
        QCOMPARE(pickedAfter, 0);
        QCOMPARE(nameAfter, QStringLiteral("new one"));
        // The second save, with location 7, stores the strain, and no strain points at the deleted
        // location.
        QCOMPARE(stored(QStringLiteral("select location from strains where name = 'new one'")).toInt(), 7);
        QCOMPARE(stored(QStringLiteral("select count(*) from strains where location = 8")).toInt(), 0);
    }

    // B adds a location and moves the strain there while A's dialog is open;
    // A keeps its own change: B's location, unknown to A's picker until
    // then, stays stored and is shown by its name.
    void locationAddedAndPickedElsewhereIsKept()
    {
        // B adds location 9 and moves strain 1 there between A's read and A's save.
        script({[&](TNewFm &d) {
            d.setValue(QStringLiteral("GENOTYPE"), QStringLiteral("g-A"));
            other(QStringLiteral("insert into locations (id, text) values (9, 'New freezer')"));
            other(QStringLiteral("update strains set location = 9 where id = 1"));
            return save();
        }});
        ui().conflictAnswers.enqueue(UserInterface::ConflictChoice::KeepMine);
        records().EditCurrentStrain();
        QCOMPARE(ui().conflicts.size(), 1);
        // The conflict shows B's new location by its name, though A's picker did not offer it when
        // the dialog opened.
        QVERIFY2(ui().conflicts.first().contains(L("Conflict_value_stored") + QStringLiteral(" New freezer\n")),
                 qPrintable(ui().conflicts.first()));
        // One value joins both columns: B's location and A's genotype are both stored.
        QCOMPARE(stored(QStringLiteral("select location || '/' || genotype from strains where id = 1")).toString(),
                 QStringLiteral("9/g-A"));
    }
};

QTEST_MAIN(TestConflictDialogs)
#include "tst_conflictdialogs.moc"
