/*
 * Shows a built report one page at a time in a modal dialog and sends it to the printer, a PDF
 * viewer, an export file or the clipboard. PageView paints only the current page, reading the page
 * number, zoom and highlight back from the dialog. So setPage, setZoom and find change the
 * dialog's state first and then ask the view to redraw. The spin box and the page list both feed
 * setPage, and updatePage writes the page back into them. The printer is made on first use and
 * kept, so page setup carries over to later prints.
 */
#include "reports/widgets/ReportPreview.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "reports/widgets/ReportOutput.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPageSetupDialog>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>


namespace {

// The current page, painted from its items whenever it shows.
class PageView : public QWidget
{
public:
    // Holds references to the dialog and the document, so it must not outlive either; the scroll
    // area it is put into is a child of the dialog.
    PageView(const ReportPreview &preview, const ReportDocument &doc, const QString &name)
        : m_preview(preview), m_doc(doc)
    {
        setObjectName(QStringLiteral("PreviewPage"));
        setAccessibleName(name);
        // Qt does not erase the widget before painting, so paintEvent must cover every pixel
        // itself, which the white fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Converts the page's millimetres to pixels at the current zoom: a 210 mm wide page at 96 dpi
    // and zoom 1 gives 210 / 25.4 × 96 ≈ 793.7, so 794 pixels. The fixed size lets the scroll area
    // show bars when the page is larger than the view.
    void updateSize()
    {
        const double z = m_preview.zoom();
        setFixedSize(qRound(m_doc.pageWidth / 25.4 * logicalDpiX() * z),
                     qRound(m_doc.pageHeight / 25.4 * logicalDpiY() * z));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // An empty document has no page 0, so only the white sheet shows.
        if (m_preview.currentPage() < m_doc.pageCount()) {
            painter.setRenderHint(QPainter::Antialiasing);
            // The highlight is passed so found text is marked on screen; printTo calls paint
            // without it.
            ReportRenderer::paint(painter, m_doc, m_preview.currentPage(), QPointF(), m_preview.zoom(),
                                  m_preview.highlight());
        }
    }

private:
    const ReportPreview &m_preview;
    const ReportDocument &m_doc;
};

// The pictures of the zoom, page list and page commands, drawn in the
// toolbar's text colour so they read on every theme (the style's own are
// dark on dark themes, and it has none for zooming).
enum class Picture { ZoomOut, ZoomIn, PageList, First, Previous, Next, Last };

// Draws one picture at the style's toolbar icon size, in the palette's button text colour.
QIcon commandIcon(const QWidget *widget, Picture picture)
{
    const int side = widget->style()->pixelMetric(QStyle::PM_ToolBarIconSize, nullptr, widget);
    // Twice the side in pixels with a device pixel ratio of 2 keeps the icon's logical size while
    // staying sharp on high-density screens.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = widget->palette().color(QPalette::ButtonText);
    // The stroke grows with the icon: a 24-pixel side gives a pen 3 pixels wide.
    painter.setPen(QPen(ink, side / 12.0 + 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double s = side;
    // A triangle pointing left or right, its point at x.
    auto triangle = [&](double x, bool left) {
        // d is the offset from the point to the base; a positive d puts the base to the right, so
        // the triangle points left.
        const double d = left ? s * 0.34 : -s * 0.34;
        painter.setBrush(ink);
        painter.drawPolygon(QPolygonF{QPointF(x, s * 0.5), QPointF(x + d, s * 0.25), QPointF(x + d, s * 0.75)});
    };
    switch (picture) {
    case Picture::ZoomOut:
    case Picture::ZoomIn: {
        // A magnifier: the lens circle, a handle from its lower right, a minus bar, and for zoom
        // in a vertical bar that turns it into a plus.
        const double r = s * 0.3;
        const QPointF c(s * 0.42, s * 0.42);
        painter.drawEllipse(c, r, r);
        painter.drawLine(c + QPointF(r, r) * 0.72, QPointF(s * 0.9, s * 0.9));
        painter.drawLine(c - QPointF(r * 0.55, 0), c + QPointF(r * 0.55, 0));
        if (picture == Picture::ZoomIn)
            painter.drawLine(c - QPointF(0, r * 0.55), c + QPointF(0, r * 0.55));
        break;
    }
    case Picture::PageList:
        // A sheet with three lines of text.
        painter.drawRect(QRectF(s * 0.2, s * 0.12, s * 0.6, s * 0.76));
        for (double y : {0.35, 0.5, 0.65})
            painter.drawLine(QPointF(s * 0.32, s * y), QPointF(s * 0.68, s * y));
        break;
    // First and Last add a bar beside the triangle; Previous and Next draw the triangle alone.
    case Picture::First:
        painter.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.25, s * 0.75));
        triangle(s * 0.33, true);
        break;
    case Picture::Previous:
        triangle(s * 0.33, true);
        break;
    case Picture::Next:
        triangle(s * 0.67, false);
        break;
    case Picture::Last:
        triangle(s * 0.67, false);
        painter.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.75, s * 0.75));
        break;
    }
    painter.end();
    return QIcon(pixmap);
}

