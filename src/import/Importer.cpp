/*
 * Turns column-wise text from a file or from pasted boxes into records of a module's table, and
 * checks, previews and writes them. run builds a Plan from an ImportRequest before the database is
 * touched. To do so it sorts each parameter of the module's insert statement by kind, marks long
 * cells to be cut or rows to be left out, resolves location and species names to keys or queues
 * them as new names, and resolves storage places to a box and a cell. insertAll then writes the
 * new names, the records and their placements through one SqlBatch, and commits only at the end.
 * check and preview reuse the same resolving helpers without writing. The only state shared
 * between calls is the application context and the clock given to the constructor.
 */
#include "import/Importer.h"

#include "base/TimeStamp.h"
#include "context/AppContext.h"
#include "data/DbError.h"
#include "data/SqlQuery.h"
#include "import/ImportDescriptions.h"
#include "import/ImportRows.h"
#include "storage/StorageService.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <algorithm>

#include <memory>
#include <vector>

#include <limits>

namespace {

// Another installation may take the same IDs at the same moment; the whole
// import is then tried again with fresh ones.
constexpr int kAttempts = 5;

// A null b never matches, so a module without a species parameter never has a statement parameter
// taken as its species.
bool same(const QString &a, const char *b)
{
    return b && a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Column titles read from the ini file lose their surrounding blanks and one trailing colon: "Name
// :" becomes "Name".
QString stripColon(QString title)
{
    title = title.trimmed();
    if (title.endsWith(QLatin1Char(':')))
        title.chop(1);
    return title.trimmed();
}

// A row past the end of a shorter column reads as an empty cell instead of failing, so columns of
// unequal length can be imported.
QString cell(const QStringList &list, int row)
{
    return row < list.size() ? list.at(row) : QString();
}

// Column types as the database's system tables give them.
enum FieldType { SmallInt = 7, Integer = 8, Text = 14, BigInt = 16, VarText = 37 };

// Characters, not UTF-16 units: the database counts a letter outside the
// basic plane once.
int characters(const QString &text)
{
    int n = 0;
    // A high surrogate followed by a low one is counted once, and a lone surrogate counts as one.
    // For example, a letter followed by a surrogate pair has size 3 but gives 2.
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return n;
}

bool longerThan(const QString &text, int limit)
{
    // The character count never exceeds the UTF-16 size, so text whose size is within the limit
    // skips the scan.
    return text.size() > limit && characters(text) > limit;
}

QString cutTo(const QString &text, int limit)
{
    qsizetype i = 0;
    // The cut steps over a surrogate pair as a whole, so a pair is never split. With limit 3, "ab"
    // followed by a pair and "c" (size 5) keeps the first 4 units.
    for (int n = 0; n < limit && i < text.size(); ++n)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    return text.left(i);
}

// Distinct names by their folded form, in order of first use.
QString nameKey(const QString &name)
{
    // This is the same folding idsByName applies to the database's names, so the keys of both
    // sides match. "Lab " and "lab" share one key.
    return name.trimmed().toLower();
}

} // namespace

// Holds the resolved place of every row, indexed by the request's row. Problems are collected
// instead of thrown, so check can list them all and run can ignore those of rows left out.
struct Importer::Places
{
    QVector<int> box;     // per row; 0: no place
    // This value is meaningful only where box holds a box for the same row.
    QVector<Cell> cell;
    // Each unknown box is listed once, in the spelling of its first use.
    QStringList unknownBoxes;
    QVector<ImportCheck::PlaceProblem> problems;
};

// Everything insertAll needs, prepared by run. names, kinds, lists and cutAt are indexed by
// statement parameter. numbers, locations, species, placeBox and placeCell are indexed by the
// request's row. records lists the rows actually written.
struct Importer::Plan
{
    // How each statement parameter gets its value for a record in insertAll.
    enum class Kind { Id, Time, Location, Species, Number, Field };
    Module module;
    int rows = 0;
    QStringList names;          // the statement's parameters in order
    QVector<Kind> kinds;        // per parameter
    QVector<QStringList> lists; // per parameter, Field only
    QVector<int> cutAt;         // per parameter: the length long cells are cut to, 0 none
    // numbers is filled only for the rows in records; locations and species are filled for every
    // row.
    QVector<QVariant> numbers, locations, species;   // per record
    QVector<int> records;       // the records written, in order
    // Names to add first; a key -n in locations or species stands for the nth.
    QStringList newLocations, newSpecies;
    QVector<int> placeBox;      // per record: the box of its tube, 0 none
    QVector<Cell> placeCell;
    // This is the field named in errors that arise while a tube is being placed during the insert.
    QString placeTitle;
};

// The single place column wins. Otherwise the box and the cell are joined: "Rack A" and "B3" give
// "Rack A: B3", while a box alone gives just "Rack A".
QString ImportRequest::placeOf(int row) const
{
    const QString one = cell(places, row).simplified();
    if (!one.isEmpty())
        return one;
    const QString box = cell(placeBoxes, row).simplified();
    const QString at = cell(placeCells, row).simplified();
    if (box.isEmpty() || at.isEmpty())
        return box + at;
    // Marked, so a numbered cell is not read as part of the box's name.
    return box + QStringLiteral(": ") + at;
}

// Translated texts mark arguments as {1} to {9}. They are rewritten to %1 to %9 for QString::arg,
// so "{1} of {2}" becomes "%1 of %2".
QString importText(AppContext &app, const QString &key)
{
    QString text = app.L(key);
    for (int i = 1; i <= 9; ++i)
        text.replace(QStringLiteral("{%1}").arg(i), QStringLiteral("%%1").arg(i));
    return text;
}

// Only references are kept, so the context and the clock must outlive the importer.
Importer::Importer(AppContext &app, const Clock &clock)
    : m_app(app), m_clock(clock)
{
}

// The length of the first import column's list defines the number of rows. Other columns are read
// against that count, so longer ones are cut short and shorter ones read as blank.
int Importer::rowCount(const ImportRequest &request)
{
    return int(request.get(QLatin1String(ImportDescriptions::of(request.module).columns.at(0).parameter)).size());
}

// Each box's text is split into lines by ImportRows::lines and stored under its parameter. The
// chosen location and species apply to rows that name none.
ImportRequest Importer::fromBoxes(Module module, const QHash<QString, QString> &texts, int locationId, int speciesId)
{
    ImportRequest request;
    request.module = module;
    request.locationId = locationId;
    request.speciesId = speciesId;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        request.set(it.key(), ImportRows::lines(it.value()));
    return request;
}

// One title per import column, in the column order, read from the module's text section. A title
// may be empty, and callers then fall back to the parameter name.
QStringList Importer::titles(Module module)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    QStringList out;
    for (const ImportColumn &c : ImportDescriptions::of(module).columns)
        out << stripColon(m_app.settings.ReadStrFromIni(QLatin1String(m.textSection), QLatin1String(c.titleKey)));
    return out;
}

