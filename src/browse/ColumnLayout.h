#pragma once

#include "browse/DatasetModel.h"

#include <QVector>

class AppSettings;
struct ModuleDesc;

// A module grid's columns as kept in the settings file: field name, title and
// visibility per column position.
namespace ColumnLayout {
// The designed columns, with every position whose stored field name is not
// empty taking the stored field and title.
QVector<DatasetModel::Column> load(AppSettings &settings, const ModuleDesc &module);
// Visibility per position; absent means shown.
QVector<bool> loadVisibility(AppSettings &settings, const ModuleDesc &module, int count);
void saveVisibility(AppSettings &settings, const ModuleDesc &module, const QVector<bool> &visible);
// Field names and titles per position, in the grid's current order.
void saveOrder(AppSettings &settings, const ModuleDesc &module, const QVector<DatasetModel::Column> &columns);
}
