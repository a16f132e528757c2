/*
 * Computes the main window's geometry without its frame: each side comes from the settings or its
 * fallback, and is at least the designed size when neither side is kept; the result is clamped to
 * the free area less the frame, then centred.
 */
#include "app/WindowFit.h"

#include <algorithm>

namespace WindowFit {

QRect place(const Request &r)
{
    const bool widthKept = r.stored.width() > 0;
    const bool heightKept = r.stored.height() > 0;
    QSize size(widthKept ? r.stored.width() : r.fallback.width(),
               heightKept ? r.stored.height() : r.fallback.height());
    if (!widthKept && !heightKept)
        size = size.expandedTo(r.designed);

    const QSize room(std::max(0, r.available.width() - r.frame.left() - r.frame.right()),
                     std::max(0, r.available.height() - r.frame.top() - r.frame.bottom()));
    // Bounded before expanded, so the minimum beats a small screen: 1000x500 in a room of 600x400
    // with a minimum of 800x300 becomes 800x400.
    size = size.boundedTo(room).expandedTo(r.minimum);

    // Centred; a window larger than the room keeps its top left corner on screen.
    const int left = r.available.left() + r.frame.left() + std::max(0, (room.width() - size.width()) / 2);
    const int top = r.available.top() + r.frame.top() + std::max(0, (room.height() - size.height()) / 2);
    return QRect(QPoint(left, top), size);
}

} // namespace WindowFit
