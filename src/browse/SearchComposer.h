#pragma once

#include "data/ListStatement.h"
#include "data/Module.h"

#include <QString>

using SqlStatement = ListStatement;

// The search and title-click statements of the five modules and their custom
// lists. The search text and the species key only ever travel as parameters;
// column names are taken from the module's own lists and anything else is
// refused with CryoError.
namespace SearchComposer {

// module: 0 strains .. 4 inventories. speciesKey 0 means all species and only
// counts for the strains.
// placedIds: records with a tube at the place the text names, found too (at most kMaxPlacedIds).
constexpr int kMaxPlacedIds = 1000;
SqlStatement allColumnsModule(Module module, int speciesKey, const QString &text,
                              const QVector<qint64> &placedIds = {});
SqlStatement oneColumnModule(Module module, int speciesKey, const QString &text, const QString &column);
SqlStatement allColumnsCustom(Module module, const QString &text);
SqlStatement oneColumnCustom(Module module, const QString &text, const QString &column);

// The query behind a click on a column title, always ordered by sortColumn
// (a table column; see sortColumnFor). With columnChosen false the text is
// looked for in all columns; with columnChosen true in filterColumn, and an
// empty filterColumn means the chosen entry stands for no column we can
// filter on, so the text filter is dropped.
SqlStatement titleClick(Module module, bool customList, int speciesKey, const QString &text, bool columnChosen,
                        const QString &filterColumn, const QString &sortColumn);

// The column a search column caption stands for in title-click queries;
// empty when the caption is not one of the module's known captions.
QString filterColumnForCaption(Module module, const QString &caption);
// A grid field as a column the database can order by: lookup fields give
// their key column, anything else comes back upper-cased.
QString sortColumnFor(Module module, const QString &gridField);
// True for the columns a one-column search may test.
bool isSearchableColumn(Module module, const QString &column);

}
