#pragma once

#include "data/Module.h"

#include <QVector>

// A grid column as designed: the field it shows and its title.
struct GridColumn
{
    const char *field = nullptr;
    const char *title = nullptr;
};

// A search column caption and the column it stands for in title-click searches.
struct CaptionColumn
{
    const char *caption = nullptr;
    const char *column = nullptr;
};

// The columns a module's grids and searches are designed with; the stored
// layout (ColumnLayout) overrides the grid's per position.
namespace ModuleColumns {
// The grid's designed columns, in their order.
const QVector<GridColumn> &defaults(Module module);
// The search captions, in the order they are tested.
const QVector<CaptionColumn> &captions(Module module);
}
