/*
 * Matches a file's column headers to a module's import fields and builds the import request from
 * that match. fold normalizes titles for comparison. preMatch scores every header/field pair,
 * sorts the candidates by score and hands each field to at most one column. clashes lists columns
 * mapped to the same field, and request copies each mapped column's cells into the request's
 * parameters, place lists or name lists.
 */
#include "import/FileMapping.h"

#include "import/ImportDescriptions.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Headers that name a record's number or its identifier without using the
// field's own title.
const char *const kNumberWords[] = {"no", "nr", "number", "num", "id", "#", "code", "index"};
const char *const kNameWords[] = {"code", "id", "identifier", "designation", "label", "name"};

bool isWhole(const QString &text)
{
    bool ok = false;
    // Whole means parseable as a 64-bit integer after trimming: "12" and "-3" pass, "12.0" and
    // "A1" do not.
    text.trimmed().toLongLong(&ok);
    return ok;
}

// A header's words without the module's name in front, singular.
QString bare(QString folded, const QStringList &moduleWords)
{
    // "(s)" goes first, so "marker(s)" becomes "marker" before the plural check.
    folded.remove(QLatin1String("(s)"));
    for (const QString &word : moduleWords) {
        const QString w = FileMapping::fold(word);
        // Only the first module word that starts the text and is followed by a blank is stripped:
        // with "plasmid", "plasmid name" becomes "name", but "plasmidname" stays as it is.
        if (!w.isEmpty() && folded.startsWith(w + QLatin1Char(' '))) {
            folded = folded.mid(w.size() + 1);
            break;
        }
    }
    // Drops one trailing 's' from text longer than three characters unless it ends in "ss":
    // "markers" becomes "marker", "class" stays, and "ids" (three characters) stays.
    if (folded.size() > 3 && folded.endsWith(QLatin1Char('s')) && !folded.endsWith(QLatin1String("ss")))
        folded.chop(1);
    return folded;
}

bool among(const QString &word, const char *const *list, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (word == QLatin1String(list[i]))
            return true;
    }
    return false;
}

} // namespace

QString FileMapping::fold(const QString &title)
{
    QString t = title.trimmed();
    // A lone "#" is kept, so a header of just "#" can still match kNumberWords; "# No" becomes
    // "No".
    if (t.startsWith(QLatin1Char('#')) && t.size() > 1)
        t = t.mid(1).trimmed();
    t.remove(QLatin1Char('"'));
    t = t.trimmed();
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    // NFKD splits accented letters into a base letter and combining marks, which the loop drops:
    // "Numéro" becomes "numero".
    const QString decomposed = t.trimmed().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    // simplified trims the text and collapses inner runs of whitespace into one blank.
    return out.toCaseFolded().simplified();
}

QVector<int> FileMapping::preMatch(const QStringList &headers, const QStringList &fieldTitles,
                                   const QVector<QStringList> &rows, const QStringList &moduleWords)
{
    struct Candidate
    {
        double score;
        int column;
        int field;
    };
    QVector<Candidate> candidates;
    for (int h = 0; h < headers.size(); ++h) {
        const QString header = fold(headers.at(h));
        if (header.isEmpty())
            continue;
        const QString header0 = bare(header, moduleWords);
        int filled = 0;
        bool whole = true;
        for (const QStringList &row : rows) {
            const QString v = row.value(h);
            if (v.trimmed().isEmpty())
                continue;
            ++filled;
            whole = whole && isWhole(v);
        }
        // Share of rows whose cell is not blank; with no rows it is 1.0, so no penalty applies.
        const double fill = rows.isEmpty() ? 1.0 : double(filled) / double(rows.size());
        for (int f = 0; f < fieldTitles.size(); ++f) {
            const QString title = fold(fieldTitles.at(f));
            double score = 0;
            // The first test that holds decides: 100 for equal folded titles, 90 for equal bare
            // forms, and 50 when field 0's header is a number word or field 1's header is a name
            // word or one of the module's names.
            if (!title.isEmpty() && title == header)
                score = 100;
            else if (!title.isEmpty() && bare(title, moduleWords) == header0)
                score = 90;
            else if (f == 0 && among(header0, kNumberWords, std::size(kNumberWords)))
                score = 50;
            else if (f == 1 && (among(header0, kNameWords, std::size(kNameWords))
                                || std::any_of(moduleWords.cbegin(), moduleWords.cend(),
                                               [&](const QString &w) { return fold(w) == header; })))
                score = 50;
            if (score <= 0)
                continue;
            // The number field holds whole numbers only.
            if (f == 0 && !rows.isEmpty() && !whole)
                continue;
            // A column mostly empty gives way to a filled one that fits as well.
            score -= 100.0 * (1.0 - fill);
            candidates.push_back({score, h, f});
        }
    }
    // stable_sort keeps equal scores in column-then-field order, so the earlier column wins a tie.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    QVector<int> mapping(headers.size(), -1);
    QVector<bool> taken(fieldTitles.size(), false);
    // In descending score order each candidate is taken only while both its column and its field
    // are free, so the result never maps two columns to one field.
    for (const Candidate &c : candidates) {
        if (mapping.at(c.column) >= 0 || taken.at(c.field))
            continue;
        mapping[c.column] = c.field;
        taken[c.field] = true;
    }
    return mapping;
}

QVector<QPair<int, int>> FileMapping::clashes(const QVector<int> &mapping)
{
    QVector<QPair<int, int>> out;
    for (int a = 0; a < mapping.size(); ++a) {
        if (mapping.at(a) < 0)
            continue;
        for (int b = a + 1; b < mapping.size(); ++b) {
            if (mapping.at(b) == mapping.at(a))
                out << qMakePair(a, b);
        }
    }
    return out;
}

ImportRequest FileMapping::request(Module module, const FileTable &table, const QVector<int> &mapping,
                                   int locationId, int speciesId)
{
    const ModuleImportNames &imp = ImportDescriptions::of(module);
    ImportRequest r;
    r.module = module;
    r.locationId = locationId;
    r.speciesId = speciesId;
    r.fileRows = table.rowNumbers;
    r.fileLines = table.textLines;
    const int rows = int(table.rows.size());
    const int fields = int(imp.columns.size());
    for (int col = 0; col < mapping.size() && col < table.headers.size(); ++col) {
        const int target = mapping.at(col);
        // Targets below fields are the module's columns, the next three are the place fields, and
        // -1 or anything beyond is skipped.
        if (target < 0 || target >= fields + 3)
            continue;
        QStringList values;
        values.reserve(rows);
        for (const QStringList &row : table.rows)
            values << row.value(col);
        // The place fields follow the module's own (Importer::mappingTitles).
        if (target >= fields) {
            // The offset past the module's columns selects the place field; any value other than
            // Place or Box goes to placeCells.
            const PlaceField place = PlaceField(target - fields);
            (place == PlaceField::Place ? r.places : place == PlaceField::Box ? r.placeBoxes : r.placeCells) = values;
            continue;
        }
        const ImportColumn &c = imp.columns.at(target);
        if (c.source == ImportSource::Box)
            r.set(QLatin1String(c.parameter), values);
        else if (c.source == ImportSource::Location)
            r.locationNames = values;
        else
            r.speciesNames = values;
    }
    const QString number = QLatin1String(imp.columns.at(0).parameter);
    // No file column feeds the number field, so the rows are numbered from 1: three rows give "1",
    // "2", "3".
    if (!mapping.contains(0)) {
        QStringList numbers;
        numbers.reserve(rows);
        for (int i = 1; i <= rows; ++i)
            numbers << QString::number(i);
        r.set(number, numbers);
    }
    return r;
}
