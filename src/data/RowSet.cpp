#include "data/RowSet.h"

#include "base/CryoError.h"

#include <QLocale>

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
        // A scaled number shows its decimal places ("0.50"); any other the
        // shortest text that reads back as the same number (1234567.89, not 1.23457e+06).
        if (m_columns[col].scale > 0)
            return QString::number(doubleValue(row, col), 'f', m_columns[col].scale);
        return QString::number(doubleValue(row, col), 'g', QLocale::FloatingPointShortest);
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

std::pair<const char *, int> RowSet::rawText(int row, int col) const
{
    const Cell &c = cell(row, col);
    if (c.len == -1)
        return {nullptr, -1};
    if (c.len <= 0)
        return {"", 0};
    return {bytes(c), c.len};
}

namespace {

// Bytes compared as the database compares text of a binary collation: the
// shorter value is taken as padded with blanks.
int comparePadded(const char *a, int na, const char *b, int nb)
{
    const int n = std::max(na, nb);
    for (int i = 0; i < n; ++i) {
        const unsigned char x = i < na ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char y = i < nb ? static_cast<unsigned char>(b[i]) : ' ';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// RDB$DB_KEY: relation id, the high byte of the record number, then its low
// four bytes, in the engine's (little-endian) byte order.
quint64 recordNumber(const char *key, int size)
{
    if (size < 8)
        return 0;
    const auto byte = [key](int i) { return quint64(static_cast<unsigned char>(key[i])); };
    return byte(2) << 32 | byte(7) << 24 | byte(6) << 16 | byte(5) << 8 | byte(4);
}

template <typename T>
int order(T x, T y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

std::optional<int> RowSet::compare(int a, const RowSet &other, int b, int col) const
{
    const bool nullA = isNull(a, col), nullB = other.isNull(b, col);
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    const Column &c = m_columns[col];
    if (col == m_recordKeyColumn) {
        const auto x = rawText(a, col), y = other.rawText(b, col);
        return order(recordNumber(x.first, x.second), recordNumber(y.first, y.second));
    }
    switch (c.type) {
    case Type::Integer:
    case Type::BigInt:
    case Type::Boolean:
        return order(intValue(a, col), other.intValue(b, col));
    case Type::Double:
        return order(doubleValue(a, col), other.doubleValue(b, col));
    case Type::Text:
        break;
    }
    if (c.collation != 0)
        return std::nullopt;
    const auto x = rawText(a, col), y = other.rawText(b, col);
    // Below the blank the order depends on how the database reads the rows:
    // an index drops trailing blanks from its keys ("a" before "a\t"), a
    // sort pads with them ("a\t" before "a").
    const auto control = [](const char *p, int n) {
        return std::any_of(p, p + n, [](char ch) { return static_cast<unsigned char>(ch) < ' '; });
    };
    if (control(x.first, x.second) || control(y.first, y.second))
        return std::nullopt;
    return comparePadded(x.first, x.second, y.first, y.second);
}

void RowSet::appendRow(const RowSet &other, int row)
{
    beginRow();
    for (int col = 0; col < m_columns.size() && col < other.columnCount(); ++col) {
        const Cell &c = other.cell(row, col);
        if (c.len == -1)
            continue;
        if (c.len == -2)
            cellRef(col) = c;
        else if (c.len == 0)
            cellRef(col) = Cell{0, 0};
        else
            setBytes(col, other.bytes(c), c.len);
    }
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

quint32 RowSet::addChunk(size_t capacity)
{
    if (m_chunks.size() >= kMaxChunks)
        throw CryoError(QStringLiteral("Too much text to hold in memory at once."));
    m_chunks.emplace_back(new char[capacity]);
    m_textBytes += capacity;
    return quint32(m_chunks.size() - 1);
}

quint32 RowSet::store(const char *data, int size)
{
    if (size <= 0)
        return 0;
    const quint32 bytes = quint32(size);
    if (m_chunks.empty() || m_chunkUsed + bytes > m_chunkCapacity) {
        // Chunks grow to 1 MiB. A value longer than the next chunk gets one of
        // its own, at offset 0, and the fill chunk keeps taking the small ones.
        const quint32 next = m_chunks.empty() ? kFirstChunkSize : std::min(kChunkSize, m_chunkCapacity * 2);
        if (bytes > next) {
            const quint32 own = addChunk(bytes);
            std::memcpy(m_chunks[own].get(), data, bytes);
            return own << kChunkBits;
        }
        m_fillChunk = addChunk(next);
        m_chunkCapacity = next;
        m_chunkUsed = 0;
    }
    std::memcpy(m_chunks[m_fillChunk].get() + m_chunkUsed, data, bytes);
    const quint32 off = (m_fillChunk << kChunkBits) | m_chunkUsed;
    m_chunkUsed += bytes;
    return off;
}

size_t RowSet::memoryUsed() const
{
    return m_blocks.size() * kRowsPerBlock * m_columns.size() * sizeof(Cell) + m_textBytes;
}
