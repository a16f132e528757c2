#pragma once

#include "data/Dataset.h"

#include <QStringList>

// Every row of a list, every field as the grid shows it, to compare a list
// with what a whole read of its statement gives.
inline QStringList datasetRows(const Dataset &d)
{
    QStringList rows;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < d.fieldCount(); ++f) {
            const QVariant v = d.value(r, f);
            cells << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}