// Cell breaks out of the switch to the final return, so every value of PlaceField yields a title.
QString Importer::placeTitle(PlaceField field)
{
    switch (field) {
    case PlaceField::Place:
        return m_app.L(QStringLiteral("Import_place_field"));
    case PlaceField::Box:
        return m_app.L(QStringLiteral("Import_box_field"));
    case PlaceField::Cell:
        break;
    }
    return m_app.L(QStringLiteral("Import_cell_field"));
}

// The module's column titles, followed by the three place fields in the order place, box, cell.
QStringList Importer::mappingTitles(Module module)
{
    return titles(module) << placeTitle(PlaceField::Place) << placeTitle(PlaceField::Box)
                          << placeTitle(PlaceField::Cell);
}

// Only one place column is added, matching preview, which appends placeOf for each row.
QStringList Importer::previewTitles(const ImportRequest &request)
{
    QStringList out = titles(request.module);
    if (request.hasPlaces())
        out << placeTitle(PlaceField::Place);
    return out;
}

// Each row's box and cell, checked against the storage tree and the cells
// taken now, in the database and earlier in the file. Creates nothing.
Importer::Places Importer::resolvePlaces(const ImportRequest &request)
{
    Places out;
    const int rows = rowCount(request);
    out.box.fill(0, rows);
    out.cell.resize(rows);
    if (!request.hasPlaces())
        return out;
    // If no row names a place, the function returns before the storage service is opened, so an
    // empty place column never needs storage.
    int first = -1;
    for (int r = 0; r < rows && first < 0; ++r)
        if (!request.placeOf(r).isEmpty())
            first = r;
    if (first < 0)
        return out;
    const QString oneTitle = placeTitle(PlaceField::Place);
    const QString boxTitle = placeTitle(PlaceField::Box);
    const QString cellTitle = placeTitle(PlaceField::Cell);
    StorageService storage(m_app);
    if (!storage.available()) {
        // When storage is unavailable, one problem is reported, against the first row that names a
        // place. It falls under the place field or the box field, depending on which columns were
        // filled.
        out.problems.append({first, request.places.isEmpty() ? boxTitle : oneTitle, storage.unavailableReason()});
        return out;
    }
    // Storage is reloaded first, so cells taken since it was last read count as taken.
    storage.reload(false);
    QHash<QString, QVector<int>> named;
    // Lookups are cached by normalised name, so each distinct box name queries storage only once.
    // This includes the extra lookups made for text that holds a cell after a blank.
    const auto boxesFor = [&](const QString &text) {
        const QString key = normalisedBoxName(text);
        auto it = named.find(key);
        if (it == named.end())
            it = named.insert(key, storage.boxesNamed(text));
        return *it;
    };
    QHash<int, QSet<int>> taken;      // per box read, its cells taken now (row * 32 + column)
    QHash<QPair<int, int>, int> given;   // per box and cell, the row of the file that gave it
    QSet<QString> unknown;
    // The second import column's values, used only to name the earlier record in the message about
    // a cell given twice.
    const QStringList names = request.get(QLatin1String(ImportDescriptions::of(request.module).columns.at(1).parameter));
    for (int r = 0; r < rows; ++r) {
        QString boxText;
        QString cellText;
        QString field = oneTitle;
        const QString one = cell(request.places, r).simplified();
        if (!one.isEmpty()) {
            const PlaceText split = splitPlaceText(one);
            boxText = split.box;
            cellText = split.cell;
            // "Box 7 12": a numbered cell after a blank, where the rest is a box.
            const int blank = int(one.lastIndexOf(QLatin1Char(' ')));
            // The split applies only when the whole text names no box but the part before the last
            // blank does. With a box "Box 7" and none called "Box 7 12", the box is "Box 7" and
            // the cell is "12".
            if (cellText.isEmpty() && blank > 0 && boxesFor(one).isEmpty() && !boxesFor(one.left(blank)).isEmpty()) {
                boxText = one.left(blank);
                cellText = one.mid(blank + 1);
            }
        } else {
            boxText = cell(request.placeBoxes, r).simplified();
            cellText = cell(request.placeCells, r).simplified();
            // When only the cell column is filled, the problem is filed under the cell field.
            field = boxText.isEmpty() ? cellTitle : boxTitle;
            // A row with neither box nor cell is no problem; it simply gets no placement.
            if (boxText.isEmpty() && cellText.isEmpty())
                continue;
        }
        const auto refuse = [&](const QString &f, const QString &reason) { out.problems.append({r, f, reason}); };
        if (boxText.isEmpty()) {
            refuse(field, importText(m_app, QStringLiteral("Import_place_no_box")).arg(cellText));
            continue;
        }
        if (cellText.isEmpty()) {
            // With separate columns, a missing cell is blamed on the cell column rather than the
            // box column.
            refuse(field == boxTitle ? cellTitle : field,
                   importText(m_app, QStringLiteral("Import_place_no_cell")).arg(boxText));
            continue;
        }
        const QVector<int> boxes = boxesFor(boxText);
        if (boxes.isEmpty()) {
            // The unknown box is listed once under its normalised name, but every row naming it is
            // still refused.
            if (!unknown.contains(normalisedBoxName(boxText))) {
                unknown.insert(normalisedBoxName(boxText));
                out.unknownBoxes << boxText;
            }
            refuse(field, importText(m_app, QStringLiteral("Import_place_unknown_box")).arg(boxText));
            continue;
        }
        // A name shared by several boxes is refused, and the paths of all of them are listed so
        // the user can tell them apart.
        if (boxes.size() > 1) {
            QStringList paths;
            for (int b : boxes)
                paths << storage.pathText(b);
            refuse(field, importText(m_app, QStringLiteral("Import_place_ambiguous"))
                              .arg(boxText, paths.join(QStringLiteral("; "))));
            continue;
        }
        const int box = boxes.first();
        const StorageNode *node = storage.node(box);
        // The cell text is read against the box's size; a cell outside the box gives no value.
        const std::optional<Cell> at = CellNames::parse(node->size, cellText);
        if (!at) {
            refuse(field == boxTitle ? cellTitle : field,
                   importText(m_app, QStringLiteral("Import_place_cell_outside"))
                       .arg(cellText, storage.pathText(box))
                       .arg(node->size.rows)
                       .arg(node->size.cols));
            continue;
        }
        // The cell is coded as row * 32 + column, the same code the taken set uses: row 2, column
        // 5 gives 69.
        const QPair<int, int> key(box, at->row * 32 + at->col);
        // An earlier row of the same file already claimed this cell. The message names that row's
        // record and its line.
        if (const auto earlier = given.constFind(key); earlier != given.constEnd()) {
            refuse(field, importText(m_app, QStringLiteral("Import_place_twice"))
                              .arg(storage.placeText(box, *at), cell(names, *earlier), rowName(request, *earlier)));
            continue;
        }
        // A box's contents are read from storage only the first time a row uses that box.
        auto cells = taken.find(box);
        if (cells == taken.end()) {
            cells = taken.insert(box, {});
            for (const Placement &p : storage.contents(box))
                cells->insert(p.cell.row * 32 + p.cell.col);
        }
        // taken holds only what the database already has, while cells claimed by this file are in
        // given, so both checks are needed.
        if (cells->contains(key.second)) {
            refuse(field, storage.takenText(box, *at));
            continue;
        }
        // A row's box and cell are recorded only after every check has passed, so a refused row
        // keeps box 0.
        given.insert(key, r);
        out.box[r] = box;
        out.cell[r] = *at;
    }
    return out;
}

