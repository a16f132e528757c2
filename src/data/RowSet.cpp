#include "data/RowSet.h"

#include <algorithm>
#include <cstring>

RowSet::RowSet(QVector<Column> columns)
    : m_columns(std::move(columns))
{
}

int RowSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qint64 RowSet::intValue(int row, int col) const
{
    const Cell &c = cell(row, col);
    if (c.len == -2)
        return static_cast<qint32>(c.off);
    if (c.len < 0)
        return 0;
    switch (m_columns[col].type) {
    case Type::BigInt:
    case Type::Boolean: {
        qint64 v;
        std::memcpy(&v, bytes(c), sizeof v);
        return v;
    }
    case Type::Double:
        return static_cast<qint64>(doubleValue(row, col));
    default:
        return 0;
    }
}

double RowSet::doubleValue(int row, int col) const
{
    const Cell &c = cell(row, col);
    if (c.len < 0 && c.len != -2)
        return 0;
    if (m_columns[col].type == Type::Double) {
        double v;
        std::memcpy(&v, bytes(c), sizeof v);
        return v;
    }
    return static_cast<double>(intValue(row, col));
}

QString RowSet::text(int row, int col) const
{
    const Cell &c = cell(row, col);
    if (c.len == -1)
        return QString();
    switch (m_columns[col].type) {
    case Type::Text:
        if (c.len == 0)
            return QStringLiteral("");
        return TextCodec::decode(bytes(c), c.len, m_columns[col].charset);
    case Type::Double:
        return QString::number(doubleValue(row, col));
    case Type::Boolean:
        return intValue(row, col) ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString::number(intValue(row, col));
    }
}

QVariant RowSet::value(int row, int col) const
{
    if (isNull(row, col))
        return QVariant();
    switch (m_columns[col].type) {
    case Type::Integer:
        return QVariant(static_cast<int>(intValue(row, col)));
    case Type::BigInt:
        return QVariant(intValue(row, col));
    case Type::Double:
        return QVariant(doubleValue(row, col));
    case Type::Boolean:
        return QVariant(intValue(row, col) != 0);
    case Type::Text:
        break;
    }
    return QVariant(text(row, col));
}

void RowSet::beginRow()
{
    const size_t cols = m_columns.size();
    if (m_rowCount % kRowsPerBlock == 0)
        m_blocks.emplace_back(new Cell[kRowsPerBlock * (cols ? cols : 1)]);
    ++m_rowCount;
    for (size_t i = 0; i < cols; ++i)
        cellRef(int(i)) = Cell{0, -1};
}

void RowSet::setNull(int col)
{
    cellRef(col) = Cell{0, -1};
}

void RowSet::setInt(int col, qint64 v)
{
    if (v >= INT32_MIN && v <= INT32_MAX) {
        cellRef(col) = Cell{static_cast<quint32>(static_cast<qint32>(v)), -2};
        return;
    }
    const quint32 off = store(reinterpret_cast<const char *>(&v), sizeof v);
    cellRef(col) = Cell{off, int(sizeof v)};
}

void RowSet::setDouble(int col, double v)
{
    const quint32 off = store(reinterpret_cast<const char *>(&v), sizeof v);
    cellRef(col) = Cell{off, int(sizeof v)};
}

void RowSet::setBool(int col, bool v)
{
    setInt(col, v ? 1 : 0);
}

void RowSet::setBytes(int col, const char *data, int size)
{
    const quint32 off = store(data, size);
    cellRef(col) = Cell{off, size};
}

quint32 RowSet::store(const char *data, int size)
{
    if (size <= 0)
        return 0;
    if (size > int(kChunkSize))
        size = int(kChunkSize);   // values are at most a few KiB; never reached
    if (m_chunkUsed + quint32(size) > m_chunkCapacity) {
        // Small lists stay small; large ones settle on 1 MiB chunks.
        m_chunkCapacity = m_chunks.empty() ? 16384u : std::min(kChunkSize, m_chunkCapacity * 2);
        m_chunks.emplace_back(new char[m_chunkCapacity]);
        m_chunkUsed = 0;
    }
    const quint32 chunk = quint32(m_chunks.size() - 1);
    std::memcpy(m_chunks.back().get() + m_chunkUsed, data, size);
    const quint32 off = (chunk << kChunkBits) | m_chunkUsed;
    m_chunkUsed += quint32(size);
    return off;
}

size_t RowSet::memoryUsed() const
{
    size_t text = 0;
    for (size_t i = 0; i < m_chunks.size(); ++i)
        text += std::min<size_t>(kChunkSize, size_t(16384) << i);
    return m_blocks.size() * kRowsPerBlock * m_columns.size() * sizeof(Cell) + text;
}
