#pragma once

#include "import/Importer.h"
#include "import/TableFile.h"
#include "data/Module.h"

#include <QPair>
#include <QStringList>
#include <QVector>

// A file's columns matched to a module's import fields.
namespace FileMapping {

// A title as it is compared: letter case, accents, a leading '#', quotes,
// a trailing colon and runs of blanks make no difference.
QString fold(const QString &title);

// For each file column, the preview column (in the order of
// Importer::titles) whose title its header reads as, else -1. Each field
// takes one file column: the best of those that match it. With the rows, a
// column mostly empty loses its field to a filled one that also fits it, and
// a number field takes no column of other text than whole numbers.
// moduleWords: the module's names ("Plasmid", "Plasmids"), which a header
// may put before a field's title ("Plasmid Name").
QVector<int> preMatch(const QStringList &headers, const QStringList &fieldTitles,
                      const QVector<QStringList> &rows = {}, const QStringList &moduleWords = {});

// File columns (from 0) mapped to the same field, in pairs: (earlier, later).
QVector<QPair<int, int>> clashes(const QVector<int> &mapping);

// The import of a file's rows. mapping: per file column, the preview column,
// a place field after them (Importer::mappingTitles) or -1 (not imported). Without a number column the rows are numbered from 1,
// as the wizard numbers an empty number box.
ImportRequest request(Module module, const FileTable &table, const QVector<int> &mapping, int locationId,
                      int speciesId = 0);

} // namespace FileMapping
