/*
 * Builds a modal record dialog from a form description: a header strip, a grid of labelled fields,
 * and a Cancel/Save bar. The constructor calls build(). build() runs makeField() for each field
 * and fills the name-to-control, name-to-label and name-to-cell hashes. It then lays the cells out
 * in two columns plus wide rows, chains the tab order and names each field for screen readers.
 * Callers move data in and out through value()/setValue() or the column-keyed helpers. Each
 * non-spontaneous show reloads button and label texts, renames the fields and resets the title
 * before the window appears. addRow() and addAfterSaveChoice() extend the built layout afterwards.
 */
#include "records/widgets/RecordDialog.h"

#include "context/AppContext.h"
#include "base/TimeStamp.h"
#include "base/UserInterface.h"
#include "base/widgets/PakComp.h"

#include "base/widgets/DialogButtons.h"

#include <QComboBox>
#include <QDateEdit>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Minimum width of each cell in the two side columns; wide rows are not given it.
constexpr int FieldWidth = 180;
// Maximum length of a text or number field in the edit dialog when its description sets
// limitInEdit; the new dialog leaves Qt's default.
constexpr int EditLimit = 255;

// The decorative band across the top of every record dialog.
class HeaderStrip : public QWidget
{
public:
    explicit HeaderStrip(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("HeaderImage"));
        // The strip always keeps this height, whatever the dialog's width.
        setFixedHeight(44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The gradient runs horizontally across the full width, so it stretches as the dialog
        // widens.
        QLinearGradient band(0, 0, width(), 0);
        band.setColorAt(0, QColor(0x1f, 0x3b, 0x5c));
        band.setColorAt(1, QColor(0x5b, 0x8d, 0xbf));
        p.fillRect(rect(), band);
        // A partly transparent white pen draws a one-pixel line along the strip's bottom row.
        p.setPen(QColor(0xff, 0xff, 0xff, 0x60));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// Two or more controls side by side in one cell of the form.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    // The cell takes ownership of the given widgets through setParent. With zero margins, a row
    // lines up with single controls in the same grid column.
    auto *cell = new QWidget(parent);
    auto *box = new QHBoxLayout(cell);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    for (QWidget *w : widgets) {
        w->setParent(cell);
        // Push buttons get stretch 0 and everything else stretch 1, so extra width goes to the
        // input, not the button.
        box->addWidget(w, qobject_cast<QPushButton *>(w) ? 0 : 1);
    }
    return cell;
}

QPushButton *smallButton(const QString &objectName, const QString &caption, const QString &description,
                         QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    // The width is the caption's text width plus 16, but never below 28, so a short caption such
    // as ".." still gets a clickable button.
    b->setFixedWidth(qMax(28, b->fontMetrics().horizontalAdvance(caption) + 16));
    // The caption alone says nothing to a screen reader or a new user.
    b->setAccessibleName(description);
    b->setAccessibleDescription(description);
    b->setToolTip(description);
    return b;
}

bool isPicker(FieldKind kind)
{
    // These three kinds are the ones makeField builds as TCodedComboBox; value(), setValue() and
    // displayText() rely on this to static_cast their control.
    return kind == FieldKind::SpeciesPicker || kind == FieldKind::LocationPicker || kind == FieldKind::PlasmidPicker;
}

// The regional short date back into a date. A two-digit year is read in the
// century that puts it nearest today, not in the 1900s.
QDate parseShortDate(const QString &text)
{
    // Parses with the same system short format that the date picker displays in makeField.
    const QLocale locale = QLocale::system();
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate d = locale.toDate(text.trimmed(), format);
    // The century shift is applied only when the format has no four-digit year. A parsed year
    // exactly 50 years back moves forward 100; one 49 years back stays.
    if (d.isValid() && !format.contains(QLatin1String("yyyy"))) {
        const int thisYear = QDate::currentDate().year();
        while (d.year() <= thisYear - 50)
            d = d.addYears(100);
    }
    // When the regional format fails, an ISO text (yyyy-MM-dd) is tried. An invalid result is
    // returned as is and setValue then ignores it.
    if (!d.isValid())
        d = QDate::fromString(text.trimmed(), Qt::ISODate);
    return d;
}

} // namespace