// Box columns match their own parameter, and location and species columns match the module's
// location or species parameter. An unmatched parameter, or a column without a title, returns the
// parameter name itself.
QString Importer::fieldTitle(Module module, const QString &parameter)
{
    const ModuleImportNames &imp = ImportDescriptions::of(module);
    const QStringList all = titles(module);
    for (int i = 0; i < imp.columns.size(); ++i) {
        const ImportColumn &c = imp.columns.at(i);
        const bool match = (c.source == ImportSource::Box && same(parameter, c.parameter))
            || (c.source == ImportSource::Location && same(parameter, imp.locationParameter))
            || (c.source == ImportSource::Species && same(parameter, imp.speciesParameter));
        if (match)
            return all.at(i).isEmpty() ? parameter : all.at(i);
    }
    return parameter;
}

// Builds tab-separated text: a header, then one line per given record, with CRLF after every line
// including the last.
QString Importer::leftOutTable(const ImportRequest &request, const QVector<int> &records)
{
    const ModuleImportNames &imp = ImportDescriptions::of(request.module);
    QStringList header;
    QVector<QStringList> lists;
    for (const ImportColumn &c : imp.columns) {
        QStringList list;
        QString parameter;
        if (c.source == ImportSource::Box) {
            parameter = QLatin1String(c.parameter);
            list = request.get(parameter);
        } else if (c.source == ImportSource::Location) {
            parameter = QLatin1String(imp.locationParameter);
            list = request.locationNames;
        } else if (imp.speciesParameter) {
            parameter = QLatin1String(imp.speciesParameter);
            list = request.speciesNames;
        }
        // Columns without data are dropped from both the header and the lines, so the two stay
        // aligned.
        if (list.isEmpty())
            continue;
        header << fieldTitle(request.module, parameter);
        lists << list;
    }
    if (request.hasPlaces()) {
        QStringList list;
        for (int r = 0; r < rowCount(request); ++r)
            list << request.placeOf(r);
        header << placeTitle(PlaceField::Place);
        lists << list;
    }
    // Cells holding a tab, a quote, CR or LF are quoted, with inner quotes doubled: a"b becomes
    // "a""b".
    auto quoted = [](const QString &text) {
        if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
            && !text.contains(QLatin1Char('\r')))
            return text;
        QString q = text;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    };
    QStringList lines;
    QStringList cells;
    for (const QString &title : header)
        cells << quoted(title);
    lines << cells.join(QLatin1Char('\t'));
    for (int r : records) {
        cells.clear();
        for (const QStringList &list : lists)
            cells << quoted(r < list.size() ? list.at(r) : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

void Importer::saveLeftOut(const QString &path, const ImportRequest &request, const QVector<int> &records)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(leftOutTable(request, records).toUtf8()) < 0 || !file.commit())
        throw CryoError(importText(m_app, QStringLiteral("Import_left_out_not_saved")).arg(path, file.errorString()));
}

