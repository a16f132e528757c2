#pragma once

#include "records/FormCatalog.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class AppContext;
class QDateEdit;
class QGridLayout;
class QLabel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class TCodedComboBox;
class UserInterface;

// The base of every record dialog: a fixed-size white window with a header
// strip, the fields of one form description and a bar with Cancel and Save.
// The dialog only holds values: the record commands fill it, show it and read
// it back; closing is the modal result alone and nothing is validated.
class TNewFm : public QDialog
{
    Q_OBJECT

public:
    TNewFm(const FormDesc &form, bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

    const FormDesc &form() const { return m_form; }
    bool isEditDialog() const { return m_edit; }

    // The text field of that name (the record number and "DateEdit" included), or nullptr.
    QLineEdit *edit(const QString &objectName);
    // The coded combo box of that name, or nullptr.
    TCodedComboBox *picker(const QString &objectName);

    // Text for text and number fields, KeyValue for pickers, the date as text
    // for the purchase date; invalid for an unknown name.
    QVariant value(const QString &objectName) const;
    void setValue(const QString &objectName, const QVariant &v);

    // Column -> value of every field that edits a column.
    QMap<QString, QVariant> columnValues() const;
    // Sets every field that edits a column from read(column).
    void fillFromColumns(const std::function<QVariant(const QString &column)> &read);

    // Sets the fields of the columns values holds; the others keep theirs.
    void fillFromValues(const QMap<QString, QVariant> &values);
    // A column's value as the dialog shows it: a picker's entry by name.
    QString displayText(const QString &column, const QVariant &value) const;

    // The title the dialog shows for the field that edits a column, without
    // its colon; the column itself when no field edits it.
    QString fieldTitle(const QString &column) const;

    // A row below the fields, across the dialog (a subsystem's own control).
    void addRow(const QString &label, QWidget *field);

    // A choice shown above the buttons, e.g. "Print label after saving"; nullptr until added.
    QCheckBox *addAfterSaveChoice(const QString &text, bool checked);
    QCheckBox *afterSaveChoice() const { return m_afterSave; }

    QPushButton *Button22 = nullptr;           // Cancel
    QPushButton *Button23 = nullptr;           // Save
    QPushButton *Button1 = nullptr;            // ".." file choice into Comment 2; nullptr when the form has none
    QPushButton *AddPlasmidButton = nullptr;   // "+" beside the strain's plasmid picker; nullptr elsewhere

public slots:
    // Lets the user pick a file whose full path becomes Comment 2; a cancel empties it.
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

    AppContext &m_app;
    UserInterface &m_ui;

private:
    void build();
    QWidget *makeField(const FormField &field);
    void applyShowTexts();
    // Names every field for screen readers by its label, or the label it sits
    // under; a blank label leaves the design text.
    void nameFields();
    // The title set on each show; none for a dialog titled once at creation.
    std::optional<QString> titleOnShow() const;
    QString moduleName(const char *fallback) const;

    FormDesc m_form;
    bool m_edit;
    QHash<QString, QWidget *> m_fields;    // objectName -> the control that holds the value
    QHash<QString, QLabel *> m_labels;     // objectName -> its label
    QHash<QString, QWidget *> m_cells;     // objectName -> what the layout places for it
    QHash<QWidget *, QLabel *> m_sharedLabels;   // a field without a label -> the label above it
    QGridLayout *m_fieldGrid = nullptr;
    int m_nextRow = 0;
    int m_wideSpan = 1;
    QDateEdit *m_datePicker = nullptr;
    QLineEdit *m_dateText = nullptr;       // the edit dialog's free-text purchase date
    QCheckBox *m_afterSave = nullptr;
};
