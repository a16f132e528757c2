/*
 * Turns rows of a module list into pages of labels. fieldChoices() and defaultFields() offer the
 * fields a label can show, and records() turns each chosen row into a code and its text lines.
 * compose() walks the records across the places of a layout, using parts() to split each label
 * between symbol and text. It then draws the encoded symbol and the text into a ReportDocument.
 */
#include "labels/LabelSheet.h"

#include "base/AppSettings.h"
#include "browse/ModuleColumns.h"
#include "data/Dataset.h"
#include "data/ModuleCatalog.h"
#include "labels/LabelKey.h"
#include "labels/LabelSymbol.h"
#include "reports/ReportExport.h"

QVector<QPair<QString, QString>> LabelSheet::fieldChoices(AppSettings &settings, const ModuleDesc &module)
{
    QVector<QPair<QString, QString>> out;
    const QVector<GridColumn> &designed = ModuleColumns::defaults(module.module);
    for (int i = 0; i < designed.size(); ++i) {
        const GridColumn &column = designed[i];
        // Entry i of the module's order and title sections overrides the designed column's field
        // and title; an empty entry falls back to the design.
        QString field = settings.ReadStrFromIni(QLatin1String(module.orderSection), QString::number(i));
        if (field.isEmpty())
            field = QString::fromLatin1(column.field);
        QString title = settings.ReadStrFromIni(QLatin1String(module.titleSection), QString::number(i));
        if (title.isEmpty())
            title = QString::fromLatin1(column.title);
        out.append({field, title});
    }
    return out;
}

QStringList LabelSheet::defaultFields(const ModuleDesc &module)
{
    return {QString::fromLatin1(module.numberColumn), QString::fromLatin1(module.nameColumn)};
}

QVector<LabelRecord> LabelSheet::records(const ModuleDesc &module, const Dataset &dataset,
                                         const std::vector<int> &rows, const QStringList &fields)
{
    QVector<int> columns;
    for (const QString &f : fields) {
        // Chosen fields the dataset lacks are skipped.
        const int column = dataset.fieldIndex(f);
        if (column >= 0)
            columns.append(column);
    }
    const int idColumn = dataset.fieldIndex(QStringLiteral("ID"));
    QVector<LabelRecord> out;
    out.reserve(int(rows.size()));
    for (int row : rows) {
        LabelRecord r;
        r.code = LabelKey::format(module.module, dataset.value(row, idColumn).toLongLong());
        for (int column : columns) {
            // simplified() folds line breaks and runs of blanks, so each field gives at most one
            // line.
            const QString text = dataset.text(row, column).simplified();
            if (!text.isEmpty())
                r.lines.append(text);
        }
        out.append(r);
    }
    return out;
}

LabelParts LabelSheet::parts(const QRectF &label, Symbology symbology)
{
    // A margin in proportion to the label, so a code keeps a quiet rim on a
    // tube label and is not lost in white on a lid.
    const double pad = qBound(0.8, qMin(label.width(), label.height()) * 0.08, 2.0);
    // For a 25 × 10 label, pad is 0.8 (10 × 0.08) and inner is 23.4 × 8.4; a 76 × 25 lid reaches
    // the 2.0 cap.
    const QRectF inner = label.adjusted(pad, pad, -pad, -pad);
    LabelParts p;
    p.label = label;
    if (symbology == Symbology::Code128) {
        // The text takes a top band of up to 40 % of the inner height, capped at 12 mm, and the
        // bars fill the rest below it.
        const double textHeight = qMin(inner.height() * 0.4, 12.0);
        p.text = QRectF(inner.x(), inner.y(), inner.width(), textHeight);
        p.symbol = QRectF(inner.x(), inner.y() + textHeight, inner.width(), inner.height() - textHeight);
        return p;
    }
    // The square takes at most half the inner width. For the 25 × 10 label, side is min(8.4, 11.7)
    // = 8.4 and the gap is 0.6, which leaves 14.4 mm for text; a room of 2 mm or less stays empty.
    const double side = qMin(inner.height(), inner.width() * 0.5);
    p.symbol = QRectF(inner.x(), inner.y() + (inner.height() - side) / 2, side, side);
    const double gap = pad * 0.75;
    const double textLeft = p.symbol.right() + gap;
    if (inner.right() - textLeft > 2)
        p.text = QRectF(textLeft, inner.y(), inner.right() - textLeft, inner.height());
    return p;
}

ReportDocument LabelSheet::compose(const LabelLayout &layout, Symbology symbology,
                                   const QVector<LabelRecord> &records, int start, const QString &title,
                                   const Progress &progress)
{
    ReportDocument doc;
    doc.title = title;
    doc.pageWidth = layout.pageWidth;
    doc.pageHeight = layout.pageHeight;
    doc.landscape = layout.pageWidth > layout.pageHeight;
    const int perPage = layout.perPage();
    // A start past the page is clamped to its last place. With 65 per page, start 60 and 10
    // records, places 60–64 fill the first page and the sixth record opens a second page at place
    // 0.
    int place = qBound(0, start, perPage - 1);
    doc.reserve(size_t(records.size()) * 2, size_t((records.size() + place) / perPage + 1));
    for (int i = 0; i < records.size(); ++i) {
        if (i == 0 || place == perPage) {
            if (i > 0)
                place = 0;
            doc.startPage();
        }
        const LabelRecord &r = records[i];
        const LabelParts p = parts(layout.labelRect(place), symbology);
        const LabelSymbol symbol = LabelSymbol::encode(symbology, r.code.toLatin1());
        const QRectF frame = symbol.frame(p.symbol);
        doc.addShape(symbol.placed(p.symbol), float(frame.x()), float(frame.y()), float(frame.width()),
                     float(frame.height()));
        if (!p.text.isEmpty() && !r.lines.isEmpty()) {
            ReportDocument::Item item{float(p.text.x()), float(p.text.y()), float(p.text.width()),
                                      float(p.text.height()), ReportBox::Kind::Text, ReportStyle::Tag, 0, 0};
            // The lines become one text item; addText() returns the offset and sets the length
            // that the item refers to.
            item.textOffset = doc.addText(r.lines.join(QLatin1Char('\n')), &item.textLength);
            doc.addItem(item);
        }
        ++place;
        // A false reply throws Cancelled, so no partial document is returned.
        if (progress && !progress(i + 1, int(records.size())))
            throw ReportExport::Cancelled();
    }
    doc.squeeze();
    return doc;
}