// Column 0 is the id and column 1 the name. Names are folded as nameKey folds them, and for names
// that fold alike the first row returned wins.
QHash<QString, int> Importer::idsByName(const QString &sql)
{
    SqlQuery q(m_app.DMod.SQLConnection);
    q.setSql(sql);
    const RowSet rows = q.select();
    QHash<QString, int> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.text(r, 1).trimmed().toLower();
        if (!out.contains(name))
            out.insert(name, int(rows.intValue(r, 0)));
    }
    return out;
}

// The location or species key of every row: the name a file gave, else the
// chosen one. missing: unknown names collect there (their rows get -n for
// the nth) rather than being refused.
QVector<QVariant> Importer::resolvedKeys(const ImportRequest &request, bool species, int rows, QStringList *missing)
{
    const QStringList &names = species ? request.speciesNames : request.locationNames;
    const int chosen = species ? request.speciesId : request.locationId;
    // A chosen value of 0 or less means nothing was chosen, so rows without a name get an invalid
    // QVariant.
    const QVariant chosenKey = chosen > 0 ? QVariant(chosen) : QVariant();
    QVector<QVariant> out(rows, chosenKey);
    bool anyName = false;
    for (const QString &n : names)
        anyName = anyName || !n.trimmed().isEmpty();
    const QHash<QString, int> ids = idsByName(species ? QStringLiteral("select id, name from species")
                                                      : QStringLiteral("select id, text from locations"));
    const ModuleImportNames &imp = ImportDescriptions::of(request.module);
    // The entry picked in the wizard, which another installation may have
    // deleted since: named as the wizard offered it, never stored as a key to nothing.
    if (chosen > 0 && std::find(ids.cbegin(), ids.cend(), chosen) == ids.cend()) {
        // The error is raised against the first row that would fall back to the chosen entry. If
        // every row names its own entry, the deleted entry does no harm and nothing is thrown.
        for (int r = 0; r < rows; ++r) {
            if (!cell(names, r).trimmed().isEmpty())
                continue;
            const Chain list = species ? Chain::Species : Chain::Storage;
            const Dataset &offered = m_app.DMod.dataset(list);
            const int row = offered.findRow(QStringLiteral("ID"), chosen);
            // The name comes from the dataset the wizard offered, or is the ID itself if that
            // dataset no longer has the row.
            const QString name = row >= 0 ? offered.text(row, species ? QStringLiteral("NAME") : QStringLiteral("TEXT"))
                                          : QString::number(chosen);
            const QString parameter = QLatin1String(species ? imp.speciesParameter : imp.locationParameter);
            throw ImportError(r + 1, fieldTitle(request.module, parameter),
                              m_app.L(QStringLiteral("Entry_deleted_elsewhere")) + QLatin1Char(' ') + name);
        }
    }
    // When the file names nothing, every row keeps the chosen key and no name is looked up.
    if (!anyName)
        return out;
    QHash<QString, int> added;
    for (int r = 0; r < rows; ++r) {
        const QString name = cell(names, r).trimmed();
        if (name.isEmpty())
            continue;
        const auto it = ids.constFind(nameKey(name));
        if (it != ids.cend()) {
            out[r] = it.value();
            continue;
        }
        // Without a list to collect into, the first unknown name is refused, reported with its
        // 1-based row.
        if (!missing) {
            const QString parameter = QLatin1String(species ? imp.speciesParameter : imp.locationParameter);
            throw ImportError(r + 1, fieldTitle(request.module, parameter),
                              m_app.L(species ? QStringLiteral("Import_unknown_species")
                                              : QStringLiteral("Import_unknown_location"))
                                  + QLatin1Char(' ') + name);
        }
        // The added map gives each folded name its 1-based position in missing. For example,
        // "Lab", "lab" and "Hall" give missing ["Lab", "Hall"] and keys -1, -1 and -2.
        int &n = added[nameKey(name)];
        if (n == 0) {
            *missing << name;
            n = int(missing->size());
        }
        out[r] = -n;
    }
    return out;
}

