#pragma once

#include "base/Clock.h"
#include "data/SqlQuery.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class AppContext;

// The data-changing commands behind the record dialogs, the reference lists
// and the custom lists. Each write is one statement with bound values; the
// affected list is reloaded, repositioned and logged only once the database
// has accepted it, so a refused write leaves data, grid and log untouched.
class RecordCommands
{
public:
    // Keyed by column name in upper case; pickers give their key as an int,
    // number fields the text as typed.
    using FieldValues = QMap<QString, QVariant>;

    struct CustomCount
    {
        int module;
        int count;
        QString caption;
        bool visible;
    };

    explicit RecordCommands(AppContext &app);
    RecordCommands(AppContext &app, const Clock &clock);

    // The number a create dialog proposes: per species for strains, over
    // the whole table for the other modules.
    int proposeNumber(int module, int speciesKey = 0);

    void saveNew(int module, const FieldValues &values);
    void saveEdit(int module, int id, const FieldValues &values);
    // Copies each record once, in the given order, with a fresh ID and number.
    void duplicate(int module, const QVector<int> &ids);
    void remove(int module, int id);

    void saveNewSpecies(const FieldValues &values);
    void saveEditSpecies(int id, const FieldValues &values);
    void duplicateSpecies(int id);
    void removeSpecies(int id);

    void saveNewLocation(const FieldValues &values);
    void saveEditLocation(int id, const FieldValues &values);
    void removeLocation(int id);

    void saveNewAntibiotic(const FieldValues &values);
    void saveEditAntibiotic(int id, const FieldValues &values);
    void removeAntibiotic(int id);

    // Custom lists: only the custom list's own dataset is reloaded.
    void setCustomFlag(int module, int id, int value);
    void addToCustom(int module, const QVector<int> &ids);
    void clearCustom(int module);
    // In menu order: strains, oligos, plasmids, antibodies, inventories.
    QVector<CustomCount> GetCustomRecordCount();

    // The module's stored name, or the given text when the settings have none.
    QString moduleName(int module, const char *fallback);

    // A typed record number as a whole number; throws CryoError otherwise.
    static int toWholeNumber(const QVariant &typed);

private:
    using ValueOf = std::function<QVariant(const QString &parameter)>;

    // Every parameter of the statement except ID, resolved up front so a bad
    // value stops the command before anything reaches the database.
    static Bindings resolve(const QString &sql, const ValueOf &valueOf);
    void execute(SqlQuery &query, const QString &sql, const Bindings &bindings);
    void insert(SqlQuery &query, const QString &table, const QString &sql, const Bindings &bindings);

    QVariant typedNumber(int module, const FieldValues &values, bool onAdd) const;
    void reloadAfterAdd(int module);

    enum class List { Species, Location, Antibiotic };
    void saveNewInList(List list, const FieldValues &values);
    void saveEditInList(List list, int id, const FieldValues &values);
    void removeFromList(List list, int id);

    AppContext &m_app;
    const Clock &m_clock;
};
