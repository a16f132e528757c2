#include "DbFixture.h"
#include "StoredRecord.h"

#include "context/AppContext.h"
#include "data/RecordGuard.h"
#include "data/SqlQuery.h"
#include "records/FieldError.h"
#include "records/FormCatalog.h"
#include "records/RecordCommands.h"

#include <QtTest>

#include <memory>

namespace {

using Values = RecordCommands::FieldValues;

QString nameColumn(const FormDesc &form)
{
    if (form.module)
        return QLatin1String(ModuleCatalog::module(*form.module).nameColumn);
    return form.kind == FormKind::Species ? QStringLiteral("NAME") : QStringLiteral("TEXT");
}

// The edit and delete commands of each kind of record the dialogs edit.
RecordCommands::Outcome saveEdit(RecordCommands &cmd, const FormDesc &form, int id, const Values &values,
                                 const Values &read)
{
    if (form.module)
        return cmd.saveEdit(*form.module, id, values, read);
    switch (form.kind) {
    case FormKind::Species: return cmd.saveEditSpecies(id, values, read);
    case FormKind::Storage: return cmd.saveEditLocation(id, values, read);
    default: return cmd.saveEditAntibiotic(id, values, read);
    }
}

RecordCommands::Outcome remove(RecordCommands &cmd, const FormDesc &form, int id)
{
    if (form.module)
        return cmd.remove(*form.module, id);
    switch (form.kind) {
    case FormKind::Species: return cmd.removeSpecies(id);
    case FormKind::Storage: return cmd.removeLocation(id);
    default: return cmd.removeAntibiotic(id);
    }
}

Chain chainOf(const FormDesc &form)
{
    if (form.module)
        return ModuleCatalog::module(*form.module).chain;
    switch (form.kind) {
    case FormKind::Species: return Chain::Species;
    case FormKind::Storage: return Chain::Storage;
    default: return Chain::Antibiotic;
    }
}

} // namespace

// Two installations on one database, each with its own attachment: an edit
// never silently undoes the other's change or delete, and never stores a key
// to a list entry the other deleted.
class TestRecordConflicts : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;
    std::unique_ptr<AppContext> m_a;
    std::unique_ptr<AppContext> m_b;

    QVariant cell(const FormDesc &form, const QString &column, int id)
    {
        return m_db.scalar(QStringLiteral("select %1 from %2 where id = :id").arg(column, QLatin1String(form.table)),
                           {{"id", id}});
    }
    int count(const QString &table, int id)
    {
        return m_db.scalar(QStringLiteral("select count(*) from %1 where id = :id").arg(table), {{"id", id}}).toInt();
    }
    // Record 1 of the form's table, with both comments and (for a module) a
    // number, location and species; for a list in place of its entry 1.
    void insertRecord(const FormDesc &form)
    {
        m_db.exec(QStringLiteral("delete from %1 where id = 1").arg(QLatin1String(form.table)));
        QString columns = QStringLiteral("id, comment1, comment2, ") + nameColumn(form);
        QString values = QStringLiteral("1, 'c1-old', 'c2-old', 'the record'");
        if (form.module) {
            const ModuleDesc &m = ModuleCatalog::module(*form.module);
            columns += QStringLiteral(", %1, %2").arg(QLatin1String(m.numberColumn), QLatin1String(m.locationColumn));
            values += QStringLiteral(", 1, 1");
            if (m.speciesColumn) {
                columns += QStringLiteral(", ") + QLatin1String(m.speciesColumn);
                values += QStringLiteral(", 1");
            }
        }
        m_db.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(QLatin1String(form.table), columns, values));
    }
    void openBoth()
    {
        m_a = m_db.openApp(QStringLiteral("anna"));
        m_b = m_db.openApp(QStringLiteral("bert"));
    }
    QStringList logLines() { return m_db.folder().logLines(); }

    void forms()
    {
        QTest::addColumn<int>("kind");
        for (const FormDesc &form : FormCatalog::forms())
            QTest::newRow(form.editClass) << int(form.kind);
    }

