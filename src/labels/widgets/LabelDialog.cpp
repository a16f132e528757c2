/*
 * Builds the label-print dialog: a stock combo with new, edit and delete stock buttons, a code
 * combo, an optional scope combo, the start spin box and a checkable field list. It then restores
 * the last stock and code from settings. layoutChosen() keeps the stock buttons and the start
 * range in step with the chosen stock, and it runs after every change of stock, including after
 * fillLayouts() reloads the list. The Preview, Print and Pdf buttons call finish(), which stores
 * the choices with remember() and closes with that Output code. LabelController then reads the
 * choices through the getters.
 */
#include "labels/widgets/LabelDialog.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "data/ModuleCatalog.h"
#include "labels/LabelSheet.h"
#include "labels/widgets/LabelStockDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// The section LabelController also uses; the keys Layout, Symbol and Fields plus the module prefix
// are stored here.
const QString kSection = QStringLiteral("LabelPrint");

// One field list per module, keyed by its prefix, e.g. Fields followed by the prefix.
QString fieldsKey(const ModuleDesc &module)
{
    return QStringLiteral("Fields") + QLatin1String(module.prefix);
}

}

LabelDialog::LabelDialog(AppContext &app, UserInterface &ui, const ModuleDesc &module, int selected, int inView,
                         QWidget *parent, const QString &inViewKey)
    : QDialog(parent), m_app(app), m_ui(ui), m_module(module)
{
    setObjectName(QStringLiteral("LabelDialog"));
    setWindowTitle(app.L(QStringLiteral("labels_title")));
    auto *form = new QFormLayout;

    // The label is the control's buddy, so its access key focuses the control, and its text
    // without the colon becomes the control's accessible name.
    auto labelled = [&](const char *key, QWidget *control, const char *name) {
        control->setObjectName(QString::fromLatin1(name));
        auto *label = new QLabel(app.L(QString::fromLatin1(key)), this);
        label->setBuddy(control);
        control->setAccessibleName(label->text().remove(QLatin1Char(':')).trimmed());
        form->addRow(label, control);
    };

    m_layout = new QComboBox(this);
    // Filled before the change signal below is connected; fillLayouts() also blocks the combo's
    // signals.
    fillLayouts();
    labelled("labels_layout", m_layout, "LabelLayoutBox");
    auto stockButton = [&](const char *key, const char *name, void (LabelDialog::*command)()) {
        auto *b = new QPushButton(app.L(QString::fromLatin1(key)), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(b->text().remove(QStringLiteral("...")));
        // Not auto-default, so Enter triggers the default Preview button rather than a stock
        // button that has focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, command);
        return b;
    };
    m_newStock = stockButton("labels_new_stock", "LabelNewStockButton", &LabelDialog::newStock);
    m_editStock = stockButton("labels_edit_stock", "LabelEditStockButton", &LabelDialog::editStock);
    m_deleteStock = stockButton("labels_delete_stock", "LabelDeleteStockButton", &LabelDialog::deleteStock);
    auto *stockButtons = new QHBoxLayout;
    for (QPushButton *b : {m_newStock, m_editStock, m_deleteStock})
        stockButtons->addWidget(b);
    stockButtons->addStretch(1);
    form->addRow(QString(), stockButtons);

    m_symbol = new QComboBox(this);
    m_symbol->addItem(app.L(QStringLiteral("labels_symbol_datamatrix")), int(Symbology::DataMatrix));
    m_symbol->addItem(app.L(QStringLiteral("labels_symbol_qr")), int(Symbology::QrCode));
    m_symbol->addItem(app.L(QStringLiteral("labels_symbol_code128")), int(Symbology::Code128));
    labelled("labels_symbol", m_symbol, "LabelSymbolBox");

    m_scope = new QComboBox(this);
    // The scope is offered only when there is an in-view count. Item data true means selected
    // only. With nothing selected the first item is disabled and the whole list is chosen further
    // down.
    if (inView >= 0) {
        m_scope->addItem(app.L(QStringLiteral("labels_selected")).arg(selected), true);
        m_scope->addItem(app.L(inViewKey).arg(inView), false);
        if (selected <= 0)
            qobject_cast<QStandardItemModel *>(m_scope->model())->item(0)->setEnabled(false);
        labelled("labels_records", m_scope, "LabelScopeBox");
    } else {
        // Left empty as well as hidden, so selectedOnly() returns false.
        m_scope->hide();
    }

    m_start = new QSpinBox(this);
    labelled("labels_start", m_start, "LabelStartBox");

    m_fields = new QListWidget(this);
    const QString stored = app.settings.ReadStrFromIni(kSection, fieldsKey(module));
    // A stored "," is not empty but splits to no fields, so an earlier choice of none stays none
    // instead of falling back to the defaults.
    const QStringList chosen = stored.isEmpty() ? LabelSheet::defaultFields(module)
                                                : stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const auto &[field, title] : LabelSheet::fieldChoices(app.settings, module)) {
        auto *item = new QListWidgetItem(QString(title).remove(QLatin1Char(':')).trimmed(), m_fields);
        item->setData(Qt::UserRole, field);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Stored field names match regardless of case.
        item->setCheckState(chosen.contains(field, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
    labelled("labels_fields", m_fields, "LabelFieldList");

    auto *box = new QDialogButtonBox(this);
    const char *keys[] = {"labels_preview", "labels_print", "labels_pdf"};
    const char *names[] = {"LabelPreviewButton", "LabelPrintButton", "LabelPdfButton"};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = box->addButton(app.L(QString::fromLatin1(keys[i])), QDialogButtonBox::ActionRole);
        m_buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        m_buttons[i]->setAccessibleName(m_buttons[i]->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        // Button i closes with Preview + i, that is 10, 11 and 12 for Preview, Print and Pdf.
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { finish(Output(Preview + i)); });
    }
    QPushButton *close = box->addButton(app.L(QStringLiteral("labels_close")), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("LabelCloseButton"));
    close->setAccessibleName(close->text());
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_buttons[0]->setDefault(true);

    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(box);

    const QString layoutName = app.settings.ReadStrFromIni(kSection, QStringLiteral("Layout"));
    // A missing or unknown stored name gives findData -1, which is clamped to the first stock; the
    // code is handled the same way below.
    m_layout->setCurrentIndex(qMax(0, m_layout->findData(layoutName)));
    const int symbol = app.settings.ReadIntIni(kSection, QStringLiteral("Symbol"), int(Symbology::DataMatrix));
    m_symbol->setCurrentIndex(qMax(0, m_symbol->findData(symbol)));
    if (selected <= 0 && inView >= 0)
        m_scope->setCurrentIndex(1);
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] {
        // A lab's own stock brings the code it was made for.
        const LabelLayout l = layout();
        // A shipped stock leaves the code choice as it is.
        if (!l.shipped)
            m_symbol->setCurrentIndex(qMax(0, m_symbol->findData(int(l.symbology))));
        layoutChosen();
    });
    // Run once here, because the signal was connected after the stored stock was chosen.
    layoutChosen();
}

