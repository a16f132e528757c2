#pragma once

#include "import/Importer.h"
#include "import/TableFile.h"

#include <QStringList>
#include <QVector>

// A file's columns matched to a module's import fields.
namespace FileMapping {

// A title as it is compared: letter case, accents, a trailing colon and
// outer blanks make no difference.
QString fold(const QString &title);

// For each file column, the preview column (in the order of
// Importer::titles) whose title its header reads as, else -1. Each field
// takes the first file column that matches it.
QVector<int> preMatch(const QStringList &headers, const QStringList &fieldTitles);

// The import of a file's rows. mapping: per file column, the preview column
// or -1 (not imported). Without a number column the rows are numbered from 1,
// as the wizard numbers an empty number box.
ImportRequest request(Module module, const FileTable &table, const QVector<int> &mapping, int locationId,
                      int speciesId = 0);

} // namespace FileMapping
