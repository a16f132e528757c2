/*
 * Turns dialog and list edits into single SQL writes with bound values, for module records, the
 * species, location and antibiotic lists, and the custom-list flag. A command first resolves every
 * statement parameter into bindings, checks them against the column types and lengths the database
 * reports, and only then writes through insert (with a freshly drawn ID), guardedUpdate (written
 * only while the row still holds what was read) or a delete. The steps after the write (refetching
 * rows, moving the current row, writing the activity log) run through afterCommit, which turns a
 * CryoError into a line of the Outcome warning instead of throwing it. Each module's SQL, columns
 * and numbering come from ModuleCatalog, so one set of code paths serves every module.
 */
#include "records/RecordCommands.h"

#include "storage/StorageService.h"
#include "context/AppContext.h"
#include "base/CryoError.h"
#include "base/TimeStamp.h"
#include "data/DbError.h"
#include "data/ModuleCatalog.h"
#include "data/RecordGuard.h"
#include "records/FieldError.h"
#include "records/RecordTexts.h"

#include <limits>

namespace {

// Compared case-insensitively wherever it is used, so the lower-case :id in the insert statements
// is the same parameter: resolve leaves it out and insert supplies it.
const QString kIdParameter = QStringLiteral("ID");

// The statements and number handling of a module live in its description.
const RecordStatements &statementsOf(Module module)
{
    // Supplies the insert, update, duplicate and custom-flag statements, plus the number passing
    // and series rules, for the module commands.
    return ModuleCatalog::module(module).statements;
}

// One reference list's statements. kLists is indexed by the List value cast to int, so its entries
// must stay in the order of RecordCommands::List.
struct ListStatements
{
    // The data chain whose query object runs the write and whose dataset is reloaded afterwards.
    Chain chain;
    // Used for the delete statement, the column check and the new-ID draw.
    const char *table;
    const char *insertSql;
    const char *updateSql;   // restricted to :ID
};

// Indexed by RecordCommands::List.
const ListStatements kLists[] = {
    {Chain::Species, "SPECIES",
     "INSERT INTO SPECIES (id,name, comment1, comment2, reference, color)"
     "VALUES (:id, :name, :comment1, :comment2, :reference, :color)",
     "UPDATE SPECIES SET name = :name, comment1 = :comment1, comment2 = :comment2, reference = :reference "
     "WHERE ID = :ID"},
    {Chain::Storage, "LOCATIONS",
     "INSERT INTO LOCATIONS (id,text,comment1,comment2,color)"
     " VALUES (:id, :text, :comment1, :comment2, :color)",
     "UPDATE LOCATIONS SET TEXT = :TEXT, comment1 = :comment1, comment2 = :comment2 WHERE ID = :ID"},
    {Chain::Antibiotic, "SELECTION",
     "INSERT INTO SELECTION (id,text,conc,comment1,comment2,color,abr)"
     "VALUES (:id, :text, :conc, :comment1, :comment2, :color, :abr)",
     "UPDATE SELECTION SET text = :text, conc = :conc, comment1 = :comment1, comment2 = :comment2, abr = :abr "
     "WHERE ID = :ID"},
};

// A null name never matches, so a catalog entry without a renamed parameter or without a flag
// column simply gives no special case.
bool sameName(const QString &a, const char *b)
{
    return b && a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The table name comes from the catalog or kLists; only :ID is bound, by batch.exec or execute.
QString deleteSql(const char *table)
{
    return QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(QLatin1String(table));
}

QString duplicateSql(const RecordStatements &r)
{
    // A module without its own duplicate statement copies through its insert statement.
    return QString::fromLatin1(r.duplicateSql ? r.duplicateSql : r.insertSql);
}

QString columnFor(const RecordStatements &r, const QString &parameter)
{
    // Maps the one renamed parameter to its real column, so its value is read and its errors
    // reported under that column; any other parameter x maps to column "X".
    return sameName(parameter, r.renamedParameter) ? QString::fromLatin1(r.renamedColumn) : parameter.toUpper();
}

// Tries the exact key first, then scans case-insensitively, so a value keyed "Comment1" still
// answers "COMMENT1". A missing column gives an invalid QVariant, which guardedUpdate guards as
// read empty.
QVariant field(const RecordCommands::FieldValues &values, const QString &column)
{
    const auto exact = values.constFind(column);
    if (exact != values.cend())
        return exact.value();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

// Column types as the database's system tables give them.
enum FieldType { SmallInt = 7, Integer = 8, Text = 14, BigInt = 16, VarText = 37 };

// What a whole-number column takes, and what was typed instead.
QString wholeNumberProblem(AppContext &app, const QString &typed, qint64 low, qint64 high)
{
    // The two texts differ only in whether the typed text is quoted back. For a SmallInt column
    // the range passed is -32768 to 32767.
    if (typed.isEmpty())
        return app.L(QStringLiteral("field_whole_number_nothing_typed")).arg(QString::number(low), QString::number(high));
    return app.L(QStringLiteral("field_whole_number_typed")).arg(QString::number(low), QString::number(high), typed);
}

QString intProblem(AppContext &app, const QString &typed)
{
    // Used for the record number, which typedNumber parses with toInt, so the range shown is that
    // of int.
    return wholeNumberProblem(app, typed, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// First case-insensitive match wins; an absent name gives an invalid QVariant.
QVariant boundValue(const Bindings &bindings, const QString &name)
{
    for (const auto &pair : bindings)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    return QVariant();
}

} // namespace

// Uses the system clock. The clock is held by reference, so one passed to the other constructor
// must outlive this object.
RecordCommands::RecordCommands(AppContext &app)
    : RecordCommands(app, Clock::system())
{
}

RecordCommands::RecordCommands(AppContext &app, const Clock &clock)
    : m_app(app), m_clock(clock)
{
}

QString RecordCommands::moduleName(Module module, const char *fallback)
{
    return ModuleCatalog::moduleName(m_app.settings, module, fallback);
}

Bindings RecordCommands::resolve(const QString &sql, const ValueOf &valueOf)
{
    QStringList names;
    // translate is called here only for the parameter names it lists; each listed name is resolved
    // through valueOf in that order.
    SqlQuery::translate(sql, &names);
    Bindings bindings;
    for (const QString &name : names)
        if (name.compare(kIdParameter, Qt::CaseInsensitive) != 0)
            setBinding(bindings, name, valueOf(name));
    return bindings;
}

void RecordCommands::checkFits(const QString &table, const Bindings &bindings, const ColumnOf &columnOf)
{
    // Asked of the database in use rather than taken from the shipped schema:
    // an older database may have other lengths, and the program can switch
    // databases while it runs. One read per write, only when the user saves.
    const RowSet columns = describeColumns(m_app.DMod.SQLConnection, table);

    for (const auto &pair : bindings) {
        const QVariant &value = pair.second;
        // Non-text values, including invalid ones for absent fields, are not checked.
        if (value.typeId() != QMetaType::QString)
            continue;   // the program's own numbers and keys
        // Parameters map to columns as in the error messages, so a renamed parameter is checked
        // against its real column.
        const QString column = columnOf ? columnOf(pair.first) : pair.first.toUpper();
        for (int r = 0; r < columns.rowCount(); ++r) {
            // A binding whose column the database does not list goes unchecked.
            if (columns.text(r, 0).compare(column, Qt::CaseInsensitive) != 0)
                continue;
            const QString text = value.toString();
            const int type = int(columns.intValue(r, 1));
            // Integer types count as whole-number columns only when the third result column is 0;
            // otherwise no range check is made.
            const bool whole = columns.intValue(r, 2) == 0;
            if (type == Text || type == VarText) {
                const qint64 limit = columns.intValue(r, 3);
                // Counts code points: a character stored as a surrogate pair counts 1 here, where
                // QString::size would give 2.
                const qint64 typed = text.toUcs4().size();   // the database counts characters
                if (typed > limit)
                    throw FieldError(column, m_app.L(QStringLiteral("field_too_long"))
                                                 .arg(QString::number(limit), QString::number(typed)));
            } else if (whole && (type == SmallInt || type == Integer || type == BigInt)) {
                // Example: SmallInt gives high 32767 and low -32768, so typed "40000" or "12a"
                // throws, while " 42 " passes because the text is trimmed first.
                const qint64 high = type == SmallInt ? std::numeric_limits<qint16>::max()
                                    : type == Integer ? std::numeric_limits<qint32>::max()
                                                      : std::numeric_limits<qint64>::max();
                const qint64 low = -high - 1;
                bool ok = false;
                const qint64 n = text.trimmed().toLongLong(&ok);
                if (!ok || n < low || n > high)
                    throw FieldError(column, wholeNumberProblem(m_app, text, low, high));
            }
        }
    }
}

int RecordCommands::execute(SqlQuery &query, const QString &sql, const Bindings &bindings, const ColumnOf &columnOf)
{
    query.setSql(sql);
    for (const auto &pair : bindings)
        query.bindValue(pair.first, pair.second);
    try {
        // Returns the rows affected; guardedUpdate reads 0 as a guard miss.
        return query.exec();
    } catch (const UnstorableTextError &e) {
        const QString column = columnOf ? columnOf(e.parameter()) : e.parameter().toUpper();
        throw FieldError(column, m_app.L(QStringLiteral("characters_cannot_be_stored")) + QLatin1Char(' ')
                                     + e.characters());
    } catch (const TextTooLongError &e) {
        const QString column = columnOf ? columnOf(e.parameter()) : e.parameter().toUpper();
        // Reports the fixed byte limit and the bytes the text needed, which can exceed its
        // character count.
        throw FieldError(column, m_app.L(QStringLiteral("field_too_long_bytes"))
                                     .arg(QString::number(TextTooLongError::kMaxBytes), QString::number(e.bytes())));
    }
}

// bindings is taken by value because ID is added here without touching the caller's copy.
void RecordCommands::guardedUpdate(SqlQuery &query, const QString &table, const QString &sql, Bindings bindings,
                                   int id, const FieldValues &read, const ColumnOf &columnOf,
                                   const std::function<void()> &refresh)
{
    // Every column the update sets is guarded; one missing from read counts
    // as read empty, so a caller that forgot it meets a conflict, not an overwrite.
    RecordGuard::Values guard;
    for (const auto &pair : bindings) {
        if (pair.first.compare(kIdParameter, Qt::CaseInsensitive) == 0)
            continue;
        const QString column = columnOf ? columnOf(pair.first) : pair.first.toUpper();
        // Example: an update setting NAME and COMMENT1 with read lacking COMMENT1 guards COMMENT1
        // as empty, so a row holding text there matches nothing.
        guard.insert(column, field(read, column));
    }
    setBinding(bindings, kIdParameter, id);
    // Builds the conditional statement from the plain update and the read values, so the row is
    // written only while it still holds them.
    const QString guardedSql = RecordGuard::guarded(sql, guard, bindings);
    // A written row means the guard matched; 0 means the record is gone or was changed.
    if (execute(query, guardedSql, bindings, columnOf) > 0)
        return;
    try {
        // Reads the record again to tell the two cases apart and reports which by throwing.
        RecordGuard::explainMiss(m_app.DMod.SQLConnection, table, id, guard);
    } catch (const CryoError &) {
        // The list shows the record as it is now, or no longer.
        try {
            // A failure of the refresh is swallowed so the caller still sees the guard's error,
            // not the reload's.
            refresh();
        } catch (const CryoError &) {
        }
        throw;
    }
}

void RecordCommands::checkEntriesExist(Module module, const FieldValues &values)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    struct Entry
    {
        const char *column;
        const char *table;
    };
    // Only the species and location keys are checked, and only for modules whose description names
    // those columns.
    const Entry entries[] = {{m.speciesColumn, "SPECIES"}, {m.locationColumn, "LOCATIONS"}};
    for (const Entry &e : entries) {
        if (!e.column)
            continue;
        // 0 is no entry, and a picker shows a key it does not know as none (-1).
        const int key = field(values, QLatin1String(e.column)).toInt();
        // Example: 0 (no entry) and -1 (unknown to the picker) skip the check.
        if (key <= 0)
            continue;
        SqlQuery q(m_app.DMod.SQLConnection);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = :ID").arg(QLatin1String(e.table)));
        q.bindValue(kIdParameter, key);
        // One count per picked key; an existing entry passes.
        if (q.scalar().toInt() > 0)
            continue;
        // Names the column and the stale key so the dialog can mark the picker.
        throw MissingEntryError(QLatin1String(e.column), key, m_app.L(QStringLiteral("Entry_deleted_elsewhere")));
    }
}

int RecordCommands::insert(SqlQuery &query, const QString &table, const QString &sql, const Bindings &bindings,
                           const ColumnOf &columnOf)
{
    // insertWithNewId draws the ID, runs the statement with it and returns it. The lambda binds
    // into a copy, so the caller's bindings stay without ID.
    return m_app.ids.insertWithNewId(table, [&](int id) {
        Bindings withId = bindings;
        setBinding(withId, kIdParameter, id);
        execute(query, sql, withId, columnOf);
    });
}

void RecordCommands::afterCommit(Outcome &outcome, const std::function<void()> &step)
{
    try {
        // Only CryoError becomes a warning; any other exception still leaves the command.
        step();
    } catch (const CryoError &e) {
        addWarning(outcome, e.message());
    }
}

void RecordCommands::addWarning(Outcome &outcome, const QString &reason)
{
    // A reload that fails once per copy is said once.
    if (outcome.warning.isEmpty())
        outcome.warning = m_app.L(QStringLiteral("Saved_but"));
    else if (outcome.warning.contains(QLatin1Char('\n') + reason))
        return;
    outcome.warning += QLatin1Char('\n') + reason;
}

QVariant RecordCommands::typedNumber(Module module, const FieldValues &values, bool onAdd) const
{
    const RecordStatements &r = statementsOf(module);
    const QVariant typed = field(values, QLatin1String(ModuleCatalog::module(module).numberColumn));
    // Passed as text, the number is left to the database to accept or refuse.
    if ((onAdd ? r.numberOnAdd : r.numberOnEdit) == NumberPassing::AsText)
        return typed.toString();
    bool ok = false;
    // Example: " 42 " gives 42; "" or "4.5" throws a FieldError on the number column with the int
    // range.
    const int n = typed.toString().trimmed().toInt(&ok);
    if (!ok)
        throw FieldError(QLatin1String(ModuleCatalog::module(module).numberColumn), intProblem(m_app, typed.toString()));
    return n;
}

void RecordCommands::showWritten(Module module, int id)
{
    // The location names the record shows are read fresh; the list itself
    // takes only the written row.
    m_app.DMod.reload(Chain::Storage);
    // Runs after the storage reload, so the refetched row finds current location names.
    m_app.DMod.recordChanged(module, id);
}

void RecordCommands::moveToRecord(Module module, int id)
{
    // Where the list's order put it (the last row in ID order, anywhere in
    // another); a list that does not show it (a search) keeps its current row.
    Dataset &d = m_app.DMod.dataset(ModuleCatalog::module(module).chain);
    // Negative when the list does not hold the record.
    const int row = d.rowForKey(QStringLiteral("ID"), id);
    if (row >= 0)
        d.setCurrentRow(row);
}

std::optional<QString> RecordCommands::entryName(bool species, int key)
{
    SqlQuery q(m_app.DMod.SQLConnection);
    // Species answer with NAME and locations with TEXT.
    q.setSql(species ? QStringLiteral("SELECT NAME FROM SPECIES WHERE ID = :ID")
                     : QStringLiteral("SELECT TEXT FROM LOCATIONS WHERE ID = :ID"));
    q.bindValue(kIdParameter, key);
    const RowSet rows = q.select();
    // nullopt only when no row has the key.
    if (rows.rowCount() == 0)
        return std::nullopt;
    return rows.text(0, 0);
}

int RecordCommands::proposeNumber(Module module, int speciesKey)
{
    // speciesKey matters only to the per-species series; the others ignore it.
    switch (statementsOf(module).numberSeries) {
    case NumberSeries::PerSpecies: return m_app.ids.GetNextSpeciesFreeSTRAINNO(speciesKey);
    case NumberSeries::Oligo: return m_app.ids.GetNextFreeOligoNumber();
    case NumberSeries::Plasmid: return m_app.ids.GetNextFreePlasmidNumber();
    case NumberSeries::Antibody: return m_app.ids.GetNextFreeAntibodyNumber();
    case NumberSeries::Inventory: return m_app.ids.GetNextFreeINVENTORYNO();
    }
    // Reached only when numberSeries holds a value outside the listed cases, giving 0.
    return 0;
}

RecordCommands::Outcome RecordCommands::saveNew(Module module, const FieldValues &values)
{
    m_app.requireWritableLog();   // the log keeps every change
    const ModuleDesc &m = ModuleCatalog::module(module);
    const RecordStatements &r = statementsOf(module);
    const QString sql = QString::fromLatin1(r.insertSql);
    // Taken once, so every timeadded parameter in the statement gets the same value.
    const QString now = TimeStamp::now(m_clock);
    // Resolution order: number column from the typed text, colour reset to 0, timeadded set to
    // now, anything else from the typed values by column.
    const Bindings bindings = resolve(sql, [&](const QString &p) -> QVariant {
        if (sameName(p, m.numberColumn))
            return typedNumber(module, values, true);
        if (sameName(p, "color"))
            return 0;
        if (sameName(p, "timeadded"))
            return now;
        return field(values, columnFor(r, p));
    });
    const ColumnOf columnOf = [&](const QString &p) { return columnFor(r, p); };
    // The check and checkEntriesExist run before insert, so a bad value or a since-deleted species
    // or location throws with nothing written.
    checkFits(QLatin1String(m.table), bindings, columnOf);
    checkEntriesExist(module, values);
    const int id = insert(m_app.DMod.utilQuery(m.chain), QLatin1String(m.table), sql, bindings, columnOf);
    Outcome outcome{true, {}, id};
    // showWritten runs before moveToRecord so the new row is in the list before it is sought.
    afterCommit(outcome, [&] {
        showWritten(module, id);
        moveToRecord(module, id);
    });
    // Kept apart from the reload, so a failed reload does not stop the log line, and each failure
    // adds its own warning.
    afterCommit(outcome, [&] {
        m_app.LogUser(QStringLiteral("Added new data:"),
                      field(values, QLatin1String(m.nameColumn)).toString() + QStringLiteral(" in ")
                          + moduleName(module, RecordTexts::of(module).logAdded));
    });
    return outcome;
}

RecordCommands::Outcome RecordCommands::saveEdit(Module module, int id, const FieldValues &values,
                                                 const FieldValues &read)
{
    m_app.requireWritableLog();   // the log keeps every change
    const ModuleDesc &m = ModuleCatalog::module(module);
    const RecordStatements &r = statementsOf(module);
    const QString sql = QString::fromLatin1(r.updateSql);
    // Unlike saveNew, colour and timeadded come from the typed values like any other column.
    Bindings bindings = resolve(sql, [&](const QString &p) -> QVariant {
        if (sameName(p, m.numberColumn))
            return typedNumber(module, values, false);
        return field(values, columnFor(r, p));
    });
    const ColumnOf columnOf = [&](const QString &p) { return columnFor(r, p); };
    checkFits(QLatin1String(m.table), bindings, columnOf);
    checkEntriesExist(module, values);
    // On a conflict, refresh refetches the row so the list shows what the database now holds.
    guardedUpdate(m_app.DMod.utilQuery(m.chain), QLatin1String(m.table), sql, bindings, id, read, columnOf,
                  [&] { showWritten(module, id); });
    // guardedUpdate bound ID only in its own copy. It is added here too, so boundValue finds it
    // when the reposition column is ID.
    setBinding(bindings, kIdParameter, id);
    Outcome outcome{true, {}, id};
    afterCommit(outcome, [&] {
        showWritten(module, id);
        const QString reposition = QLatin1String(r.repositionColumn);
        m_app.DMod.dataset(m.chain).locate(reposition, boundValue(bindings, reposition));
    });
    afterCommit(outcome, [&] {
        m_app.LogUser(QStringLiteral("Edit data:"),
                      field(values, QLatin1String(m.nameColumn)).toString() + QStringLiteral(" in ")
                          + moduleName(module, RecordTexts::of(module).logEdited));
    });
    return outcome;
}

RecordCommands::Outcome RecordCommands::duplicate(Module module, const QVector<int> &ids)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    const RecordStatements &r = statementsOf(module);
    const QString sql = duplicateSql(r);
    const QString number = QLatin1String(m.numberColumn);
    Dataset &d = m_app.DMod.dataset(m.chain);

    // All sources are read first: each copy changes the rows.
    struct Copy
    {
        Bindings bindings;
        int species;
    };
    QVector<Copy> copies;
    for (int id : ids) {
        // A source the list does not hold is skipped. If none is found, an uncommitted outcome
        // returns without throwing.
        const int row = d.findRow(kIdParameter, id);
        if (row < 0)
            continue;
        // Each source gets its own timestamp.
        const QString now = TimeStamp::now(m_clock);
        Copy copy;
        copy.bindings = resolve(sql, [&](const QString &p) -> QVariant {
            if (sameName(p, m.numberColumn))
                return QVariant();   // drawn when the copy is written
            if (sameName(p, "timeadded") && !r.duplicateKeepsTimeAdded)
                return now;
            // Copies start off the custom list.
            if (sameName(p, m.flagColumn))
                return 0;
            return d.value(row, columnFor(r, p));
        });
        // Species 0 when the module has no species column.
        copy.species = m.speciesColumn ? int(d.intValue(row, QLatin1String(m.speciesColumn))) : 0;
        copies.append(copy);
    }

    Outcome outcome;
    for (Copy &copy : copies) {
        int id = 0;
        try {
            // Drawn just before each write, so each copy gets the next free number after the
            // copies already written.
            setBinding(copy.bindings, number, proposeNumber(module, copy.species));
            id = insert(m_app.DMod.utilQuery(m.chain), QLatin1String(m.table), sql, copy.bindings);
        } catch (const CryoError &e) {
            // The first failure throws. A later one becomes a warning and stops the run; example:
            // with ids 5, 6, 7 and 6 failing, 5 is saved and 7 is not tried.
            if (!outcome.committed)
                throw;
            addWarning(outcome, e.message());   // the copies before this one are saved
            break;
        }
        outcome.committed = true;
        afterCommit(outcome, [&] {
            // Refetches only the copy's row, without the storage reload showWritten does.
            m_app.DMod.recordChanged(module, id);
            moveToRecord(module, id);
        });
    }
    return outcome;
}

RecordCommands::Outcome RecordCommands::remove(Module module, int id)
{
    m_app.requireWritableLog();   // the log keeps every change
    const ModuleDesc &m = ModuleCatalog::module(module);
    const Dataset &d = m_app.DMod.dataset(m.chain);
    const int row = d.findRow(kIdParameter, id);
    // Read before the delete for the log line; empty when the list does not show the record.
    const QString name = row >= 0 ? d.text(row, QLatin1String(m.nameColumn)) : QString();
    // The record's tubes leave their cells with it, in one transaction.
    StorageService storage(m_app);
    storage.available();   // tables made, if need be, before the delete's transaction opens
    QVector<Placement> tubes;
    {
        // The batch holds the delete. clearWith adds the clearing of the record's tubes to the
        // same batch and returns their places for the log.
        SqlBatch batch(m_app.DMod.SQLConnection, deleteSql(m.table));
        tubes = storage.clearWith(batch, module, id);
        // A failure before commit throws with nothing committed, so record and tubes stay
        // together.
        batch.exec({id});
        batch.commit();
    }
    Outcome outcome{true, {}};
    // The batch has gone out of scope by now, so only committed work precedes these steps.
    afterCommit(outcome, [&] { m_app.DMod.recordChanged(module, id); });
    // Only once the database has accepted the delete.
    afterCommit(outcome, [&] {
        QString data = name + QStringLiteral(" from ") + moduleName(module, RecordTexts::of(module).logDeleted);
        if (!tubes.isEmpty())
            data += QStringLiteral("; Storage clear: ") + storage.clearedText(tubes);
        m_app.LogUser(QStringLiteral("Deleted data:"), data);
    });
    return outcome;
}

RecordCommands::Outcome RecordCommands::saveNewInList(List list, const FieldValues &values)
{
    // kLists is indexed by List.
    const ListStatements &l = kLists[int(list)];
    const QString sql = QString::fromLatin1(l.insertSql);
    const Bindings bindings = resolve(sql, [&](const QString &p) -> QVariant {
        // Colour is reset to 0; every other parameter reads the value keyed by its name in upper
        // case.
        return sameName(p, "color") ? QVariant(0) : field(values, p.toUpper());
    });
    // No column map: list parameters are named after their columns.
    checkFits(QLatin1String(l.table), bindings, {});
    insert(m_app.DMod.utilQuery(l.chain), QLatin1String(l.table), sql, bindings);
    Outcome outcome{true, {}};
    afterCommit(outcome, [&] {
        m_app.DMod.reload(l.chain);
        // Reloads the list, then moves to its last row.
        m_app.DMod.dataset(l.chain).last();
    });
    return outcome;
}

RecordCommands::Outcome RecordCommands::saveEditInList(List list, int id, const FieldValues &values,
                                                       const FieldValues &read)
{
    const ListStatements &l = kLists[int(list)];
    const QString sql = QString::fromLatin1(l.updateSql);
    Bindings bindings = resolve(sql, [&](const QString &p) { return field(values, p.toUpper()); });
    checkFits(QLatin1String(l.table), bindings, {});
    // On a conflict, the list is reloaded to show the current row.
    guardedUpdate(m_app.DMod.utilQuery(l.chain), QLatin1String(l.table), sql, bindings, id, read, {},
                  [&] { m_app.DMod.reload(l.chain); });
    Outcome outcome{true, {}};
    afterCommit(outcome, [&] {
        m_app.DMod.reload(l.chain);
        m_app.DMod.dataset(l.chain).locate(kIdParameter, id);
    });
    return outcome;
}

RecordCommands::Outcome RecordCommands::removeFromList(List list, int id)
{
    const ListStatements &l = kLists[int(list)];
    // A plain delete without a guard. An ID that no longer exists deletes nothing, and the outcome
    // still reads committed.
    execute(m_app.DMod.utilQuery(l.chain), deleteSql(l.table), {{kIdParameter, id}});
    Outcome outcome{true, {}};
    afterCommit(outcome, [&] { m_app.DMod.reload(l.chain); });
    return outcome;
}

RecordCommands::Outcome RecordCommands::saveNewSpecies(const FieldValues &values)
{
    return saveNewInList(List::Species, values);
}

RecordCommands::Outcome RecordCommands::saveEditSpecies(int id, const FieldValues &values, const FieldValues &read)
{
    return saveEditInList(List::Species, id, values, read);
}

RecordCommands::Outcome RecordCommands::duplicateSpecies(int id)
{
    const ListStatements &l = kLists[int(List::Species)];
    Dataset &d = m_app.DMod.dataset(l.chain);
    const int row = d.findRow(kIdParameter, id);
    // Nothing is copied when the list does not hold the ID; an uncommitted outcome returns.
    if (row < 0)
        return {};
    const QString sql = QString::fromLatin1(l.insertSql);
    // A copy of every column the statement names, the highlight included.
    const Bindings bindings = resolve(sql, [&](const QString &p) { return d.value(row, p.toUpper()); });
    insert(m_app.DMod.utilQuery(l.chain), QLatin1String(l.table), sql, bindings);
    Outcome outcome{true, {}};
    afterCommit(outcome, [&] {
        m_app.DMod.reload(l.chain);
        // d is the same dataset, reloaded just before.
        d.last();
    });
    return outcome;
}

RecordCommands::Outcome RecordCommands::removeSpecies(int id)
{
    return removeFromList(List::Species, id);
}

RecordCommands::Outcome RecordCommands::saveNewLocation(const FieldValues &values)
{
    // Of the list additions, only location additions write a log line, so only they need the log.
    m_app.requireWritableLog();   // the log keeps every change
    Outcome outcome = saveNewInList(List::Location, values);
    afterCommit(outcome, [&] {
        m_app.LogUser(QStringLiteral("Added new data:"),
                      field(values, QStringLiteral("TEXT")).toString() + QStringLiteral(" in Locations"));
    });
    return outcome;
}

RecordCommands::Outcome RecordCommands::saveEditLocation(int id, const FieldValues &values, const FieldValues &read)
{
    return saveEditInList(List::Location, id, values, read);
}

RecordCommands::Outcome RecordCommands::removeLocation(int id)
{
    // A place that still holds boxes or tubes would leave them nowhere.
    StorageService(m_app).checkRemovable(id);
    return removeFromList(List::Location, id);
}

RecordCommands::Outcome RecordCommands::saveNewAntibiotic(const FieldValues &values)
{
    return saveNewInList(List::Antibiotic, values);
}

RecordCommands::Outcome RecordCommands::saveEditAntibiotic(int id, const FieldValues &values, const FieldValues &read)
{
    return saveEditInList(List::Antibiotic, id, values, read);
}

RecordCommands::Outcome RecordCommands::removeAntibiotic(int id)
{
    return removeFromList(List::Antibiotic, id);
}

RecordCommands::Outcome RecordCommands::setCustomFlag(Module module, int id, int value)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    // The flag statement plus a WHERE clause restricting it to one record.
    const QString sql = QString::fromLatin1(statementsOf(module).clearCustomSql) + QStringLiteral(" WHERE ID = :ID");
    // Every parameter except ID gets the flag value.
    Bindings bindings = resolve(sql, [&](const QString &) { return QVariant(value); });
    setBinding(bindings, kIdParameter, id);
    execute(m_app.DMod.utilQuery(m.chain), sql, bindings);
    Outcome outcome{true, {}};
    afterCommit(outcome, [&] { m_app.DMod.recordsChanged(module, {id}, TDMod::Change::CustomFlag); });
    return outcome;
}

RecordCommands::Outcome RecordCommands::addToCustom(Module module, const QVector<int> &ids)
{
    Outcome outcome;
    // An empty request touches nothing and returns uncommitted.
    if (ids.isEmpty())
        return outcome;
    const ModuleDesc &m = ModuleCatalog::module(module);
    const QString sql = QString::fromLatin1(statementsOf(module).clearCustomSql) + QStringLiteral(" WHERE ID = :ID");
    // The bindings are resolved once and reused; only ID changes per record.
    Bindings bindings = resolve(sql, [](const QString &) { return QVariant(1); });
    // The rows are put in place at the end; when a write fails part way, the
    // list still shows the records added before it.
    QVector<qint64> written;
    for (int id : ids) {
        try {
            setBinding(bindings, kIdParameter, id);
            execute(m_app.DMod.utilQuery(m.chain), sql, bindings);
        } catch (const CryoError &e) {
            // Same rule as duplicate: throw while nothing is saved, otherwise warn and stop.
            if (!outcome.committed)
                throw;
            addWarning(outcome, e.message());
            break;
        }
        outcome.committed = true;
        written << id;
    }
    // Only the IDs actually written are passed on.
    afterCommit(outcome, [&] { m_app.DMod.recordsChanged(module, written, TDMod::Change::CustomFlag); });
    return outcome;
}

RecordCommands::Outcome RecordCommands::clearCustom(Module module)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    const QString sql = QString::fromLatin1(statementsOf(module).clearCustomSql);
    // The members, also those a search on the list hides, through the list's index.
    SqlQuery members(m_app.DMod.SQLConnection);
    // Members are read before the flag clears, so the rows to refresh are known afterwards.
    members.setSql(QStringLiteral("select ID from %1 where %2 = 1").arg(QLatin1String(m.table), QLatin1String(m.flagColumn)));
    const RowSet rows = members.select();
    QVector<qint64> ids;
    for (int r = 0; r < rows.rowCount(); ++r)
        ids << rows.intValue(r, 0);
    // Only the members are written: the others read as off the list already,
    // and the clear costs what the list holds, not what the module holds.
    const QString membersOnly = sql + QStringLiteral(" WHERE %1 = 1").arg(QLatin1String(m.flagColumn));
    execute(m_app.DMod.utilQuery(m.chain), membersOnly,
            resolve(membersOnly, [](const QString &) { return QVariant(0); }));
    Outcome outcome{true, {}};
    afterCommit(outcome, [&] { m_app.DMod.recordsChanged(module, ids, TDMod::Change::CustomFlag); });
    return outcome;
}

QVector<RecordCommands::CustomCount> RecordCommands::GetCustomRecordCount(bool waitForLists)
{
    QVector<CustomCount> counts;
    for (Module module : ModuleCatalog::allModules) {
        const ModuleDesc &m = ModuleCatalog::module(module);
        Dataset &custom = m_app.DMod.customDataset(module);
        // Without waitForLists, a list still fetching is left out of the result.
        if (!waitForLists && custom.isFetching())
            continue;
        // Finishes the fetch so rowCount counts every row, not just those fetched so far.
        custom.finishFetch();
        const int count = custom.rowCount();
        const RecordTexts &texts = RecordTexts::of(module);
        // Example: three members give the module name, customCountOpen, "3" and ")".
        const QString caption = moduleName(module, texts.customMenuName) + QLatin1String(texts.customCountOpen)
            + QString::number(count) + QLatin1Char(')');
        // Visible only when the list has members.
        counts.append({module, count, caption, count > 0});
    }
    return counts;
}
