#pragma once

#include "data/TextCodec.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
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

    // Filling, used while fetching.
    void beginRow();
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
};