TNewFm::TNewFm(const FormDesc &form, bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : QDialog(parent), m_app(app), m_ui(ui), m_form(form), m_edit(editDialog)
{
    // The object name is the form's edit or new class name without its first character.
    setObjectName(QString::fromLatin1(m_edit ? m_form.editClass : m_form.newClass).mid(1));
    // CustomizeWindowHint with only title, system menu and close hints leaves no minimise or
    // maximise buttons. The fixed-size hint matches the layout's SetFixedSize constraint.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // The fields are built before the Storage title below, so that title is in place before the
    // first show.
    build();

    // The new location dialog keeps the title it is given here.
    if (m_form.kind == FormKind::Storage && !m_edit)
        setWindowTitle(m_app.L(QStringLiteral("Add_new")));
}

void TNewFm::build()
{
    QLabel *lastLabel = nullptr;
    for (const FormField &f : m_form.fields) {
        QWidget *cell = makeField(f);
        m_cells.insert(QLatin1String(f.objectName), cell);
        // In the edit dialog the date field's value lives in the free-text box, so that box, not
        // the hidden picker, gets the label and the screen-reader name.
        QWidget *control = f.kind == FieldKind::DatePicker && m_dateText ? m_dateText : m_fields.value(f.objectName);

        // A field without a label of its own sits under the one before it.
        if (f.labelKey < 0 && !*f.designLabel) {
            // If the very first field has no label, nothing is recorded for it and nameFields
            // later leaves it with an empty name.
            if (lastLabel)
                m_sharedLabels.insert(control, lastLabel);
            continue;
        }
        // The label starts with the design text; applyShowTexts replaces it with the configured
        // text when the form has a text section.
        lastLabel = new QLabel(QString::fromUtf8(f.designLabel), this);
        lastLabel->setObjectName(QLatin1String(f.objectName) + QLatin1String("Label"));
        // The buddy makes the label's mnemonic move focus to the control, even when the control
        // sits inside a row cell.
        lastLabel->setBuddy(control);
        m_labels.insert(QLatin1String(f.objectName), lastLabel);
    }

    // Two columns of label and field, then the wide rows across both.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Column 2 stays empty as a 12-pixel gap between the left pair (columns 0–1) and the right
    // pair (columns 3–4).
    grid->setColumnMinimumWidth(2, 12);
    // Any single Right field makes the form two-column, which decides how far wide rows span.
    bool twoColumns = false;
    for (const FormField &f : m_form.fields)
        twoColumns = twoColumns || f.place == FieldPlace::Right;
    QList<const FormField *> columns;
    QList<const FormField *> wide;
    for (const FormField &f : m_form.fields)
        (f.place == FieldPlace::Wide ? wide : columns) << &f;
    // The strain position heads its column.
    std::stable_partition(columns.begin(), columns.end(),
                          [](const FormField *f) { return qstrcmp(f->objectName, "strainposition") == 0; });
    // Tab follows the eye: down the left column, down the right one, then the
    // wide rows; each field's button where it stands beside it.
    QList<const FormField *> visualOrder;
    // Example: fields L1, R1, L2, W1 give the tab order L1, L2, R1, W1.
    for (FieldPlace place : {FieldPlace::Left, FieldPlace::Right})
        for (const FormField *f : columns)
            if (f->place == place)
                visualOrder << f;
    visualOrder << wide;
    QList<QWidget *> tabOrder;
    for (const FormField *f : visualOrder) {
        QWidget *control = f->kind == FieldKind::DatePicker && m_dateText ? m_dateText : m_fields.value(f->objectName);
        // Button1 exists only if makeField met a fileButton field. It precedes its control because
        // row() places it to the left.
        if (f->fileButton && Button1)
            tabOrder << Button1;
        tabOrder << control;
        if (f->kind == FieldKind::PlasmidPicker && AddPlasmidButton)
            tabOrder << AddPlasmidButton;
    }
    int leftRow = 0;
    int rightRow = 0;
    for (const FormField *f : columns) {
        const bool left = f->place == FieldPlace::Left;
        // Each side counts its rows on its own. Three Left and two Right fields fill rows 0–2 on
        // the left and 0–1 on the right.
        const int r = left ? leftRow++ : rightRow++;
        const int c = left ? 0 : 3;
        if (QLabel *label = m_labels.value(f->objectName))
            grid->addWidget(label, r, c);
        QWidget *cell = m_cells.value(f->objectName);
        cell->setMinimumWidth(FieldWidth);
        grid->addWidget(cell, r, c + 1);
    }
    // Wide rows start below the taller column: row 3 in the example above.
    int r = qMax(leftRow, rightRow);
    for (const FormField *f : wide) {
        if (QLabel *label = m_labels.value(f->objectName))
            grid->addWidget(label, r, 0);
        // In a two-column form the cell spans columns 1–4, under both fields and the gap. In a
        // one-column form it spans column 1 only.
        grid->addWidget(m_cells.value(f->objectName), r, 1, 1, twoColumns ? 4 : 1);
        ++r;
    }
    // These are kept so addRow can append rows under the wide ones with the same span.
    m_fieldGrid = grid;
    m_nextRow = r;
    m_wideSpan = twoColumns ? 4 : 1;
    auto *fieldArea = new QWidget(this);
    fieldArea->setLayout(grid);
    grid->setContentsMargins(16, 14, 16, 14);

    // Together, in the platform's order; Return saves, Escape cancels.
    auto *bar = new QDialogButtonBox(this);
    bar->setObjectName(QStringLiteral("ButtonBar"));
    bar->setContentsMargins(16, 8, 16, 10);
    // These English captions are only placeholders; applyShowTexts sets the texts on each show.
    Button22 = bar->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    Button22->setObjectName(QStringLiteral("Button22"));
    Button23 = bar->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    Button23->setObjectName(QStringLiteral("Button23"));
    // With auto-default off, focusing Cancel does not make it the default, so Return keeps
    // triggering Save wherever focus is.
    for (QPushButton *b : {Button22, Button23})
        b->setAutoDefault(false);
    Button23->setDefault(true);
    connect(bar, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(bar, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new HeaderStrip(this));
    layout->addWidget(fieldArea);
    layout->addWidget(line);
    layout->addWidget(bar);
    // The dialog's size follows the layout's size hint and cannot be resized by the user. This is
    // why longer labels on show widen it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Last: placing widgets in the layouts reparents them, which redoes their focus chain.
    tabOrder << DialogButtons::inVisualOrder(bar);
    DialogButtons::chainTabOrder(tabOrder);
    // The first naming pass uses the design texts; applyShowTexts repeats it once the configured
    // labels are loaded.
    nameFields();
}

QCheckBox *TNewFm::addAfterSaveChoice(const QString &text, bool checked)
{
    // This relies on the top-level layout being the QVBoxLayout made in build(), with the button
    // bar as its last item.
    auto *box = static_cast<QVBoxLayout *>(layout());
    m_afterSave = new QCheckBox(text, this);
    m_afterSave->setObjectName(QStringLiteral("AfterSaveChoice"));
    m_afterSave->setAccessibleName(text);
    m_afterSave->setChecked(checked);
    m_afterSave->setContentsMargins(16, 6, 16, 0);
    // Above the button bar, the last item; reached by Tab just before the buttons.
    box->insertWidget(box->count() - 1, m_afterSave);
    // Button22 must already exist, which holds once the constructor has run build().
    QWidget::setTabOrder(m_afterSave, Button22);
    return m_afterSave;
}

QWidget *TNewFm::makeField(const FormField &f)
{
    const QString name = QLatin1String(f.objectName);
    QWidget *control = nullptr;
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Number: {
        auto *e = new QLineEdit(this);
        // The limit applies only to the edit dialog and only to fields whose description sets
        // limitInEdit.
        if (m_edit && f.limitInEdit)
            e->setMaxLength(EditLimit);
        if (f.kind == FieldKind::Number) {
            QFont font = e->font();
            font.setBold(true);
            e->setFont(font);
            // The theme's link colour: blue in the platform look, readable on every base.
            QPalette pal = e->palette();
            // Only the Active and Inactive groups are recoloured; a disabled number field keeps
            // the theme's disabled text colour.
            for (auto group : {QPalette::Active, QPalette::Inactive})
                pal.setColor(group, QPalette::Text, pal.color(group, QPalette::Link));
            e->setPalette(pal);
        }
        control = e;
        break;
    }
    case FieldKind::SpeciesPicker:
    case FieldKind::LocationPicker:
    case FieldKind::PlasmidPicker:
        control = new TCodedComboBox(this);
        break;
    case FieldKind::DatePicker: {
        // One date picker is kept per dialog; a form with a second DatePicker field would
        // overwrite this pointer.
        m_datePicker = new QDateEdit(this);
        m_datePicker->setCalendarPopup(true);
        m_datePicker->setLocale(QLocale::system());
        m_datePicker->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
        m_datePicker->setDate(QDate::currentDate());
        control = m_datePicker;
        break;
    }
    }
    control->setObjectName(name);
    m_fields.insert(name, control);

    // In the edit dialog the date field's cell holds the hidden picker and the text box. m_fields
    // maps the field's name to the picker, and "DateEdit" reaches the text box through edit(),
    // value() and setValue().
    if (f.kind == FieldKind::DatePicker && m_edit) {
        // Stored dates are free text; the edit dialog shows them as they are.
        m_dateText = new QLineEdit(QStringLiteral("2000-00-00"), this);
        m_dateText->setObjectName(QStringLiteral("DateEdit"));
        m_datePicker->hide();
        // Out of the focus chain too: Tab would stop on its hidden text box.
        m_datePicker->setFocusPolicy(Qt::NoFocus);
        for (QWidget *inner : m_datePicker->findChildren<QWidget *>())
            inner->setFocusPolicy(Qt::NoFocus);
        return row(this, {m_datePicker, m_dateText});
    }
    if (f.kind == FieldKind::PlasmidPicker) {
        AddPlasmidButton = smallButton(QStringLiteral("AddPlasmidButton"), QStringLiteral("+"),
                                       m_app.L(QStringLiteral("Add_plasmid_to_strain")), this);
        // The button starts disabled; the strain form enables it once a plasmid is chosen.
        AddPlasmidButton->setEnabled(false);
        return row(this, {control, AddPlasmidButton});
    }
    if (f.fileButton) {
        Button1 = smallButton(QStringLiteral("Button1"), QStringLiteral(".."),
                              m_app.L(QStringLiteral("Link_file_in_comment_2")), this);
        // Only Button1 is wired here; subclasses connect AddPlasmidButton themselves.
        connect(Button1, &QPushButton::clicked, this, &TNewFm::Button1Click);
        return row(this, {Button1, control});
    }
    return control;
}

QLineEdit *TNewFm::edit(const QString &objectName)
{
    // The date text box is not in m_fields, so it is matched by its object name first.
    if (m_dateText && objectName == m_dateText->objectName())
        return m_dateText;
    // For pickers and the date picker the cast yields nullptr.
    return qobject_cast<QLineEdit *>(m_fields.value(objectName));
}

TCodedComboBox *TNewFm::picker(const QString &objectName)
{
    return qobject_cast<TCodedComboBox *>(m_fields.value(objectName));
}

QVariant TNewFm::value(const QString &objectName) const
{
    // A name outside the form's fields gives an invalid QVariant, except the edit dialog's
    // "DateEdit".
    const FormField *f = FormCatalog::field(m_form, objectName);
    if (!f) {
        if (m_dateText && objectName == m_dateText->objectName())
            return m_dateText->text();
        return QVariant();
    }
    QWidget *control = m_fields.value(objectName);
    if (f->kind == FieldKind::DatePicker)
        return m_dateText ? m_dateText->text() : TimeStamp::shortDate(m_datePicker->date());
    if (isPicker(f->kind))
        return static_cast<TCodedComboBox *>(control)->KeyValue();
    return static_cast<QLineEdit *>(control)->text();
}

void TNewFm::setValue(const QString &objectName, const QVariant &v)
{
    const FormField *f = FormCatalog::field(m_form, objectName);
    if (!f) {
        if (m_dateText && objectName == m_dateText->objectName())
            m_dateText->setText(v.toString());
        return;
    }
    QWidget *control = m_fields.value(objectName);
    if (f->kind == FieldKind::DatePicker) {
        if (m_dateText) {
            m_dateText->setText(v.toString());
            return;
        }
        // A QDate or QDateTime is used directly; anything else is read as text through
        // parseShortDate.
        const QDate d = v.typeId() == QMetaType::QDate       ? v.toDate()
                        : v.typeId() == QMetaType::QDateTime ? v.toDateTime().date()
                                                             : parseShortDate(v.toString());
        // A picker cannot show a text that is no date; it keeps its date.
        if (d.isValid())
            m_datePicker->setDate(d);
        return;
    }
    if (isPicker(f->kind)) {
        // A value that does not convert to int reaches SetKeyValue as 0.
        static_cast<TCodedComboBox *>(control)->SetKeyValue(v.toInt());
        return;
    }
    static_cast<QLineEdit *>(control)->setText(v.toString());
}

QMap<QString, QVariant> TNewFm::columnValues() const
{
    QMap<QString, QVariant> values;
    // Fields without a column are skipped. If two fields share a column, the later field's value
    // replaces the earlier one in the map.
    for (const FormField &f : m_form.fields)
        if (f.column)
            values.insert(QLatin1String(f.column), value(QLatin1String(f.objectName)));
    return values;
}

void TNewFm::fillFromColumns(const std::function<QVariant(const QString &column)> &read)
{
    for (const FormField &f : m_form.fields)
        if (f.column)
            setValue(QLatin1String(f.objectName), read(QLatin1String(f.column)));
}

void TNewFm::fillFromValues(const QMap<QString, QVariant> &values)
{
    for (const FormField &f : m_form.fields) {
        if (!f.column)
            continue;
        // Column names match regardless of case. If the map holds two keys differing only in case,
        // both are applied and the one sorting later wins.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
                setValue(QLatin1String(f.objectName), it.value());
    }
}

QString TNewFm::displayText(const QString &column, const QVariant &value) const
{
    const FormField *f = FormCatalog::fieldForColumn(m_form, column);
    if (f && isPicker(f->kind)) {
        const auto *picker = static_cast<const TCodedComboBox *>(m_fields.value(f->objectName));
        // The picker's own list is tried first, so an offered entry shows exactly as the picker
        // lists it.
        const int index = picker->Keys()->IndexOf(value.toInt());
        if (index >= 0)
            return picker->itemText(index);
        // An entry the picker does not offer: by its list's name when the list knows it.
        const Chain list = f->kind == FieldKind::SpeciesPicker ? Chain::Species : Chain::Storage;
        const Dataset &rows = m_app.DMod.dataset(list);
        const int row = rows.findRow(QStringLiteral("ID"), value.toInt());
        if (row >= 0)
            return rows.text(row, list == Chain::Species ? QStringLiteral("NAME") : QStringLiteral("TEXT"));
        // With no match anywhere, a positive key shows as its number, and 0, negatives or an
        // invalid value show as an empty string.
        return value.isValid() && value.toInt() > 0 ? value.toString() : QString();
    }
    return value.toString();
}

QString TNewFm::fieldTitle(const QString &column) const
{
    const FormField *f = FormCatalog::fieldForColumn(m_form, column);
    if (!f)
        return column;
    QWidget *control = m_fields.value(f->objectName);
    if (f->kind == FieldKind::DatePicker && m_dateText)
        control = m_dateText;
    QString title = control ? control->accessibleName() : QString();
    // Trailing colons and spaces are removed in any mix, so "Strain no.: " becomes "Strain no.".
    while (title.endsWith(QLatin1Char(':')) || (!title.isEmpty() && title.back().isSpace()))
        title.chop(1);
    return title.isEmpty() ? column : title;
}

void TNewFm::nameFields()
{
    // Set outright: a field placed in a row with its button is no sibling of
    // its label, so the buddy alone does not name it.
    QString lastDesign;
    // lastDesign holds the design text of the most recent labelled field; an unlabelled field with
    // a blank shared label falls back to it.
    for (const FormField &f : m_form.fields) {
        QWidget *control = m_fields.value(f.objectName);
        if (f.kind == FieldKind::DatePicker && m_dateText)
            control = m_dateText;
        QLabel *label = m_labels.value(f.objectName);
        if (!label)
            label = m_sharedLabels.value(control);
        else
            lastDesign = QString::fromUtf8(f.designLabel);
        const QString shown = label ? label->text() : QString();
        control->setAccessibleName(shown.trimmed().isEmpty() ? lastDesign : shown);
        // An editable combo box's inner line edit gets focus itself, so it is given the same name.
        if (auto *box = qobject_cast<QComboBox *>(control); box && box->lineEdit())
            box->lineEdit()->setAccessibleName(control->accessibleName());
    }
    // The hidden picker carries the text box's name too, so both controls of the date cell report
    // one title.
    if (m_dateText && m_datePicker)
        m_datePicker->setAccessibleName(m_dateText->accessibleName());
}

void TNewFm::Button1Click()
{
    const FormField *target = nullptr;
    // If several fields have fileButton set, the last one receives the path.
    for (const FormField &f : m_form.fields)
        if (f.fileButton)
            target = &f;
    if (!target)
        return;

    UserInterface::FileRequest request;
    request.filter = m_app.L(QStringLiteral("all_files")) + QStringLiteral(" |*.*");
    request.startFolder = QDir::currentPath();
    request.mustExist = true;
    // A cancelled dialog gives an empty optional, which becomes an empty string below.
    const std::optional<QString> chosen = m_ui.openFileName(request);
    // A cancelled choice clears the link rather than keeping a stale one.
    setValue(QLatin1String(target->objectName), chosen.value_or(QString()));
}

void TNewFm::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example when the dialog is
    // restored. Only a show() call reloads the texts, so a restore keeps the current state.
    if (!event->spontaneous()) {
        applyShowTexts();
        // Longer labels widen the window before it is centred.
        layout()->activate();
    }
    QDialog::showEvent(event);
}

