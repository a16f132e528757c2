#pragma once

#include "data/TextCodec.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Rows fetched from the database, kept compactly: one 8-byte cell per value,
// text as the database's bytes in a chunked arena, decoded only when read.
class RowSet
{
public:
    enum class Type { Integer, BigInt, Double, Text, Boolean };

    struct Column
    {
        QString name;              // upper case as the database reports it
        Type type = Type::Text;
        int charLength = 0;        // text columns: characters
        TextCodec::Charset charset = TextCodec::Charset::Utf8;
        int scale = 0;             // decimal places of a scaled number (NUMERIC(9,2): 2)
        int collation = 0;         // text columns: 0 the character set's own (binary) order
    };

    RowSet() = default;
    explicit RowSet(QVector<Column> columns);
    RowSet(RowSet &&) noexcept = default;
    RowSet &operator=(RowSet &&) noexcept = default;

    const QVector<Column> &columns() const { return m_columns; }
    int columnCount() const { return m_columns.size(); }
    int columnIndex(const QString &name) const;   // -1 when absent; ignores case
    int rowCount() const { return m_rowCount; }

    bool isNull(int row, int col) const { return cell(row, col).len == -1; }
    qint64 intValue(int row, int col) const;      // null and text read as 0
    double doubleValue(int row, int col) const;
    QString text(int row, int col) const;         // null reads as empty
    QVariant value(int row, int col) const;       // null is an invalid QVariant

    // The stored bytes of a text value; size -1 for null.
    std::pair<const char *, int> rawText(int row, int col) const;
    // The row as the database puts it among others of the same statement:
    // negative, zero or positive as row a of this set comes before, with or
    // after row b of other (the same columns). Nulls come first, numbers by
    // value, text by its bytes padded with blanks (the binary order of UTF8
    // and of text without a character set). Empty when memory cannot be sure
    // of the database's order (another collation, control characters), so
    // the caller asks the database.
    std::optional<int> compare(int a, const RowSet &other, int b, int col) const;
    // A column holding RDB$DB_KEY values compares by record number, the
    // order in which a statement without ORDER BY reads the rows.
    void setRecordKeyColumn(int col) { m_recordKeyColumn = col; }
    int recordKeyColumn() const { return m_recordKeyColumn; }

    // Filling, used while fetching.
    void beginRow();
    // Appends a copy of a row of another set with the same columns.
    void appendRow(const RowSet &other, int row);
    void setNull(int col);
    void setInt(int col, qint64 v);
    void setDouble(int col, double v);
    void setBool(int col, bool v);
    void setBytes(int col, const char *data, int size);

    size_t memoryUsed() const;

private:
    struct Cell
    {
        quint32 off;   // arena offset, or the value itself for small integers
        qint32 len;    // -1 null, -2 inline integer, else byte count in the arena
    };
    static constexpr int kRowsPerBlock = 4096;
    static constexpr quint32 kChunkBits = 20;          // 1 MiB text chunks
    static constexpr quint32 kChunkSize = 1u << kChunkBits;
    static constexpr quint32 kFirstChunkSize = 16384;   // small lists stay small
    static constexpr size_t kMaxChunks = size_t(1) << (32 - kChunkBits);

    const Cell &cell(int row, int col) const
    {
        return m_blocks[size_t(row) / kRowsPerBlock][size_t(row % kRowsPerBlock) * m_columns.size() + col];
    }
    Cell &cellRef(int col)
    {
        const int row = m_rowCount - 1;
        return m_blocks[size_t(row) / kRowsPerBlock][size_t(row % kRowsPerBlock) * m_columns.size() + col];
    }
    const char *bytes(const Cell &c) const
    {
        return m_chunks[c.off >> kChunkBits].get() + (c.off & (kChunkSize - 1));
    }
    quint32 store(const char *data, int size);
    quint32 addChunk(size_t capacity);

    QVector<Column> m_columns;
    std::vector<std::unique_ptr<Cell[]>> m_blocks;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_textBytes = 0;        // capacity of all chunks
    quint32 m_fillChunk = 0;       // the chunk small values go into
    quint32 m_chunkUsed = 0;       // of the fill chunk
    quint32 m_chunkCapacity = 0;   // of the fill chunk
    int m_rowCount = 0;
    int m_recordKeyColumn = -1;
};