// Joins the text of each item on the page that has any, one item per line, for copying to the
// clipboard.
QString pageText(const ReportDocument &doc, int page)
{
    QStringList lines;
    int count = 0;
    const ReportDocument::Item *items = doc.pageItems(page, &count);
    for (int i = 0; i < count; ++i)
        if (items[i].textLength > 0)
            lines << doc.text(items[i]);
    return lines.join(QLatin1Char('\n'));
}

}

ReportPreview::ReportPreview(const ReportDocument &doc, AppContext &app, UserInterface &ui, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_app(app), m_ui(ui)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(doc.title);
    setModal(true);
    // As large as designed, but never beyond the screen's free area (with room for the frame).
    QSize room(1100, 800);
    // The margin leaves 16 pixels across and 48 down: with 1366 × 728 free on the screen, room is
    // 1350 × 680 and the dialog opens at 1100 × 680.
    if (const QScreen *s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        room = s->availableGeometry().size() - QSize(16, 48);
    resize(QSize(1100, 800).boundedTo(room));

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("PreviewToolBar"));
    // Looks up an interface text by its key.
    auto L = [&app](const char *key) { return app.L(QLatin1String(key)); };
    // Adds a toolbar action with a translated caption and an object name that stays the same in
    // every language; it returns the action so callers can give it an icon.
    auto add = [this, &L](const char *name, const char *key, auto slot) {
        QAction *action = m_toolBar->addAction(L(key), this, slot);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    add("PreviewPrint", "Print", [this] { print(); });
    add("PreviewPageSetup", "page_setup", [this] { pageSetup(); });
    add("PreviewOpen", "open", [this] { openPdf(); });
    add("PreviewSave", "Save", [this] { exportAs(ReportExport::Format::Pdf); });

    auto *exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("PreviewExportMenu"));
    // One entry per export format, in the order of the format enumeration; each goes through
    // exportAs, so it also becomes the quick export format.
    for (int f = 0; f < ReportExport::formatCount; ++f) {
        const auto format = ReportExport::Format(f);
        exportMenu->addAction(ReportOutput::formatCaption(app, format), this, [this, format] { exportAs(format); });
    }
    auto *exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("PreviewExport"));
    exportButton->setText(L("Export"));
    exportButton->setMenu(exportMenu);
    // InstantPopup opens the menu on any click, as the button has no action of its own.
    exportButton->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(exportButton);
    add("PreviewQuickExport", "quick_export", [this] { quickExport(); });
    m_toolBar->addSeparator();

    auto *editMenu = new QMenu(this);
    // The page is read when the entry is chosen, so it copies whichever page is shown then.
    editMenu->addAction(L("copy_page_text"), this,
                        [this] { QApplication::clipboard()->setText(pageText(m_doc, m_page)); });
    auto *editButton = new QToolButton(this);
    editButton->setObjectName(QStringLiteral("PreviewEdit"));
    editButton->setText(L("Edit"));
    editButton->setMenu(editMenu);
    editButton->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(editButton);
    auto *toolsMenu = new QMenu(this);
    // Copies the image renderPage makes of the page shown now.
    toolsMenu->addAction(L("copy_page_picture"), this,
                         [this] { QApplication::clipboard()->setImage(ReportExport::renderPage(m_doc, m_page)); });
    auto *toolsButton = new QToolButton(this);
    toolsButton->setObjectName(QStringLiteral("PreviewTools"));
    toolsButton->setText(L("tools"));
    toolsButton->setMenu(toolsMenu);
    toolsButton->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(toolsButton);
    m_toolBar->addSeparator();

    // The zoom and page commands as pictures, their texts as tool tips and
    // names, so the toolbar holds every command on a laptop's screen in
    // every language.
    auto icon = [this](Picture picture) { return commandIcon(this, picture); };
    // Each step scales the zoom by 1.25, so from 100 % one zoom in gives 1.25 and a second 1.5625;
    // setZoom keeps the result between 0.1 and 8.
    add("PreviewZoomOut", "zoom_out", [this] { setZoom(m_zoom / 1.25); })->setIcon(icon(Picture::ZoomOut));
    // The caption is a literal rather than a lookup, since it reads the same in every language.
    m_toolBar->addAction(QStringLiteral("100 %"), this, [this] { setZoom(1); })
        ->setObjectName(QStringLiteral("PreviewZoom100"));
    add("PreviewZoomIn", "zoom_in", [this] { setZoom(m_zoom * 1.25); })->setIcon(icon(Picture::ZoomIn));
    // Hides or shows the page list; the splitter then gives its room to the page view.
    add("PreviewOutlineToggle", "outline", [this] { m_outline->setVisible(!m_outline->isVisible()); })
        ->setIcon(icon(Picture::PageList));
    m_toolBar->addSeparator();

    add("PreviewFirst", "first_page", [this] { setPage(0); })->setIcon(icon(Picture::First));
    // setPage clamps the target, so Previous on the first page does nothing.
    add("PreviewPrior", "previous_page", [this] { setPage(m_page - 1); })->setIcon(icon(Picture::Previous));
    auto *pageLabel = new QLabel(L("page_label"), this);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("PreviewPageNumber"));
    // The accessible name is the label's text without its '&' mnemonic marker.
    m_pageBox->setAccessibleName(pageLabel->text().remove(QLatin1Char('&')));
    // The range starts at 1 even for an empty document, since the spin box needs a range that
    // holds a value.
    m_pageBox->setRange(1, qMax(1, doc.pageCount()));
    pageLabel->setBuddy(m_pageBox);
    // Shows the real count, 0 for an empty document.
    m_pageCountLabel = new QLabel(QStringLiteral("/ %1").arg(doc.pageCount()), this);
    m_toolBar->addWidget(pageLabel);
    m_toolBar->addWidget(m_pageBox);
    m_toolBar->addWidget(m_pageCountLabel);
    // The box counts from 1, pages from 0.
    connect(m_pageBox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { setPage(v - 1); });
    add("PreviewNext", "next_page", [this] { setPage(m_page + 1); })->setIcon(icon(Picture::Next));
    // For an empty document this asks for page −1, which setPage clamps to 0.
    add("PreviewLast", "last_page", [this] { setPage(m_doc.pageCount() - 1); })
        ->setIcon(icon(Picture::Last));
    m_toolBar->addSeparator();

    auto *findLabel = new QLabel(L("find_label"), this);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("PreviewFindEdit"));
    m_findEdit->setAccessibleName(findLabel->text().remove(QLatin1Char('&')));
    m_findEdit->setMaximumWidth(180);
    findLabel->setBuddy(m_findEdit);
    m_toolBar->addWidget(findLabel);
    m_toolBar->addWidget(m_findEdit);
    // Return in the field and the Find button both run findNext.
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
    add("PreviewFind", "find_next", [this] { findNext(); });

    m_outline = new QListWidget(this);
    m_outline->setObjectName(QStringLiteral("PreviewOutline"));
    m_outline->setAccessibleName(L("pages"));
    m_outline->setUniformItemSizes(true);
    m_outline->setMaximumWidth(140);
    const QString pageNumber = L("page_number");
    // One row per page, so row numbers and page indexes match.
    for (int p = 0; p < doc.pageCount(); ++p)
        m_outline->addItem(pageNumber.arg(p + 1));
    // Row −1 comes when the list has no current item and is ignored.
    connect(m_outline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            setPage(row);
    });

    auto *view = new PageView(*this, doc, L("Report_page_view"));
    m_view = view;
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The area around the page takes the palette's dark colour, setting the white sheet apart.
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_outline);
    splitter->addWidget(m_scroll);
    // Extra width from resizing the window goes to the page view, not the list.
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter, 1);
    // Wider where the language's captions need it, so no command hides behind the overflow arrow.
    resize(QSize(qMax(width(), m_toolBar->sizeHint().width()), height()).boundedTo(room));
    // Sized at zoom 1 until the first showEvent fits the page width.
    view->updateSize();
    // Puts the first page into the spin box and the page list.
    updatePage();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setPage(int page)
{
    // With no pages the allowed range is just 0. A page equal to the current one returns early, so
    // a caller that needs a redraw regardless first sets m_page to −1, as find does.
    page = qBound(0, page, qMax(0, m_doc.pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    updatePage();
}

void ReportPreview::updatePage()
{
    // The blockers keep setValue and setCurrentRow from calling setPage again through their
    // signals.
    const QSignalBlocker a(m_pageBox);
    const QSignalBlocker b(m_outline);
    m_pageBox->setValue(m_page + 1);
    // An empty document has no rows to select.
    if (m_page < m_outline->count())
        m_outline->setCurrentRow(m_page);
    m_view->update();
}

double ReportPreview::pageWidthZoom() const
{
    // The same millimetre-to-pixel conversion as PageView::updateSize, at zoom 1.
    const double pageWidth = m_doc.pageWidth / 25.4 * m_view->logicalDpiX();
    // The page is taller than the view, so its scroll bar takes a part of the width.
    const int room = m_scroll->width() - 2 * m_scroll->frameWidth()
                     - m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8;
    // A 900-pixel scroll area with a 1-pixel frame and a 16-pixel scroll bar leaves 900 − 2 − 16 −
    // 8 = 874 pixels, so a 794-pixel page gets a zoom of about 1.10. Without room or a page width
    // the zoom is 1.
    return pageWidth > 0 && room > 0 ? room / pageWidth : 1.0;
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing fits the page; later showings keep the zoom the user chose.
    if (!m_fitted) {
        m_fitted = true;
        // Activating the layout first gives the scroll area its real width, which pageWidthZoom
        // reads.
        layout()->activate();
        setZoom(pageWidthZoom());
    }
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 8.0);
    // m_view only ever holds the PageView made in the constructor.
    static_cast<PageView *>(m_view)->updateSize();
}

bool ReportPreview::find(const QString &text)
{
    if (text.isEmpty() || m_doc.pageCount() == 0)
        return false;
    const int pages = m_doc.pageCount();
    // Past the current page first, so "find next" moves on.
    const int start = m_highlight.compare(text, Qt::CaseInsensitive) == 0 ? m_page + 1 : m_page;
    // New text starts on the current page itself, so a match there is found before any other.
    for (int n = 0; n < pages; ++n) {
        // Pages wrap around: with 5 pages and the search starting after page 4, n = 0 gives page
        // 0.
        const int page = (start + n) % pages;
        int count = 0;
        const ReportDocument::Item *items = m_doc.pageItems(page, &count);
        for (int i = 0; i < count; ++i) {
            // Each item's text is tested on its own, ignoring case.
            if (m_doc.text(items[i]).contains(text, Qt::CaseInsensitive)) {
                m_highlight = text;
                // Gets setPage past its same-page early return, so the view redraws with the new
                // highlight even when the match is on the page already shown.
                m_page = -1;
                setPage(page);
                return true;
            }
        }
    }
    // Removes any earlier mark, so a later search for the same text starts on the current page
    // again.
    m_highlight.clear();
    m_view->update();
    return false;
}

void ReportPreview::findNext()
{
    if (!find(m_findEdit->text()))
        m_ui.showMessage(m_app.L(QStringLiteral("Report_text_not_found")));
}

QPrinter &ReportPreview::printer()
{
    // Made on first use and kept, so settings from page setup and the print dialog carry over to
    // later prints while this dialog lives.
    if (!m_printer) {
        // The system's default printer, the report's paper.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageLayout(m_doc.pageLayout());
        // A full page puts the painter's origin at the paper's corner rather than the printable
        // area's.
        m_printer->setFullPage(true);
        m_printer->setDocName(m_doc.title);
    }
    return *m_printer;
}

void ReportPreview::printTo(QPrinter &printer)
{
    // Set again because printTo also takes printers made elsewhere.
    printer.setFullPage(true);
    int from = printer.fromPage();
    int to = printer.toPage();
    // A printer with no chosen range reports 0 for its ends, and then every page prints. A range
    // of 2 to 3 prints indexes 1 and 2; a range ending past the document stops at its last page.
    if (from <= 0 || to <= 0) {
        from = 1;
        to = m_doc.pageCount();
    }
    QPainter painter;
    // When the printer cannot be opened nothing is printed, only the error shows.
    if (!painter.begin(&printer)) {
        m_ui.showError(m_app.L(QStringLiteral("Report_print_failed")));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int page = from - 1; page < qMin(to, m_doc.pageCount()); ++page) {
        // A new sheet before every page but the first.
        if (page > from - 1)
            printer.newPage();
        ReportRenderer::paint(painter, m_doc, page);
    }
    painter.end();
    QApplication::restoreOverrideCursor();
}

void ReportPreview::print()
{
    QPrinter &p = printer();
    QPrintDialog dialog(&p, this);
    // The dialog offers only the document's pages, at least 1.
    dialog.setMinMax(1, qMax(1, m_doc.pageCount()));
    if (dialog.exec() == QDialog::Accepted)
        printTo(p);
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dialog(&printer(), this);
    dialog.exec();
}

void ReportPreview::openPdf()
{
    // Opens an existing PDF chosen by the user in the desktop's default viewer; the report shown
    // here is not involved.
    UserInterface::FileRequest request;
    request.title = m_app.L(QStringLiteral("open"));
    request.filter = ReportOutput::fileFilter(m_app, ReportExport::Format::Pdf);
    request.defaultSuffix = QStringLiteral("pdf");
    request.mustExist = true;
    const std::optional<QString> path = m_ui.openFileName(request);
    if (path && !path->isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
}

void ReportPreview::exportAs(ReportExport::Format format)
{
    // Recorded before exporting, so quick export reuses the format even when this export was
    // cancelled or failed.
    m_lastFormat = format;
    ReportOutput::exportDocument(m_app, m_doc, format, m_ui, this);
}
