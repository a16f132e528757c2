/*
 * Edits a label stock's name, page and label sizes, origin, pitch, grid and code, starting from a
 * given layout. In Edit mode the name is filled in and m_replacing holds the old name, so
 * LabelLayouts::save replaces that stock; otherwise the stock is stored as a new one. layout()
 * reads the widgets back into a LabelLayout. accept() closes only when the save succeeds; on a
 * LayoutError it maps the error key through fieldOf() to a caption and a control, shows the reason
 * and focuses that control.
 */
#include "labels/widgets/LabelStockDialog.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

LabelStockDialog::LabelStockDialog(AppContext &app, UserInterface &ui, const LabelLayout &from, QWidget *parent,
                                   Mode mode)
    : QDialog(parent), m_app(app), m_ui(ui), m_replacing(mode == Edit ? from.name : QString())
{
    setObjectName(QStringLiteral("LabelStockDialog"));
    setWindowTitle(app.L(mode == Edit ? QStringLiteral("labels_stock_edit_title") : QStringLiteral("labels_stock_title")));
    auto *form = new QFormLayout;
    // Adds a labelled row. With a second widget, the two sit either side of a '×' and share the
    // label's text as their accessible name.
    auto row = [&](const char *key, QWidget *a, QWidget *b = nullptr) {
        auto *label = new QLabel(app.L(QString::fromLatin1(key)), this);
        label->setBuddy(a);
        const QString name = label->text().remove(QLatin1Char(':')).trimmed();
        a->setAccessibleName(name);
        if (!b) {
            form->addRow(label, a);
            return;
        }
        b->setAccessibleName(name);
        auto *pair = new QHBoxLayout;
        pair->addWidget(a);
        pair->addWidget(new QLabel(QStringLiteral("×"), this));
        pair->addWidget(b);
        form->addRow(label, pair);
    };
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("StockNameEdit"));
    if (mode == Edit)
        m_name->setText(from.name);
    row("labels_stock_name", m_name);
    // This order fixes what each m_measures index means: 0–1 page, 2–3 label, 4–5 origin, 6–7
    // pitch, width or x before height or y. layout() and fieldOf() use the same indices.
    const double values[8] = {from.pageWidth, from.pageHeight, from.labelWidth, from.labelHeight,
                              from.left,      from.top,        from.pitchX,     from.pitchY};
    for (int i = 0; i < 8; ++i) {
        m_measures[i] = new QDoubleSpinBox(this);
        m_measures[i]->setObjectName(QStringLiteral("StockMeasure%1").arg(i));
        // Each box takes 0 to 1000 mm with two decimals; any further check is left to
        // LabelLayouts::save.
        m_measures[i]->setRange(0, 1000);
        m_measures[i]->setDecimals(2);
        m_measures[i]->setSuffix(QStringLiteral(" mm"));
        m_measures[i]->setValue(values[i]);
    }
    row("labels_stock_page", m_measures[0], m_measures[1]);
    row("labels_stock_label", m_measures[2], m_measures[3]);
    row("labels_stock_origin", m_measures[4], m_measures[5]);
    row("labels_stock_pitch", m_measures[6], m_measures[7]);
    m_columns = new QSpinBox(this);
    m_rows = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("StockColumns"));
    m_rows->setObjectName(QStringLiteral("StockRows"));
    // Zero can be typed, and is refused with the reason rather than changed silently.
    for (QSpinBox *box : {m_columns, m_rows})
        box->setRange(0, 400);
    m_columns->setValue(from.columns);
    m_rows->setValue(from.rows);
    row("labels_stock_grid", m_columns, m_rows);
    m_symbol = new QComboBox(this);
    m_symbol->setObjectName(QStringLiteral("StockSymbolBox"));
    m_symbol->addItem(app.L(QStringLiteral("labels_symbol_datamatrix")), int(Symbology::DataMatrix));
    m_symbol->addItem(app.L(QStringLiteral("labels_symbol_qr")), int(Symbology::QrCode));
    m_symbol->addItem(app.L(QStringLiteral("labels_symbol_code128")), int(Symbology::Code128));
    // An unknown code falls back to the first item.
    m_symbol->setCurrentIndex(qMax(0, m_symbol->findData(int(from.symbology))));
    row("labels_symbol", m_symbol);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(app.L(QStringLiteral("labels_stock_save")));
    box->button(QDialogButtonBox::Cancel)->setText(app.L(QStringLiteral("Cancel")));
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    // OK goes to the overriding accept(), which saves before closing.
    connect(box, &QDialogButtonBox::accepted, this, &LabelStockDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(box);
}

LabelLayout LabelStockDialog::layout() const
{
    LabelLayout l;
    // The name is trimmed, so surrounding spaces never reach save.
    l.name = m_name->text().trimmed();
    l.pageWidth = m_measures[0]->value();
    l.pageHeight = m_measures[1]->value();
    l.labelWidth = m_measures[2]->value();
    l.labelHeight = m_measures[3]->value();
    l.left = m_measures[4]->value();
    l.top = m_measures[5]->value();
    l.pitchX = m_measures[6]->value();
    l.pitchY = m_measures[7]->value();
    l.columns = m_columns->value();
    l.rows = m_rows->value();
    l.symbology = Symbology(m_symbol->currentData().toInt());
    return l;
}

QWidget *LabelStockDialog::fieldOf(const QString &reason, QString *caption) const
{
    struct About
    {
        const char *reason;
        const char *caption;
        QWidget *control;
    };
    // Maps each refusal key to the caption of its row and the control to focus; for a bad grid
    // that is rows when rows is below 1, otherwise columns.
    const About about[] = {
        {"label_layout_no_name", "labels_stock_name", m_name},
        {"label_layout_shipped", "labels_stock_name", m_name},
        {"label_layout_exists", "labels_stock_name", m_name},
        {"label_layout_bad_grid", "labels_stock_grid", m_rows->value() < 1 ? m_rows : m_columns},
        {"label_layout_bad_size", "labels_stock_label", m_measures[2]},
        {"label_layout_too_big", "labels_stock_label", m_measures[2]},
        {"label_layout_overlap", "labels_stock_pitch", m_measures[6]},
        {"label_layout_off_page", "labels_stock_origin", m_measures[4]},
    };
    for (const About &a : about) {
        if (reason == QLatin1String(a.reason)) {
            *caption = m_app.L(QLatin1String(a.caption)).remove(QLatin1Char(':')).trimmed();
            return a.control;
        }
    }
    // An unknown key gives no field, and the caller shows the reason alone.
    return nullptr;
}

void LabelStockDialog::accept()
{
    try {
        // The dialog closes only when save returns without throwing.
        LabelLayouts::save(m_app.settings, layout(), m_replacing);
        QDialog::accept();
    } catch (const LayoutError &e) {
        QString caption;
        QWidget *field = fieldOf(e.textKey(), &caption);
        const QString reason = m_app.L(e.textKey());
        // With a known field, the message joins the caption and the reason through
        // labels_stock_refused.
        m_ui.showError(field ? m_app.L(QStringLiteral("labels_stock_refused")).arg(caption, reason) : reason);
        if (field)
            field->setFocus();
    } catch (const CryoError &e) {
        // Any other error from saving is shown as it is, and the dialog stays open.
        m_ui.showError(e.message());
    }
}
