#include "data/Dataset.h"

#include <algorithm>

void ServerQuery::setSql(const QString &sql)
{
    m_sql = sql;
    m_bindings.clear();
    m_active = false;
}

void ServerQuery::bindValue(const QString &name, const QVariant &value)
{
    setBinding(m_bindings, name, value);
}

void ServerQuery::open()
{
    if (m_active)
        return;
    SqlQuery q(*m_connection);
    q.setSql(m_sql);
    q.prepare();
    m_active = true;
}

RowSet ServerQuery::fetch() const
{
    SqlQuery q(*m_connection);
    q.setSql(m_sql);
    for (const auto &pair : m_bindings)
        q.bindValue(pair.first, pair.second);
    return q.select();
}

Dataset::Dataset(QString name, ServerQuery &query, const QStringList &fields, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_query(&query)
{
    setObjectName(m_name);
    for (const QString &f : fields) {
        Field field;
        field.name = f;
        m_fields << field;
    }
}

void Dataset::addLookup(const QString &field, const Lookup &lookup)
{
    const int i = fieldIndex(field);
    Q_ASSERT(i >= 0);
    m_lookups.push_back(lookup);
    m_fields[i].kind = Kind::Lookup;
    m_fields[i].lookup = int(m_lookups.size() - 1);
    m_fields[i].width = lookup.width;
    m_fields[i].column = fieldIndex(lookup.keyField);   // the key field, resolved once
}

void Dataset::addCalculated(const QString &field, int width, Calculator calc)
{
    const int i = fieldIndex(field);
    Q_ASSERT(i >= 0);
    m_fields[i].kind = Kind::Calculated;
    m_fields[i].width = width;
    m_fields[i].calc = std::move(calc);
}

void Dataset::open()
{
    if (m_active)
        return;
    refresh();
}

void Dataset::close()
{
    if (!m_active)
        return;
    emit aboutToReload();
    m_rows = RowSet();
    m_keyIndex.clear();
    m_active = false;
    m_current = -1;
    mapColumns();
    emit reloaded();
}

void Dataset::refresh()
{
    RowSet rows = m_query->fetch();   // a failure leaves the old rows in place
    setRows(std::move(rows));
}

void Dataset::setRows(RowSet rows)
{
    emit aboutToReload();
    const int oldCurrent = m_current;
    m_rows = std::move(rows);
    m_keyIndex.clear();
    m_active = true;
    mapColumns();
    if (m_rows.rowCount() == 0)
        m_current = -1;
    else
        m_current = std::clamp(oldCurrent, 0, m_rows.rowCount() - 1);
    emit reloaded();
}

void Dataset::mapColumns()
{
    for (Field &f : m_fields) {
        if (f.kind == Kind::Data)
            f.column = m_rows.columnIndex(f.name);
    }
}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Dataset::isNumeric(int field) const
{
    const Field &f = m_fields[field];
    if (f.kind != Kind::Data || f.column < 0)
        return false;
    const RowSet::Type t = m_rows.columns()[f.column].type;
    return t == RowSet::Type::Integer || t == RowSet::Type::BigInt || t == RowSet::Type::Double;
}

QVariant Dataset::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.rowCount() || field < 0 || field >= m_fields.size())
        return QVariant();
    const Field &f = m_fields[field];
    switch (f.kind) {
    case Kind::Data:
        return f.column < 0 ? QVariant() : m_rows.value(row, f.column);
    case Kind::Lookup: {
        const Lookup &l = m_lookups[f.lookup];
        const QVariant key = value(row, f.column);
        if (!key.isValid() || !l.source)
            return QVariant();
        const int srcRow = l.source->rowForKey(l.sourceKey, key.toLongLong());
        if (srcRow < 0)
            return QVariant();
        QString text = l.source->text(srcRow, l.sourceField);
        if (text.size() > l.width)
            text.truncate(l.width);
        return text;
    }
    case Kind::Calculated: {
        QVariant v = f.calc ? f.calc(*this, row) : QVariant();
        if (f.width > 0 && v.typeId() == QMetaType::QString && v.toString().size() > f.width)
            v = v.toString().left(f.width);
        return v;
    }
    }
    return QVariant();
}

QVariant Dataset::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

QString Dataset::text(int row, int field) const
{
    if (field >= 0 && field < m_fields.size() && m_fields[field].kind == Kind::Data && m_fields[field].column >= 0
        && row >= 0 && row < m_rows.rowCount())
        return m_rows.text(row, m_fields[field].column);
    const QVariant v = value(row, field);
    return v.isValid() ? v.toString() : QString();
}

QString Dataset::text(int row, const QString &field) const
{
    return text(row, fieldIndex(field));
}

qint64 Dataset::intValue(int row, const QString &field) const
{
    const QVariant v = value(row, field);
    return v.isValid() ? v.toLongLong() : 0;
}

bool Dataset::isNull(int row, const QString &field) const
{
    return !value(row, field).isValid();
}

void Dataset::setCurrentRow(int row)
{
    if (row < -1 || row >= rowCount())
        row = rowCount() ? rowCount() - 1 : -1;
    if (row == m_current)
        return;
    m_current = row;
    emit currentMoved();
}

int Dataset::findRow(const QString &field, const QVariant &value) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    const bool numeric = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant v = this->value(r, f);
        if (numeric ? (v.isValid() && v.toLongLong() == value.toLongLong()) : (v.toString() == value.toString()))
            return r;
    }
    return -1;
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    const int r = findRow(field, value);
    if (r < 0)
        return false;
    if (r != m_current) {
        m_current = r;
        emit currentMoved();
    }
    return true;
}

int Dataset::rowForKey(const QString &field, qint64 key) const
{
    const QString k = field.toUpper();
    auto it = m_keyIndex.find(k);
    if (it == m_keyIndex.end()) {
        QHash<qint64, int> index;
        const int f = fieldIndex(field);
        if (f >= 0) {
            for (int r = rowCount() - 1; r >= 0; --r) {   // the first row wins
                const QVariant v = value(r, f);
                if (v.isValid())
                    index.insert(v.toLongLong(), r);
            }
        }
        it = m_keyIndex.insert(k, index);
    }
    return it->value(key, -1);
}
