#pragma once

#include "labels/LabelLayout.h"
#include "reports/ReportDocument.h"

#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <vector>

class AppSettings;
class Dataset;
struct ModuleDesc;

// What one label shows: its code and the texts of the chosen fields.
struct LabelRecord
{
    QString code;
    QStringList lines;     // empty fields are left out
};

// Where the parts of a label go, in mm on its page.
struct LabelParts
{
    QRectF label;
    QRectF symbol;   // the room the code is placed in
    QRectF text;     // empty: no room for text
};

namespace LabelSheet {
// A module's fields a label can show, as (field, title), in the order and
// with the titles of the module's columns in the interface language.
QVector<QPair<QString, QString>> fieldChoices(AppSettings &settings, const ModuleDesc &module);
// The number and the name: what a label shows until the user chooses.
QStringList defaultFields(const ModuleDesc &module);

// The labels of rows of a module list (or its custom list).
QVector<LabelRecord> records(const ModuleDesc &module, const Dataset &dataset, const std::vector<int> &rows,
                             const QStringList &fields);

// Splits a label between its code and its text: a 2D code square at the
// left with the text beside it, a 1D code across the bottom under the text.
LabelParts parts(const QRectF &label, Symbology symbology);

// Called after each label with the labels done of the total; false stops
// (ReportExport::Cancelled is thrown).
using Progress = std::function<bool(int done, int total)>;

// The pages of labels: from place `start` (counted across then down from 0)
// of the first page on, as many pages as the records take. Texts are set in
// their room smaller (down to a fifth) before they are cut, and a cut text
// ends in an ellipsis. Throws CryoError when a code cannot be drawn.
ReportDocument compose(const LabelLayout &layout, Symbology symbology, const QVector<LabelRecord> &records,
                       int start = 0, const QString &title = QString(), const Progress &progress = {});
}