void TNewFm::applyShowTexts()
{
    Button22->setText(m_app.L(QStringLiteral("Cancel")));
    Button23->setText(m_app.L(QStringLiteral("Save")));

    // The focus request is made before the dialog is visible; Qt applies it once the window is
    // activated.
    if (m_form.firstFocus)
        if (QWidget *first = m_fields.value(QLatin1String(m_form.firstFocus)))
            first->setFocus(Qt::OtherFocusReason);

    if (m_form.textSection) {
        const QString section = QLatin1String(m_form.textSection);
        for (const FormField &f : m_form.fields) {
            QLabel *label = m_labels.value(f.objectName);
            // Only labels with a non-negative labelKey are replaced. The key is that number as a
            // string in the form's section, and unlabelled fields keep their shared label.
            if (label && f.labelKey >= 0)
                label->setText(m_app.settings.ReadStrFromIni(section, QString::number(f.labelKey)));
        }
    }
    // This renames the fields after the labels may have changed, because accessible names are
    // copied texts, not links to the labels.
    nameFields();

    // With no title from titleOnShow, the one set at construction stays.
    if (const std::optional<QString> title = titleOnShow())
        setWindowTitle(*title);
}

std::optional<QString> TNewFm::titleOnShow() const
{
    if (m_form.kind == FormKind::Antibiotic)
        return m_app.L(m_edit ? QStringLiteral("edit_antibiotic") : QStringLiteral("new_antibiotic"));
    if (m_form.kind == FormKind::Storage && !m_edit)
        return std::nullopt;

    // Only whether a separator is set matters here; its text is not used.
    const char *separator = m_edit ? m_form.editSeparator : m_form.newSeparator;
    if (!separator)
        return m_app.L(m_edit ? QStringLiteral("Edit") : QStringLiteral("Add_new"));
    // One whole pattern per language: a verb joined to a module name cannot agree with it.
    return m_app.L(m_edit ? QStringLiteral("title_edit") : QStringLiteral("title_add_new"))
        .arg(moduleName(m_edit ? m_form.editNameDefault : m_form.newNameDefault));
}

QString TNewFm::moduleName(const char *fallback) const
{
    // This dereferences m_form.module, so every form that reaches this path must have a module.
    return ModuleCatalog::moduleName(m_app.settings, *m_form.module, fallback);
}

void TNewFm::addRow(const QString &label, QWidget *field)
{
    auto *caption = new QLabel(label, this);
    caption->setBuddy(field);
    // The caption goes in column 0 of the next free row. The field spans the same columns as the
    // wide rows, and each call moves one row down.
    m_fieldGrid->addWidget(caption, m_nextRow, 0);
    m_fieldGrid->addWidget(field, m_nextRow, 1, 1, m_wideSpan);
    ++m_nextRow;
    // Before the buttons in the focus chain, after the fields.
    if (Button22)
        QWidget::setTabOrder(field, Button22);
}
