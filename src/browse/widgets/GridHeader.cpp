#include "browse/widgets/GridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

GridHeader::GridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setTextElideMode(Qt::ElideRight);
    // Moves without a button pressed must reach us to follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Only the drawn title is shortened; a size from the contents measures all of it.
    if (!m_painting)
        return;
    // The platform styles draw the label centred and clipped; elide it to the label's own width.
    QStyleOptionHeader measured = *option;
    measured.rect = QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &measured, this);
    option->text = option->fontMetrics.elidedText(option->text, textElideMode(), label.width());
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base leaves the painter clipped to the label it drew.
    painter->save();
    m_painting = true;
    QHeaderView::paintSection(painter, rect, logicalIndex);
    m_painting = false;
    painter->restore();
    if (logicalIndex != m_hovered || !sectionsClickable())
        return;
    // Not every style marks a hovered header section, so the tint is ours. The
    // active colour: the grids blank their selection colours while unfocused.
    QColor tint = palette().color(QPalette::Active, QPalette::Highlight);
    tint.setAlpha(48);
    painter->fillRect(rect, tint);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    // While a button is down the title is being dragged or resized, not pointed at.
    setHovered(event->buttons() == Qt::NoButton ? logicalIndexAt(event->position().toPoint()) : -1);
    QHeaderView::mouseMoveEvent(event);
}

bool GridHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
        setHovered(-1);
    return QHeaderView::viewportEvent(event);
}

void GridHeader::setHovered(int logicalIndex)
{
    if (logicalIndex == m_hovered)
        return;
    const int previous = m_hovered;
    m_hovered = logicalIndex;
    for (int section : {previous, logicalIndex}) {
        if (section >= 0)
            updateSection(section);
    }
}
