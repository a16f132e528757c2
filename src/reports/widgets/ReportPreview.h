#pragma once

#include "reports/ReportDocument.h"
#include "reports/ReportExport.h"

#include <QDialog>
#include <memory>

class AppContext;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;
class UserInterface;

// The modal preview of a built report: one page at a time, drawn when shown;
// it opens inside the screen's free area with the page at its full width. Print, page setup, save as PDF, open a PDF (in the
// desktop's viewer), export and quick export (the last format used, PDF at
// first), zoom, find with the found text marked, page navigation, a page
// list, and copying the page's text ("Edit") or picture ("Tools").
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    ReportPreview(const ReportDocument &doc, AppContext &app, UserInterface &ui, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const { return m_doc.pageCount(); }
    int currentPage() const { return m_page; }
    void setPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // Looks for text from the page after the current one on (around to the
    // first); shows and marks the page found. False when no page holds it.
    bool find(const QString &text);
    const QString &highlight() const { return m_highlight; }
    QListWidget *outline() const { return m_outline; }
    QToolBar *toolBar() const { return m_toolBar; }
    QWidget *pageView() const { return m_view; }

    // Prints the pages of the printer's range (all when none is set).
    void printTo(QPrinter &printer);
    // Export through the dialog interface; the format is remembered for quick export.
    void exportAs(ReportExport::Format format);
    void quickExport() { exportAs(m_lastFormat); }

    // The zoom at which a whole page width fits the view.
    double pageWidthZoom() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void print();
    void pageSetup();
    void openPdf();
    void findNext();
    QPrinter &printer();
    void updatePage();

    const ReportDocument &m_doc;
    AppContext &m_app;
    UserInterface &m_ui;
    int m_page = 0;
    double m_zoom = 1;
    bool m_fitted = false;
    QString m_highlight;
    ReportExport::Format m_lastFormat = ReportExport::Format::Pdf;
    std::unique_ptr<QPrinter> m_printer;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCountLabel = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QListWidget *m_outline = nullptr;
};
