#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where the main window opens: its size from the settings, always inside the
// screen's free area (the window frame counted), centred on it.
namespace WindowFit {

struct Request
{
    QSize stored;       // the size kept in the settings; a side of 0 or less is not kept
    QSize fallback;     // the default size of a side that is not kept
    QSize designed;     // with nothing kept the window opens at least this large, room allowing
    QSize minimum;      // the window cannot be smaller, even on a smaller screen
    QRect available;    // the screen's free area
    QMargins frame;     // the window frame around the size
};

// The window's geometry without its frame.
QRect place(const Request &request);

} // namespace WindowFit