void LabelDialog::fillLayouts()
{
    m_layouts = LabelLayouts::all(m_app.settings);
    // Blocks currentIndexChanged while the combo is rebuilt, so layoutChosen() does not run on a
    // half-filled list; each caller runs it after choosing an index.
    const QSignalBlocker quiet(m_layout);
    m_layout->clear();
    for (const LabelLayout &l : m_layouts) {
        // A shipped stock's text is looked up by key with '-' turned into '_', e.g. a name a-b
        // uses label_layout_a_b. The item data stays the name, so findData matches stored names.
        const QString key = QStringLiteral("label_layout_") + QString(l.name).replace(QLatin1Char('-'), QLatin1Char('_'));
        m_layout->addItem(l.shipped ? m_app.L(key) : l.name, l.name);
    }
}

void LabelDialog::newStock()
{
    // The new stock starts as a copy of the chosen one.
    LabelStockDialog dialog(m_app, m_ui, layout(), this);
    runStock(dialog);
}

void LabelDialog::editStock()
{
    // Returns for a shipped stock even when called directly, since the button is only disabled.
    if (layout().shipped)
        return;
    LabelStockDialog dialog(m_app, m_ui, layout(), this, LabelStockDialog::Edit);
    runStock(dialog);
}

void LabelDialog::runStock(LabelStockDialog &dialog)
{
    // Any result other than Accepted leaves the list as it was.
    if ((m_stockRunner ? m_stockRunner(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    // Reloads from settings so the stored stock appears, then chooses it by name, or the first
    // stock if the name is not found.
    fillLayouts();
    m_layout->setCurrentIndex(qMax(0, m_layout->findData(dialog.layout().name)));
    layoutChosen();
}

void LabelDialog::deleteStock()
{
    const LabelLayout l = layout();
    // A shipped stock, or a No answer, does nothing.
    if (l.shipped || !m_ui.askYesNo(m_app.L(QStringLiteral("labels_stock_delete_ask")).arg(l.name)))
        return;
    try {
        LabelLayouts::remove(m_app.settings, l.name);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
        return;
    }
    fillLayouts();
    // After the removal, the first stock is chosen.
    m_layout->setCurrentIndex(0);
    layoutChosen();
}

void LabelDialog::layoutChosen()
{
    const LabelLayout l = layout();
    // Shipped stocks cannot be broken: they are copied, never changed.
    m_editStock->setEnabled(!l.shipped);
    m_deleteStock->setEnabled(!l.shipped);
    // The box counts from 1 up to the labels per page; with one label per page it stays at 1 and
    // is disabled.
    m_start->setRange(1, l.perPage());
    m_start->setValue(1);
    m_start->setEnabled(l.perPage() > 1);
}

LabelLayout LabelDialog::layout() const
{
    // A -1 index is clamped to 0; value() gives a default LabelLayout for an index past the list.
    return m_layouts.value(qMax(0, m_layout->currentIndex()));
}

Symbology LabelDialog::symbology() const
{
    return Symbology(m_symbol->currentData().toInt());
}

int LabelDialog::start() const
{
    // Turns the 1-based box value into the 0-based place.
    return m_start->value() - 1;
}

QStringList LabelDialog::fields() const
{
    QStringList out;
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->item(i)->checkState() == Qt::Checked)
            out << m_fields->item(i)->data(Qt::UserRole).toString();
    return out;
}

bool LabelDialog::selectedOnly() const
{
    // False when the scope box is empty; otherwise the chosen item's flag.
    return m_scope->count() > 0 && m_scope->currentData().toBool();
}

QPushButton *LabelDialog::button(Output output) const
{
    // Output values start at Preview, so Preview maps to index 0.
    return m_buttons[output - Preview];
}

void LabelDialog::remember() const
{
    m_app.settings.WriteStrToIni(kSection, QStringLiteral("Layout"), layout().name);
    m_app.settings.WriteIntToIni(kSection, QStringLiteral("Symbol"), int(symbology()));
    // None ticked is stored as such: the code alone.
    const QStringList chosen = fields();
    // Stored as the field names joined by commas.
    m_app.settings.WriteStrToIni(kSection, fieldsKey(m_module), chosen.isEmpty() ? QStringLiteral(",") : chosen.join(QLatin1Char(',')));
}

void LabelDialog::finish(Output output)
{
    // The choices are stored before closing, so they are kept even if the print dialog is
    // cancelled later.
    remember();
    done(output);
}
