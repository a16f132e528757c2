#pragma once

#include "data/Module.h"

#include <QString>
#include <QVector>

#include <optional>

// The record dialogs described as data: one description per dialog family
// (new and edit share their fields), read by the dialog builder and by the
// record commands that move values between fields and columns.

enum class FieldKind {
    Text,             // single-line text box
    Number,           // the record number, bold blue
    SpeciesPicker,    // coded combo box over the species list
    LocationPicker,   // coded combo box over the storage locations
    PlasmidPicker,    // the strain dialog's plasmid picker with its "+" button
    DatePicker        // the inventory purchase date (a free-text field in the edit dialog)
};

enum class FieldPlace { Left, Right, Wide };

struct FormField
{
    const char *objectName;    // the control's name
    FieldKind kind;
    int labelKey;              // key of the module's field-title section; -1: fixed label
    const char *designLabel;   // label before the settings apply (and the fixed label)
    const char *column;        // column read and written; nullptr: none
    FieldPlace place;
    bool fileButton = false;   // the ".." button that fills this field with a file path
    bool limitInEdit = false;  // at most 255 characters in the edit dialog
};

enum class FormKind { Strain, Oligo, Plasmid, Antibody, Inventory, Species, Storage, Antibiotic };

struct FormDesc
{
    FormKind kind;
    const char *newClass;          // "TNewStrainForm"
    const char *editClass;         // "TEditStrainForm"
    std::optional<Module> module;  // none for the reference lists
    const char *table;             // a module's from its description
    const char *textSection;       // field-title section (a module's from its description); nullptr: fixed labels
    const char *firstFocus;        // objectName, nullptr: the window's default
    // Titles: the "title_add_new" pattern around the module name (key, default), likewise for edit.
    const char *newSeparator;      // nullptr: L("Add_new") alone
    const char *newNameDefault;
    const char *editSeparator;     // nullptr: L("Edit") alone
    const char *editNameDefault;
    QVector<FormField> fields;     // in tab order
};

namespace FormCatalog {
const FormDesc &form(FormKind kind);
const FormDesc &moduleForm(Module module);
const QVector<FormDesc> &forms();
const FormField *field(const FormDesc &form, const QString &objectName);
// The first field of that kind, nullptr when the form has none.
const FormField *fieldOfKind(const FormDesc &form, FieldKind kind);
// The field that edits a column, nullptr when none does.
const FormField *fieldForColumn(const FormDesc &form, const QString &column);
}
