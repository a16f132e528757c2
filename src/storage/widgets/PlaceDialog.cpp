/*
 * Builds the dialog that asks for a storage place's name and, for a box, its rows, columns and
 * cell naming. The box checkbox drives whether the three box inputs are enabled, through one
 * lambda that runs at construction and on every toggle. setValues() fills the inputs for an
 * existing place and locks its name, and name() and size() read the inputs back as a string and a
 * BoxSize. runner is a static hook that can run the dialog in place of exec().
 */
#include "storage/widgets/PlaceDialog.h"

#include "context/AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Empty until a test assigns it.
std::function<int(PlaceDialog &)> PlaceDialog::runner;

PlaceDialog::PlaceDialog(AppContext &app, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PlaceDialog"));
    setWindowTitle(app.L(QStringLiteral("Storage_place_dialog")));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("PlaceName"));
    nameEdit->setMaxLength(255);
    isBox = new QCheckBox(app.L(QStringLiteral("Storage_is_box")), this);
    isBox->setObjectName(QStringLiteral("PlaceIsBox"));
    rows = new QSpinBox(this);
    rows->setObjectName(QStringLiteral("PlaceRows"));
    cols = new QSpinBox(this);
    cols->setObjectName(QStringLiteral("PlaceColumns"));
    // Both sides run from 1 to CellNames::kMaxSide and start at 9, so a new box is offered as 9 by
    // 9.
    for (QSpinBox *s : {rows, cols}) {
        s->setRange(1, CellNames::kMaxSide);
        s->setValue(9);
    }
    naming = new QComboBox(this);
    naming->setObjectName(QStringLiteral("PlaceNaming"));
    // Each item's data holds the CellNaming value as an int, which setValues() finds with
    // findData() and size() casts back.
    naming->addItem(app.L(QStringLiteral("Storage_naming_letters")), int(CellNaming::LetterNumber));
    naming->addItem(app.L(QStringLiteral("Storage_naming_numbers")), int(CellNaming::Numbered));

    auto *form = new QFormLayout;
    form->addRow(app.L(QStringLiteral("Storage_name_label")), nameEdit);
    form->addRow(QString(), isBox);
    form->addRow(app.L(QStringLiteral("Storage_rows_label")), rows);
    form->addRow(app.L(QStringLiteral("Storage_cols_label")), cols);
    form->addRow(app.L(QStringLiteral("Storage_naming_label")), naming);
    // Accessible names reuse the visible label texts with the colon removed and the ends trimmed,
    // so a screen reader hears the field's name without punctuation.
    nameEdit->setAccessibleName(app.L(QStringLiteral("Storage_name_label")).remove(QLatin1Char(':')).trimmed());
    rows->setAccessibleName(app.L(QStringLiteral("Storage_rows_label")).remove(QLatin1Char(':')).trimmed());
    cols->setAccessibleName(app.L(QStringLiteral("Storage_cols_label")).remove(QLatin1Char(':')).trimmed());
    naming->setAccessibleName(app.L(QStringLiteral("Storage_naming_label")).remove(QLatin1Char(':')).trimmed());
    isBox->setAccessibleName(isBox->text());

    auto *bar = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bar->button(QDialogButtonBox::Ok)->setText(app.L(QStringLiteral("Storage_ok")));
    bar->button(QDialogButtonBox::Cancel)->setText(app.L(QStringLiteral("Storage_cancel")));
    bar->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(bar, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bar, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto enable = [this] {
        for (QWidget *w : {static_cast<QWidget *>(rows), static_cast<QWidget *>(cols), static_cast<QWidget *>(naming)})
            w->setEnabled(isBox->isChecked());
    };
    connect(isBox, &QCheckBox::toggled, this, enable);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar);
    // A new place starts as a box. enable() is called directly so the box inputs match the
    // checkbox whether or not toggled fired.
    isBox->setChecked(true);
    enable();
}

void PlaceDialog::setValues(const QString &name, const BoxSize &size)
{
    nameEdit->setText(name);
    // An existing place keeps its name here: renaming is the location list's.
    nameEdit->setReadOnly(!name.isEmpty());
    // For a place that is not a box, the spin boxes keep their earlier values; they are disabled,
    // and size() ignores them.
    isBox->setChecked(size.isBox());
    if (size.isBox()) {
        rows->setValue(size.rows);
        cols->setValue(size.cols);
    }
    // The naming is chosen by matching its int value among the two items.
    naming->setCurrentIndex(naming->findData(int(size.naming)));
}

QString PlaceDialog::name() const
{
    return nameEdit->text();
}

BoxSize PlaceDialog::size() const
{
    // An unchecked box gives a default-constructed BoxSize, so the rows, columns and naming shown
    // are dropped.
    if (!isBox->isChecked())
        return {};
    return {rows->value(), cols->value(), CellNaming(naming->currentData().toInt())};
}
