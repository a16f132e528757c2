#pragma once

#include "reports/ReportDocument.h"

#include <QVector>

class AppContext;
class StorageService;

// Printed box maps for the report engine's preview and formats: per box a page
// with the grid of cells and the names in them, then the list of its tubes.
namespace BoxMapReport {
ReportDocument build(AppContext &app, StorageService &storage, const QVector<int> &boxes);
}
