#pragma once

#include "base/CryoError.h"
#include "labels/LabelLayout.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QVector>

// A code as the symbol library draws it: dark rectangles in module units,
// its quiet zone included in its size.
struct LabelSymbol
{
    QVector<QRectF> rects;
    QSizeF size;
    bool twoDimensional = true;

    // Throws CryoError when the library cannot encode the data.
    static LabelSymbol encode(Symbology symbology, const QByteArray &data);
    // The rectangles in mm, placed inside box: a 2D code square and centred,
    // a 1D code stretched over the box.
    QVector<QRectF> placed(const QRectF &box) const;
    // The box a symbol takes inside room, as placed() would fill it.
    QRectF frame(const QRectF &box) const;
};
