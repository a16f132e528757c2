/*
 * Stores fetched rows as compact byte runs and decodes them on demand: each value is written by
 * encodeVarint, encodeInt or a tag byte, and read back by stepping over the values before it with
 * skip. Filling follows a fixed order: beginRow, then any set* calls, which go through put,
 * putSlow and room, and finally squeeze to end the reading. finishRow pads a row's unset trailing
 * columns with null bytes and advances the shared fill position that the next row starts from.
 * Readers find a row through the packed words that setLocation writes. sortRows and compare decode
 * keys into plain numbers or byte runs so that rows can be ordered without the database. Chunks
 * are offered to the pool on destruction and in squeeze.
 */
#include "data/RowSet.h"

#include "base/CryoError.h"
#include "data/RowPool.h"
#include "data/TextOrder.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

// Little-endian base 128: seven bits per byte, with the high bit set on every byte but the last.
// For example, 300 becomes 0xAC 0x02. The result takes at most 10 bytes, and the count written is
// returned.
int encodeVarint(quint64 u, char *out)
{
    int n = 0;
    while (u >= 0x80) {
        out[n++] = char(u | 0x80);
        u >>= 7;
    }
    out[n++] = char(u);
    return n;
}

// Integers as a varint of their zigzag code plus one, leaving the byte 0 for
// null. The code of INT64_MIN plus one needs a 65th bit: its tenth byte
// carries it, and reading drops it, which wraps back to the same number.
int encodeInt(qint64 v, char *out)
{
    // Zigzag of INT64_MIN is all ones, so adding one would wrap to 0, the null byte. Reading these
    // ten bytes gives u = 0, and subtracting one in decodeInt gives all ones again.
    if (v == std::numeric_limits<qint64>::min()) {
        std::memset(out, 0x80, 9);
        out[9] = 0x02;
        return 10;
    }
    // Zigzag puts small magnitudes of either sign into few bytes. For example, 0 becomes 1 (0x01),
    // -1 becomes 2, 63 becomes 127 (one byte), and 64 becomes 129 (two bytes).
    return encodeVarint(((quint64(v) << 1) ^ quint64(v >> 63)) + 1, out);
}

// Advances p past the varint, so callers can continue reading right after it. Values below 0x80
// take the one-byte path.
inline quint64 readVarint(const char *&p)
{
    quint64 u = static_cast<unsigned char>(*p++);
    if (u < 0x80)
        return u;
    u &= 0x7F;
    int shift = 7;
    unsigned char b;
    do {
        b = static_cast<unsigned char>(*p++);
        u |= quint64(b & 0x7F) << shift;
        shift += 7;
    } while (b & 0x80);
    return u;
}

inline qint64 decodeInt(const char *p)
{
    // Subtracting one undoes the null offset, and the XOR undoes the zigzag. For example, byte
    // 0x02 gives u = 1, which is odd, so the result is ~0, which is -1.
    const quint64 u = readVarint(p) - 1;
    return qint64((u >> 1) ^ (quint64(0) - (u & 1)));
}

inline double decodeDouble(const char *p)
{
    double v;
    // The tag byte is skipped. memcpy reads the eight bytes whatever their alignment in the chunk.
    std::memcpy(&v, p + 1, sizeof v);
    return v;
}

// The bytes of the text value at p and their count.
inline std::pair<const char *, int> decodeText(const char *p)
{
    // The header holds the size plus one, and p now points at the first text byte. A non-null
    // value of size 0 therefore has n = 1.
    const quint64 n = readVarint(p);
    return {p, int(n - 1)};
}

bool isNullAt(const char *p)
{
    // A null pointer comes from valueAt for a value not yet written in the row being filled. Both
    // cases read as null.
    return !p || *p == 0;
}

} // namespace

