/*
 * Turns data into a barcode with the zint library and keeps the symbol's dark rectangles and
 * overall size in the library's module units, then scales them into a box given in mm. encode()
 * sets up a zint symbol for the chosen symbology, renders it to vectors and copies the kept
 * rectangles out. frame() works out where the symbol sits inside a box, and placed() maps each
 * rectangle through that frame. frame() and placed() use only the rects and size that encode()
 * filled, so encode() comes first.
 */
#include "labels/LabelSymbol.h"

#include <zint.h>

#include <memory>

namespace {

// Lets unique_ptr free the zint symbol through ZBarcode_Delete, so every way out of encode(), the
// throws included, releases it.
struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

int zintType(Symbology s)
{
    switch (s) {
    case Symbology::QrCode:
        return BARCODE_QRCODE;
    case Symbology::Code128:
        return BARCODE_CODE128;
    default:
        // Any symbology not named above is encoded as Data Matrix.
        return BARCODE_DATAMATRIX;
    }
}

}

LabelSymbol LabelSymbol::encode(Symbology symbology, const QByteArray &data)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw CryoError(QStringLiteral("The symbol library is out of memory"));
    symbol->symbology = zintType(symbology);
    // DATA_MODE encodes the bytes as given, with no character-set conversion; show_hrt 0 leaves
    // out the readable text under the code.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    // DM_SQUARE limits Data Matrix to square symbols, which is what frame() fits into a square.
    if (symbology == Symbology::DataMatrix)
        symbol->option_3 = DM_SQUARE;
    if (symbology == Symbology::QrCode)
        symbol->option_1 = 2;   // level M: a smudged tube still reads
    const int error = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()), 0);
    // Warnings below ZINT_ERROR still yield a symbol; an error, or no vector output, throws with
    // the data and zint's own error text.
    if (error >= ZINT_ERROR || !symbol->vector)
        throw CryoError(QStringLiteral("The code %1 cannot be printed: %2")
                            .arg(QString::fromLatin1(data), QString::fromLatin1(symbol->errtxt)));
    LabelSymbol out;
    out.twoDimensional = symbology != Symbology::Code128;
    out.size = QSizeF(symbol->vector->width, symbol->vector->height);
    // Walks zint's linked list of rectangles and keeps only those with colour -1 or 7.
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)
            out.rects.append(QRectF(r->x, r->y, r->width, r->height));
    return out;
}

QRectF LabelSymbol::frame(const QRectF &box) const
{
    // A 1D code, or an empty size, takes the whole box unchanged, so placed() stretches its bars
    // to the box's width and height.
    if (!twoDimensional || size.isEmpty())
        return box;
    // The smaller ratio keeps the whole symbol inside: a 20×20 symbol in a 40×30 box scales by 1.5
    // to 30×30, placed 5 mm in from the left.
    const double scale = qMin(box.width() / size.width(), box.height() / size.height());
    const QSizeF s = size * scale;
    return QRectF(box.x() + (box.width() - s.width()) / 2, box.y() + (box.height() - s.height()) / 2, s.width(),
                  s.height());
}

QVector<QRectF> LabelSymbol::placed(const QRectF &box) const
{
    const QRectF f = frame(box);
    // Separate x and y scales: they are equal for a framed 2D code and differ for a stretched 1D
    // code.
    const double sx = f.width() / size.width();
    const double sy = f.height() / size.height();
    QVector<QRectF> out;
    out.reserve(rects.size());
    for (const QRectF &r : rects)
        out.append(QRectF(f.x() + r.x() * sx, f.y() + r.y() * sy, r.width() * sx, r.height() * sy));
    return out;
}