private slots:
    void init()
    {
        m_db.open();
        m_db.exec(QStringLiteral("insert into locations (id, text, color) values (1, 'Freezer A', 0)"));
        m_db.exec(QStringLiteral("insert into locations (id, text, color) values (2, 'Freezer B', 0)"));
        m_db.exec(QStringLiteral("insert into species (id, name, color) values (1, 'Yeast', 0)"));
        m_db.exec(QStringLiteral("insert into species (id, name, color) values (2, 'Coli', 0)"));
    }
    void cleanup()
    {
        m_a.reset();
        m_b.reset();
        m_db.close();
    }

    // A opens the edit, B deletes the record, A saves: nothing is written,
    // nothing logged, and A's list no longer shows the record.
    void editOfARecordDeletedElsewhereWritesNothing_data() { forms(); }
    void editOfARecordDeletedElsewhereWritesNothing()
    {
        QFETCH(int, kind);
        const FormDesc &form = FormCatalog::form(FormKind(kind));
        const int id = 1;
        insertRecord(form);
        openBoth();
        RecordCommands a(*m_a);
        RecordCommands b(*m_b);
        const Values read = storedRecord(m_a->DMod.SQLConnection, form, id);
        Values typed = read;
        typed[QStringLiteral("COMMENT2")] = QStringLiteral("typed by A");

        remove(b, form, id);
        const QStringList logBefore = logLines();
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, saveEdit(a, form, id, typed, read));

        QCOMPARE(count(QLatin1String(form.table), id), 0);
        QCOMPARE(logLines(), logBefore);
        QCOMPARE(m_a->DMod.dataset(chainOf(form)).findRow(QStringLiteral("ID"), id), -1);
    }

    // A and B open the same record; B changes Comment 1 and saves; A changes
    // Comment 2 and saves: A's save writes nothing and names Comment 1 with
    // both values; A keeps its change on top of B's and saves again.
    void lostUpdateIsRefusedAndMergedOnRequest_data() { forms(); }
    void lostUpdateIsRefusedAndMergedOnRequest()
    {
        QFETCH(int, kind);
        const FormDesc &form = FormCatalog::form(FormKind(kind));
        insertRecord(form);
        openBoth();
        RecordCommands a(*m_a);
        RecordCommands b(*m_b);
        const Values readA = storedRecord(m_a->DMod.SQLConnection, form, 1);
        const Values readB = storedRecord(m_b->DMod.SQLConnection, form, 1);

        Values typedB = readB;
        typedB[QStringLiteral("COMMENT1")] = QStringLiteral("c1-B");
        saveEdit(b, form, 1, typedB, readB);

        Values typedA = readA;
        typedA[QStringLiteral("COMMENT2")] = QStringLiteral("c2-A");
        try {
            saveEdit(a, form, 1, typedA, readA);
            QFAIL("A's save wrote over B's change");
        } catch (const RecordChangedError &e) {
            QCOMPARE(e.fields().size(), 1);
            QCOMPARE(e.fields().first().column, QStringLiteral("COMMENT1"));
            QCOMPARE(e.fields().first().read, QVariant(QStringLiteral("c1-old")));
            QCOMPARE(e.fields().first().stored, QVariant(QStringLiteral("c1-B")));
            QCOMPARE(cell(form, QStringLiteral("COMMENT1"), 1), QVariant(QStringLiteral("c1-B")));
            QCOMPARE(cell(form, QStringLiteral("COMMENT2"), 1), QVariant(QStringLiteral("c2-old")));
            // A's list shows the record as B left it.
            const Dataset &list = m_a->DMod.dataset(chainOf(form));
            QCOMPARE(list.text(list.findRow(QStringLiteral("ID"), 1), QStringLiteral("COMMENT1")), QStringLiteral("c1-B"));

            // The user's change on top of B's, guarded by what was read just now.
            saveEdit(a, form, 1, RecordGuard::merge(typedA, readA, e.stored()), e.stored());
        }
        QCOMPARE(cell(form, QStringLiteral("COMMENT1"), 1), QVariant(QStringLiteral("c1-B")));
        QCOMPARE(cell(form, QStringLiteral("COMMENT2"), 1), QVariant(QStringLiteral("c2-A")));
        // A save guarded by the values before B's change stays refused.
        QVERIFY_THROWS_EXCEPTION(RecordChangedError, saveEdit(b, form, 1, typedB, readB));
    }

    // Nulls read as nulls and as empty texts both guard: an untouched
    // record with empty columns saves at once.
    void unchangedRecordWithEmptyColumnsSaves_data() { forms(); }
    void unchangedRecordWithEmptyColumnsSaves()
    {
        QFETCH(int, kind);
        const FormDesc &form = FormCatalog::form(FormKind(kind));
        QString columns = QStringLiteral("id, comment2");
        QString values = QStringLiteral("1, ''");
        if (form.module) {
            columns += QStringLiteral(", ") + QLatin1String(ModuleCatalog::module(*form.module).numberColumn);
            values += QStringLiteral(", 3");
        }
        m_db.exec(QStringLiteral("delete from %1 where id = 1").arg(QLatin1String(form.table)));
        m_db.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(QLatin1String(form.table), columns, values));
        openBoth();
        RecordCommands a(*m_a);
        Values read = storedRecord(m_a->DMod.SQLConnection, form, 1);
        // As a dialog reads its text fields back: empty texts where nulls were shown.
        auto blankTexts = [&](Values &values) {
            for (auto it = values.begin(); it != values.end(); ++it)
                if (!it.value().isValid() && FormCatalog::fieldForColumn(form, it.key())->kind == FieldKind::Text)
                    it.value() = QString();
        };
        Values typed = read;
        blankTexts(typed);
        typed[QStringLiteral("COMMENT1")] = QStringLiteral("now set");
        saveEdit(a, form, 1, typed, read);
        QCOMPARE(cell(form, QStringLiteral("COMMENT1"), 1), QVariant(QStringLiteral("now set")));
        // Read as empty texts (a list that reads nulls as empty) it saves as well.
        blankTexts(read);
        read[QStringLiteral("COMMENT1")] = QStringLiteral("now set");
        typed[QStringLiteral("COMMENT1")] = QStringLiteral("set again");
        saveEdit(a, form, 1, typed, read);
        QCOMPARE(cell(form, QStringLiteral("COMMENT1"), 1), QVariant(QStringLiteral("set again")));
    }

    // B deletes the location or species that A's open dialog offers and A
    // picked: A's save names the entry's column and stores no key to nothing.
    void entryDeletedElsewhereIsRefused_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("species");
        for (Module module : ModuleCatalog::allModules) {
            const char *table = ModuleCatalog::module(module).table;
            QTest::addRow("%s add, location", table) << module << false << false;
            QTest::addRow("%s edit, location", table) << module << true << false;
        }
        QTest::newRow("STRAINS add, species") << Module::Strain << false << true;
        QTest::newRow("STRAINS edit, species") << Module::Strain << true << true;
    }
    void entryDeletedElsewhereIsRefused()
    {
        QFETCH(Module, module);
        QFETCH(bool, edit);
        QFETCH(bool, species);
        const FormDesc &form = FormCatalog::moduleForm(module);
        const ModuleDesc &m = ModuleCatalog::module(module);
        insertRecord(form);
        openBoth();
        RecordCommands a(*m_a);
        RecordCommands b(*m_b);
        const QString column = QLatin1String(species ? m.speciesColumn : m.locationColumn);
        const Values read = storedRecord(m_a->DMod.SQLConnection, form, 1);
        Values typed = read;
        typed[column] = 2;   // "Freezer B" or "Coli", as A's picker offers it
        if (species)
            b.removeSpecies(2);
        else
            b.removeLocation(2);
        const QStringList table = m_db.tableSnapshot(QLatin1String(form.table));
        const QStringList logBefore = logLines();
        try {
            if (edit)
                a.saveEdit(module, 1, typed, read);
            else
                a.saveNew(module, typed);
            QFAIL("a key to a deleted entry was stored");
        } catch (const MissingEntryError &e) {
            QCOMPARE(e.column(), column);
            QCOMPARE(e.key(), 2);
            QCOMPARE(e.problem(), m_a->L(QStringLiteral("Entry_deleted_elsewhere")));
        }
        QCOMPARE(m_db.tableSnapshot(QLatin1String(form.table)), table);
        QCOMPARE(logLines(), logBefore);
        // The entry that is still there saves, and so does none (0).
        typed[column] = 1;
        a.saveEdit(module, 1, typed, read);
        QCOMPARE(cell(form, column, 1), QVariant(1));
        const Values now = storedRecord(m_a->DMod.SQLConnection, form, 1);
        typed[column] = 0;
        a.saveEdit(module, 1, typed, now);
        QCOMPARE(cell(form, column, 1), QVariant(0));
    }
};

QTEST_MAIN(TestRecordConflicts)
#include "tst_recordconflicts.moc"