// Collapses the five column types into three encodings, so Boolean is stored like an integer.
// m_kinds runs parallel to m_columns, index for index.
RowSet::RowSet(QVector<Column> columns)
    : m_columns(std::move(columns))
{
    m_kinds.reserve(size_t(m_columns.size()));
    for (const Column &c : m_columns) {
        switch (c.type) {
        case Type::Integer:
        case Type::BigInt:
        case Type::Boolean:
            m_kinds.push_back(Kind::Int);
            break;
        case Type::Double:
            m_kinds.push_back(Kind::Double);
            break;
        case Type::Text:
            m_kinds.push_back(Kind::Text);
            break;
        }
    }
}

RowSet::RowSet(RowSet &&other) noexcept
{
    // The members start empty from their initializers, so the swap leaves other as an empty set.
    swap(other);
}

RowSet &RowSet::operator=(RowSet &&other) noexcept
{
    // Going through a temporary means this set's old chunks are released, to the pool, when taken
    // is destroyed.
    RowSet taken(std::move(other));
    swap(taken);
    return *this;
}

RowSet::~RowSet()
{
    // give keeps only mapped full-size chunks while the pool holds fewer than sixteen. Every other
    // chunk is freed by its deleter when the moved-from Bytes ends.
    for (Chunk &c : m_chunks)
        Pool::instance().give(std::move(c.bytes));
}

void RowSet::swap(RowSet &other) noexcept
{
    using std::swap;
    // Every member must appear here. One left out would stay behind on a move and pair the wrong
    // state with the chunks.
    swap(m_columns, other.m_columns);
    swap(m_kinds, other.m_kinds);
    swap(m_locations, other.m_locations);
    swap(m_chunks, other.m_chunks);
    swap(m_chunkBytes, other.m_chunkBytes);
    swap(m_fillChunk, other.m_fillChunk);
    swap(m_fillUsed, other.m_fillUsed);
    swap(m_fillCapacity, other.m_fillCapacity);
    swap(m_grownTo, other.m_grownTo);
    swap(m_rowChunk, other.m_rowChunk);
    swap(m_rowStart, other.m_rowStart);
    swap(m_rowEnd, other.m_rowEnd);
    swap(m_rowCapacity, other.m_rowCapacity);
    swap(m_rowOwnChunk, other.m_rowOwnChunk);
    swap(m_nextCol, other.m_nextCol);
    swap(m_rowCount, other.m_rowCount);
    swap(m_recordKeyColumn, other.m_recordKeyColumn);
    swap(m_fullChunks, other.m_fullChunks);
}

