/*
 * Sets or clears a record's COLOR mark with an UPDATE through the data module's utility query for
 * the record's chain, then refreshes the display. A module record has only its rows fetched anew
 * through recordsChanged; the species list is reloaded whole. The dataset is then moved back to
 * the current ID.
 */
#include "browse/Highlighter.h"

#include "context/AppContext.h"

void Highlighter::write(Chain chain, const QString &table, int id, int value)
{
    SqlQuery &q = m_app.DMod.utilQuery(chain);
    // The table name is put into the SQL text; the value and the ID are bound as parameters.
    q.setSql(QStringLiteral("UPDATE %1 SET COLOR = :color WHERE ID = :id").arg(table));
    q.bindValue(QStringLiteral("color"), value);
    q.bindValue(QStringLiteral("id"), id);
    q.exec();
}

void Highlighter::reload(Chain chain, int currentId)
{
    m_app.DMod.reload(chain);
    m_app.DMod.dataset(chain).locate(QStringLiteral("ID"), currentId);
}

void Highlighter::showRows(Module module, const QVector<qint64> &ids, int currentId)
{
    m_app.DMod.recordsChanged(module, ids);
    m_app.DMod.dataset(ModuleCatalog::module(module).chain).locate(QStringLiteral("ID"), currentId);
}

void Highlighter::AlertModule(Module module, int id, int value)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    write(m.chain, QString::fromLatin1(m.table), id, value);
    showRows(module, {id}, id);
}

void Highlighter::AlertSpecies(int id, int value)
{
    write(Chain::Species, QStringLiteral("SPECIES"), id, value);
    reload(Chain::Species, id);
}

void Highlighter::AlertModuleMulti(Module module, const QVector<int> &selectedIds, int currentId, int value)
{
    if (selectedIds.isEmpty())
        return;
    // A single selection takes the one-record path.
    if (selectedIds.size() == 1) {
        AlertModule(module, currentId, value);
        return;
    }
    const ModuleDesc &m = ModuleCatalog::module(module);
    QVector<qint64> written;
    try {
        for (int id : selectedIds) {
            write(m.chain, QString::fromLatin1(m.table), id, value);
            written << id;
        }
    } catch (...) {
        showRows(module, written, currentId);
        throw;
    }
    showRows(module, written, currentId);
}