QStringList Importer::missingNames(const ImportRequest &request, bool species)
{
    QStringList missing;
    // The row count passed is the length of the names list, not rowCount, since only the collected
    // names are returned.
    resolvedKeys(request, species, int((species ? request.speciesNames : request.locationNames).size()), &missing);
    return missing;
}

// Per field, the records whose cell is longer than the field's column holds.
QVector<ImportCheck::TooLong> Importer::tooLong(const ImportRequest &request)
{
    const ModuleDesc &m = ModuleCatalog::module(request.module);
    // Limits are built from the table's text columns, keyed by lowercase column name. Column 0 of
    // the description is read as the name, 1 as the type and 3 as the length.
    const RowSet columns = describeColumns(m_app.DMod.SQLConnection, QLatin1String(m.table));
    QHash<QString, int> limits;
    for (int r = 0; r < columns.rowCount(); ++r) {
        const int type = int(columns.intValue(r, 1));
        if (type == Text || type == VarText)
            limits.insert(columns.text(r, 0).toLower(), int(columns.intValue(r, 3)));
    }
    const int rows = rowCount(request);
    QVector<ImportCheck::TooLong> out;
    const QStringList titleList = titles(request.module);
    const QVector<ImportColumn> &importColumns = ImportDescriptions::of(request.module).columns;
    for (int i = 0; i < importColumns.size(); ++i) {
        const ImportColumn &c = importColumns.at(i);
        if (c.source != ImportSource::Box)
            continue;
        // Parameters with no text column or no positive length are never too long.
        const int limit = limits.value(QString::fromLatin1(c.parameter).toLower(), 0);
        if (limit <= 0)
            continue;
        const QStringList list = request.get(QLatin1String(c.parameter));
        ImportCheck::TooLong t;
        for (int r = 0; r < rows && r < list.size(); ++r) {
            if (longerThan(list.at(r), limit))
                t.rows << r;
        }
        if (t.rows.isEmpty())
            continue;
        // The parameter is stored lowercased; run looks up the request's longCells choice by this
        // key.
        t.parameter = QString::fromLatin1(c.parameter).toLower();
        t.column = i;
        t.title = titleList.at(i).isEmpty() ? t.parameter : titleList.at(i);
        t.limit = limit;
        out << t;
    }
    return out;
}

// Gathers every problem without writing or throwing: cells too long, unknown names, and places
// that cannot be used. The missing names are collected through a list, so unknown names do not
// throw here.
ImportCheck Importer::check(const ImportRequest &request)
{
    ImportCheck c;
    c.tooLong = tooLong(request);
    c.missingLocations = missingNames(request, false);
    // Species names are checked only for modules that have a species parameter.
    if (ImportDescriptions::of(request.module).speciesParameter)
        c.missingSpecies = missingNames(request, true);
    if (request.hasPlaces()) {
        Places places = resolvePlaces(request);
        c.unknownBoxes = places.unknownBoxes;
        c.placeProblems = places.problems;
    }
    return c;
}

QString Importer::rowName(const ImportRequest &request, int record)
{
    // The line or row number of the source file is used when known; otherwise the fallback is the
    // 1-based record index.
    if (record >= 0 && record < request.fileRows.size())
        return importText(m_app, request.fileLines ? QStringLiteral("Import_line_n") : QStringLiteral("Import_row_n"))
            .arg(request.fileRows.at(record));
    return m_app.L(QStringLiteral("Import_line")) + QLatin1Char(' ') + QString::number(record + 1);
}

