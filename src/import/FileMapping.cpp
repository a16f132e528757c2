#include "import/FileMapping.h"

QString FileMapping::fold(const QString &title)
{
    QString t = title.trimmed();
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    const QString decomposed = t.trimmed().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    return out.toCaseFolded().simplified();
}

QVector<int> FileMapping::preMatch(const QStringList &headers, const QStringList &fieldTitles)
{
    QVector<int> mapping(headers.size(), -1);
    QVector<bool> taken(fieldTitles.size(), false);
    for (int h = 0; h < headers.size(); ++h) {
        const QString header = fold(headers.at(h));
        if (header.isEmpty())
            continue;
        for (int f = 0; f < fieldTitles.size(); ++f) {
            if (!taken[f] && fold(fieldTitles.at(f)) == header) {
                mapping[h] = f;
                taken[f] = true;
                break;
            }
        }
    }
    return mapping;
}

ImportRequest FileMapping::request(Module module, const FileTable &table, const QVector<int> &mapping,
                                   int locationId, int speciesId)
{
    const ModuleImportNames &imp = ModuleCatalog::module(module).import;
    ImportRequest r;
    r.module = module;
    r.locationId = locationId;
    r.speciesId = speciesId;
    const int rows = int(table.rows.size());
    for (int col = 0; col < mapping.size() && col < table.headers.size(); ++col) {
        const int target = mapping.at(col);
        if (target < 0 || target >= imp.columns.size())
            continue;
        QStringList values;
        values.reserve(rows);
        for (const QStringList &row : table.rows)
            values << row.value(col);
        const ImportColumn &c = imp.columns.at(target);
        if (c.source == ImportSource::Box)
            r.set(QLatin1String(c.parameter), values);
        else if (c.source == ImportSource::Location)
            r.locationNames = values;
        else
            r.speciesNames = values;
    }
    const QString number = QLatin1String(imp.columns.at(0).parameter);
    if (!mapping.contains(0)) {
        QStringList numbers;
        numbers.reserve(rows);
        for (int i = 1; i <= rows; ++i)
            numbers << QString::number(i);
        r.set(number, numbers);
    }
    return r;
}
