#pragma once

#include "base/Clock.h"
#include "data/SqlQuery.h"
#include "data/Module.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class AppContext;

// The data-changing commands behind the record dialogs, the reference lists
// and the custom lists. Each write is one statement with bound values; the
// written record's row is fetched anew (a reference list is reloaded),
// repositioned and logged only once the database has accepted it, so a
// refused write leaves data, grid and log untouched.
// Typed values are checked against their columns first: one that does not
// fit throws FieldError naming the column. A write the activity log records
// is refused while the log cannot be written.
class RecordCommands
{
public:
    // Keyed by column name in upper case; pickers give their key as an int,
    // number fields the text as typed.
    using FieldValues = QMap<QString, QVariant>;

    // What a write left behind. A command throws only while nothing is
    // committed. Once the database has committed a statement the command
    // returns: whatever fails after it (the reload, the log line, a later
    // record of several) comes back as the warning, so nobody saves twice.
    struct Outcome
    {
        bool committed = false;
        QString warning;   // "Saved, but ..." with the reasons; empty when every step went well
        qint64 id = 0;     // the module record written (saveNew, saveEdit)
    };

    struct CustomCount
    {
        Module module;
        int count;
        QString caption;
        bool visible;
    };

    explicit RecordCommands(AppContext &app);
    RecordCommands(AppContext &app, const Clock &clock);

    // The number a create dialog proposes: per species for strains, over
    // the whole table for the other modules.
    int proposeNumber(Module module, int speciesKey = 0);

    Outcome saveNew(Module module, const FieldValues &values);
    // Writes only while the record still holds read, the values the dialog
    // was filled from (by column); otherwise nothing is written and
    // RecordGoneError or RecordChangedError (data/RecordGuard.h) says why.
    Outcome saveEdit(Module module, int id, const FieldValues &values, const FieldValues &read);
    // Copies each record once, in the given order, with a fresh ID and number.
    Outcome duplicate(Module module, const QVector<int> &ids);
    Outcome remove(Module module, int id);

    Outcome saveNewSpecies(const FieldValues &values);
    Outcome saveEditSpecies(int id, const FieldValues &values, const FieldValues &read);
    Outcome duplicateSpecies(int id);
    Outcome removeSpecies(int id);

    Outcome saveNewLocation(const FieldValues &values);
    Outcome saveEditLocation(int id, const FieldValues &values, const FieldValues &read);
    Outcome removeLocation(int id);

    Outcome saveNewAntibiotic(const FieldValues &values);
    Outcome saveEditAntibiotic(int id, const FieldValues &values, const FieldValues &read);
    Outcome removeAntibiotic(int id);

    // Custom lists: the records' rows in the module list and the custom list follow.
    Outcome setCustomFlag(Module module, int id, int value);
    Outcome addToCustom(Module module, const QVector<int> &ids);
    Outcome clearCustom(Module module);
    // In menu order: strains, oligos, plasmids, antibodies, inventories.
    // Without waitForLists a list still arriving is left out, not waited for.
    QVector<CustomCount> GetCustomRecordCount(bool waitForLists = true);

    // The name of a species (or else a storage location) as stored now;
    // nullopt when there is none of that key.
    std::optional<QString> entryName(bool species, int key);

    // The module's stored name, or the given text when the settings have none.
    QString moduleName(Module module, const char *fallback);

private:
    using ValueOf = std::function<QVariant(const QString &parameter)>;
    // The column a statement parameter writes; empty: the parameter's name in upper case.
    using ColumnOf = std::function<QString(const QString &parameter)>;

    // Every parameter of the statement except ID, resolved up front so a bad
    // value stops the command before anything reaches the database.
    static Bindings resolve(const QString &sql, const ValueOf &valueOf);
    // Refuses a text longer than its column and a text for a whole-number
    // column that is none, by the lengths and types the database reports.
    void checkFits(const QString &table, const Bindings &bindings, const ColumnOf &columnOf);
    // The rows the statement wrote.
    int execute(SqlQuery &query, const QString &sql, const Bindings &bindings, const ColumnOf &columnOf = {});
    // An update of one record, written only while the columns it sets still
    // hold what was read; refresh puts the list right when it was not.
    void guardedUpdate(SqlQuery &query, const QString &table, const QString &sql, Bindings bindings, int id,
                       const FieldValues &read, const ColumnOf &columnOf, const std::function<void()> &refresh);
    // A species or location picked in the dialog that another installation
    // has deleted since: MissingEntryError instead of a key to nothing.
    void checkEntriesExist(Module module, const FieldValues &values);
    // The new record's ID.
    int insert(SqlQuery &query, const QString &table, const QString &sql, const Bindings &bindings,
               const ColumnOf &columnOf = {});
    // Runs a step that follows a commit; its failure joins the warning instead of being thrown.
    void afterCommit(Outcome &outcome, const std::function<void()> &step);
    void addWarning(Outcome &outcome, const QString &reason);

    QVariant typedNumber(Module module, const FieldValues &values, bool onAdd) const;
    // Puts a written record's row in place in the module's lists.
    void showWritten(Module module, int id);
    // Makes the record with this ID the list's current one.
    void moveToRecord(Module module, int id);

    enum class List { Species, Location, Antibiotic };
    Outcome saveNewInList(List list, const FieldValues &values);
    Outcome saveEditInList(List list, int id, const FieldValues &values, const FieldValues &read);
    Outcome removeFromList(List list, int id);

    AppContext &m_app;
    const Clock &m_clock;
};