QVector<QStringList> Importer::preview(const ImportRequest &request)
{
    const ModuleImportNames &imp = ImportDescriptions::of(request.module);
    const int rows = rowCount(request);
    // Maps ids to names for display; unlike idsByName, the names are kept as stored.
    auto namesOf = [this](const QString &sql) {
        SqlQuery q(m_app.DMod.SQLConnection);
        q.setSql(sql);
        const RowSet set = q.select();
        QHash<int, QString> out;
        for (int r = 0; r < set.rowCount(); ++r)
            out.insert(int(set.intValue(r, 0)), set.text(r, 1));
        return out;
    };
    const QHash<int, QString> locations = namesOf(QStringLiteral("select id, text from locations"));
    QHash<int, QString> species;
    if (imp.speciesParameter)
        species = namesOf(QStringLiteral("select id, name from species"));

    QVector<QStringList> out;
    out.reserve(rows);
    QVector<QStringList> lists;
    for (const ImportColumn &c : imp.columns)
        lists << (c.source == ImportSource::Box ? request.get(QLatin1String(c.parameter)) : QStringList());
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int i = 0; i < imp.columns.size(); ++i) {
            const ImportColumn &c = imp.columns.at(i);
            if (c.source == ImportSource::Box) {
                row << cell(lists.at(i), r);
                continue;
            }
            const bool isSpecies = c.source == ImportSource::Species;
            const QString named = cell(isSpecies ? request.speciesNames : request.locationNames, r).trimmed();
            if (!named.isEmpty())
                row << named;
            else
                row << (isSpecies ? species : locations).value(isSpecies ? request.speciesId : request.locationId);
        }
        if (request.hasPlaces())
            row << request.placeOf(r);
        out << row;
    }
    return out;
}

