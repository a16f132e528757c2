/*
 * Paints each grid cell the usual way, then, when the model's HighlightRole is true for it, covers
 * the cell with a fixed grey and redraws its text in bold black, whether or not it is selected.
 */
#include "browse/widgets/HighlightDelegate.h"

#include "browse/DatasetModel.h"

#include <QPainter>

const QColor &HighlightDelegate::highlightColor()
{
    static const QColor grey(0x80, 0x80, 0x80);
    return grey;
}

void HighlightDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(DatasetModel::HighlightRole).toBool())
        return;
    painter->save();
    painter->fillRect(option.rect, highlightColor());
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(Qt::black);
    // The model's own alignment when it gives one, else left and vertically centred. The text is
    // inset 3 pixels on each side and elided at the right to fit that inset width.
    const int alignment = index.data(Qt::TextAlignmentRole).isValid() ? index.data(Qt::TextAlignmentRole).toInt()
                                                                         : int(Qt::AlignLeft | Qt::AlignVCenter);
    const QRect textRect = option.rect.adjusted(3, 0, -3, 0);
    const QString text = QFontMetrics(bold).elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, alignment, text);
    painter->restore();
}
