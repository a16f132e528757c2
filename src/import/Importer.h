#pragma once

#include "base/Clock.h"
#include "base/CryoError.h"
#include "data/Module.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class AppContext;

// A language text of the import with its places {1}, {2}, ... made ready
// for QString::arg.
QString importText(AppContext &app, const QString &key);

// What an import does with cells longer than their field holds.
enum class LongCells { Refuse, Cut, LeaveOut };

// What one import brings into a module: the values of each field by the
// insert's parameter, row n of every list belonging to record n, and where
// the records are stored.
struct ImportRequest
{
    Module module = Module::Strain;
    // By parameter (any letter case). The number field's list sets the row
    // count; a list shorter than it gives empty values, a longer one is cut.
    QHash<QString, QStringList> values;
    int locationId = 0;
    int speciesId = 0;
    // Per row, from a file column: the name of an existing location or
    // species; an empty name takes the chosen ID above.
    QStringList locationNames;
    QStringList speciesNames;
    // Location and species names the database lacks are added with the
    // import, rather than refused; a refused row adds none of them.
    bool addMissingNames = false;
    // By parameter (lower case); a field not named refuses its long cells.
    QHash<QString, LongCells> longCells;
    // Per row, from file columns: the place of the record's tube, "Box 7 C4"
    // in one column (a box's path, "Freezer A › Box 7 C4", where its name is
    // used at several places), or the box and the cell in two. A row without
    // a place gets none; an unknown box, a taken cell or a cell outside its
    // box refuses its row, and nothing is created.
    QStringList places;
    QStringList placeBoxes;
    QStringList placeCells;
    // Per record, the number of its row in the file (FileTable::rowNumbers);
    // empty for pasted boxes, whose records are counted.
    QVector<int> fileRows;
    bool fileLines = false;   // the file's rows are text lines

    void set(const QString &parameter, const QStringList &list) { values.insert(parameter.toLower(), list); }
    bool hasPlaces() const { return !places.isEmpty() || !placeBoxes.isEmpty() || !placeCells.isEmpty(); }
    // The place of a row as one text, from one column or two.
    QString placeOf(int row) const;
    QStringList get(const QString &parameter) const { return values.value(parameter.toLower()); }
};

// What the preview finds before anything is written.
struct ImportCheck
{
    struct TooLong
    {
        QString parameter;
        int column = -1;          // preview column
        QString title;            // the field's title
        int limit = 0;            // characters the field holds
        QVector<int> rows;        // records (from 0) whose cell is longer
    };
    QVector<TooLong> tooLong;
    // Names the file uses that the database lacks, each once, in order of use.
    QStringList missingLocations;
    QStringList missingSpecies;
    // Boxes the file names that the storage tree lacks, each once.
    QStringList unknownBoxes;
    // Rows whose place cannot be taken (unknown or ambiguous box, a cell
    // outside its box or taken), in file order.
    struct PlaceProblem
    {
        int record = 0;   // from 0
        QString field;    // the place field's title
        QString reason;
    };
    QVector<PlaceProblem> placeProblems;
};

// The place fields a file column may be mapped to, after the module's own
// fields on the mapping page.
enum class PlaceField { Place, Box, Cell };

// A row the import refused; nothing of the import was written.
class ImportError : public CryoError
{
public:
    // line counts from 1; field is the field's title, empty when not known.
    ImportError(int line, const QString &field, const QString &reason)
        : CryoError(QStringLiteral("Line %1, %2: %3").arg(line).arg(field, reason)),
          m_line(line), m_field(field), m_reason(reason) {}
    int line() const { return m_line; }
    const QString &field() const { return m_field; }
    // The database's message, or the program's when it refused the value itself.
    const QString &reason() const { return m_reason; }

private:
    int m_line;
    QString m_field;
    QString m_reason;
};

// Imports rows into a module all or nothing: one prepared insert for every
// row inside one transaction. A refused row rolls every row back and throws
// ImportError naming its line, field and the database's message. Duplicates
// are not looked for; importing twice inserts twice.
class Importer
{
public:
    explicit Importer(AppContext &app, const Clock &clock = Clock::system());

    // Field titles of the preview columns, from the module's field-title section.
    QStringList titles(Module module);
    // The fields a file column may be mapped to: titles(), then the place
    // fields in PlaceField order.
    QStringList mappingTitles(Module module);
    QString placeTitle(PlaceField field);
    // The preview's columns: titles(), and the place when the request has one.
    QStringList previewTitles(const ImportRequest &request);
    // The preview table without its title row: the values as they will be
    // inserted, the location and species by name.
    QVector<QStringList> preview(const ImportRequest &request);

    struct Outcome
    {
        int rows = 0;
        QString warning;   // a failure after the commit (the reload); the rows are in
        int firstId = 0;   // the ID of the first record written
        int cut = 0;       // cells cut to their field's length
        QVector<int> leftOut;   // records (from 0) left out for their long cells
        int namesAdded = 0;     // locations and species added
        int placed = 0;         // tubes placed in boxes
    };
    ImportCheck check(const ImportRequest &request);
    // "Row 107" of a sheet, "Line 215" of a text file, "Line 3" of the pasted
    // boxes: the record (from 0) as the user finds it.
    QString rowName(const ImportRequest &request, int record);
    // progress(done, total) after each row. Throws CryoError without the write
    // right, ImportError for a refused row; nothing is written either way.
    Outcome run(const ImportRequest &request, const std::function<void(int, int)> &progress = {});

    static int rowCount(const ImportRequest &request);
    // A request from the wizard's boxes: each box's text by its parameter,
    // split into its lines.
    static ImportRequest fromBoxes(Module module, const QHash<QString, QString> &texts, int locationId,
                                   int speciesId = 0);
    // The title of the field a parameter writes; its parameter when the section has none.
    QString fieldTitle(Module module, const QString &parameter);
    // The records an import left out, as tab-separated text under their field
    // titles, so they can be fixed and imported again; cells holding a tab, a
    // quote or a line break are quoted as spreadsheets quote them.
    QString leftOutTable(const ImportRequest &request, const QVector<int> &records);
    // Writes leftOutTable() to path in UTF-8, whole or not at all; throws
    // CryoError naming the file.
    void saveLeftOut(const QString &path, const ImportRequest &request, const QVector<int> &records);

private:
    struct Plan;
    struct Places;
    Places resolvePlaces(const ImportRequest &request);
    QString placeField(const ImportRequest &request);
    // Returns the ID of the first record.
    int insertAll(const Plan &plan, const std::function<void(int, int)> &progress);
    QString diagnose(const Plan &plan, const QVector<QVariant> &values, const QStringList &names);
    QHash<QString, int> idsByName(const QString &sql);
    QVector<QVariant> resolvedKeys(const ImportRequest &request, bool species, int rows, QStringList *missing);
    QStringList missingNames(const ImportRequest &request, bool species);
    QVector<ImportCheck::TooLong> tooLong(const ImportRequest &request);

    AppContext &m_app;
    const Clock &m_clock;
};