int RowSet::columnIndex(const QString &name) const
{
    // This is a linear search, and the first of several equally named columns wins.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const char *RowSet::skip(const char *p, Kind k)
{
    // Each case must mirror its encoder. A null is a single zero byte, which the Int loop, the
    // Double tag and the Text header all step over as one byte.
    switch (k) {
    case Kind::Int:
        while (static_cast<unsigned char>(*p++) & 0x80) {
        }
        return p;
    case Kind::Double:
        return p + (*p ? 9 : 1);
    case Kind::Text: {
        const quint64 n = readVarint(p);
        // A header of 0 is null and has no payload. Otherwise n - 1 text bytes follow.
        return n ? p + (n - 1) : p;
    }
    }
    return p;
}

const char *RowSet::valueAt(int row, int col) const
{
    // Columns of the row being filled at or past m_nextCol have no bytes yet. Any other lookup
    // costs a step per column before col.
    if (row == m_rowCount - 1 && col >= m_nextCol)
        return nullptr;
    const char *p = rowBytes(row);
    const Kind *kinds = m_kinds.data();
    for (int c = 0; c < col; ++c)
        p = skip(p, kinds[c]);
    return p;
}

size_t RowSet::rowLength(const char *start, int count) const
{
    const char *p = start;
    for (int c = 0; c < count; ++c)
        p = skip(p, m_kinds[size_t(c)]);
    return size_t(p - start);
}

bool RowSet::isNull(int row, int col) const
{
    return isNullAt(valueAt(row, col));
}

qint64 RowSet::intValue(int row, int col) const
{
    const char *p = valueAt(row, col);
    if (isNullAt(p))
        return 0;
    switch (m_kinds[size_t(col)]) {
    case Kind::Int:
        return decodeInt(p);
    case Kind::Double:
        // The double is truncated toward zero, so 2.9 reads as 2.
        return static_cast<qint64>(decodeDouble(p));
    case Kind::Text:
        break;
    }
    return 0;
}

double RowSet::doubleValue(int row, int col) const
{
    const char *p = valueAt(row, col);
    if (isNullAt(p))
        return 0;
    switch (m_kinds[size_t(col)]) {
    case Kind::Int:
        return static_cast<double>(decodeInt(p));
    case Kind::Double:
        return decodeDouble(p);
    case Kind::Text:
        break;
    }
    return 0;
}

QString RowSet::text(int row, int col) const
{
    const char *p = valueAt(row, col);
    if (isNullAt(p))
        return QString();
    const Column &c = m_columns[col];
    switch (c.type) {
    case Type::Text: {
        const auto t = decodeText(p);
        // A stored empty text is returned as an empty but non-null QString, so callers can tell it
        // from null.
        if (t.second == 0)
            return QStringLiteral("");
        return TextCodec::decode(t.first, t.second, c.charset);
    }
    case Type::Double:
        // A scaled number shows its decimal places ("0.50"); any other the
        // shortest text that reads back as the same number (1234567.89, not 1.23457e+06).
        if (c.scale > 0)
            return QString::number(decodeDouble(p), 'f', c.scale);
        return QString::number(decodeDouble(p), 'g', QLocale::FloatingPointShortest);
    case Type::Boolean:
        return decodeInt(p) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer:
    case Type::BigInt:
        break;
    }
    return QString::number(decodeInt(p));
}

QVariant RowSet::value(int row, int col) const
{
    const char *p = valueAt(row, col);
    if (isNullAt(p))
        return QVariant();
    switch (m_columns[col].type) {
    case Type::Integer:
        // INTEGER columns come back as int and BIGINT as qint64, matching the column's own width.
        return QVariant(static_cast<int>(decodeInt(p)));
    case Type::BigInt:
        return QVariant(decodeInt(p));
    case Type::Double:
        return QVariant(decodeDouble(p));
    case Type::Boolean:
        return QVariant(decodeInt(p) != 0);
    case Type::Text:
        break;
    }
    // Text goes through text() so the column's charset decoding applies.
    return QVariant(text(row, col));
}

void RowSet::valueStarts(int row, std::vector<const char *> &starts) const
{
    // Filling every start in one walk costs one step per column, where calling valueAt per column
    // would cost a step per earlier column each time.
    starts.assign(size_t(m_columns.size()), nullptr);   // values not yet written are null
    const char *p = rowBytes(row);
    const int count = valuesIn(row);
    for (int c = 0; c < count; ++c) {
        starts[size_t(c)] = p;
        p = skip(p, m_kinds[size_t(c)]);
    }
}

bool RowSet::nullAt(const char *start)
{
    return isNullAt(start);
}

std::pair<const char *, int> RowSet::textAt(int col, const char *start) const
{
    if (isNullAt(start))
        return {nullptr, -1};
    // A non-text column reads as an empty text rather than null.
    if (m_kinds[size_t(col)] != Kind::Text)
        return {"", 0};
    const auto t = decodeText(start);
    return t.second == 0 ? std::pair<const char *, int>{"", 0} : t;
}

qint64 RowSet::intAt(int col, const char *start) const
{
    if (isNullAt(start) || m_kinds[size_t(col)] != Kind::Int)
        return 0;
    return decodeInt(start);
}

bool RowSet::sameRow(int a, const RowSet &other, int b) const
{
    if (other.m_columns.size() != m_columns.size())
        return false;
    // n counts the values written in both rows. Past n, one row may have values the other has not
    // written, which count as null.
    const int na = valuesIn(a), nb = other.valuesIn(b), n = std::min(na, nb);
    const char *x = rowBytes(a);
    const char *y = other.rowBytes(b);
    const size_t lx = rowLength(x, n);
    // Equal bytes for the first n values mean equal values, since each encoding is unique.
    if (lx != other.rowLength(y, n) || std::memcmp(x, y, lx) != 0)
        return false;
    // Values the other row has not written yet are nulls: one zero byte each.
    for (int c = n; c < na; ++c)
        if (x[lx + size_t(c - n)] != 0)
            return false;
    for (int c = n; c < nb; ++c)
        if (y[lx + size_t(c - n)] != 0)
            return false;
    return true;
}

std::pair<const char *, int> RowSet::rawText(int row, int col) const
{
    const char *p = valueAt(row, col);
    if (isNullAt(p))
        return {nullptr, -1};
    if (m_kinds[size_t(col)] != Kind::Text)
        return {"", 0};
    const auto t = decodeText(p);
    if (t.second == 0)
        return {"", 0};
    return t;
}

namespace {

// Only < is used, so a NaN compares equal to any number.
template <typename T>
int order(T x, T y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

namespace {

// One column's values, decoded once for a sort.
struct SortColumn
{
    // The vectors are indexed by row number, not by position in rows, so only the entries of the
    // listed rows are filled.
    enum class As { Int, Double, Text } as = As::Int;
    std::vector<qint64> ints;
    std::vector<double> doubles;
    std::vector<std::pair<const char *, int>> texts;   // size -1 for null
    std::vector<bool> nulls;
};

// Thrown from the comparator to get out of std::sort when stop is set.
struct SortStopped
{
};

} // namespace

// Runs in two phases. First each key column is decoded once for the listed rows, giving up on a
// bad column or row index, a non-zero collation, or text that TextOrder::known rejects. Then the
// rows are sorted with a comparator that reads only the decoded arrays.
bool RowSet::sortRows(std::vector<int> &rows, const QVector<int> &cols, const std::atomic<bool> &stop) const
{
    const int n = m_rowCount;
    std::vector<SortColumn> keys(size_t(cols.size()));
    for (int k = 0; k < cols.size(); ++k) {
        const int col = cols[k];
        if (col < 0 || col >= m_columns.size())
            return false;
        const Column &c = m_columns[col];
        SortColumn &key = keys[size_t(k)];
        key.nulls.resize(size_t(n));
        // A record key column is sorted by the record number that TextOrder decodes from its
        // stored bytes, whatever its declared type.
        const bool recordKey = col == m_recordKeyColumn;
        if (recordKey || c.type == Type::Integer || c.type == Type::BigInt || c.type == Type::Boolean) {
            key.as = SortColumn::As::Int;
            key.ints.resize(size_t(n));
        } else if (c.type == Type::Double) {
            key.as = SortColumn::As::Double;
            key.doubles.resize(size_t(n));
        } else {
            if (c.collation != 0)
                return false;
            key.as = SortColumn::As::Text;
            key.texts.resize(size_t(n));
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            if (r < 0 || r >= n)
                return false;
            // Checks stop on the first row and then every 65536 rows.
            if ((i & 0xffff) == 0 && stop.load(std::memory_order_relaxed))
                return false;
            const char *p = valueAt(r, col);
            const bool null = isNullAt(p);
            key.nulls[size_t(r)] = null;
            if (null)
                continue;
            switch (key.as) {
            case SortColumn::As::Int:
                if (recordKey) {
                    const auto t = decodeText(p);
                    key.ints[size_t(r)] = qint64(TextOrder::recordNumber(t.first, t.second));
                } else {
                    key.ints[size_t(r)] = decodeInt(p);
                }
                break;
            case SortColumn::As::Double:
                key.doubles[size_t(r)] = decodeDouble(p);
                break;
            case SortColumn::As::Text: {
                const auto t = decodeText(p);
                if (!TextOrder::known(t.first, t.second))
                    return false;
                key.texts[size_t(r)] = t;
                break;
            }
            }
        }
    }
    size_t compared = 0;
    const auto less = [&](int a, int b) {
        // Checks stop about once per 1,048,576 comparisons, which keeps the atomic load off the
        // common path.
        if ((++compared & 0xfffff) == 0 && stop.load(std::memory_order_relaxed))
            throw SortStopped();
        for (const SortColumn &key : keys) {
            const bool nullA = key.nulls[size_t(a)], nullB = key.nulls[size_t(b)];
            if (nullA || nullB) {
                // A null comes before any value. Two nulls tie and leave the decision to the next
                // key.
                if (nullA != nullB)
                    return nullA;
                continue;
            }
            int o = 0;
            switch (key.as) {
            case SortColumn::As::Int:
                o = order(key.ints[size_t(a)], key.ints[size_t(b)]);
                break;
            case SortColumn::As::Double:
                o = order(key.doubles[size_t(a)], key.doubles[size_t(b)]);
                break;
            case SortColumn::As::Text: {
                const auto &x = key.texts[size_t(a)], &y = key.texts[size_t(b)];
                // The common prefix decides first. Only when it is equal and the lengths differ
                // are the two remainders handed to comparePadded, as blank padding would compare
                // them. For example, "AB" against "AB " passes "" and " ".
                const int common = std::min(x.second, y.second);
                o = common ? std::memcmp(x.first, y.first, size_t(common)) : 0;
                o = o < 0 ? -1 : (o > 0 ? 1 : 0);
                if (o == 0 && x.second != y.second)
                    o = TextOrder::comparePadded(x.first + common, x.second - common, y.first + common, y.second - common);
                break;
            }
            }
            if (o != 0)
                return o < 0;
        }
        // Ties fall back to the row number, which keeps the ordering strict and the result
        // repeatable.
        return a < b;
    };
    try {
        std::sort(rows.begin(), rows.end(), less);
    } catch (const SortStopped &) {
        return false;
    }
    return true;
}

std::optional<int> RowSet::compare(int a, const RowSet &other, int b, int col) const
{
    const char *pa = valueAt(a, col);
    const char *pb = other.valueAt(b, col);
    const bool nullA = isNullAt(pa), nullB = isNullAt(pb);
    // Nulls sort first: a null against a value gives -1, and against a value the other way gives
    // 1.
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    const Column &c = m_columns[col];
    // The column's type and collation are taken from this set. The other set is expected to have
    // the same columns.
    if (col == m_recordKeyColumn) {
        const auto x = decodeText(pa), y = decodeText(pb);
        return order(TextOrder::recordNumber(x.first, x.second), TextOrder::recordNumber(y.first, y.second));
    }
    switch (c.type) {
    case Type::Integer:
    case Type::BigInt:
    case Type::Boolean:
        return order(decodeInt(pa), decodeInt(pb));
    case Type::Double:
        return order(decodeDouble(pa), decodeDouble(pb));
    case Type::Text:
        break;
    }
    // Text is only ordered here when its order is binary and TextOrder knows every byte of both
    // values. Otherwise the caller must ask the database.
    if (c.collation != 0)
        return std::nullopt;
    const auto x = decodeText(pa), y = decodeText(pb);
    if (!TextOrder::known(x.first, x.second) || !TextOrder::known(y.first, y.second))
        return std::nullopt;
    return TextOrder::comparePadded(x.first, x.second, y.first, y.second);
}

void RowSet::appendRow(const RowSet &other, int row)
{
    // The new row exists from here on, even when nothing is copied into it. Its unset values
    // become nulls when finishRow runs.
    beginRow();
    if (other.m_kinds == m_kinds) {
        // The same layout: the row's bytes as they are.
        const int count = row == other.m_rowCount - 1 ? other.m_nextCol : other.columnCount();
        if (count == 0)
            return;
        const size_t n = other.rowLength(other.rowBytes(row), count);
        char *to = room(n);
        std::memcpy(to, other.rowBytes(row), n);
        m_rowEnd += n;
        m_nextCol = count;
        return;
    }
    // Values are converted one by one through the set* functions, so an Int column fed from text
    // is parsed. Nulls are skipped because the gap reads as null.
    for (int col = 0; col < m_columns.size() && col < other.columnCount(); ++col) {
        if (other.isNull(row, col))
            continue;
        switch (m_kinds[size_t(col)]) {
        case Kind::Int:
            setInt(col, other.intValue(row, col));
            break;
        case Kind::Double:
            setDouble(col, other.doubleValue(row, col));
            break;
        case Kind::Text: {
            const QByteArray t = other.m_kinds[size_t(col)] == Kind::Text
                ? QByteArray(other.rawText(row, col).first, other.rawText(row, col).second)
                : other.text(row, col).toUtf8();
            setBytes(col, t.constData(), t.size());
            break;
        }
        }
    }
}

// The chunk number goes in the top 11 bits and the offset in the low 21. For example, chunk 3 at
// offset 100 gives (3 << 21) | 100, which is 6291556. kMaxChunks keeps the chunk number within
// those bits.
void RowSet::setLocation(int row, quint32 chunk, size_t offset)
{
    // A row that begins exactly at the end of a full chunk moves before its
    // first value is written, so the offset is never read.
    m_locations[size_t(row) / kRowsPerBlock][size_t(row) % kRowsPerBlock] =
        (chunk << kChunkBits) | quint32(offset & (kChunkSize - 1));
}

void RowSet::beginRow()
{
    // Finishing the previous row pads its nulls and moves the fill position past it. Only then
    // does the new row's start exist.
    if (m_rowCount > 0)
        finishRow();
    if (m_rowCount == INT_MAX)
        throw CryoError(QStringLiteral("Too many rows to hold in memory at once."));
    // A location block of 4096 words is added each time the row count crosses a multiple of 4096.
    if (size_t(m_rowCount) % kRowsPerBlock == 0)
        m_locations.emplace_back(new quint32[kRowsPerBlock]);
    ++m_rowCount;
    m_nextCol = 0;
    m_rowChunk = m_fillChunk;
    m_rowStart = m_rowEnd = m_fillUsed;
    m_rowCapacity = m_fillCapacity;
    m_rowOwnChunk = false;
    setLocation(m_rowCount - 1, m_rowChunk, m_rowStart);
}

void RowSet::finishRow()
{
    // Values never set are null.
    const int missing = columnCount() - m_nextCol;
    if (missing > 0) {
        std::memset(room(size_t(missing)), 0, size_t(missing));
        m_rowEnd += size_t(missing);
        m_nextCol = columnCount();
    }
    if (!m_rowOwnChunk) {
        if (m_rowChunk == m_fillChunk)   // not a row of its own chunk finished before
            m_fillUsed = m_rowEnd;
        return;
    }
    // A row of its own chunk gives back the room it grew into.
    Chunk &own = m_chunks[m_rowChunk];
    // Slack of 4096 bytes or more in a row's own chunk is given back by copying the row into an
    // exact-size allocation. For example, a row that needed 3,000,000 bytes got 3,375,000 and is
    // trimmed.
    if (own.capacity - m_rowEnd >= 4096) {
        Chunk exact{allocate(m_rowEnd), m_rowEnd};
        std::memcpy(exact.data(), own.data(), m_rowEnd);
        m_chunkBytes -= own.capacity - exact.capacity;
        own = std::move(exact);
        m_rowCapacity = m_rowEnd;
    }
    m_rowOwnChunk = false;
}

void RowSet::squeeze()
{
    // The reading is over: rows written later are few, and start a small chunk.
    m_fullChunks = false;
    // With m_grownTo at 0, the next chunk added by room is kFirstChunkSize.
    m_grownTo = 0;
    if (m_rowCount > 0)
        finishRow();
    if (m_chunks.empty())
        return;
    Chunk &fill = m_chunks[m_fillChunk];
    if (fill.capacity - m_fillUsed < 4096)
        return;
    // The used bytes keep their offsets and the chunk keeps its number, so every stored location
    // stays valid after the swap.
    Chunk exact{allocate(m_fillUsed), m_fillUsed};
    std::memcpy(exact.data(), fill.data(), m_fillUsed);
    m_chunkBytes -= fill.capacity - exact.capacity;
    Pool::instance().give(std::move(fill.bytes));
    fill = std::move(exact);
    m_fillCapacity = m_fillUsed;
    if (m_rowChunk == m_fillChunk)
        m_rowCapacity = m_fillUsed;
}

quint32 RowSet::addChunk(size_t capacity)
{
    if (m_chunks.size() >= kMaxChunks)
        throw CryoError(QStringLiteral("Too much text to hold in memory at once."));
    Bytes bytes;
    // Only full-size requests can reuse a pooled chunk, since the pool holds nothing else.
    if (capacity == kChunkSize)
        bytes = Pool::instance().take();
    if (!bytes)
        bytes = allocate(capacity);
    m_chunks.push_back({std::move(bytes), capacity});
    m_chunkBytes += capacity;
    return quint32(m_chunks.size() - 1);
}

// Returns a pointer to at least n free bytes after the row's end. The caller advances m_rowEnd. A
// move of the row invalidates any pointer into its old bytes.
char *RowSet::room(size_t n)
{
    if (m_rowCapacity - m_rowEnd >= n)
        return m_chunks[m_rowChunk].data() + m_rowEnd;
    // The row moves whole to where it fits.
    const size_t partial = m_rowEnd - m_rowStart;
    const size_t need = partial + n;
    const char *from = partial ? m_chunks[m_rowChunk].data() + m_rowStart : nullptr;
    // Without fillFullChunks, chunk sizes double from the last one added: 16384, 32768 and so on,
    // up to 2 MiB.
    const size_t next = m_fullChunks ? size_t(kChunkSize)
                                     : std::min<size_t>(kChunkSize, std::max<size_t>(kFirstChunkSize, m_grownTo * 2));
    if (m_rowOwnChunk) {
        // The row has its chunk to itself: a larger one takes its place.
        Chunk &own = m_chunks[m_rowChunk];
        // An eighth more than needed, so a row that keeps growing is not reallocated on every
        // value.
        const size_t capacity = need + need / 8;
        Chunk larger{allocate(capacity), capacity};
        // The copy must come before the assignment below, which frees the old bytes that from
        // points into.
        std::memcpy(larger.data(), from, partial);
        m_chunkBytes += larger.capacity - own.capacity;
        own = std::move(larger);
    } else if (need <= next) {
        // A new chunk for this row and the ones after it; the rest of the
        // old one stays unused.
        const quint32 chunk = addChunk(next);
        if (partial)
            std::memcpy(m_chunks[chunk].data(), from, partial);
        m_fillChunk = m_rowChunk = chunk;
        m_fillCapacity = m_grownTo = next;
        // The moved row's bytes are not counted in m_fillUsed until finishRow sets it to m_rowEnd.
        m_fillUsed = 0;
    } else {
        // A row longer than the next chunk gets one of its own; the fill
        // chunk keeps the room the row began in for the rows after it.
        const quint32 chunk = addChunk(need + need / 8);
        if (partial)
            std::memcpy(m_chunks[chunk].data(), from, partial);
        m_rowChunk = chunk;
        m_rowOwnChunk = true;
    }
    m_rowStart = 0;
    m_rowEnd = partial;
    m_rowCapacity = m_chunks[m_rowChunk].capacity;
    // The row now starts at offset 0 of its chunk.
    setLocation(m_rowCount - 1, m_rowChunk, 0);
    return m_chunks[m_rowChunk].data() + m_rowEnd;
}

void RowSet::putSlow(int col, const char *head, int headSize, const char *payload, size_t payloadSize)
{
    const size_t n = size_t(headSize) + payloadSize;
    // Writing at or past the next column appends. Any gap of skipped columns is filled with null
    // bytes, so a later read finds them as nulls.
    if (col >= m_nextCol) {
        // Columns skipped on the way are null.
        const size_t gap = size_t(col - m_nextCol);
        char *p = room(gap + n);
        std::memset(p, 0, gap);
        std::memcpy(p + gap, head, size_t(headSize));
        if (payloadSize)
            std::memcpy(p + gap + size_t(headSize), payload, payloadSize);
        m_rowEnd += gap + n;
        m_nextCol = col + 1;
        return;
    }
    // A value set again: the ones after it move to make room.
    const char *row = m_chunks[m_rowChunk].data() + m_rowStart;
    const char *p = row;
    for (int c = 0; c < col; ++c)
        p = skip(p, m_kinds[size_t(c)]);
    const size_t at = size_t(p - row);
    const size_t old = size_t(skip(p, m_kinds[size_t(col)]) - p);
    const size_t tail = m_rowEnd - m_rowStart - at - old;
    // Growing may move the row to another chunk, so the base is read again afterwards rather than
    // reusing row.
    if (n > old)
        room(n - old);
    char *base = m_chunks[m_rowChunk].data() + m_rowStart;
    // memmove is used because the source and destination ranges of the tail overlap when a value
    // changes size.
    std::memmove(base + at + n, base + at + old, tail);
    std::memcpy(base + at, head, size_t(headSize));
    if (payloadSize)
        std::memcpy(base + at + headSize, payload, payloadSize);
    m_rowEnd = m_rowEnd - old + n;
}

void RowSet::setNull(int col)
{
    // Nothing to write until a later column is set: the gap reads as null.
    if (col < m_nextCol)
        putSlow(col, "", 1, nullptr, 0);
}

// The value is converted to the column's encoding: a double for Double columns, decimal digits for
// Text columns.
void RowSet::setInt(int col, qint64 v)
{
    switch (m_kinds[size_t(col)]) {
    case Kind::Int: {
        // A 64-bit varint needs at most ten bytes.
        char code[10];
        put(col, code, encodeInt(v, code), nullptr, 0);
        return;
    }
    case Kind::Double:
        setDouble(col, double(v));
        return;
    case Kind::Text: {
        const QByteArray t = QByteArray::number(v);
        setBytes(col, t.constData(), t.size());
        return;
    }
    }
}

void RowSet::setDouble(int col, double v)
{
    switch (m_kinds[size_t(col)]) {
    case Kind::Double: {
        char code[9];
        // Tag 1 marks a non-null double, and the tag 0 stays reserved for null.
        code[0] = 1;
        std::memcpy(code + 1, &v, sizeof v);
        put(col, code, sizeof code, nullptr, 0);
        return;
    }
    case Kind::Int:
        setInt(col, static_cast<qint64>(v));
        return;
    case Kind::Text: {
        const QByteArray t = QString::number(v, 'g', QLocale::FloatingPointShortest).toUtf8();
        setBytes(col, t.constData(), t.size());
        return;
    }
    }
}

void RowSet::setBool(int col, bool v)
{
    // Stored as the integer 0 or 1. text() shows it as "True" or "False" for Boolean columns.
    setInt(col, v ? 1 : 0);
}

void RowSet::setBytes(int col, const char *data, int size)
{
    switch (m_kinds[size_t(col)]) {
    case Kind::Text: {
        char head[10];
        // The header is the size plus one, and a negative size is written as an empty text.
        put(col, head, encodeVarint(quint64(std::max(size, 0)) + 1, head), data, size_t(std::max(size, 0)));
        return;
    }
    case Kind::Int:
        // Blanks are trimmed before parsing, so "  42 " stores 42. Text that does not parse stores
        // 0.
        setInt(col, QByteArray(data, size).trimmed().toLongLong());
        return;
    case Kind::Double:
        setDouble(col, QByteArray(data, size).trimmed().toDouble());
        return;
    }
}

size_t RowSet::memoryUsed() const
{
    // Each location block counts whole, as 16 KiB, and chunks count by capacity rather than by
    // bytes used.
    return m_locations.size() * kRowsPerBlock * sizeof(quint32) + m_chunkBytes
        + m_kinds.capacity() * sizeof(Kind);
}