Importer::Outcome Importer::run(const ImportRequest &request, const std::function<void(int, int)> &progress)
{
    // Write rights are checked before any work is done.
    if (!m_app.CanWrite())
        throw CryoError(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    const ModuleDesc &m = ModuleCatalog::module(request.module);
    const ModuleImportNames &imp = ImportDescriptions::of(request.module);

    Plan plan;
    plan.module = request.module;
    plan.rows = rowCount(request);
    // A request without rows returns a default Outcome and writes nothing.
    if (plan.rows == 0)
        return {};
    // translate fills plan.names with the statement's parameters in order of appearance.
    SqlQuery::translate(QLatin1String(imp.insertSql), &plan.names);
    const QString numberParameter = QLatin1String(imp.columns.at(0).parameter);
    // Each parameter is sorted into a kind: id, timeadded, the location and species parameters,
    // and the first import column as the number. Anything else is a field whose cells come from
    // the request under the same name.
    for (const QString &name : plan.names) {
        Plan::Kind kind = Plan::Kind::Field;
        if (same(name, "id"))
            kind = Plan::Kind::Id;
        else if (same(name, "timeadded"))
            kind = Plan::Kind::Time;
        else if (same(name, imp.locationParameter))
            kind = Plan::Kind::Location;
        else if (same(name, imp.speciesParameter))
            kind = Plan::Kind::Species;
        else if (name.compare(numberParameter, Qt::CaseInsensitive) == 0)
            kind = Plan::Kind::Number;
        plan.kinds << kind;
        plan.lists << (kind == Plan::Kind::Field ? request.get(name) : QStringList());
    }

    // Everything the program itself refuses is found before the database is touched.
    Outcome outcome;
    QVector<bool> leave(plan.rows, false);
    plan.cutAt.fill(0, plan.names.size());
    // Each too-long column is handled by the request's choice for it, and refusing is the default.
    for (const ImportCheck::TooLong &t : tooLong(request)) {
        switch (request.longCells.value(t.parameter, LongCells::Refuse)) {
        case LongCells::Refuse: {
            // Refusing names the first too-long row, its length in characters and the limit.
            const int r = t.rows.first();
            throw ImportError(r + 1, t.title,
                              importText(m_app, QStringLiteral("Import_too_long"))
                                  .arg(characters(request.get(t.parameter).at(r)))
                                  .arg(t.limit));
        }
        case LongCells::LeaveOut:
            for (int r : t.rows)
                leave[r] = true;
            break;
        // Cutting only marks the parameter here; insertAll cuts the text as each record is
        // written.
        case LongCells::Cut:
            for (int p = 0; p < plan.names.size(); ++p) {
                if (plan.kinds.at(p) == Plan::Kind::Field && plan.names.at(p).compare(t.parameter, Qt::CaseInsensitive) == 0)
                    plan.cutAt[p] = t.limit;
            }
            break;
        }
    }
    for (int r = 0; r < plan.rows; ++r) {
        if (leave.at(r))
            outcome.leftOut << r;
        else
            plan.records << r;
    }
    // Counts the cells that will be cut, among written records only. A record with two long cells
    // counts twice.
    for (int p = 0; p < plan.names.size(); ++p) {
        if (plan.cutAt.at(p) == 0)
            continue;
        for (int r : plan.records) {
            if (longerThan(cell(plan.lists.at(p), r), plan.cutAt.at(p)))
                ++outcome.cut;
        }
    }
    const bool add = request.addMissingNames;
    // Keys are resolved for every row. With addMissingNames, unknown names get negative keys and
    // are queued for insertion; without it, the first unknown name is refused.
    plan.locations = resolvedKeys(request, false, plan.rows, add ? &plan.newLocations : nullptr);
    if (imp.speciesParameter)
        plan.species = resolvedKeys(request, true, plan.rows, add ? &plan.newSpecies : nullptr);
    if (request.hasPlaces()) {
        Places places = resolvePlaces(request);
        QVector<bool> written(plan.rows, false);
        for (int r : plan.records)
            written[r] = true;
        // Problems in left-out rows are ignored; the first problem in a written row is refused.
        for (const ImportCheck::PlaceProblem &p : places.problems)
            if (written.at(p.record))
                throw ImportError(p.record + 1, p.field, p.reason);
        plan.placeBox = std::move(places.box);
        plan.placeCell = std::move(places.cell);
        // The title is the place field if the single place column was used, and the box field
        // otherwise.
        plan.placeTitle = placeTitle(request.places.isEmpty() ? PlaceField::Box : PlaceField::Place);
    }
    const QStringList numbers = request.get(numberParameter);
    plan.numbers.resize(plan.rows);
    for (int r : plan.records) {
        QString text = cell(numbers, r);
        // A blank number is passed as -1.
        if (text.trimmed().isEmpty())
            text = QStringLiteral("-1");
        // NumberPassing::AsText passes the text unchanged; otherwise the cell must parse as an
        // integer.
        if (imp.number == NumberPassing::AsText) {
            plan.numbers[r] = text;
            continue;
        }
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            throw ImportError(r + 1, fieldTitle(request.module, numberParameter),
                              m_app.L(QStringLiteral("Import_not_an_integer")).arg(text));
        plan.numbers[r] = n;
    }

    int firstId = 0;
    // Errors in the data are rethrown at once, since retrying cannot change them. A duplicate key
    // is retried up to kAttempts times, and each attempt calls insertAll anew, which takes fresh
    // IDs.
    for (int attempt = 1;; ++attempt) {
        try {
            firstId = insertAll(plan, progress);
            break;
        } catch (const ImportError &) {
            throw;
        } catch (const DbError &e) {
            if (!e.isDuplicateKey() || attempt == kAttempts)
                throw;
        }
    }

    // The records written take the IDs from firstId to firstId + rows - 1.
    outcome.rows = int(plan.records.size());
    outcome.firstId = firstId;
    outcome.namesAdded = int(plan.newLocations.size() + plan.newSpecies.size());
    for (int r : plan.records)
        if (r < plan.placeBox.size() && plan.placeBox.at(r) > 0)
            ++outcome.placed;
    // By this point the rows are committed, so a failure to log or reload becomes a warning
    // instead of an error.
    try {
        // One entry for the import's tubes: entries of one second replace each other.
        if (outcome.placed > 0)
            m_app.LogUser(QStringLiteral("Storage place:"),
                          QStringLiteral("%1 tubes placed with the import into %2, IDs %3 to %4")
                              .arg(outcome.placed)
                              .arg(ModuleCatalog::moduleName(m_app.settings, request.module))
                              .arg(firstId)
                              .arg(firstId + outcome.rows - 1));
        // The datasets whose tables received new names are reloaded, followed by the module's own
        // dataset.
        if (!plan.newLocations.isEmpty())
            m_app.DMod.reload(Chain::Storage);
        if (!plan.newSpecies.isEmpty())
            m_app.DMod.reload(Chain::Species);
        m_app.DMod.reload(m.chain);
    } catch (const CryoError &e) {
        outcome.warning = e.message();
    }
    return outcome;
}

int Importer::insertAll(const Plan &plan, const std::function<void(int, int)> &progress)
{
    const ModuleDesc &m = ModuleCatalog::module(plan.module);
    // One batch carries the new names, the records and the placements; nothing is committed until
    // the last record has been written.
    SqlBatch batch(m_app.DMod.SQLConnection, QLatin1String(ImportDescriptions::of(plan.module).insertSql));
    // Names the database lacks go in first, in the rows' own transaction: a
    // refused row or a failed commit leaves none of them behind.
    auto addNames = [&](const QStringList &names, const char *table, const char *sql) {
        QVector<int> ids;
        if (names.isEmpty())
            return ids;
        // New names take consecutive IDs from the first free one, so the name at index i gets
        // first + i.
        const int first = m_app.ids.GetNextFreeID(QLatin1String(table));
        for (int i = 0; i < names.size(); ++i) {
            ids << first + i;
            batch.run(QLatin1String(sql), {first + i, names.at(i)});
        }
        return ids;
    };
    const QVector<int> newLocations = addNames(plan.newLocations, "LOCATIONS",
                                               "INSERT INTO LOCATIONS (id, text, color) VALUES (:id, :text, 0)");
    const QVector<int> newSpecies = addNames(plan.newSpecies, "SPECIES",
                                             "INSERT INTO SPECIES (id, name, color) VALUES (:id, :name, 0)");
    // A negative key -n becomes the ID of the nth added name: -1 maps to added[0]. Valid
    // non-negative keys and invalid keys pass through unchanged.
    auto key = [](const QVariant &k, const QVector<int> &added) {
        return k.isValid() && k.toInt() < 0 ? QVariant(added.at(-k.toInt() - 1)) : k;
    };
    // Record k gets firstId + k. If another installation takes one of these IDs, the insert fails
    // with a duplicate key and run tries again.
    const int firstId = m_app.ids.GetNextFreeID(QLatin1String(m.table));
    const int total = int(plan.records.size());
    // The values vector is reused for each record, and every parameter is overwritten on each
    // pass.
    QVector<QVariant> values(plan.names.size());
    // The time stamp is taken per row to the second. Reading the clock costs
    // a time-zone lookup, so it is read again only once a monotonic timer
    // says the second it gave is over.
    QElapsedTimer sinceStamp;
    qint64 stampLastsMs = -1;
    QVariant stamp;
    for (int k = 0; k < total; ++k) {
        const int r = plan.records.at(k);
        for (int p = 0; p < plan.names.size(); ++p) {
            switch (plan.kinds.at(p)) {
            case Plan::Kind::Id:
                values[p] = firstId + k;
                break;
            case Plan::Kind::Time:
                // If the clock reads 12:00:00.300, the stamp lasts another 700 ms, and records
                // written within that time reuse it.
                if (stampLastsMs < 0 || sinceStamp.elapsed() >= stampLastsMs) {
                    const QDateTime now = m_clock.now();
                    sinceStamp.start();
                    stampLastsMs = 1000 - now.time().msec();
                    stamp = TimeStamp::format(now);
                }
                values[p] = stamp;
                break;
            case Plan::Kind::Location:
                // Keys need mapping only when names were added; otherwise they are already IDs or
                // null.
                values[p] = newLocations.isEmpty() ? plan.locations.at(r) : key(plan.locations.at(r), newLocations);
                break;
            case Plan::Kind::Species:
                values[p] = newSpecies.isEmpty() ? plan.species.at(r) : key(plan.species.at(r), newSpecies);
                break;
            case Plan::Kind::Number:
                values[p] = plan.numbers.at(r);
                break;
            case Plan::Kind::Field: {
                const int limit = plan.cutAt.at(p);
                const QString &text = cell(plan.lists.at(p), r);
                // Only marked parameters whose text exceeds the limit are cut.
                values[p] = limit > 0 && longerThan(text, limit) ? cutTo(text, limit) : text;
                break;
            }
            }
        }
        try {
            batch.exec(values);
        } catch (const UnstorableTextError &e) {
            throw ImportError(r + 1, fieldTitle(plan.module, e.parameter()), e.message());
        } catch (const DbError &e) {
            // Duplicate keys propagate unchanged so run can retry. Other errors become an
            // ImportError for this record, naming the field diagnose points to, which may be
            // empty.
            if (e.isDuplicateKey())
                throw;
            throw ImportError(r + 1, diagnose(plan, values, plan.names), e.message());
        }
        // The record's tube in the same transaction: a refused row leaves none.
        if (r < plan.placeBox.size() && plan.placeBox.at(r) > 0) {
            const int box = plan.placeBox.at(r);
            const Cell at = plan.placeCell.at(r);
            try {
                batch.run(QStringLiteral("INSERT INTO PLACEMENT (BOXID, BOXROW, BOXCOL, MODULE, RECORDID) "
                                         "VALUES (:B, :R, :C, :M, :ID)"),
                          {box, at.row, at.col, int(plan.module), firstId + k});
            } catch (const DbError &e) {
                if (!e.isDuplicateKey())
                    throw ImportError(r + 1, plan.placeTitle, e.message());
                // Another installation took the cell since the check.
                StorageService storage(m_app);
                storage.reload(false);
                throw ImportError(r + 1, plan.placeTitle, storage.takenText(box, at));
            }
        }
        // Progress is reported after each record as done and total, for example 3 of 10.
        if (progress)
            progress(k + 1, total);
    }
    // The batch is committed only after every record and placement has been run.
    batch.commit();
    return firstId;
}

// The title of the field whose value the table cannot take, by the lengths
// and types the database in use reports; empty when none stands out.
QString Importer::diagnose(const Plan &plan, const QVector<QVariant> &values, const QStringList &names)
{
    const ModuleDesc &m = ModuleCatalog::module(plan.module);
    RowSet columns;
    try {
        // If the table cannot be described, no field is named, so the database's own message is
        // still shown.
        columns = describeColumns(m_app.DMod.SQLConnection, QLatin1String(m.table));
    } catch (const CryoError &) {
        return QString();
    }
    for (int p = 0; p < names.size(); ++p) {
        // Only string values are checked; IDs and numbers set by the importer are skipped.
        if (values.at(p).typeId() != QMetaType::QString)
            continue;
        const QString text = values.at(p).toString();
        for (int r = 0; r < columns.rowCount(); ++r) {
            if (columns.text(r, 0).compare(names.at(p), Qt::CaseInsensitive) != 0)
                continue;
            const int type = int(columns.intValue(r, 1));
            bool refused = false;
            if (type == Text || type == VarText) {
                // Length is counted in code points, as characters() counts it, against the
                // column's declared length.
                refused = text.toUcs4().size() > columns.intValue(r, 3);
            } else if (columns.intValue(r, 2) == 0 && (type == SmallInt || type == Integer || type == BigInt)) {
                bool ok = false;
                const qint64 n = text.trimmed().toLongLong(&ok);
                // The range is set by the column type: "40000" is refused in a SmallInt column,
                // and so is any text that does not parse as a number.
                const qint64 high = type == SmallInt ? std::numeric_limits<qint16>::max()
                                    : type == Integer ? std::numeric_limits<qint32>::max()
                                                      : std::numeric_limits<qint64>::max();
                refused = !ok || n > high || n < -high - 1;
            }
            // The first refused parameter, in statement order, decides the field named.
            if (refused)
                return fieldTitle(plan.module, names.at(p));
        }
    }
    return QString();
}
