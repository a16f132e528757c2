#pragma once

#include <QHeaderView>

// The title row of the record grids. A title too wide for its column ends
// in "…" as the cells do, instead of being cut at both ends, and the title
// under the pointer is tinted while the titles can be clicked.
class GridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeader(QWidget *parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void setHovered(int logicalIndex);

    int m_hovered = -1;   // the logical section under the pointer
    mutable bool m_painting = false;
};
