/*
 * Shows a strip over a grid while a search is in force, plus a "no match" label drawn inside the
 * grid's viewport. setSearch attaches the notice to one dataset at a time, and the dataset's row
 * and fetch signals rerun refresh. refresh decides the visibility of both parts and writes their
 * texts. setTexts can be called at any time; it keeps the search and the dataset and only rewords
 * the parts. An event filter on the viewport keeps the label placed while the grid is resized.
 */
#include "browse/widgets/SearchNotice.h"

#include "data/Dataset.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

SearchNotice::SearchNotice(QTableView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    // Child names derive from the grid's name, so each grid's notice is told apart: a grid named
    // "StrainGrid" gives "StrainGridSearchNotice", "StrainGridSearchNoticeStatus" and so on.
    setObjectName(grid->objectName() + QStringLiteral("SearchNotice"));
    // These texts serve until setTexts brings the interface-language ones.
    m_texts = {QStringLiteral("Search:"), QStringLiteral("Records shown:"), QStringLiteral("No records match this search."),
               QStringLiteral("Show all records")};
    m_status = new QLabel(this);
    m_status->setObjectName(objectName() + QStringLiteral("Status"));
    // Rich text because refresh writes <b> and &nbsp; into the label; the texts it inserts are
    // HTML-escaped there.
    m_status->setTextFormat(Qt::RichText);
    m_showAll = new QPushButton(this);
    m_showAll->setObjectName(objectName() + QStringLiteral("ShowAll"));
    // The button never becomes the default button on taking focus, so Enter does not press it.
    m_showAll->setAutoDefault(false);
    m_showAll->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    // The stretch gives the status the spare width and keeps the button at its own size on the
    // right.
    layout->addWidget(m_status, 1);
    layout->addWidget(m_showAll);
    connect(m_showAll, &QPushButton::clicked, this, &SearchNotice::showAllClicked);

    // Drawn in the grid, where the rows would be.
    m_noMatch = new QLabel(grid->viewport());
    m_noMatch->setObjectName(objectName() + QStringLiteral("NoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->setForegroundRole(QPalette::Text);
    m_noMatch->hide();
    // Kept only for comparison in eventFilter, where the grid may already be half destroyed.
    m_viewport = grid->viewport();
    m_viewport->installEventFilter(this);

    setTexts(m_texts);
    hide();
}

void SearchNotice::setTexts(const Texts &texts)
{
    m_texts = texts;
    m_showAll->setText(texts.showAll);
    m_showAll->setAccessibleName(texts.showAll);
    refresh();
}

void SearchNotice::setSearch(const QString &text, Dataset *rows)
{
    // Drops the previous dataset's connections, so a search moved to another list is not refreshed
    // by the old one. m_rows is a QPointer, so a dataset already deleted is null here and skipped.
    if (m_rows)
        disconnect(m_rows, nullptr, this, nullptr);
    m_text = text;
    // An empty text keeps no dataset: nothing is connected, and refresh hides the strip.
    m_rows = text.isEmpty() ? nullptr : rows;
    if (m_rows) {
        // Each signal that can change the row count or end a fetch reruns refresh, so the count
        // follows the rows as they arrive.
        for (auto signal : {&Dataset::reloaded, &Dataset::fetchEnded})
            connect(m_rows, signal, this, &SearchNotice::refresh);
        connect(m_rows, &Dataset::rowsAppended, this, &SearchNotice::refresh);
        connect(m_rows, &Dataset::rowInserted, this, &SearchNotice::refresh);
        connect(m_rows, &Dataset::rowRemoved, this, &SearchNotice::refresh);
    }
    refresh();
}

void SearchNotice::refresh()
{
    // Both a text and a live dataset are needed; a deleted dataset nulls the QPointer, and the
    // next refresh hides the strip.
    const bool inForce = !m_text.isEmpty() && m_rows;
    setVisible(inForce);
    const int count = inForce ? m_rows->rowCount() : 0;
    if (inForce) {
        // The searched text in bold, so no quotation marks of one language are needed.
        m_status->setText(QStringLiteral("%1 <b>%2</b>&nbsp;&nbsp;&nbsp;%3 <b>%4</b>")
                              .arg(m_texts.searchLabel.toHtmlEscaped(), m_text.toHtmlEscaped(),
                                   m_texts.countLabel.toHtmlEscaped(), QString::number(count)));
        // The accessible name is plain text without markup, e.g. "Search: a<b, Records shown: 3";
        // the count fills %4 through the second arg call.
        m_status->setAccessibleName(QStringLiteral("%1 %2, %3 %4")
                                        .arg(m_texts.searchLabel, m_text, m_texts.countLabel).arg(count));
    }
    // While rows may still come, nothing is said yet.
    const bool none = inForce && count == 0 && !m_rows->isFetching();
    // Set on every refresh, so a later setTexts rewords the label too.
    m_noMatch->setText(m_texts.noMatch);
    m_noMatch->setVisible(none);
    if (none)
        placeNoMatch();
}

void SearchNotice::placeNoMatch()
{
    // The label spans the viewport inset by 12 px on each side, cut to the top 80 px. For a
    // 400×300 viewport: the inset gives x 12, y 12, 376×276; cut at y 80 this becomes 376×68.
    m_noMatch->setGeometry(m_grid->viewport()->rect().adjusted(12, 12, -12, -12).intersected(
        QRect(0, 0, m_grid->viewport()->width(), 80)));
}

bool SearchNotice::eventFilter(QObject *watched, QEvent *event)
{
    // Only a viewport resize while the label shows needs this; refresh places the label whenever
    // it becomes visible. The event still goes on to the viewport.
    if (watched == m_viewport && event->type() == QEvent::Resize && m_noMatch->isVisible())
        placeNoMatch();
    return QWidget::eventFilter(watched, event);
}
