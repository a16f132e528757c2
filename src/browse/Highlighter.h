#pragma once

#include "data/ModuleCatalog.h"

#include <QVector>

class AppContext;

// The highlight mark in a record's COLOR column: 1 on, 0 off.
class Highlighter
{
public:
    explicit Highlighter(AppContext &app) : m_app(app) {}

    // One record of a module (0..4) or of the species list.
    void AlertModule(Module module, int id, int value);
    void AlertSpecies(int id, int value);

    // The selected records of a module grid; no selection does nothing. The
    // changed rows are fetched anew at the end, also when a write fails part
    // way, so the grid shows the records already changed.
    void AlertModuleMulti(Module module, const QVector<int> &selectedIds, int currentId, int value);

private:
    void write(Chain chain, const QString &table, int id, int value);
    void reload(Chain chain, int currentId);
    void showRows(Module module, const QVector<qint64> &ids, int currentId);

    AppContext &m_app;
};
